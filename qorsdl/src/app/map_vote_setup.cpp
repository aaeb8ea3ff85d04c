#include "qorsdl/src/app/map_vote_setup.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/ingame/hud_space.h"

#include "qor/archive/png_writer.h"
#include "qor/core/files.h"

#include <fmt/format.h>

#include <exception>

namespace qorsdl {

namespace {

constexpr int kPictureSide = 512;

} // namespace

void setUpMapVote(App& app) {
    app.game.mapVote.reset();
    app.game.mapThumbnails =
        std::make_unique<MapThumbnails>(app.process.gameDir, app.process.mapCacheDir, app.process.things, kPictureSide);
    if (app.process.font)
        app.game.mapVote = std::make_unique<MapVoteWindow>(*app.game.mapThumbnails, *app.process.font);
    else
        logLine("map vote: no font (no map vote window)");
}

void mapVoteFrame(App& app, int width, int height) {
    if (!app.game.session || !app.game.mapVote)
        return;
    const auto& vote = app.game.session->client.mapVote;
    app.game.mapVote->update(vote, SDL_GetTicks());
    if (!app.process.renderer || !app.game.hudShown || !app.process.renderGui)
        return;
    const auto mouse = app.process.mousePosition();
    app.game.mapVote->draw(app.process.renderer, vote, width, height, hudScale(width, height), mouse[0], mouse[1]);
}

bool mapVoteEvent(App& app, const SDL_Event& event) {
    if (!app.game.session || !app.game.mapVote)
        return false;
    auto& client = app.game.session->client;
    const auto result =
        app.game.mapVote->handleEvent(event, client.mapVote, app.process.screenWidth, app.process.screenHeight,
                                      hudScale(app.process.screenWidth, app.process.screenHeight));
    if (result.choice)
        client.voteMap(*result.choice);
    return result.taken;
}

void mapVoteChatCommand(App& app, std::string_view line) {
    if (app.game.session)
        app.game.session->client.mapVoteChatCommand(line);
}

SDL_AppResult mapPictureStart(App& app, const LaunchOptions& options) {
    const std::string& name = options.mapPictureMap;
    const auto fail = [&](const std::string& why) {
        logLine(fmt::format("map picture {}: {}", name, why));
        return SDL_APP_FAILURE;
    };
    try {
        app.process.things = qor::things::loadThingDb(app.process.gameDir / "thing.bin");
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    const std::filesystem::path file = findMapFile(app.process.gameDir, options.mapCacheDir, name);
    if (file.empty())
        return fail("no such map in " + (app.process.gameDir / "maps").string() +
                    (options.mapCacheDir.empty() ? "" : " or " + options.mapCacheDir.string()));
    const Uint64 start = SDL_GetTicks();
    MapPicture picture;
    try {
        picture = drawMapPicture(file, app.process.things, app.process.gameDir, kPictureSide);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    if (picture.width <= 0)
        return fail("no picture (the map has neither floor nor walls, or can't be read: see above)");
    logLine(fmt::format("map picture {}: {}x{} in {} ms", name, picture.width, picture.height, SDL_GetTicks() - start));
    try {
        const std::vector<std::uint8_t> png = qor::encodePng(picture.width, picture.height, picture.rgba.data());
        // Through a temporary file: a failure leaves no half a picture.
        qor::writeFile(options.mapPictureFile, png.data(), png.size());
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    logLine(fmt::format("map picture {}: wrote {}", name, options.mapPictureFile.string()));
    return SDL_APP_SUCCESS;
}

} // namespace qorsdl
