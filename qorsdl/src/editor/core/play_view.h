#pragma once

// The editor's side of play-testing: the play commands, the Play menu's
// items and the toolbar's controls, the game's picture in the Map panel and
// the hand-over of keyboard and mouse. The application runs the game; the
// play view reaches it only through the editor context's callbacks, and a
// missing callback leaves its command disabled. Main thread only.

#include "qorsdl/src/editor/core/editor_context.h"

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qorsdl {

class MapEditor;

class PlayView : public editor::EditorTool {
public:
    // One control of the play toolbar, as drawn.
    struct Button {
        enum Icon { None, Play, Pause, Square };
        std::string id;
        std::string label;
        Icon icon = None;
        std::uint32_t colour = 0; // packed 0xRRGGBB
        bool enabled = true;
        std::string tooltip;
        // The command it runs; empty for Edit (F2), which ends the session play.
        std::string command;
    };
    // The text after the toolbar's buttons.
    struct Caption {
        std::string status;
        std::uint32_t colour = 0;
        std::string note;
    };

    static constexpr std::uint32_t green = 0x60C864, amber = 0xE8B840, red = 0xDE4E40;

    explicit PlayView(MapEditor& editor);

    void registerCommands(MapEditor&) override;
    void menu();
    void toolbar();
    void drawGame(std::array<float, 2> panelPos, std::array<float, 2> panelSize);
    bool gameInMapPanel() const;
    void syncInput();
    bool handleKey(const SDL_Event& event);

    bool running() const;
    editor::PlayTestStatus status() const;
    // "  (" + the command's shortcut + ")", empty without one.
    std::string shortcutSuffix(const std::string& id) const;
    std::vector<Button> toolbarButtons() const;
    Caption toolbarCaption() const;
    // The hint over the game in the Map panel, empty when there is none.
    std::string gameHint(std::uint64_t ticks) const;
    static bool iconButton(const char* id, Button::Icon icon, const char* label, std::uint32_t colour, bool enabled);

    MapEditor& editor;
    bool inputWithGame = false;
    std::uint64_t inputSince = 0;
};

} // namespace qorsdl
