#include "qorsdl/src/app/play_test.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/host_start.h"
#include "qorsdl/src/app/hosting_services.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/solo_character.h"
#include "qorsdl/src/cinematics/cinematics.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/mode_screens/mods_folder.h"
#include "qorsdl/src/server_options/server_options.h"

#include "modes/registry/registry.h"
#include "qor/core/files.h"
#include "qor/strings/text_conversion.h"
#include "server/host/play_test_host.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace qorsdl {
namespace {

const char* modeText(bool relative) {
    return relative ? "relative" : "absolute";
}

const char* pointerText(bool shown) {
    return shown ? "shown" : "hidden";
}

bool clientInGame(const App& app) {
    return app.session && app.session->client.state == qor::client::ClientState::InGame;
}

// The system pointer back, logged when anything changed since `before`
// (the state as it is now when not given).
void systemPointer(App& app, std::optional<PointerState> before = std::nullopt) {
    if (!app.window)
        return;
    const PointerState now = pointerState(app);
    const bool wasRelative = before.value_or(now).relative;
    const bool wasShown = before.value_or(now).shown;
    if (now.relative && !SDL_SetWindowRelativeMouseMode(app.window, false))
        logLine(fmt::format("mouse: relative mode off: {}", SDL_GetError()));
    if (!now.shown)
        SDL_ShowCursor();
    if (wasRelative)
        app.ownPointer = false;
    else if (wasShown)
        return;
    logLine(fmt::format("mouse: map editor, system pointer (was {}, {}; now {}, {})", modeText(wasRelative),
                        pointerText(wasShown), modeText(SDL_GetWindowRelativeMouseMode(app.window)),
                        pointerText(SDL_CursorVisible())));
}

void releaseMouseRect(App& app) {
    const bool had = app.mouseRect.w > 0;
    app.mouseRect = SDL_Rect{0, 0, 0, 0};
    if (had && app.window)
        SDL_SetWindowMouseRect(app.window, nullptr);
}

void clearHeldInput(App& app) {
    if (app.bindings)
        app.bindings->heldKeys.clear();
    app.spellBarState.pressedButton = -1;
    app.dragging = false;
}

} // namespace

PointerState pointerState(const App& app) {
    return {app.window && SDL_GetWindowRelativeMouseMode(app.window), SDL_CursorVisible()};
}

HostSettings playTestHostSettings(const qor::mapedit::PlayTestRequest& r, int updateRate,
                                  const std::filesystem::path& gameFolder) {
    HostSettings s;
    s.map = r.mapPath.string();
    s.port = 0;
    s.loopbackOnly = true;
    s.serverName = "Play-test";
    s.gameFlags = r.mode;
    s.sendMotd = false;
    s.mapCycle = false;
    s.mapVote = 0;
    s.updateRate = updateRate;
    s.playersImmortal = !r.playersCanDie;
    s.mapsFolder = r.folder;
    if (r.kind != 0) {
        s.saveFolder = r.folder / "save_root";
        if (r.kind == 1) {
            s.solo = true;
        } else {
            s.quest = true;
            s.map = qor::resolveIgnoringCase(gameFolder / "maps" / "So_Druid" / "So_Druid.map").string();
            s.questMaps = {r.mapPath.stem().string()};
        }
    }
    return s;
}

