#include "qorsdl/src/app/game_windows.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/windows/input_config_window.h"
#include "qorsdl/src/windows/options_window.h"

#include "qor/core/files.h"

#include <fmt/format.h>

namespace qorsdl {

namespace {

bool windowFile(const App& app, const char* name) {
    std::error_code error;
    return std::filesystem::exists(qor::resolveIgnoringCase(app.gameDir / "window" / name), error);
}

void setUpOptions(App& app) {
    if (!windowFile(app, "Options.wnd") || !windowFile(app, "advidopt.wnd")) {
        logLine("windows: no window/Options.wnd or window/advidopt.wnd (no options window)");
        return;
    }
    OptionsWindow::Callbacks callbacks;
    // Each change is applied at once; qor.cfg is written when the window
    // closes, qorcore.cfg after every change of the program's own settings.
    callbacks.configChanged = [&app](const qor::config::Config& settings) { app.applyStockSettings(settings); };
    callbacks.configClosed = [&app](const qor::config::Config& settings) {
        app.applyStockSettings(settings);
        app.saveStockSettings();
    };
    callbacks.openBindings = [&app] {
        if (app.inputConfig && app.bindings)
            app.inputConfig->open(app.bindings->config);
    };
    callbacks.extrasChanged = [&app](const OptionsWindow::Extras& extras) {
        const ProgramSettings s = programSettingsOf(extras, currentProgramSettings(app));
        applyProgramSettings(app, s);
        app.writeProgramSettings(currentProgramSettings(app));
    };
    callbacks.soundChanged = [&app](const OptionsWindow::SoundSwitches& sound) {
        if (app.audio)
            app.audio->applyOptions({sound[0], sound[1], sound[2]});
    };
    app.optionsWindow =
        std::make_unique<OptionsWindow>(guiResources(app), app.gameDir / "window", std::move(callbacks));
    app.optionsWindow->log = [](const std::string& line) { logLine(line); };
}

} // namespace

void setUpGameWindows(App& app) {
    setUpOptions(app);
    if (!windowFile(app, "InputCfg.wnd")) {
        logLine("windows: no window/InputCfg.wnd (no key-binding window)");
        return;
    }
    InputConfigWindow::Callbacks callbacks;
    callbacks.apply = [&app](const qor::config::Config& settings) { installBindings(app, settings); };
    app.inputConfig = std::make_unique<InputConfigWindow>(guiResources(app), app.gameDir, std::move(callbacks));
    app.inputConfig->log = [](const std::string& line) { logLine(line); };
}

OptionsWindow::Extras extrasOf(const ProgramSettings& s) {
    OptionsWindow::Extras e;
    e.frameRate = s.frameRate;
    e.bloom = s.bloom;
    e.perPixelLight = s.perPixelLight;
    e.smoothEffects = s.smoothEffects;
    e.hdSpellFx = s.hdSpellFx;
    e.smoothing = s.smoothing;
    e.hdImages = s.hdImages;
    e.hdPackAvailable = s.hdPackAvailable;
    e.gamma = s.gamma;
    e.gpuRenderer = s.effectsAvailable;
    e.mouseAccel = s.mouseAccel;
    e.mouseSpeed = s.mouseSpeed;
    e.mouseSpeed3D = s.mouseSpeed3D;
    e.view3dActive = s.view3dOn;
    e.killFeed = s.killFeed;
    e.display = s.display;
    e.vsync = s.vsync;
    e.serverUpdateRate = s.serverUpdateRate;
    e.serverMapVote = s.serverMapVote;
    e.exactMaths = s.exactMaths;
    e.pendingChanges = s.pendingChanges;
    e.weatherEffects = s.weatherEffects;
    return e;
}

ProgramSettings programSettingsOf(const OptionsWindow::Extras& e, ProgramSettings s) {
    s.frameRate = e.frameRate;
    s.bloom = e.bloom;
    s.perPixelLight = e.perPixelLight;
    s.smoothEffects = e.smoothEffects;
    s.hdSpellFx = e.hdSpellFx;
    s.smoothing = e.smoothing;
    s.hdImages = e.hdImages;
    s.gamma = e.gamma;
    s.mouseAccel = e.mouseAccel;
    s.mouseSpeed = e.mouseSpeed;
    s.mouseSpeed3D = e.mouseSpeed3D;
    s.killFeed = e.killFeed;
    s.display = e.display;
    s.vsync = e.vsync;
    s.serverUpdateRate = e.serverUpdateRate;
    s.serverMapVote = e.serverMapVote;
    s.exactMaths = e.exactMaths;
    s.pendingChanges = e.pendingChanges;
    s.weatherEffects = e.weatherEffects;
    return s;
}

void App::openOptions() {
    if (!optionsWindow || !bindings)
        return;
    const Audio::Options sound = audio ? audio->options() : Audio::Options{};
    optionsWindow->open(bindings->config, session != nullptr, extrasOf(currentProgramSettings(*this)),
                        {sound.soundEffects, sound.dialog, sound.music});
}

void installBindings(App& app, const qor::config::Config& settings) {
    // Applying the settings empties the held keys and rebuilds the bindings.
    app.applyStockSettings(settings);
    app.saveStockSettings();
}

bool gameWindowsEvent(App& app, const SDL_Event& event) {
    int w = 0, h = 0;
    if (app.renderer)
        SDL_GetCurrentRenderOutputSize(app.renderer, &w, &h);
    if (app.inputConfig && app.inputConfig->isOpen) {
        if (app.bindings)
            app.bindings->heldKeys.clear();
        app.inputConfig->handleEvent(event, w, h);
        return event.type != SDL_EVENT_QUIT;
    }
    if (!app.optionsWindow || !app.optionsWindow->isOpen || event.type == SDL_EVENT_QUIT)
        return false;
    // A key or button let go while the window is up is let go in the game too.
    if (app.bindings && (event.type == SDL_EVENT_KEY_UP || event.type == SDL_EVENT_MOUSE_BUTTON_UP))
        app.bindings->heldKeys.clear();
    return app.optionsWindow->handleEvent(event, w, h);
}

void gameWindowsFrame(App& app) {
    if (!app.renderer)
        return;
    int w = 0, h = 0;
    SDL_GetCurrentRenderOutputSize(app.renderer, &w, &h);
    if (app.inputConfig) {
        app.inputConfig->update(SDL_GetTicks());
        app.inputConfig->draw(app.renderer, w, h);
    }
    if (app.optionsWindow) {
        app.optionsWindow->update(SDL_GetTicks());
        app.optionsWindow->draw(app.renderer, w, h);
    }
}

} // namespace qorsdl
