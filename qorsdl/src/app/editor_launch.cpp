#include "qorsdl/src/app/editor_launch.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/launch_options.h"
#include "qorsdl/src/app/start_sequence.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/markers/marker_tools.h"
#include "qorsdl/src/editor/mod_panel/mod_panel.h"
#include "qorsdl/src/editor/object_tools/object_tools.h"
#include "qorsdl/src/editor/props/property_panel.h"
#include "qorsdl/src/editor/script_panel/script_panel.h"
#include "qorsdl/src/editor/ui/editor_window.h"
#include "qorsdl/src/mode_screens/mods_folder.h"

#include "qor/content/table_patches.h"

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
    const std::filesystem::path own = mapsFolder / name / (name + ".map");
    std::error_code ec;
    if (std::filesystem::exists(own, ec))
        return own;
    return gameFolder / "maps" / name / (name + ".map");
}

void openEditor(App& app, const LaunchOptions& options) {
    const auto& v = app.options;
    editor::EditorContext context;
    context.window = app.window;
    context.renderer = app.renderer;
    context.things = &app.things;
    context.gameFolder = app.gameDir;
    context.mapsFolder = v.editorMapsDir.empty() ? app.gameDir / "maps" : v.editorMapsDir;
    context.userFolder = v.editorUserDir.empty() ? editor::editorFolder() : v.editorUserDir;
    context.screenshotRun = !app.screenshotPath.empty();
    context.keepUserFiles = !v.editorRun.empty() && v.editorUserDir.empty();
    const editor::DrawingArt art{app.thingArt.get(), app.sprites.get(), &app.modifiers};
    context.ui = [art](MapEditor& e) { return std::make_unique<editor::EditorWindow>(e, art); };
    context.scriptPanel = [](MapEditor& e) { return std::make_unique<ScriptPanel>(e); };
    context.objectTools = [&app](MapEditor& e) {
        ObjectToolsTables tables{&app.modifiers, app.strings.get(), &app.gameData,
                                 qor::content::tablePatch(qor::content::kMonsterTable), app.thingArt.get()};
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
    context.modPanel = [](MapEditor& e) { return std::make_unique<ModPanel>(e, modsDir()); };
    app.mapEditor.reset();
    app.mapEditor = std::make_shared<MapEditor>(std::move(context));
    MapEditor& e = *app.mapEditor;
    logLine(fmt::format("map editor: open (maps in {})", e.context.mapsFolder.string()));
    if (!options.editorFile.empty())
        e.openMap(editorMapPath(e.context.mapsFolder, app.gameDir, options.editorFile));
    else if (!e.context.screenshotRun)
        e.startScreenRequested = true;
    e.queueSteps(v.editorRun);
}

SDL_AppResult editorFrame(App& app) {
    MapEditor& e = *app.mapEditor;
    e.frame();
    // The dock lays its panels out in the first frame and the Map panel's
    // picture is drawn at the panel's size in the next: a shot before then
    // would show an empty map however slow the machine. An automated run is
    // shot once its steps are done, before a closing "window-close".
    if (!app.screenshotPath.empty() && !app.movieShotTaken && app.framesRun >= 2 && e.stepsSettled() &&
        static_cast<double>(SDL_GetTicks()) >= 1000.0 * app.shotAfterSeconds) {
        app.movieShotTaken = true;
        return app.saveScreenshot() ? SDL_APP_SUCCESS : SDL_APP_FAILURE;
    }
    app.finishFrame();
    ++app.framesRun;
    if (e.quitConfirmed)
        return SDL_APP_SUCCESS;
    if (e.closeRequested) {
        app.mapEditor.reset();
        if (!app.font) {
            logLine("map editor: closed, to quit");
            return SDL_APP_SUCCESS;
        }
        logLine("map editor: closed, to the main menu");
        openMainMenu(app);
        return SDL_APP_CONTINUE;
    }
    if (app.frameLimit >= 0 && app.framesRun >= app.frameLimit)
        return SDL_APP_SUCCESS;
    return SDL_APP_CONTINUE;
}

SDL_AppResult editorEvent(App& app, const SDL_Event& event) {
    MapEditor& e = *app.mapEditor;
    if (event.type == SDL_EVENT_QUIT)
        return e.requestQuit() ? SDL_APP_SUCCESS : SDL_APP_CONTINUE;
    e.handleEvent(event);
    return SDL_APP_CONTINUE;
}

} // namespace qorsdl