std::string launchPlayTest(App& app, const qor::mapedit::PlayTestRequest& r) {
    if (app.localHost || app.session)
        return "a game is already running here";
    HostSettings settings = playTestHostSettings(r, app.settings.serverUpdateRate, app.gameDir);
    if (!r.mod.empty()) {
        reloadMods();
        // The id is only ever looked up, never joined to a path.
        if (!qor::modes::registry().find(r.mod)) {
            for (const qor::modes::LoadProblem& p : lastModLoad().problems)
                if (p.folder.filename().string() == r.mod)
                    return "the mod " + r.mod + " doesn't load: " + p.message;
            return "no mod " + r.mod + " in " + modsDir().string();
        }
        settings.mode = r.mod;
        if (r.modChoosesMap)
            settings.mapsFolder.clear();
        else
            settings.keepMap = true;
    }

    App::PlaytestReturn& back = app.playtestReturn;
    back.active = true;
    back.playerSetup = app.playerSetup;
    back.saveRoot = app.saveRoot;
    back.characterFile = app.characterFile;
    back.playerFile = app.options.playerFile;
    back.soloCharacter = app.characterInfo;
    back.questGame = app.options.questGame;
    if (r.playerClass >= 0 && r.playerClass <= 2)
        app.playerSetup.playerClass = static_cast<std::uint8_t>(r.playerClass);

    if (r.kind != 0) {
        std::error_code ignored;
        std::filesystem::create_directories(settings.saveFolder / "Save", ignored);
        app.saveRoot = settings.saveFolder;
        Menus::SoloStart start;
        start.fileInfo.name = qor::strings::toUtf16(app.playerSetup.name);
        start.fileInfo.characterClass = app.playerSetup.playerClass;
        app.options.playerFile.clear();
        if (startSoloCharacter(app, start, r.mapPath.stem().string()))
            app.characterFile = app.options.playerFile;
        settings.characterFile = app.characterFile;
        if (r.kind == 2)
            app.options.questGame = true;
    }

    setHostLog(logLine);
    try {
        app.localHost = makeLocalHost(app, settings);
    } catch (const std::exception& e) {
        app.localHost.reset();
        if (app.playtestReturn.active) {
            app.playtestReturn.active = false;
            restorePlaytestReturn(app);
        }
        return e.what();
    }
    app.startAt.reset();
    if (r.fromPoint)
        app.startAt = r.startPoint;
    app.questPlayTest = r.kind == 2;
    app.playTestMap = r.mapPath.stem().string();
    app.questRulesAsked = settings.quest;

    back.mapFolder = app.mapCacheDir;
    app.mapCacheDir = r.folder;
    app.listing.reset();

    const std::string address = joinOwnGame(app, false);
    if (!app.session) {
        app.mapCacheDir = back.mapFolder;
        back.active = false;
        restorePlaytestReturn(app);
        return "the play-test's game couldn't be joined at " + address;
    }

    app.playTest = true;
    app.playInPanel = !r.fullWindow;
    app.fullWindowShown = r.fullWindow;
    app.inputToGame = false;
    app.playTestPaused = false;
    app.playViewPointer.reset();
    app.currentTarget = nullptr;
    app.playtestStartTicks = SDL_GetTicks();
    if (app.playInPanel)
        setInputToGame(app, true);
    else
        SDL_HideCursor();

    logLine(fmt::format("play-test: hosting {} at {} ({} 0x{:x}, class {}{}), {}", settings.map, address,
                        settings.solo    ? "solo"
                        : settings.quest ? "quest"
                                         : "network mode",
                        settings.gameFlags, app.playerSetup.playerClass,
                        settings.playersImmortal ? ", players can't die" : "",
                        r.fullWindow ? "full window" : "in the editor's Map panel"));
    if (r.fromPoint)
        logLine(fmt::format("play-test: the player to {:.0f}, {:.0f} once in", r.startPoint[0], r.startPoint[1]));
    return {};
}

void restorePlaytestReturn(App& app) {
    const App::PlaytestReturn& back = app.playtestReturn;
    app.playerSetup = back.playerSetup;
    app.saveRoot = back.saveRoot;
    app.characterFile = back.characterFile;
    app.options.playerFile = back.playerFile;
    app.characterInfo = back.soloCharacter;
    app.startAt.reset();
    app.options.questGame = back.questGame;
    app.placement.reset();
}

