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
    return app.game.session && app.game.session->client.state == qor::client::ClientState::InGame;
}

// The system pointer back, logged when anything changed since `before`
// (the state as it is now when not given).
void systemPointer(App& app, std::optional<PointerState> before = std::nullopt) {
    if (!app.process.window)
        return;
    const PointerState now = pointerState(app);
    const bool wasRelative = before.value_or(now).relative;
    const bool wasShown = before.value_or(now).shown;
    if (now.relative && !SDL_SetWindowRelativeMouseMode(app.process.window, false))
        logLine(fmt::format("mouse: relative mode off: {}", SDL_GetError()));
    if (!now.shown)
        SDL_ShowCursor();
    if (wasRelative)
        app.process.ownPointer = false;
    else if (wasShown)
        return;
    logLine(fmt::format("mouse: map editor, system pointer (was {}, {}; now {}, {})", modeText(wasRelative),
                        pointerText(wasShown), modeText(SDL_GetWindowRelativeMouseMode(app.process.window)),
                        pointerText(SDL_CursorVisible())));
}

void releaseMouseRect(App& app) {
    const bool had = app.process.mouseRect.w > 0;
    app.process.mouseRect = SDL_Rect{0, 0, 0, 0};
    if (had && app.process.window)
        SDL_SetWindowMouseRect(app.process.window, nullptr);
}

void clearHeldInput(App& app) {
    if (app.process.bindings)
        app.process.bindings->heldKeys.clear();
    app.game.spellBarState.pressedButton = -1;
    app.process.dragging = false;
}

} // namespace

PointerState pointerState(const App& app) {
    return {app.process.window && SDL_GetWindowRelativeMouseMode(app.process.window), SDL_CursorVisible()};
}

