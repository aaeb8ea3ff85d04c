#include "qorsdl/src/app/editor_launch.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/edit_session.h"
#include "qorsdl/src/app/launch_options.h"
#include "qorsdl/src/app/play_test.h"
#include "qorsdl/src/app/private_test.h"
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
    c.startPrivateTest = [&app](const qor::mapedit::PlayTestRequest& r) { return launchPrivateTest(app, r); };
    c.giveInputToGame = [&app] {
        if (app.sessionPlayInPanel && app.session) {
            setInputToGame(app, true);
            return;
        }
        if (!app.playTest || !app.session)
            return;
        if (app.playInPanel) {
            setInputToGame(app, true);
            return;
        }
        app.fullWindowShown = true;
        if (app.bindings)
            app.bindings->heldKeys.clear();
        app.spellBarState.pressedButton = -1;
        if (app.window)
            SDL_StopTextInput(app.window);
        SDL_HideCursor();
    };
    // The session's game in the Map panel is left for the session's editor;
    // a play test's game ends.
    c.endPlayTest = [&app] {
        if (app.sessionPlayInPanel)
            editSession(app);
        else if (app.playTest)
            endLiveGame(app);
    };
    c.playTestRunning = [&app] {
        return (app.playTest && app.localHost != nullptr) || (app.sessionPlayInPanel && app.session != nullptr);
    };
    c.runOnHost = [&app](const std::function<void(qor::server::GameHost&)>& work) {
        if (app.localHost)
            app.localHost->withGame([&](qor::server::GameHost& game) { work(game); });
    };
    c.printToConsole = [&app](const std::string& text) {
        if (app.console)
            app.console->print(text, 15);
    };
    c.playTestStatus = [&app] { return playTestStatus(app); };
    c.setGameHasInput = [&app](bool on) {
        if (app.sessionPlayInPanel && app.session) {
            setInputToGame(app, on);
            return;
        }
        if (!app.playTest || !app.session)
            return;
        if (app.playInPanel)
            setInputToGame(app, on);
        else if (!on && app.fullWindowShown)
            releaseFullWindow(app);
    };
    c.setPlayTestPaused = [&app](bool on) { setPlayTestPaused(app, on); };
    c.putPlayer = [&app](std::array<float, 2> p) {
        if (!app.playTest || !app.localHost)
            return;
        app.startAt = p;
        placePlayTestPlayer(app);
    };
    c.windowToWorld = [&app](float x, float y) { return playViewToWorld(app, x, y); };
    c.hostCommand = [&app](const std::string& line, std::function<void(const std::vector<std::string>&)> done) {
        if (app.localHost && app.playTest)
            app.localHost->modeCommand(line, std::move(done));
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
    const auto& v = app.options;
    editor::EditorContext context;
    context.window = app.window;
    context.renderer = app.renderer;
    context.things = &app.things;
    context.gameFolder = app.gameDir;
    context.mapsFolder = v.editorMapsDir.empty() ? app.gameDir / "maps" : v.editorMapsDir;
    context.userFolder = v.editorUserDir.empty() ? editor::editorFolder() : v.editorUserDir;
    context.playTestFolder = playTestFolderOf(v.editorMapsDir, editor::editorFolder());
    context.screenshotRun = !app.screenshotPath.empty();
    context.keepUserFiles = !v.editorRun.empty() && v.editorUserDir.empty();
    const editor::DrawingArt art{app.thingArt.get(), app.sprites.get(), &app.modifiers};
    context.ui = [art](MapEditor& e) { return std::make_unique<editor::EditorWindow>(e, art); };
    context.scriptPanel = [](MapEditor& e) { return std::make_unique<ScriptPanel>(e); };
    context.objectTools = [&app](MapEditor& e) {
        ObjectToolsTables tables{&app.modifiers,     app.strings.get(),
                                 &app.gameData,      qor::content::tablePatch(qor::content::kMonsterTable),
                                 app.thingArt.get(), {},
                                 app.sprites.get()};
        // The thumbnails draw from the HD pack only while the sprites do.
        if (app.sprites && app.sprites->hasPack())
            tables.hdPack = app.hdPackPath;
        return std::make_unique<ObjectTools>(e, std::move(tables));
    };
    SpriteCache* sprites = app.sprites.get();
    context.markerTools = [sprites](MapEditor& e) {
        return std::make_unique<MarkerTools>(e, [sprites](const qor::things::ImageRef& image) {
            const int id = sprites ? sprites->indexOf(image) : -1;
            return id >= 0 ? sprites->decodeImage(id) : nullptr;
        });
    };
    context.propertyPanel = [](MapEditor& e) { return std::make_unique<PropertyPanel>(e); };
    context.modPanel = [&app](MapEditor& e) {
        auto panel = std::make_unique<ModPanel>(e, modsDir());
        panel->useSprites(app.sprites.get());
        // The session's mod reaches the panel through the session client the
        // editor is attached to; a new client gets a new link.
        panel->sessionLink =
            [&app, &e, link = std::shared_ptr<editor::SessionClientModLink>(),
             linked = static_cast<const qor::mapedit::SessionClient*>(nullptr)]() mutable -> editor::ModSessionLink* {
            qor::mapedit::SessionClient* client = e.inSession() ? app.sessionClient.get() : nullptr;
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
    context.sessionFace = [](MapEditor& e, qor::mapedit::SessionClient& client) {
        return std::make_unique<editor::SessionFace>(e, client);
    };
    // The pointer as the game left it: building the editor's interface may
    // show the system's.
    const PointerState before = pointerState(app);
    // The new editor exists before the old one goes; a constructor that
    // throws leaves the old one in place.
    auto made = std::make_shared<MapEditor>(std::move(context));
    std::swap(app.mapEditor, made);
    made.reset();
    MapEditor& e = *app.mapEditor;
    logLine(fmt::format("map editor: open (maps in {})", e.context.mapsFolder.string()));
    useEditorPointer(app, before);
    if (app.window)
        logLine(fmt::format("map editor: pointer {}, mouse {}", SDL_CursorVisible() ? "shown" : "hidden",
                            SDL_GetWindowRelativeMouseMode(app.window) ? "relative" : "absolute"));
    if (!mapName.empty())
        e.openMap(editorMapPath(e.context.mapsFolder, app.gameDir, mapName));
    else if (!e.context.screenshotRun)
        e.startScreenRequested = true;
    // The command line's steps run once, in the first editor opened.
    e.queueSteps(std::exchange(app.options.editorRun, {}));
}

} // namespace qorsdl
