#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/client_map.h"
#include "qorsdl/src/app/game_chat.h"
#include "qorsdl/src/app/hd_images.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/screen_fit.h"
#include "qorsdl/src/app/spell_fx_resources.h"
#include "qorsdl/src/app/x11_pointer_moves.h"
#include "qorsdl/src/cinematics/cinematics.h"
#include "qorsdl/src/server_options/server_options.h"
#include "qorsdl/src/windows/input_config_window.h"
#include "qorsdl/src/windows/options_window.h"

#include "qor/strings/one_line.h"
#include "qor/strings/text_conversion.h"
#include "qorsdl/src/gpu/render_state.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace qorsdl {

void logLine(const std::string& line) {
    SDL_Log("%s", line.c_str());
}

void LiveGame::systemMessage(const std::string& text, bool inChat) {
    if (text.empty())
        return;
    // The text often quotes what another player or the host chose (a name,
    // a line the host sends): in the log and the console it stays one line.
    const std::string line = qor::strings::oneLine(text);
    logLine(fmt::format("system: {}", line));
    if (inChat)
        chatLines.add(text, chatTime(process));
    if (process.console)
        process.console->print(formatStockText(process.randomText("GuiMsg.c:SystemMsg"), {line}), 6);
}

float clampZoom(float zoom) {
    if (std::isnan(zoom))
        return 1.0f;
    return std::clamp(zoom, 0.125f, 16.0f);
}

Process::Process() {
    std::random_device device("default");
    random.seed(device());
}

Process::~Process() = default;

LiveGame::LiveGame(Process& owner) : process(owner) {}

LiveGame::~LiveGame() = default;

App::App() = default;

App::~App() = default;

std::array<float, 2> Process::mousePosition() const {
    // In the 3D view the pointer is where the crosshair aims.
    if (const auto aimed = view3d.pickScreenPoint(Camera{camera[0], camera[1], zoom, screenWidth, screenHeight}, false))
        return *aimed;
    float x = 0, y = 0;
    if (testPoint) {
        x = (*testPoint)[0];
        y = (*testPoint)[1];
    } else if (playViewPointer) {
        x = (*playViewPointer)[0];
        y = (*playViewPointer)[1];
    } else {
        SDL_GetMouseState(&x, &y);
    }
    if (letterboxed) {
        x = std::clamp(x - letterbox.x, 0.0f, std::max(letterbox.w - 1, 0.0f));
        y = std::clamp(y - letterbox.y, 0.0f, std::max(letterbox.h - 1, 0.0f));
    }
    return {x, y};
}

std::array<float, 2> Process::screenToWorld(float x, float y) const {
    return {camera[0] - static_cast<float>(screenWidth) / (2 * zoom) + x / zoom,
            camera[1] - static_cast<float>(screenHeight) / (2 * zoom) + y / zoom};
}

std::optional<std::string> Process::text(std::string_view key) const {
    if (!strings)
        return std::nullopt;
    const auto t = strings->text(key);
    if (!t)
        return std::nullopt;
    return qor::strings::toUtf8(*t);
}

std::string Process::randomText(std::string_view key) {
    if (strings)
        if (const auto* label = strings->find(key); label && !label->strings.empty()) {
            std::size_t pick = 0;
            if (label->strings.size() > 1)
                pick = std::uniform_int_distribution<std::size_t>(0, label->strings.size() - 1)(random);
            return qor::strings::toUtf8(label->strings[pick].text);
        }
    return std::string(key);
}

std::string Process::nameText(const std::string& name) const {
    if (strings && name.size() >= 3 && name.front() == '[' && name.back() == ']')
        if (auto t = text(std::string_view(name).substr(1, name.size() - 2)))
            return *t;
    return name;
}

std::string Process::teamText(const std::string& team, bool withPrefix) const {
    const std::string shown = nameText(team);
    if (!withPrefix)
        return shown;
    return text("Guirank.c:team").value_or("Team") + ": " + shown;
}

std::uint16_t Process::typeIdByName(std::string_view name) const {
    for (std::size_t i = 0; i < things.types.size(); ++i)
        if (things.types[i].name == name)
            return static_cast<std::uint16_t>(i + 1);
    return 0;
}

std::uint32_t Process::gameTicks() const {
    return static_cast<std::uint32_t>(SDL_GetTicks() * 30 / 1000);
}

