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

bool clientInGame(const LiveGame& game) {
    return game.session && game.session->client.state == qor::client::ClientState::InGame;
}

// The game's frames hold the pointer in the window while the game has the
// input; the editor and a game's end let it go, and the next frame that
// wants it takes it again.
void letGoOfPointer(Process& process) {
    if (!process.window || !(SDL_GetWindowFlags(process.window) & SDL_WINDOW_MOUSE_GRABBED))
        return;
    if (SDL_SetWindowMouseGrab(process.window, false))
        logLine("mouse: the pointer let go of the window");
    else
        logLine(fmt::format("mouse: the pointer not let go of the window: {}", SDL_GetError()));
    process.mouseSetUp = false;
}

// The system pointer back, logged when anything changed since `before`
// (the state as it is now when not given).
void systemPointer(Process& process, std::optional<PointerState> before = std::nullopt) {
    if (!process.window)
        return;
    letGoOfPointer(process);
    const PointerState now = pointerState(process);
    const bool wasRelative = before.value_or(now).relative;
    const bool wasShown = before.value_or(now).shown;
    if (now.relative && !SDL_SetWindowRelativeMouseMode(process.window, false))
        logLine(fmt::format("mouse: relative mode off: {}", SDL_GetError()));
    if (!now.shown)
        SDL_ShowCursor();
    if (wasRelative)
        process.ownPointer = false;
    else if (wasShown)
        return;
    logLine(fmt::format("mouse: map editor, system pointer (was {}, {}; now {}, {})", modeText(wasRelative),
                        pointerText(wasShown), modeText(SDL_GetWindowRelativeMouseMode(process.window)),
                        pointerText(SDL_CursorVisible())));
}

void releaseMouseRect(Process& process) {
    const bool had = process.mouseRect.w > 0;
    process.mouseRect = SDL_Rect{0, 0, 0, 0};
    if (had && process.window)
        SDL_SetWindowMouseRect(process.window, nullptr);
}

void clearHeldInput(LiveGame& game) {
    if (game.process.bindings)
        game.process.bindings->heldKeys.clear();
    game.spellBarState.pressedButton = -1;
    game.process.dragging = false;
}

} // namespace