void endLiveGame(App& app) {
    if (app.quitMenu)
        app.quitMenu->closeDialog();
    if (app.serverOptions)
        app.serverOptions->close();
    app.questWindows.reset();
    app.localBots.reset();
    app.menusGlows.reset();
    app.cinematics.reset();
    app.session.reset();
    app.clearGameState();
    app.listing.reset();
    if (app.localHost)
        LocalHost::finish(app.localHost);
    app.localHost.reset();
    // A play test's and our own session's client read their maps where the
    // editor keeps them: the cache goes back to what it was.
    if (app.playTest || app.sessionHosted)
        app.mapCacheDir = app.playtestReturn.mapFolder;
    if (app.playtestReturn.active) {
        app.playtestReturn.active = false;
        restorePlaytestReturn(app);
    }
    app.playTest = false;
    app.sessionPlayInPanel = false;
    app.sessionHosted = false;
    app.sessionPlayFullWindow = false;
    app.fullWindowShown = false;
    app.playInPanel = false;
    app.inputToGame = false;
    app.playTestPaused = false;
    app.playViewPointer.reset();
    app.currentTarget = nullptr;
    releaseMouseRect(app);
    clearHeldInput(app);
    if (app.window) {
        SDL_ShowCursor();
        SDL_StartTextInput(app.window);
    }
    logLine("play-test: ended");
}

void setInputToGame(App& app, bool toGame) {
    if (app.inputToGame == toGame)
        return;
    app.inputToGame = toGame;
    clearHeldInput(app);
    if (!toGame) {
        float x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        app.playViewPointer = std::array<float, 2>{x, y};
        releaseMouseRect(app);
        systemPointer(app);
        if (app.window)
            SDL_StartTextInput(app.window);
    } else {
        app.playViewPointer.reset();
        if (app.window)
            SDL_StopTextInput(app.window);
        SDL_HideCursor();
    }
    logLine(fmt::format("play-test: the keyboard and mouse to the {}", toGame ? "game" : "editor"));
}

void releaseFullWindow(App& app) {
    app.fullWindowShown = false;
    clearHeldInput(app);
    SDL_ShowCursor();
    if (app.window)
        SDL_StartTextInput(app.window);
}

void useEditorPointer(App& app, std::optional<PointerState> before) {
    systemPointer(app, before);
}

void placePlayTestPlayer(App& app) {
    // A private test's child puts its player where --start-at says, once
    // its host's map is known.
    if (app.options.privateTest && app.options.startAt && !app.privateStartTaken && app.localHost) {
        if (const auto path = app.localHost->hostMapPath()) {
            app.privateStartTaken = true;
            app.playTestMap = path->stem().string();
            app.startAt = std::array<float, 2>{app.options.startAt->first, app.options.startAt->second};
        }
    }
    if (app.startAt) {
        const std::array<float, 2> p = *std::exchange(app.startAt, std::nullopt);
        qor::server::PlayTestPlacement request;
        request.x = p[0];
        request.y = p[1];
        request.mapName = app.playTestMap;
        request.request = app.questPlayTest ? 1 : 0;
        app.placement = request;
    }
    if (!app.placement || !app.localHost || !clientInGame(app))
        return;
    qor::server::PlayTestPlacement& request = *app.placement;
    const std::uint8_t before = request.placed;
    const bool finished = app.localHost->withGame([&](qor::server::GameHost& game) {
        qor::server::GamePlayTestHost host(game);
        return request.step(host);
    });
    if (!before && request.placed)
        logLine(fmt::format("play-test: the player put at {:.0f}, {:.0f}", request.placedX, request.placedY));
    if (finished)
        app.placement.reset();
}

