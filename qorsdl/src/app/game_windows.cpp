#include "qorsdl/src/app/game_windows.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/windows/input_config_window.h"

#include "qor/core/files.h"

#include <fmt/format.h>

namespace qorsdl {

void setUpGameWindows(App& app) {
    std::error_code error;
    if (!std::filesystem::exists(qor::resolveIgnoringCase(app.gameDir / "window" / "InputCfg.wnd"), error)) {
        logLine("windows: no window/InputCfg.wnd (no key-binding window)");
        return;
    }
    InputConfigWindow::Callbacks callbacks;
    callbacks.apply = [&app](const qor::config::Config& settings) { installBindings(app, settings); };
    app.inputConfig = std::make_unique<InputConfigWindow>(guiResources(app), app.gameDir, std::move(callbacks));
    app.inputConfig->log = [](const std::string& line) { logLine(line); };
}

void installBindings(App& app, const qor::config::Config& settings) {
    // Applying the settings empties the held keys and rebuilds the bindings.
    app.applyStockSettings(settings);
    app.saveStockSettings();
}

bool gameWindowsEvent(App& app, const SDL_Event& event) {
    if (!app.inputConfig || !app.inputConfig->isOpen)
        return false;
    if (app.bindings)
        app.bindings->heldKeys.clear();
    int w = 0, h = 0;
    if (app.renderer)
        SDL_GetCurrentRenderOutputSize(app.renderer, &w, &h);
    app.inputConfig->handleEvent(event, w, h);
    return event.type != SDL_EVENT_QUIT;
}

void gameWindowsFrame(App& app) {
    if (!app.inputConfig || !app.renderer)
        return;
    app.inputConfig->update(SDL_GetTicks());
    int w = 0, h = 0;
    SDL_GetCurrentRenderOutputSize(app.renderer, &w, &h);
    app.inputConfig->draw(app.renderer, w, h);
}

} // namespace qorsdl