HostSettings playTestHostSettings(const editor::PlayTestRequest& r, int updateRate,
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

std::string launchPlayTest(App& app, const editor::PlayTestRequest& r) {
    if (app.game.localHost || app.game.session)
        return "a game is already running here";
    HostSettings settings = playTestHostSettings(r, app.process.settings.serverUpdateRate, app.process.gameDir);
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

    Editing::PlaytestReturn& back = app.editing.playtestReturn;
    back.active = true;
    back.playerSetup = app.process.playerSetup;
    back.saveRoot = app.process.saveRoot;
    back.characterFile = app.game.characterFile;
    back.playerFile = app.process.options.playerFile;
    back.soloCharacter = app.game.characterInfo;
    back.questGame = app.process.options.questGame;
    if (r.playerClass >= 0 && r.playerClass <= 2)
        app.process.playerSetup.playerClass = static_cast<std::uint8_t>(r.playerClass);

    if (r.kind != 0) {
        std::error_code ignored;
        std::filesystem::create_directories(settings.saveFolder / "Save", ignored);
        app.process.saveRoot = settings.saveFolder;
        Menus::SoloStart start;
        start.fileInfo.name = qor::strings::toUtf16(app.process.playerSetup.name);
        start.fileInfo.characterClass = app.process.playerSetup.playerClass;
        app.process.options.playerFile.clear();
        if (startSoloCharacter(app, start, r.mapPath.stem().string()))
            app.game.characterFile = app.process.options.playerFile;
        settings.characterFile = app.game.characterFile;
        if (r.kind == 2)
            app.process.options.questGame = true;
    }

    setHostLog(logLine);
    try {
        app.game.localHost = makeLocalHost(app, settings);
    } catch (const std::exception& e) {
        app.game.localHost.reset();
        if (app.editing.playtestReturn.active) {
            app.editing.playtestReturn.active = false;
            restorePlaytestReturn(app);
        }
        return e.what();
    }
    app.editing.startAt.reset();
    if (r.fromPoint)
        app.editing.startAt = r.startPoint;
    app.editing.questPlayTest = r.kind == 2;
    app.editing.playTestMap = r.mapPath.stem().string();
    app.game.questRulesAsked = settings.quest;

    back.mapFolder = app.process.mapCacheDir;
    app.process.mapCacheDir = r.folder;
    app.game.listing.reset();

    const std::string address = joinOwnGame(app, false);
    if (!app.game.session) {
        app.process.mapCacheDir = back.mapFolder;
        back.active = false;
        restorePlaytestReturn(app);
        return "the play-test's game couldn't be joined at " + address;
    }

    app.editing.playTest = true;
    app.editing.playInPanel = !r.fullWindow;
    app.editing.fullWindowShown = r.fullWindow;
    app.editing.inputToGame = false;
    app.editing.playTestPaused = false;
    app.editing.playViewPointer.reset();
    app.process.currentTarget = nullptr;
    app.editing.playtestStartTicks = SDL_GetTicks();
    if (app.editing.playInPanel)
        setInputToGame(app, true);
    else
        SDL_HideCursor();

    logLine(fmt::format("play-test: hosting {} at {} ({} 0x{:x}, class {}{}), {}", settings.map, address,
                        settings.solo    ? "solo"
                        : settings.quest ? "quest"
                                         : "network mode",
                        settings.gameFlags, app.process.playerSetup.playerClass,
                        settings.playersImmortal ? ", players can't die" : "",
                        r.fullWindow ? "full window" : "in the editor's Map panel"));
    if (r.fromPoint)
        logLine(fmt::format("play-test: the player to {:.0f}, {:.0f} once in", r.startPoint[0], r.startPoint[1]));
    return {};
}

void restorePlaytestReturn(App& app) {
    const Editing::PlaytestReturn& back = app.editing.playtestReturn;
    app.process.playerSetup = back.playerSetup;
    app.process.saveRoot = back.saveRoot;
    app.game.characterFile = back.characterFile;
    app.process.options.playerFile = back.playerFile;
    app.game.characterInfo = back.soloCharacter;
    app.editing.startAt.reset();
    app.process.options.questGame = back.questGame;
    app.editing.placement.reset();
}

void endLiveGame(App& app) {
    if (app.game.quitMenu)
        app.game.quitMenu->closeDialog();
    if (app.game.serverOptions)
        app.game.serverOptions->close();
    app.game.questWindows.reset();
    app.game.localBots.reset();
    app.front.menusGlows.reset();
    app.game.cinematics.reset();
    app.game.session.reset();
    app.clearGameState();
    app.game.listing.reset();
    if (app.game.localHost)
        LocalHost::finish(app.game.localHost);
    app.game.localHost.reset();
    // A play test's and our own session's client read their maps where the
    // editor keeps them: the cache goes back to what it was.
    if (app.editing.playTest || app.editing.sessionHosted)
        app.process.mapCacheDir = app.editing.playtestReturn.mapFolder;
    if (app.editing.playtestReturn.active) {
        app.editing.playtestReturn.active = false;
        restorePlaytestReturn(app);
    }
    app.editing.playTest = false;
    app.editing.sessionPlayInPanel = false;
    app.editing.sessionHosted = false;
    app.editing.sessionPlayFullWindow = false;
    app.editing.fullWindowShown = false;
    app.editing.playInPanel = false;
    app.editing.inputToGame = false;
    app.editing.playTestPaused = false;
    app.editing.playViewPointer.reset();
    app.process.currentTarget = nullptr;
    releaseMouseRect(app);
    clearHeldInput(app);
    if (app.process.window) {
        SDL_ShowCursor();
        SDL_StartTextInput(app.process.window);
    }
    logLine("play-test: ended");
}

void setInputToGame(App& app, bool toGame) {
    if (app.editing.inputToGame == toGame)
        return;
    app.editing.inputToGame = toGame;
    clearHeldInput(app);
    if (!toGame) {
        float x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        app.editing.playViewPointer = std::array<float, 2>{x, y};
        releaseMouseRect(app);
        systemPointer(app);
        if (app.process.window)
            SDL_StartTextInput(app.process.window);
    } else {
        app.editing.playViewPointer.reset();
        if (app.process.window)
            SDL_StopTextInput(app.process.window);
        SDL_HideCursor();
    }
    logLine(fmt::format("play-test: the keyboard and mouse to the {}", toGame ? "game" : "editor"));
}

void releaseFullWindow(App& app) {
    app.editing.fullWindowShown = false;
    clearHeldInput(app);
    SDL_ShowCursor();
    if (app.process.window)
        SDL_StartTextInput(app.process.window);
}

void useEditorPointer(App& app, std::optional<PointerState> before) {
    systemPointer(app, before);
}

void placePlayTestPlayer(App& app) {
    // A private test's child puts its player where --start-at says, once
    // its host's map is known.
    if (app.process.options.privateTest && app.process.options.startAt && !app.editing.privateStartTaken &&
        app.game.localHost) {
        if (const auto path = app.game.localHost->hostMapPath()) {
            app.editing.privateStartTaken = true;
            app.editing.playTestMap = path->stem().string();
            app.editing.startAt =
                std::array<float, 2>{app.process.options.startAt->first, app.process.options.startAt->second};
        }
    }
    if (app.editing.startAt) {
        const std::array<float, 2> p = *std::exchange(app.editing.startAt, std::nullopt);
        qor::server::PlayTestPlacement request;
        request.x = p[0];
        request.y = p[1];
        request.mapName = app.editing.playTestMap;
        request.request = app.editing.questPlayTest ? 1 : 0;
        app.editing.placement = request;
    }
    if (!app.editing.placement || !app.game.localHost || !clientInGame(app))
        return;
    qor::server::PlayTestPlacement& request = *app.editing.placement;
    const std::uint8_t before = request.placed;
    const bool finished = app.game.localHost->withGame([&](qor::server::GameHost& hosted) {
        qor::server::GamePlayTestHost host(hosted);
        return request.step(host);
    });
    if (!before && request.placed)
        logLine(fmt::format("play-test: the player put at {:.0f}, {:.0f}", request.placedX, request.placedY));
    if (finished)
        app.editing.placement.reset();
}

void fitToPlayView(App& app) {
    std::array<float, 2> pos{0, 0}, size{0, 0};
    if (app.editing.mapEditor) {
        pos = app.editing.mapEditor->viewPos;
        size = app.editing.mapEditor->viewSize;
    }
    const float w = static_cast<float>(std::max(1, app.process.logicalWidth));
    const float h = static_cast<float>(std::max(1, app.process.logicalHeight));
    if (size[0] < 16 || size[1] < 16) {
        pos = {0, 0};
        size = {w / 2, h / 2};
    }
    const float s = std::min(size[1] / h, size[0] / w);
    const float sw = std::min(std::max(16.0f, std::round(w * s)), size[0]);
    const float sh = std::min(std::max(16.0f, std::round(h * s)), size[1]);
    const float x = std::floor((size[0] - sw) / 2 + pos[0]);
    const float y = std::floor((size[1] - sh) / 2 + pos[1]);
    app.process.letterboxed = true;
    app.process.screenWidth = static_cast<std::int32_t>(sw);
    app.process.screenHeight = static_cast<std::int32_t>(sh);
    app.process.letterbox = SDL_FRect{x, y, sw, sh};
    if (!app.editing.inputToGame || !app.process.screenshotPath.empty()) {
        releaseMouseRect(app);
        return;
    }
    const SDL_Rect rect{static_cast<int>(x), static_cast<int>(y), static_cast<int>(sw), static_cast<int>(sh)};
    if (rect.x == app.process.mouseRect.x && rect.y == app.process.mouseRect.y && rect.w == app.process.mouseRect.w &&
        rect.h == app.process.mouseRect.h)
        return;
    app.process.mouseRect = rect;
    if (!app.process.window)
        return;
    if (rect.w < 1) {
        SDL_SetWindowMouseRect(app.process.window, nullptr);
        return;
    }
    float mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    if (mx < rect.x || my < rect.y || mx >= rect.x + rect.w || my >= rect.y + rect.h)
        SDL_WarpMouseInWindow(app.process.window, rect.x + rect.w / 2.0f, rect.y + rect.h / 2.0f);
    SDL_SetWindowMouseRect(app.process.window, &rect);
}

editor::PlayTestStatus playTestStatus(const App& app) {
    editor::PlayTestStatus s;
    if (app.editing.sessionPlayInPanel && app.game.session) {
        s.gameTexture = app.process.gameTarget;
        s.gamePos = {app.process.letterbox.x, app.process.letterbox.y};
        s.gameSize = {app.process.letterbox.w, app.process.letterbox.h};
        s.gameHasInput = app.editing.inputToGame;
        s.inSession = true;
        return s;
    }
    if (!app.editing.playTest || !app.game.session)
        return s;
    s.behindEditor = !app.editing.playInPanel;
    s.paused = app.editing.playTestPaused;
    if (app.editing.playInPanel) {
        s.gameTexture = app.process.gameTarget;
        s.gamePos = {app.process.letterbox.x, app.process.letterbox.y};
        s.gameSize = {app.process.letterbox.w, app.process.letterbox.h};
        s.gameHasInput = app.editing.inputToGame;
    } else {
        s.gameHasInput = app.editing.fullWindowShown;
    }
    return s;
}

std::optional<std::array<float, 2>> playViewToWorld(const App& app, float x, float y) {
    if (!app.game.session || !((app.editing.playTest && app.editing.playInPanel) || app.editing.sessionPlayInPanel))
        return std::nullopt;
    const SDL_FRect& r = app.process.letterbox;
    if (r.w < 1 || x < r.x || x >= r.x + r.w || y < r.y || y >= r.y + r.h || !(app.process.zoom > 0))
        return std::nullopt;
    return std::array<float, 2>{
        app.process.camera[0] - static_cast<float>(app.process.screenWidth) / (2 * app.process.zoom) +
            (x - r.x) / app.process.zoom,
        app.process.camera[1] - static_cast<float>(app.process.screenHeight) / (2 * app.process.zoom) +
            (y - r.y) / app.process.zoom};
}

void setPlayTestPaused(App& app, bool paused) {
    if (!app.editing.playTest || !app.game.localHost)
        return;
    const std::uint32_t frame = app.game.localHost->withGame([paused](qor::server::GameHost& hosted) {
        qor::server::World& world = *hosted.simulation().world;
        if (paused)
            world.flags |= qor::server::world_flag::Paused;
        else
            world.flags &= ~static_cast<std::uint32_t>(qor::server::world_flag::Paused);
        return hosted.simulation().stepDivider.frame;
    });
    app.editing.playTestPaused = paused;
    logLine(fmt::format("play-test: {} at frame {}", paused ? "paused" : "resumed", frame));
}

bool gameInPanel(const App& app) {
    return app.editing.mapEditor && app.game.session &&
           ((app.editing.playTest && app.editing.playInPanel) || app.editing.sessionPlayInPanel);
}

bool gameHoldsWindow(const App& app) {
    return app.editing.mapEditor &&
           ((app.editing.playTest && !app.editing.playInPanel && app.editing.fullWindowShown) ||
            (app.game.session && app.editing.sessionPlayFullWindow));
}

} // namespace qorsdl