void fitToPlayView(App& app) {
    std::array<float, 2> pos{0, 0}, size{0, 0};
    if (app.mapEditor) {
        pos = app.mapEditor->viewPos;
        size = app.mapEditor->viewSize;
    }
    const float w = static_cast<float>(std::max(1, app.logicalWidth));
    const float h = static_cast<float>(std::max(1, app.logicalHeight));
    if (size[0] < 16 || size[1] < 16) {
        pos = {0, 0};
        size = {w / 2, h / 2};
    }
    const float s = std::min(size[1] / h, size[0] / w);
    const float sw = std::min(std::max(16.0f, std::round(w * s)), size[0]);
    const float sh = std::min(std::max(16.0f, std::round(h * s)), size[1]);
    const float x = std::floor((size[0] - sw) / 2 + pos[0]);
    const float y = std::floor((size[1] - sh) / 2 + pos[1]);
    app.letterboxed = true;
    app.screenWidth = static_cast<std::int32_t>(sw);
    app.screenHeight = static_cast<std::int32_t>(sh);
    app.letterbox = SDL_FRect{x, y, sw, sh};
    if (!app.inputToGame || !app.screenshotPath.empty()) {
        releaseMouseRect(app);
        return;
    }
    const SDL_Rect rect{static_cast<int>(x), static_cast<int>(y), static_cast<int>(sw), static_cast<int>(sh)};
    if (rect.x == app.mouseRect.x && rect.y == app.mouseRect.y && rect.w == app.mouseRect.w &&
        rect.h == app.mouseRect.h)
        return;
    app.mouseRect = rect;
    if (!app.window)
        return;
    if (rect.w < 1) {
        SDL_SetWindowMouseRect(app.window, nullptr);
        return;
    }
    float mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    if (mx < rect.x || my < rect.y || mx >= rect.x + rect.w || my >= rect.y + rect.h)
        SDL_WarpMouseInWindow(app.window, rect.x + rect.w / 2.0f, rect.y + rect.h / 2.0f);
    SDL_SetWindowMouseRect(app.window, &rect);
}

editor::PlayTestStatus playTestStatus(const App& app) {
    editor::PlayTestStatus s;
    if (app.sessionPlayInPanel && app.session) {
        s.gameTexture = app.gameTarget;
        s.gamePos = {app.letterbox.x, app.letterbox.y};
        s.gameSize = {app.letterbox.w, app.letterbox.h};
        s.gameHasInput = app.inputToGame;
        s.inSession = true;
        return s;
    }
    if (!app.playTest || !app.session)
        return s;
    s.behindEditor = !app.playInPanel;
    s.paused = app.playTestPaused;
    if (app.playInPanel) {
        s.gameTexture = app.gameTarget;
        s.gamePos = {app.letterbox.x, app.letterbox.y};
        s.gameSize = {app.letterbox.w, app.letterbox.h};
        s.gameHasInput = app.inputToGame;
    } else {
        s.gameHasInput = app.fullWindowShown;
    }
    return s;
}

std::optional<std::array<float, 2>> playViewToWorld(const App& app, float x, float y) {
    if (!app.session || !((app.playTest && app.playInPanel) || app.sessionPlayInPanel))
        return std::nullopt;
    const SDL_FRect& r = app.letterbox;
    if (r.w < 1 || x < r.x || x >= r.x + r.w || y < r.y || y >= r.y + r.h || !(app.zoom > 0))
        return std::nullopt;
    return std::array<float, 2>{
        app.camera[0] - static_cast<float>(app.screenWidth) / (2 * app.zoom) + (x - r.x) / app.zoom,
        app.camera[1] - static_cast<float>(app.screenHeight) / (2 * app.zoom) + (y - r.y) / app.zoom};
}

void setPlayTestPaused(App& app, bool paused) {
    if (!app.playTest || !app.localHost)
        return;
    const std::uint32_t frame = app.localHost->withGame([paused](qor::server::GameHost& game) {
        qor::server::World& world = *game.simulation().world;
        if (paused)
            world.flags |= qor::server::world_flag::Paused;
        else
            world.flags &= ~static_cast<std::uint32_t>(qor::server::world_flag::Paused);
        return game.simulation().stepDivider.frame;
    });
    app.playTestPaused = paused;
    logLine(fmt::format("play-test: {} at frame {}", paused ? "paused" : "resumed", frame));
}

bool gameInPanel(const App& app) {
    return app.mapEditor && app.session && ((app.playTest && app.playInPanel) || app.sessionPlayInPanel);
}

bool gameHoldsWindow(const App& app) {
    return app.mapEditor &&
           ((app.playTest && !app.playInPanel && app.fullWindowShown) || (app.session && app.sessionPlayFullWindow));
}

} // namespace qorsdl
