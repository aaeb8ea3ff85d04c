#pragma once

// The map editor with its script panel and no window interface, over the
// fixture thing database, with a number of named crates on the map; on an
// offscreen window and the software renderer when asked for one.

#include "bench/crate_rows.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/script_panel/script_panel.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qor::bench {

struct ScriptPanelOnEditor {
    qor::testdata::TempFolder user;
    qor::things::ThingDb things;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<qorsdl::MapEditor> editor;
    qorsdl::ScriptPanel* panel = nullptr;

    ScriptPanelOnEditor(std::string_view userFolderTag, bool withWindow, std::uint32_t namedCrates)
        : user(userFolderTag) {
        qor::testdata::installTestKeyTable();
        things = qor::testdata::fixtureThingDb();
        qorsdl::editor::EditorContext context;
        if (withWindow) {
            SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
            if (SDL_Init(SDL_INIT_VIDEO)) {
                window = SDL_CreateWindow("bench", 1280, 800, 0);
                renderer = window ? SDL_CreateRenderer(window, "software") : nullptr;
            }
            context.window = window;
            context.renderer = renderer;
        }
        context.things = &things;
        context.mapsFolder = user.path() / "maps";
        context.userFolder = user.path();
        context.screenshotRun = true;
        context.scriptPanel = [](qorsdl::MapEditor& e) { return std::make_unique<qorsdl::ScriptPanel>(e); };
        editor = std::make_unique<qorsdl::MapEditor>(std::move(context));
        panel = static_cast<qorsdl::ScriptPanel*>(editor->scriptPanel.get());
        editor->apply({"Add " + std::to_string(namedCrates) + " items",
                       {crateRows(namedCrates, editor->document.nextObjectId, true)}});
    }
    ~ScriptPanelOnEditor() {
        editor.reset();
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window) {
            SDL_DestroyWindow(window);
            SDL_Quit();
        }
    }
    ScriptPanelOnEditor(const ScriptPanelOnEditor&) = delete;
    ScriptPanelOnEditor& operator=(const ScriptPanelOnEditor&) = delete;
    bool ready() const { return editor->imgui && editor->imgui->initialised(); }
};

} // namespace qor::bench