PointerState pointerState(const Process& process) {
    return {process.window && SDL_GetWindowRelativeMouseMode(process.window), SDL_CursorVisible()};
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
        if (startSoloCharacter(app.game, start, r.mapPath.stem().string()))
            app.game.characterFile = app.process.options.playerFile;
        settings.characterFile = app.game.characterFile;
        if (r.kind == 2)
            app.process.options.questGame = true;
    }

    try {
        app.game.localHost = makeLocalHost(app.process, settings);
    } catch (const std::exception& e) {
        app.game.localHost.reset();
        if (app.editing.playtestReturn.active) {
            app.editing.playtestReturn.active = false;
            restorePlaytestReturn(app.editing);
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
        restorePlaytestReturn(app.editing);
        return "the play-test's game couldn't be joined at " + address;
    }

    app.editing.playTest = true;
    app.editing.playInPanel = !r.fullWindow;
    app.editing.fullWindowShown = r.fullWindow;
    app.editing.inputToGame = false;
    app.editing.playTestPaused = false;
    app.process.playViewPointer.reset();
    app.process.currentTarget = nullptr;
    app.editing.playtestStartTicks = SDL_GetTicks();
    if (app.editing.playInPanel)
        setInputToGame(app.editing, true);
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

void restorePlaytestReturn(Editing& editing) {
    const Editing::PlaytestReturn& back = editing.playtestReturn;
    editing.process.playerSetup = back.playerSetup;
    editing.process.saveRoot = back.saveRoot;
    editing.game.characterFile = back.characterFile;
    editing.process.options.playerFile = back.playerFile;
    editing.game.characterInfo = back.soloCharacter;
    editing.startAt.reset();
    editing.process.options.questGame = back.questGame;
    editing.placement.reset();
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
    gameEndsAround(app.process);
    endHosting(app.game);
    // A play test's and our own session's client read their maps where the
    // editor keeps them: the cache goes back to what it was.
    if (app.editing.playTest || app.editing.sessionHosted)
        app.process.mapCacheDir = app.editing.playtestReturn.mapFolder;
    if (app.editing.playtestReturn.active) {
        app.editing.playtestReturn.active = false;
        restorePlaytestReturn(app.editing);
    }
    app.editing.playTest = false;
    app.editing.sessionPlayInPanel = false;
    app.editing.sessionHosted = false;
    app.editing.sessionPlayFullWindow = false;
    app.editing.fullWindowShown = false;
    app.editing.playInPanel = false;
    app.editing.inputToGame = false;
    app.editing.playTestPaused = false;
    app.process.playViewPointer.reset();
    app.process.currentTarget = nullptr;
    releaseMouseRect(app.process);
    clearHeldInput(app.game);
    letGoOfPointer(app.process);
    if (app.process.window) {
        SDL_ShowCursor();
        SDL_StartTextInput(app.process.window);
    }
    logLine("play-test: ended");
}

void setInputToGame(Editing& editing, bool toGame) {
    if (editing.inputToGame == toGame)
        return;
    editing.inputToGame = toGame;
    clearHeldInput(editing.game);
    // A spell armed or dragged on the bar never survives the switch: the
    // next left release would cast or drop it on the other side.
    editing.game.spellBarState.aim = {};
    editing.game.spellBarState.drag = {};
    if (!toGame) {
        // Nor does the book held by the pointer.
        if (editing.game.spellBook)
            editing.game.spellBook->letGo();
        float x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        editing.process.playViewPointer = std::array<float, 2>{x, y};
        releaseMouseRect(editing.process);
        systemPointer(editing.process);
        if (editing.process.window)
            SDL_StartTextInput(editing.process.window);
    } else {
        editing.process.playViewPointer.reset();
        if (editing.process.window)
            SDL_StopTextInput(editing.process.window);
        SDL_HideCursor();
    }
    logLine(fmt::format("play-test: the keyboard and mouse to the {}", toGame ? "game" : "editor"));
}

void releaseFullWindow(Editing& editing) {
    editing.fullWindowShown = false;
    clearHeldInput(editing.game);
    systemPointer(editing.process);
    SDL_ShowCursor();
    if (editing.process.window)
        SDL_StartTextInput(editing.process.window);
}

void useEditorPointer(Process& process, std::optional<PointerState> before) {
    systemPointer(process, before);
}

void placePlayTestPlayer(Editing& editing) {
    // A private test's child puts its player where --start-at says, once
    // its host's map is known.
    if (editing.process.options.privateTest && editing.process.options.startAt && !editing.privateStartTaken &&
        editing.game.localHost) {
        if (const auto path = editing.game.localHost->hostMapPath()) {
            editing.privateStartTaken = true;
            editing.playTestMap = path->stem().string();
            editing.startAt =
                std::array<float, 2>{editing.process.options.startAt->first, editing.process.options.startAt->second};
        }
    }
    if (editing.startAt) {
        const std::array<float, 2> p = *std::exchange(editing.startAt, std::nullopt);
        qor::server::PlayTestPlacement request;
        request.x = p[0];
        request.y = p[1];
        request.mapName = editing.playTestMap;
        request.request = editing.questPlayTest ? 1 : 0;
        editing.placement = request;
    }
    if (!editing.placement || !editing.game.localHost || !clientInGame(editing.game))
        return;
    qor::server::PlayTestPlacement& request = *editing.placement;
    const std::uint8_t before = request.placed;
    const bool finished = editing.game.localHost->withGame([&](qor::server::GameHost& hosted) {
        qor::server::GamePlayTestHost host(hosted);
        return request.step(host);
    });
    if (!before && request.placed)
        logLine(fmt::format("play-test: the player put at {:.0f}, {:.0f}", request.placedX, request.placedY));
    if (finished)
        editing.placement.reset();
}

void fitToPlayView(Editing& editing) {
    std::array<float, 2> pos{0, 0}, size{0, 0};
    if (editing.mapEditor) {
        // The Map panel's place in the window the game draws into.
        const std::array<float, 4> rect = editing.mapEditor->mapViewRect();
        pos = {rect[0], rect[1]};
        size = {rect[2], rect[3]};
    }
    const float w = static_cast<float>(std::max(1, editing.process.logicalWidth));
    const float h = static_cast<float>(std::max(1, editing.process.logicalHeight));
    if (size[0] < 16 || size[1] < 16) {
        pos = {0, 0};
        size = {w / 2, h / 2};
    }
    const float s = std::min(size[1] / h, size[0] / w);
    const float sw = std::min(std::max(16.0f, std::round(w * s)), size[0]);
    const float sh = std::min(std::max(16.0f, std::round(h * s)), size[1]);
    const float x = std::floor((size[0] - sw) / 2 + pos[0]);
    const float y = std::floor((size[1] - sh) / 2 + pos[1]);
    editing.process.letterboxed = true;
    editing.process.screenWidth = static_cast<std::int32_t>(sw);
    editing.process.screenHeight = static_cast<std::int32_t>(sh);
    editing.process.letterbox = SDL_FRect{x, y, sw, sh};
    if (!editing.inputToGame || !editing.process.screenshotPath.empty()) {
        releaseMouseRect(editing.process);
        return;
    }
    const SDL_Rect rect{static_cast<int>(x), static_cast<int>(y), static_cast<int>(sw), static_cast<int>(sh)};
    if (rect.x == editing.process.mouseRect.x && rect.y == editing.process.mouseRect.y &&
        rect.w == editing.process.mouseRect.w && rect.h == editing.process.mouseRect.h)
        return;
    editing.process.mouseRect = rect;
    if (!editing.process.window)
        return;
    if (rect.w < 1) {
        SDL_SetWindowMouseRect(editing.process.window, nullptr);
        return;
    }
    float mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    if (mx < rect.x || my < rect.y || mx >= rect.x + rect.w || my >= rect.y + rect.h)
        SDL_WarpMouseInWindow(editing.process.window, rect.x + rect.w / 2.0f, rect.y + rect.h / 2.0f);
    SDL_SetWindowMouseRect(editing.process.window, &rect);
}

namespace {

// The game's picture as the last frame left it for the Map panel.
SDL_Texture* panelPicture(const Process& process) {
    return process.currentTarget ? process.currentTarget : process.gameTarget;
}

} // namespace

editor::PlayTestStatus playTestStatus(const Editing& editing) {
    editor::PlayTestStatus s;
    if (editing.sessionPlayInPanel && editing.game.session) {
        s.gameTexture = panelPicture(editing.process);
        s.gamePos = {editing.process.letterbox.x, editing.process.letterbox.y};
        s.gameSize = {editing.process.letterbox.w, editing.process.letterbox.h};
        s.gameHasInput = editing.inputToGame;
        s.inSession = true;
        return s;
    }
    if (!editing.playTest || !editing.game.session)
        return s;
    s.behindEditor = !editing.playInPanel;
    s.paused = editing.playTestPaused;
    if (editing.playInPanel) {
        s.gameTexture = panelPicture(editing.process);
        s.gamePos = {editing.process.letterbox.x, editing.process.letterbox.y};
        s.gameSize = {editing.process.letterbox.w, editing.process.letterbox.h};
        s.gameHasInput = editing.inputToGame;
    } else {
        s.gameHasInput = editing.fullWindowShown;
    }
    return s;
}

std::optional<std::array<float, 2>> playViewToWorld(const Editing& editing, float x, float y) {
    if (!editing.game.session || !((editing.playTest && editing.playInPanel) || editing.sessionPlayInPanel))
        return std::nullopt;
    const SDL_FRect& r = editing.process.letterbox;
    if (r.w < 1 || x < r.x || x >= r.x + r.w || y < r.y || y >= r.y + r.h || !(editing.process.zoom > 0))
        return std::nullopt;
    return std::array<float, 2>{
        editing.process.camera[0] - static_cast<float>(editing.process.screenWidth) / (2 * editing.process.zoom) +
            (x - r.x) / editing.process.zoom,
        editing.process.camera[1] - static_cast<float>(editing.process.screenHeight) / (2 * editing.process.zoom) +
            (y - r.y) / editing.process.zoom};
}

void setPlayTestPaused(Editing& editing, bool paused) {
    if (!editing.playTest || !editing.game.localHost)
        return;
    const std::uint32_t frame = editing.game.localHost->withGame([paused](qor::server::GameHost& hosted) {
        qor::server::World& world = *hosted.simulation().world;
        if (paused)
            world.flags |= qor::server::world_flag::Paused;
        else
            world.flags &= ~static_cast<std::uint32_t>(qor::server::world_flag::Paused);
        return hosted.simulation().stepDivider.frame;
    });
    editing.playTestPaused = paused;
    logLine(fmt::format("play-test: {} at frame {}", paused ? "paused" : "resumed", frame));
}

bool gameInPanel(const Editing& editing) {
    return editing.mapEditor && editing.game.session &&
           ((editing.playTest && editing.playInPanel) || editing.sessionPlayInPanel);
}

bool gameHoldsWindow(const Editing& editing) {
    return editing.mapEditor && ((editing.playTest && !editing.playInPanel && editing.fullWindowShown) ||
                                 (editing.game.session && editing.sessionPlayFullWindow));
}

} // namespace qorsdl