void Process::playSound(std::uint32_t sound, std::int32_t volume) {
    if (audio)
        audio->play(sound, volume);
}

void Process::playMovie(const std::string& name, int flag, std::function<void()> then) {
    if (moviePlayer && moviePlayer->has(name)) {
        moviePlayer->play(name, flag, std::move(then));
        return;
    }
    if (then)
        then();
}

void Process::playMusic(std::int32_t track, std::int32_t volume) {
    if (audio)
        audio->playMusic(track, volume);
}

gui::Resources guiResources(Process& process) {
    gui::Resources r;
    r.things = &process.things;
    r.sprites = process.sprites.get();
    r.font = process.font.get();
    r.strings = process.strings.get();
    r.playSound = [&process](std::uint32_t sound) {
        if (process.audio)
            process.audio->play(sound, 100);
    };
    return r;
}

std::filesystem::path mapPath(const std::filesystem::path& gameFolder, const std::string& name) {
    const std::filesystem::path given(name);
    if (given.has_extension())
        return given;
    return gameFolder / "maps" / name / (name + ".map");
}

// The stock settings.

void Process::applyStockSettings(const qor::config::Config& stock) {
    if (!config)
        config = std::make_unique<qor::config::Config>(stock);
    else if (config.get() != &stock)
        *config = stock;
    if (auto mode = config->get("VideoMode"))
        if (auto wh = parseVideoMode(*mode)) {
            const std::int32_t width = std::clamp(wh->first, 320, 1376);
            const std::int32_t limit = width <= 1024 ? 768 : 576;
            logicalWidth = width;
            logicalHeight = std::clamp(wh->second, 240, limit);
        }
    if (auto size = config->get("VideoSize"))
        videoSizePercent = static_cast<std::int32_t>(std::clamp<std::int64_t>(leadingInteger(*size), 40, 100));
    auto flag = [&](const char* key, bool& into) {
        if (auto v = config->get(key); v && !v->empty())
            into = leadingInteger(*v) != 0;
    };
    flag("RenderGUI", renderGui);
    flag("RenderBubbles", renderBubbles);
    flag("RenderGlow", renderGlow);
    flag("SoftShadowEdge", softShadowEdge);
    flag("FadeObjects", fadeObjects);
    if (audio)
        audio->setVolumes(*config);
    if (!bindings)
        bindings = std::make_unique<Bindings>(*config);
    else {
        bindings->config = *config;
        bindings->heldKeys.clear();
        bindings->rebuild();
    }
}

std::uint8_t Process::trackData() const {
    if (!config)
        return 0;
    const auto v = config->get("TrackData");
    return v ? static_cast<std::uint8_t>(leadingInteger(*v)) : 0;
}

void Process::setTrackData(std::uint8_t value) {
    if (!config)
        config = std::make_unique<qor::config::Config>();
    config->set("TrackData", std::to_string(value));
    saveStockSettings();
}

void Process::saveStockSettings() {
    if (!config)
        return;
    try {
        config->save(gameDir);
        logLine(fmt::format("saved {}", (gameDir / "qor.cfg").string()));
    } catch (const std::exception& e) {
        logLine(fmt::format("qor.cfg: {}", e.what()));
    }
}

// The program's settings.

void Process::writeProgramSettings(const ProgramSettings& s) {
    writeProgramSettingsFile(gameDir, s, logLine);
}

