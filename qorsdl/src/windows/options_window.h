#pragma once

// The options screen, the same in the menus and in a game: the stock
// options window (volumes, sound switches, video size, and a video-mode
// drop-down in place of its stock mode controls) and the advanced window
// with the program's own settings on two pages. Every change is handed to
// the owner at once; the windows are built anew from the stock window files
// at every opening and destroyed at every closing.

#include "qorsdl/src/gui/window_set.h"

#include "qor/config/config.h"

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qorsdl {

// The column of the options window a control goes to: 1 (the right one)
// for the controls listed there, 0 (the left one) for every other id.
int optionsColumn(int controlId);

class OptionsWindow : public gui::WindowSet {
public:
    // The program's own display, input and game settings. Members without a
    // key in qorcore.cfg (hdPackAvailable, gpuRenderer, view3dActive) say
    // what the program can do now and are never stored.
    struct Extras {
        bool frameRate = true;
        bool bloom = true;
        bool perPixelLight = true;
        bool smoothEffects = true;
        bool hdSpellFx = false;
        std::int32_t smoothing = 2;
        bool hdImages = false;
        bool hdPackAvailable = false;
        std::int32_t gamma = 1;
        bool gpuRenderer = false;
        bool mouseAccel = true;
        std::int32_t mouseSpeed = 100;
        std::int32_t mouseSpeed3D = 100;
        bool view3dActive = false;
        bool killFeed = true;
        std::int32_t display = 0;
        bool vsync = true;
        std::int32_t serverUpdateRate = 60;
        bool serverMapVote = true;
        bool exactMaths = true;
        std::int32_t pendingChanges = 0;
        std::int32_t weatherEffects = 0;
        bool tips = true;
        // The window's size in pixels (0, 0: not known); not stored.
        std::int32_t windowWidth = 0, windowHeight = 0;
        bool operator==(const Extras&) const = default;
    };
    using SoundSwitches = std::array<bool, 3>; // effects, dialog, music

    struct Callbacks {
        std::function<void(const qor::config::Config&)> configChanged;
        std::function<void(const qor::config::Config&)> configClosed;
        std::function<void()> openBindings;
        std::function<void(const Extras&)> extrasChanged;
        std::function<void(const SoundSwitches&)> soundChanged;
    };

    // A drop-down choice of the advanced window.
    struct ChoiceGroup {
        std::uint32_t label, button, firstItem;
        std::array<std::string_view, 4> names;
        int count;
        std::int32_t Extras::*member;
    };
    struct VideoMode {
        std::int32_t width, height;
        std::string_view text;
    };
    struct StockBox {
        std::uint32_t id;
        std::string_view key;
        bool kept;
    };
    struct ExtraBox {
        std::uint32_t id;
        std::string_view label;
        bool Extras::*member;
    };

    static const std::array<ChoiceGroup, 3> choiceGroups;
    static const std::array<VideoMode, 5> videoModes;
    static const std::array<std::pair<std::uint32_t, int>, 4> videoSizes;
    static const std::array<StockBox, 14> stockCheckBoxes;
    static const std::array<ExtraBox, 10> extraCheckBoxes;

    OptionsWindow(gui::Resources resources, std::filesystem::path folder, Callbacks callbacks);

    std::filesystem::path folder;
    Callbacks callbacks;
    gui::Window* options = nullptr;
    gui::Window* advanced = nullptr;
    std::uint32_t enabledTextColour = 0;
    std::vector<std::pair<std::uint32_t, int>> pages;
    qor::config::Config config;
    Extras extras;
    SoundSwitches sound{true, true, true};
    std::int32_t videoMode = -1;
    bool inGame = false;
    bool isOpen = false;
    std::vector<std::function<void()>> deferred;
    // Where log lines go (SDL's log when empty).
    std::function<void(const std::string&)> log;

    // Builds both windows and shows the values; nothing while open. A window
    // file that cannot be read or parsed is logged ("options: ...") and the
    // window stays closed with nothing built.
    void open(const qor::config::Config& settings, bool inGame, const Extras& extras, const SoundSwitches& sound);
    void close();
    bool onMessage(int message, gui::Window& control);
    void update(std::uint64_t now);
    void draw(SDL_Renderer* renderer, int outputWidth, int outputHeight);
    // True while open: the event is taken.
    bool handleEvent(const SDL_Event& event, int outputWidth, int outputHeight);
    // The hovered control's help text; empty when none.
    std::string tooltip() const;

    // The page of an advanced control: 1 (More) or 0 (General), its column.
    static int pageOf(std::uint32_t id);
    // Enters the control on its page and gives its row's y.
    std::int32_t addToPage(std::uint32_t id, int page);
    // The help text of a control id; empty for none.
    static std::string_view tooltipText(std::uint32_t id);

    void showChoices(const ChoiceGroup& group, bool open);
    void showPage(int page);
    void showVideoModes(std::int32_t index, bool open);
    void setChoiceText(const ChoiceGroup& group);
    void setEnabled(std::uint32_t id, bool on);
    void updateMouseLabel();
    void setSetting(const std::string& key, const std::string& value);

private:
    std::array<int, 2> rowCount_{};
    gui::Window* control(std::uint32_t id) const;
    gui::Window* advancedControl(std::uint32_t id) const;
    void play(std::uint32_t sound) const;
    void build();
    void buildOptions(const gui::MessageHandler& handler);
    void buildAdvanced(const gui::MessageHandler& handler);
    void showValues();
    void closeLists();
    bool inAdvanced(const gui::Window& w) const;
};

} // namespace qorsdl
