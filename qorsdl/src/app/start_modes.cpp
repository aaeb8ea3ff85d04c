#include "qorsdl/src/app/start_modes.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/client_map.h"
#include "qorsdl/src/app/edit_session.h"
#include "qorsdl/src/app/editor_launch.h"
#include "qorsdl/src/app/host_start.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/start_sequence.h"

#include "qor/player/identity_sections.h"
#include "qor/player/player_file.h"

#include <fmt/format.h>

#include <exception>
#include <stdexcept>

namespace qorsdl {
namespace {

bool isAnimated(const MapView::MapLight& light) {
    return light.animation != 0 || light.intensityKeys.size() > 1 || light.colourKeys.size() > 1;
}

// The profile plays the class of the command line's character file; a new
// or unreadable file leaves the profile's own. The file's header is the
// game's character, as the menus' choice of a character makes it: what the
// game keeps in the file later starts from it.
void takeFileCharacter(App& app) {
    Process& process = app.process;
    if (process.options.playerFile.empty())
        return;
    try {
        const qor::player::PlayerFile plr = qor::player::loadPlayerFile(process.options.playerFile);
        if (const auto* section = plr.find(qor::player::fileInfoSection)) {
            const auto info = qor::player::readFileInfo(section->data.data(), section->data.size());
            if (info.characterClass <= 2)
                process.playerSetup.playerClass = info.characterClass;
            if (!app.game.characterInfo)
                app.game.characterInfo = info;
        }
    } catch (const std::exception&) {
    }
}

} // namespace

void showOneMap(LiveGame& game, const std::string& name, bool cameraGiven) {
    const std::filesystem::path file = mapPath(game.process.gameDir, name);
    game.process.mapView.reset();
    game.process.shownMap = qor::map::MapFile::load(file);
    game.process.mapView = std::make_unique<MapView>(game.process.shownMap, game.process.things, *game.process.thingArt,
                                                     game.process.modifiers, 0);
    game.process.mapName = file.filename().string();
    game.process.preloadMapImages(game.process.mapName);
    // With a pack the shown map waits for its HD images as a game's does.
    game.mapShownAt = game.process.sprites && game.process.sprites->hasPack() ? mapHoldStart(game.process) : 0;
    if (!cameraGiven) {
        // The start point: the first player start, else the middle of the floor.
        std::array<float, 2> start = game.process.mapView->centre_;
        const TypeArt* startArt = game.process.thingArt->byName("PlayerStart");
        if (startArt)
            for (const auto& object : game.process.mapView->objects_)
                if (object.art == startArt) {
                    start = {object.x, object.y};
                    break;
                }
        game.process.camera = start;
    }
    std::size_t animated = 0;
    for (const auto& light : game.process.mapView->lights_)
        animated += isAnimated(light) ? 1 : 0;
    logLine(fmt::format("qorsdl {}: {}", programVersion, game.process.mapName));
    logLine(fmt::format("{} lights, {} animated", game.process.mapView->lights_.size(), animated));
}

SDL_AppResult enterStartMode(App& app, LaunchOptions& o) {
    if (app.game.characterFile.empty())
        app.game.characterFile = app.process.options.playerFile;
    takeFileCharacter(app);
    // An edit session takes the hosting port and none of the other hosting
    // options.
    const std::uint16_t sessionPort = o.hostSettings ? o.hostSettings->port : 18590;
    if (!o.hostEditMap.empty()) {
        o.hostSettings.reset();
        if (!o.hostEditMenus) {
            startHostedEditSession(app, o, sessionPort);
            return SDL_APP_CONTINUE;
        }
    }
    if (o.hostSettings)
        return startHosting(app, o);
    if (app.process.options.openEditor && o.connectAddress.empty()) {
        openEditor(app, o.editorFile);
        logLine(fmt::format("qorsdl {}: map editor", programVersion));
        return SDL_APP_CONTINUE;
    }
    if (!o.connectAddress.empty()) {
        logLine(fmt::format("joining {} as {}", o.connectAddress, app.process.playerSetup.name));
        startLiveSession(app, o.connectAddress);
        if (!app.game.session)
            throw std::runtime_error(fmt::format("Couldn't join {}.", o.connectAddress));
        return SDL_APP_CONTINUE;
    }
    if (o.showMap && !o.browse) {
        showOneMap(app.game, o.map, o.cameraGiven);
        return SDL_APP_CONTINUE;
    }

    // The menus.
    if (!app.process.font)
        throw std::runtime_error("the server browser needs a font");
    SDL_StartTextInput(app.process.window);
    app.front.menuScript = o.menuClicks;
    const bool fullStart = o.startup || (o.menuClicks.empty() && app.process.options.mouseScript.empty() &&
                                         app.process.screenshotPath.empty());
    if (o.browse) {
        openGameList(app);
    } else if (!o.movie.empty()) {
        app.process.playMovie(o.movie, 0, [&app] { openMainMenu(app); });
    } else if (fullStart) {
        startUp(app);
    } else {
        openMainMenu(app);
    }
    logLine(fmt::format("qorsdl {}: menus", programVersion));
    if (!o.hostEditMap.empty())
        startHostedEditSession(app, o, sessionPort);
    return SDL_APP_CONTINUE;
}

} // namespace qorsdl