void applyProgramSettings(LiveGame& game, const ProgramSettings& given) {
    ProgramSettings& s = game.process.settings;
    s.frameRate = given.frameRate;
    s.killFeed = given.killFeed;
    s.tips = given.tips;
    // The sound switches reach the audio where it starts and where the
    // options change them; here they are only kept.
    s.soundEffects = given.soundEffects;
    s.dialog = given.dialog;
    s.music = given.music;
    s.serverUpdateRate = given.serverUpdateRate;
    s.serverMapVote = given.serverMapVote;
    s.exactMaths = given.exactMaths;
    s.pendingChanges = std::clamp(given.pendingChanges, 0, 2);
    s.weatherEffects = std::clamp(given.weatherEffects, 0, 2);
    s.leaderboardSite = given.leaderboardSite;
    if (given.lobbyServer != s.lobbyServer) {
        s.lobbyServer = given.lobbyServer;
        qor::lobby::LobbySettings lobby = game.process.lobbySettings;
        if (const auto problem = qor::lobby::setLobbyServer(s.lobbyServer, lobby))
            logLine(fmt::format("LobbyServer: {}", *problem));
        else
            game.process.lobbySettings = std::move(lobby);
    }

    const std::int32_t display = std::clamp(given.display, 0, 2);
    if (display != s.display || given.vsync != s.vsync) {
        s.display = display;
        s.vsync = given.vsync;
        if (game.process.window && game.process.renderer) {
            if (!SDL_SetRenderVSync(game.process.renderer, s.vsync ? 1 : 0))
                logLine(fmt::format("vsync: {}", SDL_GetError()));
            if (game.process.screenshotPath.empty()) {
                bool ok = true;
                if (s.display == 2) {
                    const SDL_DisplayID id = SDL_GetDisplayForWindow(game.process.window);
                    const SDL_DisplayMode* mode = SDL_GetDesktopDisplayMode(id);
                    ok = SDL_SetWindowFullscreenMode(game.process.window, mode) &&
                         SDL_SetWindowFullscreen(game.process.window, true);
                } else if (s.display == 1) {
                    ok = SDL_SetWindowFullscreenMode(game.process.window, nullptr) &&
                         SDL_SetWindowFullscreen(game.process.window, true);
                } else {
                    ok = SDL_SetWindowFullscreen(game.process.window, false);
                }
                if (!ok)
                    logLine(fmt::format("display: {}", SDL_GetError()));
            }
            logLine(fmt::format("display: {}, vsync {}",
                                s.display == 2   ? "fullscreen"
                                : s.display == 1 ? "borderless"
                                                 : "windowed",
                                s.vsync ? "on" : "off"));
        }
    }
    s.smoothing = std::clamp(given.smoothing, 0, 3);
    applySmoothing(game);
    game.process.gamma = std::clamp(given.gamma, 1, 10);
    s.gamma = game.process.gamma;
    if (given.mouseAccel != s.mouseAccel || given.mouseSpeed != s.mouseSpeed) {
        s.mouseAccel = given.mouseAccel;
        s.mouseSpeed = given.mouseSpeed;
        game.process.mouseSetUp = false;
    }
    s.mouseSpeed3D = given.mouseSpeed3D;
    s.hdImages = applyHdImages(game, given.hdImages);
    s.bloom = given.bloom;
    s.perPixelLight = given.perPixelLight;
    s.smoothEffects = given.smoothEffects;
    s.hdSpellFx = given.hdSpellFx;
    // The effects' GPU resources exist only with the shader set; without it
    // bloom, per-pixel light and the smooth look stay off whatever is asked.
    if (game.process.shaders) {
        if (s.bloom && !game.process.frameTargets)
            game.process.frameTargets = std::make_unique<Bloom>(
                game.process.shaders->bloomBlur, game.process.shaders->bloomBright, game.process.bloomStrength);
        else if (!s.bloom)
            game.process.frameTargets.reset();
        game.process.lightState =
            s.perPixelLight && game.process.whiteTexture ? game.process.shaders->fxLight : nullptr;
    }
    // Without "Smooth FX" the effects draw the stock pixel shapes, without
    // "HD Spell FX" the spells their stock looks.
    setEffectGpu(s.smoothEffects ? effectResources(game.process) : EffectGpu{});
    setSpellFxGpu(s.hdSpellFx ? spellFxResources(game.process) : SpellFxGpu{});
}

ProgramSettings currentProgramSettings(const Process& process) {
    ProgramSettings s = process.settings;
    s.gamma = process.gamma;
    s.hdPackAvailable = !process.hdPackPath.empty();
    s.effectsAvailable = process.shaders != nullptr;
    if (process.shaders) {
        s.bloom = process.frameTargets != nullptr;
        s.perPixelLight = process.lightState != nullptr;
        s.smoothEffects = smoothGlowAvailable();
        s.hdSpellFx = spellBarrierAvailable();
    }
    s.view3dOn = process.view3d.enabled != 0;
    return s;
}

