#include "qorsdl/src/app/console_wiring.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/ingame/hud_space.h"

#include <fmt/format.h>

namespace qorsdl {
namespace {

// The console's view of the application. It holds only the application and
// looks each part up when asked, so an absent part answers as absent. No
// game client or local host lives in the application yet: the commands that
// need one answer as they do outside a game.
class AppConsoleLink final : public ConsoleLink {
public:
    explicit AppConsoleLink(App& app) : app_(app) {
        state_.pendingView = static_cast<std::uint8_t>(std::clamp(app.settings.pendingChanges, 0, 2));
    }

    ConsoleState& state() override { return state_; }
    std::filesystem::path gameFolder() const override { return app_.gameDir; }
    std::string version() const override { return programVersion; }
    const qor::things::ThingDb* things() const override { return &app_.things; }
    void requestQuit() override { app_.quitRequested = true; }
    SDL_Window* window() const override { return app_.window; }

    bool* appSwitch(AppSwitch which) override {
        switch (which) {
            case AppSwitch::SoftEdges:
                return &app_.softShadowEdge;
            case AppSwitch::Fade:
                return &app_.fadeObjects;
            case AppSwitch::NamePlates:
                return &app_.showNames;
            case AppSwitch::FrameRate:
                return &app_.settings.frameRate;
            case AppSwitch::RenderGui:
                return &app_.renderGui;
            case AppSwitch::KillFeed:
                return &app_.settings.killFeed;
        }
        return nullptr;
    }
    std::int32_t* gamma() override { return &app_.gamma; }
    bool gammaShader() const override { return app_.shaders && app_.shaders->gamma; }
    float* zoom() override { return &app_.zoom; }
    std::pair<std::int32_t, std::int32_t> videoMode() const override { return {app_.logicalWidth, app_.logicalHeight}; }
    bool setVideoMode(const std::string& size) override {
        const auto mode = parseVideoMode(size);
        if (!mode || !app_.bindings)
            return false;
        qor::config::Config stock = app_.bindings->config;
        stock.set("VideoMode", fmt::format("{} {} 16", mode->first, mode->second));
        app_.applyStockSettings(stock);
        return true;
    }
    bool setVideoSize(std::int32_t percent) override {
        if (!app_.config)
            return false;
        qor::config::Config stock = *app_.config;
        stock.set("VideoSize", std::to_string(std::clamp(percent, 40, 100)));
        app_.applyStockSettings(stock);
        return true;
    }
    std::string rendererName() const override {
        const char* name = app_.renderer ? SDL_GetRendererName(app_.renderer) : nullptr;
        return name ? name : "";
    }
    bool hasShaders() const override { return app_.shaders != nullptr; }
    bool hdPackKnown() const override { return !app_.hdPackPath.empty(); }

    // The program's own settings: filled from the application, changed,
    // applied at once, and the state read back.
    std::optional<bool> bloomOn() const override { return app_.frameTargets != nullptr; }
    void setBloom(bool on, std::optional<float> amount) override {
        if (amount) {
            app_.bloomStrength = *amount;
            app_.frameTargets.reset(); // made anew with the amount
        }
        change([on](ProgramSettings& s) { s.bloom = on; });
    }
    std::optional<bool> gridLightOn() const override { return !currentProgramSettings(app_).perPixelLight; }
    void setGridLight(bool on) override {
        change([on](ProgramSettings& s) { s.perPixelLight = !on; });
    }
    std::optional<bool> stockEffectsOn() const override {
        const auto s = currentProgramSettings(app_);
        return !s.smoothEffects && !s.hdSpellFx;
    }
    void setStockEffects(bool on) override {
        change([on](ProgramSettings& s) { s.smoothEffects = s.hdSpellFx = !on; });
    }
    std::optional<bool> hdImagesOn() const override { return app_.settings.hdImages; }
    void setHdImages(bool on) override {
        change([on](ProgramSettings& s) { s.hdImages = on; });
    }
    void savePendingView(std::uint8_t view) override {
        app_.settings.pendingChanges = view;
        app_.writeProgramSettings(currentProgramSettings(app_));
    }

private:
    template <class Edit>
    void change(Edit edit) {
        ProgramSettings s = currentProgramSettings(app_);
        edit(s);
        applyProgramSettings(app_, s);
    }
    App& app_;
    ConsoleState state_;
};

} // namespace

std::vector<Console::Command> consoleCommands(App& app) {
    return qorsdl::consoleCommands(*app.console, *app.consoleLink);
}

void setUpConsole(App& app) {
    app.consoleLink = std::make_unique<AppConsoleLink>(app);
    app.console = std::make_unique<Console>(app.font.get(), app.strings.get());
    app.console->commands = consoleCommands(app);
    app.consoleScript = consoleScript(app.options.console);
}

std::vector<std::string> consoleScript(const std::string& option) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= option.size()) {
        const auto end = std::min(option.find(';', start), option.size());
        if (end > start)
            lines.push_back(option.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void consoleFrame(App& app) {
    if (!app.console)
        return;
    // A client of another program's host: none in this build.
    app.console->clientMode = false;
    if (app.consoleScript.empty())
        return;
    if (!app.console->open)
        app.console->toggle(app.window);
    for (const auto& line : std::exchange(app.consoleScript, {}))
        app.console->execute(line);
}

void drawConsole(App& app) {
    if (!app.console || !app.console->open || !app.renderer)
        return;
    int w = 0, h = 0;
    SDL_GetCurrentRenderOutputSize(app.renderer, &w, &h);
    const bool translucent = app.bindings ? app.bindings->translucentConsole : true;
    app.console->draw(app.renderer, w, h, translucent, std::max(hudScale(w, h), 1.0f));
}

bool consoleEvent(App& app, const SDL_Event& event) {
    if (!app.console)
        return false;
    if (app.console->handleEvent(app.window, event))
        return true;
    // Outside a game F1 opens and closes it.
    if (event.type == SDL_EVENT_KEY_DOWN && !event.key.repeat && event.key.key == SDLK_F1) {
        app.console->toggle(app.window);
        return true;
    }
    return false;
}

} // namespace qorsdl
