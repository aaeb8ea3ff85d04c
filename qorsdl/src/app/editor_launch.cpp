#include "qorsdl/src/app/editor_launch.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/edit_session.h"
#include "qorsdl/src/app/launch_options.h"
#include "qorsdl/src/app/play_test.h"
#include "qorsdl/src/app/private_test.h"
#include "qorsdl/src/app/quit_signal_wake.h"
#include "qorsdl/src/app/start_sequence.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/hosting/editor_hosting.h"
#include "qorsdl/src/editor/markers/marker_tools.h"
#include "qorsdl/src/editor/mod_panel/mod_panel.h"
#include "qorsdl/src/editor/mod_panel/mod_session_link.h"
#include "qorsdl/src/editor/object_tools/object_tools.h"
#include "qorsdl/src/editor/props/property_panel.h"
#include "qorsdl/src/editor/script_panel/script_panel.h"
#include "qorsdl/src/editor/session_face/session_face.h"
#include "qorsdl/src/editor/ui/editor_window.h"
#include "qorsdl/src/mode_screens/mods_folder.h"

#include "qor/content/table_patches.h"
#include "qor/core/files.h"

#include <fmt/format.h>

namespace qorsdl {

std::filesystem::path editorMapPath(const std::filesystem::path& mapsFolder, const std::filesystem::path& gameFolder,
                                    const std::string& name) {
    std::filesystem::path given(name);
    if (given.has_parent_path() || given.has_extension()) {
        if (!given.has_extension())
            given += ".map";
        return given;
    }
    // Maps copied from other systems come in any letter case.
    const std::filesystem::path own = qor::resolveIgnoringCase(mapsFolder / name / (name + ".map"));
    std::error_code ec;
    if (std::filesystem::exists(own, ec))
        return own;
    return qor::resolveIgnoringCase(gameFolder / "maps" / name / (name + ".map"));
}

namespace {

// The operations through which the editor drives the game under it.
void wireLiveGame(App& app, editor::EditorContext& c) {
    c.startPlayTest = [&app](const qor::mapedit::PlayTestRequest& r) { return launchPlayTest(app, r); };
    c.startPrivateTest = [&app](const qor::mapedit::PlayTestRequest& r) { return launchPrivateTest(app.editing, r); };
    c.giveInputToGame = [&app] {
        if (app.editing.sessionPlayInPanel && app.game.session) {
            setInputToGame(app.editing, true);
            return;
        }
        if (!app.editing.playTest || !app.game.session)
            return;
        if (app.editing.playInPanel) {
            setInputToGame(app.editing, true);
            return;
        }
        app.editing.fullWindowShown = true;
        if (app.process.bindings)
            app.process.bindings->heldKeys.clear();
        app.game.spellBarState.pressedButton = -1;
        if (app.process.window)
            SDL_StopTextInput(app.process.window);
        SDL_HideCursor();
    };
    // The session's game in the Map panel is left for the session's editor;
    // a play test's game ends.
    c.endPlayTest = [&app] {
        if (app.editing.sessionPlayInPanel)
            editSession(app);
        else if (app.editing.playTest)
            endLiveGame(app);
    };
    c.playTestRunning = [&app] {
        return (app.editing.playTest && app.game.localHost != nullptr) ||
               (app.editing.sessionPlayInPanel && app.game.session != nullptr);
    };
    c.runOnHost = [&app](const std::function<void(qor::server::GameHost&)>& work) {
        if (app.game.localHost)
            app.game.localHost->withGame([&](qor::server::GameHost& hosted) { work(hosted); });
    };
    c.printToConsole = [&app](const std::string& text) {
        if (app.process.console)
            app.process.console->print(text, 15);
    };
    c.playTestStatus = [&app] { return playTestStatus(app.editing); };
    c.setGameHasInput = [&app](bool on) {
        if (app.editing.sessionPlayInPanel && app.game.session) {
            setInputToGame(app.editing, on);
            return;
        }
        if (!app.editing.playTest || !app.game.session)
            return;
        if (app.editing.playInPanel)
            setInputToGame(app.editing, on);
        else if (!on && app.editing.fullWindowShown)
            releaseFullWindow(app.editing);
    };
    c.setPlayTestPaused = [&app](bool on) { setPlayTestPaused(app.editing, on); };
    c.putPlayer = [&app](std::array<float, 2> p) {
        if (!app.editing.playTest || !app.game.localHost)
            return;
        app.editing.startAt = p;
        placePlayTestPlayer(app.editing);
    };
    c.windowToWorld = [&app](float x, float y) { return playViewToWorld(app.editing, x, y); };
    c.hostCommand = [&app](const std::string& line, std::function<void(const std::vector<std::string>&)> done) {
        if (app.game.localHost && app.editing.playTest)
            app.game.localHost->modeCommand(line, std::move(done));
    };
}

} // namespace

std::filesystem::path playTestFolderOf(const std::filesystem::path& editorMapsDir,
                                       const std::filesystem::path& defaultUserDir) {
    if (!editorMapsDir.empty())
        return editorMapsDir / "_playtest";
    return defaultUserDir.empty() ? std::filesystem::path() : defaultUserDir / "playtest";
}

void openEditor(App& app, const std::string& mapName) {
    const auto& v = app.process.options;
    editor::EditorContext context;
    context.window = app.process.window;
    context.renderer = app.process.renderer;
    context.things = &app.process.things;
    context.gameFolder = app.process.gameDir;
    context.mapsFolder = v.editorMapsDir.empty() ? app.process.gameDir / "maps" : v.editorMapsDir;
    context.userFolder = v.editorUserDir.empty() ? editor::editorFolder() : v.editorUserDir;
    context.playTestFolder = playTestFolderOf(v.editorMapsDir, context.userFolder);
    context.screenshotRun = !app.process.screenshotPath.empty();
    context.keepUserFiles = !v.editorRun.empty() && v.editorUserDir.empty();
    const editor::DrawingArt art{app.process.thingArt.get(), app.process.sprites.get(), &app.process.modifiers};
    context.ui = [art](MapEditor& e) { return std::make_unique<editor::EditorWindow>(e, art); };
    context.scriptPanel = [](MapEditor& e) { return std::make_unique<ScriptPanel>(e); };
    context.objectTools = [&app](MapEditor& e) {
        ObjectToolsTables tables{&app.process.modifiers,     app.process.strings.get(),
                                 &app.process.gameData,      qor::content::tablePatch(qor::content::kMonsterTable),
                                 app.process.thingArt.get(), {},
                                 app.process.sprites.get()};
        // The thumbnails draw from the HD pack only while the sprites do.
        if (app.process.sprites && app.process.sprites->hasPack())
            tables.hdPack = app.process.hdPackPath;
        return std::make_unique<ObjectTools>(e, std::move(tables));
    };
    SpriteCache* sprites = app.process.sprites.get();
    context.markerTools = [sprites](MapEditor& e) {
        return std::make_unique<MarkerTools>(e, [sprites](const qor::things::ImageRef& image) {
            const int id = sprites ? sprites->indexOf(image) : -1;
            return id >= 0 ? sprites->decodeImage(id) : nullptr;
        });
    };
    context.propertyPanel = [](MapEditor& e) { return std::make_unique<PropertyPanel>(e); };
    context.modPanel = [&app](MapEditor& e) {
        auto panel = std::make_unique<ModPanel>(e, modsDir());
        panel->useSprites(app.process.sprites.get());
        // The session's mod reaches the panel through the session client the
        // editor is attached to; a new client gets a new link.
        panel->sessionLink =
            [&app, &e, link = std::shared_ptr<editor::SessionClientModLink>(),
             linked = static_cast<const qor::mapedit::SessionClient*>(nullptr)]() mutable -> editor::ModSessionLink* {
            qor::mapedit::SessionClient* client = e.inSession() ? app.editing.sessionClient.get() : nullptr;
            if (client != linked) {
                link = client ? std::make_shared<editor::SessionClientModLink>(*client) : nullptr;
                linked = client;
            }
            return link.get();
        };
        return panel;
    };
    wireLiveGame(app, context);
    editor::useHosting(context);
    context.openSessionSetup = [&app] { showEditSessionSetup(app, false); };
    context.sessionFace = [&app](MapEditor& e, qor::mapedit::SessionClient& client) {
        auto face = std::make_unique<editor::SessionFace>(e, client);
        // The Session panel says where others join a session hosted here.
        if (app.editing.sessionHosted && app.game.localHost) {
            face->joinPort = app.game.localHost->boundPort();
            face->joinLoopbackOnly = app.game.localHost->loopbackOnly();
        }
        return face;
    };
    // The pointer as the game left it: building the editor's interface may
    // show the system's.
    const PointerState before = pointerState(app.process);
    // The new editor exists before the old one goes; a constructor that
    // throws leaves the old one in place.
    installQuitSignalWake(); // a quit signal keeps unsaved work as a recovery copy
    auto made = std::make_shared<MapEditor>(std::move(context));
    std::swap(app.editing.mapEditor, made);
    made.reset();
    MapEditor& e = *app.editing.mapEditor;
    logLine(fmt::format("map editor: open (maps in {})", e.context.mapsFolder.string()));
    useEditorPointer(app.process, before);
    if (app.process.window)
        logLine(fmt::format("map editor: pointer {}, mouse {}", SDL_CursorVisible() ? "shown" : "hidden",
                            SDL_GetWindowRelativeMouseMode(app.process.window) ? "relative" : "absolute"));
    if (!mapName.empty())
        e.openMap(editorMapPath(e.context.mapsFolder, app.process.gameDir, mapName));
    else if (!e.context.screenshotRun)
        e.startScreenRequested = true;
    // The command line's steps run once, in the first editor opened.
    e.queueSteps(std::exchange(app.process.options.editorRun, {}));
}

} // namespace qorsdl