void App::applyMouseSettings() {
    // The system pointer stays until the program draws its own; only then is
    // the mouse made relative.
    if (!process.window || !process.ownPointer)
        return;
    int w = 0, h = 0;
    SDL_GetWindowSize(process.window, &w, &h);
    const float pixelScale =
        game.session ? process.zoom : std::min(static_cast<float>(h) / 480.0f, static_cast<float>(w) / 640.0f);
    const float displayScale = std::max(SDL_GetWindowDisplayScale(process.window), 0.01f);
    // Mouse look in the 3D view has a speed of its own.
    const bool look3d = process.view3d.looking();
    const std::int32_t speed = look3d ? process.settings.mouseSpeed3D : process.settings.mouseSpeed;
    if (look3d != process.mouseLook3d) {
        process.mouseLook3d = look3d;
        logLine(fmt::format("mouse: {}, speed x{:.2f}", look3d ? "3D mouse look" : "cursor", speed / 100.0));
    }
    const float factor = std::max(pixelScale, 0.01f) / displayScale * static_cast<float>(speed) / 100.0f;
    // Only the 3D view's mouse look reads the mouse relatively: elsewhere the
    // drawn pointer is the system's, placed wherever a device or a program
    // puts it (Process::followSystemPointer keeps a mouse's speed).
    if (!process.mouseSetUp || look3d != process.mouseRelative) {
        process.mouseSetUp = true;
        process.mouseRelative = look3d;
        if (!process.screenshotPath.empty())
            return;
        SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_MODE_CENTER, "0");
        SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_SYSTEM_SCALE, process.settings.mouseAccel ? "1" : "0");
        if (!SDL_SetWindowRelativeMouseMode(process.window, look3d))
            logLine(fmt::format("mouse: relative mode: {}", SDL_GetError()));
        // The pointer stays in the window while it has the focus; a private
        // test's window sits beside the editor that started it, and its
        // pointer must reach that window's own close button and the editor.
        SDL_SetWindowMouseGrab(process.window, !process.options.privateTest);
        process.pointerFollow = {};
        logLine(fmt::format("mouse: {}, speed x{:.2f}{}", look3d ? "raw input" : "the system's pointer", speed / 100.0,
                            process.settings.mouseAccel ? " with the system's acceleration"
                                                        : " (one to one with the stock game at x1)"));
    }
    if (!process.screenshotPath.empty())
        return;
    // The pointer moves by whole game pixels at any window size.
    if (std::fabs(factor - process.mouseSpeedFactor) > 0.001f) {
        process.mouseSpeedFactor = factor;
        SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_SPEED_SCALE, fmt::format("{:f}", factor).c_str());
    }
}

void Process::followSystemPointer() {
    // The system's pointer shown (a dialog of the system's) moves as the
    // system moves it.
    if (!window || testPoint || !screenshotPath.empty() || !ownPointer || SDL_CursorVisible() ||
        SDL_GetWindowRelativeMouseMode(window) || SDL_GetMouseFocus() != window) {
        pointerFollow = {};
        return;
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    std::array<float, 2> system{0, 0};
    std::optional<std::array<float, 2>> relative;
    const auto x11Window = static_cast<unsigned long>(
        SDL_GetNumberProperty(SDL_GetWindowProperties(window), SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
    if (const auto reading = readX11Pointer(x11Window)) {
        system = reading->inWindow;
        relative = reading->relative;
    } else {
        // No device's raw motion here: the pointer moves as the system
        // moves it.
        SDL_GetMouseState(&system[0], &system[1]);
    }
    if (system[0] < 0 || system[1] < 0 || system[0] >= static_cast<float>(w) || system[1] >= static_cast<float>(h)) {
        pointerFollow = {};
        return;
    }
    const PointerPlace place = pointerStep(pointerFollow, system, relative, mouseSpeedFactor, settings.mouseAccel,
                                           {static_cast<float>(w), static_cast<float>(h)});
    if (place.warp)
        SDL_WarpMouseInWindow(window, place.at[0], place.at[1]);
}

void App::setMouseMode(int reason) {
    const bool noShot = process.screenshotPath.empty();
    const bool rearm = (reason == 0 || reason == 1 || reason == 3) && noShot;
    const bool keepRect = reason == 3 && noShot;
    // The system's pointer shows where the program draws none of its own.
    const bool showSystem = reason == 2 || reason == 4 || !process.ownPointer;
    if (process.bindings)
        process.bindings->heldKeys.clear();
    if (!process.window)
        return;
    if (!keepRect) {
        process.mouseRect = {0, 0, 0, 0};
        SDL_SetWindowMouseRect(process.window, nullptr);
    }
    SDL_SetWindowMouseGrab(process.window, false);
    SDL_CaptureMouse(false);
    if (showSystem)
        SDL_ShowCursor();
    else
        SDL_HideCursor();
    if (rearm)
        process.mouseSetUp = false;
    else if (SDL_GetWindowRelativeMouseMode(process.window))
        SDL_SetWindowRelativeMouseMode(process.window, false);
    logLine(fmt::format("mouse: to the {} (relative {}, pointer {}, grab {}, confined {}, drawn pointer from {})",
                        reason == 0 ? "menus" : "game",
                        rearm ? "on next frame" : (SDL_GetWindowRelativeMouseMode(process.window) ? "on" : "off"),
                        SDL_CursorVisible() ? "shown" : "hidden", SDL_GetWindowMouseGrab(process.window) ? "on" : "off",
                        SDL_GetWindowMouseRect(process.window) ? "yes" : "no",
                        process.testPoint ? "test point" : "the mouse"));
}

int LiveGame::playerClass() const {
    if (session) {
        const auto& client = session->client;
        if (const auto p = client.world.players.find(client.localPlayerId); p != client.world.players.end())
            return p->second.playerClass;
    }
    return static_cast<int>(process.playerSetup.playerClass);
}

bool LiveGame::abilitiesOnly() const {
    return playerClass() == 0 && !(session && session->client.world.castersBarForWarriors);
}

bool LiveGame::isSoloGame() const {
    if (session && (session->client.world.gameFlags & 0x800))
        return true;
    return localHost && (localHost->flagWord() & 0x800);
}

std::int32_t LiveGame::localPlayerStatus() const {
    if (!session)
        return -1;
    const auto& client = session->client;
    const auto it = client.world.players.find(client.localPlayerId);
    return it == client.world.players.end() ? -1 : static_cast<std::int32_t>(it->second.status & 0xFF);
}

bool LiveGame::modalOpen() const {
    return (quitMenu && quitMenu->showing()) || (process.optionsWindow && process.optionsWindow->isOpen) ||
           (process.inputConfig && process.inputConfig->isOpen);
}

bool LiveGame::localPlayerFlag() const {
    return session && (session->client.world.playerStatus & 0x8000) != 0;
}

// Screen fitting.

void Process::fitToWindow(bool liveGame) {
    int w = 0, h = 0;
    if (renderer)
        SDL_GetCurrentRenderOutputSize(renderer, &w, &h);
    // The menus and the map viewer use the window whole, the viewer at its
    // own zoom.
    const ScreenFit fit = liveGame ? fitScreen(w, h, logicalWidth, logicalHeight) : fitScreen(w, h, 0, 0);
    screenWidth = fit.width;
    screenHeight = fit.height;
    letterbox = fit.area;
    letterboxed = fit.letterboxed;
    if (liveGame)
        zoom = viewScale();
}

float Process::viewScale() const {
    const float s = std::max(static_cast<float>(screenHeight) / static_cast<float>(std::max(1, logicalHeight)),
                             static_cast<float>(screenWidth) / static_cast<float>(std::max(1, logicalWidth)));
    return std::max(s, 0.125f);
}

SDL_FRect Process::videoSizeRect() const {
    const int p = videoSizePercent;
    if (p > 99)
        return {0, 0, static_cast<float>(screenWidth), static_cast<float>(screenHeight)};
    const float w = std::floor(static_cast<float>(p) * static_cast<float>(screenWidth) / 100.0f);
    const float h = std::floor(static_cast<float>(p) * static_cast<float>(screenHeight) / 100.0f);
    return {std::floor((static_cast<float>(screenWidth) - w) / 2),
            std::floor((static_cast<float>(screenHeight) - h) / 2), w, h};
}

std::array<int, 2> Process::outputSize() const {
    int w = screenWidth, h = screenHeight;
    if (!letterboxed && renderer)
        SDL_GetCurrentRenderOutputSize(renderer, &w, &h);
    return {w, h};
}

void Process::drawVideoSizeBands() {
    if (!renderer || videoSizePercent > 99)
        return;
    const auto [w, h] = outputSize();
    const std::array<SDL_FRect, 4> bands = bandsOutside(videoSizeRect(), static_cast<float>(w), static_cast<float>(h));
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_GetRenderDrawBlendMode(renderer, &mode);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderFillRects(renderer, bands.data(), static_cast<int>(bands.size()));
    SDL_SetRenderDrawBlendMode(renderer, mode);
}

bool Process::gammaPassOn() const {
    return gamma > 1 && shaders && shaders->gamma;
}

void Process::applyGamma() {
    if (!shaders || !shaders->gamma)
        return;
    const float params[4] = {1.0f / (static_cast<float>(gamma - 1) / 6.0f + 1.0f), 0, 0, 0};
    setRenderStateUniforms(shaders->gamma, 0, params, sizeof params);
    bindRenderState(renderer, shaders->gamma);
}

namespace {

bool ensureTargetTexture(SDL_Renderer* renderer, SDL_Texture*& slot, int width, int height) {
    if (slot) {
        float w = 0, h = 0;
        if (!SDL_GetTextureSize(slot, &w, &h) || (static_cast<int>(w) == width && static_cast<int>(h) == height))
            return true;
        SDL_DestroyTexture(slot);
        slot = nullptr;
    }
    // 32-bit RGBA in byte order: the one target format (with BGRA) our GPU
    // render states draw into, so the effects keep their smooth look in it.
    slot = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!slot)
        return false;
    SDL_SetTextureScaleMode(slot, SDL_SCALEMODE_NEAREST);
    return true;
}

} // namespace

void Process::beginGameTarget() {
    if (!renderer || (!gammaPassOn() && !letterboxed))
        return;
    int w = 0, h = 0;
    if (letterboxed) {
        w = static_cast<int>(letterbox.w);
        h = static_cast<int>(letterbox.h);
    } else {
        SDL_GetCurrentRenderOutputSize(renderer, &w, &h);
    }
    if (ensureTargetTexture(renderer, gameTarget, w, h))
        SDL_SetRenderTarget(renderer, gameTarget);
}

void Process::presentGame(bool forEditor) {
    if (!renderer)
        return;
    if (forEditor) {
        // The editor's Map panel shows the picture from a texture: the game
        // target, or its copy through the gamma pass.
        currentTarget = nullptr;
        if (gameTarget && SDL_GetRenderTarget(renderer) == gameTarget) {
            flushRenderStates(renderer);
            currentTarget = gameTarget;
            float w = 0, h = 0;
            if (gammaPassOn() && SDL_GetTextureSize(gameTarget, &w, &h) &&
                ensureTargetTexture(renderer, gammaTarget, static_cast<int>(w), static_cast<int>(h))) {
                // The copy's target is cleared by the renderer first, so that
                // its own pass on the new texture comes before the gamma
                // pass and does not start over what that drew.
                SDL_SetRenderTarget(renderer, gammaTarget);
                SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
                SDL_RenderClear(renderer);
                applyGamma();
                renderTexture(renderer, gameTarget, nullptr, nullptr);
                bindRenderState(renderer, nullptr);
                flushRenderStates(renderer);
                currentTarget = gammaTarget;
            }
            if (screenshotRequested) {
                screenshotRequested = false;
                // Read back as a target taken up afresh, after the copy's
                // pass has ended.
                SDL_SetRenderTarget(renderer, nullptr);
                SDL_SetRenderTarget(renderer, currentTarget);
                takeScreenshot();
            }
        }
        SDL_SetRenderTarget(renderer, nullptr);
        return;
    }
    if (gameTarget && SDL_GetRenderTarget(renderer) == gameTarget) {
        flushRenderStates(renderer);
        SDL_SetRenderTarget(renderer, nullptr);
        if (gammaPassOn()) {
            if (letterboxed) {
                SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
                SDL_RenderClear(renderer);
            }
            applyGamma();
            renderTexture(renderer, gameTarget, nullptr, letterboxed ? &letterbox : nullptr);
            bindRenderState(renderer, nullptr);
            flushRenderStates(renderer);
        } else if (letterboxed) {
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
            SDL_RenderTexture(renderer, gameTarget, nullptr, &letterbox);
        } else {
            SDL_RenderTexture(renderer, gameTarget, nullptr, nullptr);
        }
    }
    currentTarget = SDL_GetRenderTarget(renderer);
    if (screenshotRequested) {
        screenshotRequested = false;
        takeScreenshot();
    }
}

void Process::takeScreenshot() {
    flushRenderStates(renderer);
    SDL_Surface* pixels = SDL_RenderReadPixels(renderer, nullptr);
    if (!pixels)
        return;
    std::filesystem::path path;
    while (true) {
        ++screenshotCount;
        path = gameDir / fmt::format("qor{}.bmp", screenshotCount);
        std::error_code ec;
        if (!std::filesystem::exists(path, ec) || screenshotCount > 99999)
            break;
    }
    const bool written = SDL_SaveBMP(pixels, path.string().c_str());
    SDL_DestroySurface(pixels);
    if (console) {
        if (written)
            console->print("screenshot: " + path.string(), 15);
        else
            console->print("screenshot: couldn't write " + path.string(), 6);
    }
}

void Process::finishFrame() {
    if (renderer) {
        flushRenderStates(renderer);
        SDL_RenderPresent(renderer);
    }
    if (sprites)
        sprites->endFrame(SDL_GetTicks());
    if (frameStats)
        frameStatistics();
}

FrameSummary summariseFrames(std::vector<float> times) {
    FrameSummary s;
    if (times.empty())
        return s;
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    double sum = 0;
    for (float t : times) {
        sum += t;
        s.over33 += t > 33.4f ? 1 : 0;
    }
    s.average = sum / static_cast<double>(n);
    s.p99 = times[99 * n / 100];
    s.worst = times.back();
    return s;
}

void Process::frameStatistics() {
    const std::uint64_t now = SDL_GetTicksNS();
    if (lastFrameEnd != 0)
        frameTimes.push_back(static_cast<float>(static_cast<double>(now - lastFrameEnd) / 1e6));
    lastFrameEnd = now;
    const std::uint64_t nowMs = now / 1000000;
    if (statsWindowStart == 0) {
        statsWindowStart = nowMs;
        imagesMadeAtStart = sprites ? sprites->imagesMade : 0;
        return;
    }
    if (nowMs - statsWindowStart < 5000 || frameTimes.empty())
        return;
    const std::size_t n = frameTimes.size();
    const FrameSummary summary = summariseFrames(frameTimes);
    const std::uint64_t made = sprites ? sprites->imagesMade : 0;
    const std::uint64_t textureMb = sprites ? sprites->textureBytes() / 1048576 : 0;
    const std::size_t held = sprites ? sprites->plainSprites.size() + sprites->namedSprites.size() : 0;
    // HD images made on the main thread since the last line.
    const std::uint64_t syncHd = sprites ? sprites->syncHdCount : 0;
    const double syncHdMs = sprites ? sprites->syncHdMs : 0.0;
    const std::uint64_t floorWaits = sprites ? sprites->floorWaitCount : 0;
    const double floorWaitMs = sprites ? sprites->floorWaitMs : 0.0;
    if (sprites) {
        sprites->syncHdCount = 0;
        sprites->syncHdMs = 0;
        sprites->floorWaitCount = 0;
        sprites->floorWaitMs = 0;
    }
    logLine(fmt::format(
        "frames: {} in {:.1f} s, avg {:.2f} ms, p99 {:.2f} ms, worst {:.2f} ms, {} over 33 ms; "
        "{} images made ({} HD in the frame wanting them, {:.1f} ms; {} floor waits, {:.1f} ms), "
        "{} MB of textures, {} sprites held, {} effects",
        n, static_cast<double>(nowMs - statsWindowStart) / 1000.0, summary.average, summary.p99, summary.worst,
        summary.over33, made - imagesMadeAtStart, syncHd, syncHdMs, floorWaits, floorWaitMs, textureMb, held, 0));
    if (!worldDrawTimes.empty()) {
        std::vector<float> draws = worldDrawTimes;
        std::sort(draws.begin(), draws.end());
        const std::size_t m = draws.size();
        double total = 0;
        for (float t : draws)
            total += t;
        logLine(fmt::format("world draw: avg {:.3f} ms, median {:.3f} ms, p99 {:.3f} ms over {} frames{}",
                            total / static_cast<double>(m), draws[m / 2], draws[99 * m / 100], m,
                            mapView && mapView->pendingShown_ ? " (pending edits drawn)" : ""));
        worldDrawTimes.clear();
    }
    frameTimes.clear();
    statsWindowStart = nowMs;
    imagesMadeAtStart = made;
}

} // namespace qorsdl
