#include "qorsdl/src/app/map_vote_setup.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/data_loading.h"
#include "qorsdl/src/ingame/hud_space.h"

#include "qor/archive/png_writer.h"
#include "qor/core/files.h"

#include <fmt/format.h>

#include <exception>

namespace qorsdl {

namespace {

constexpr int kPictureSide = 512;

} // namespace

void setUpMapVote(LiveGame& game) {
    game.mapVote.reset();
    game.mapThumbnails = std::make_unique<MapThumbnails>(game.process.gameDir, game.process.mapCacheDir,
                                                         game.process.things, kPictureSide);
    if (game.process.font)
        game.mapVote = std::make_unique<MapVoteWindow>(*game.mapThumbnails, *game.process.font);
    else
        logLine("map vote: no font (no map vote window)");
}

void mapVoteFrame(LiveGame& game, int width, int height) {
    if (!game.session || !game.mapVote)
        return;
    const auto& vote = game.session->client.mapVote;
    game.mapVote->update(vote, SDL_GetTicks());
    if (!game.process.renderer || !game.hudShown || !game.process.renderGui)
        return;
    const auto mouse = game.process.mousePosition();
    game.mapVote->draw(game.process.renderer, vote, width, height, hudScale(width, height), mouse[0], mouse[1]);
}

bool mapVoteEvent(LiveGame& game, const SDL_Event& event) {
    if (!game.session || !game.mapVote)
        return false;
    auto& client = game.session->client;
    const auto result =
        game.mapVote->handleEvent(event, client.mapVote, game.process.screenWidth, game.process.screenHeight,
                                  hudScale(game.process.screenWidth, game.process.screenHeight));
    if (result.choice)
        client.voteMap(*result.choice);
    return result.taken;
}

void mapVoteChatCommand(LiveGame& game, std::string_view line) {
    if (game.session)
        game.session->client.mapVoteChatCommand(line);
}

SDL_AppResult mapPictureStart(Process& process, const LaunchOptions& options) {
    const std::string& name = options.mapPictureMap;
    const auto fail = [&](const std::string& why) {
        logLine(fmt::format("map picture {}: {}", name, why));
        return SDL_APP_FAILURE;
    };
    try {
        process.things = loadGameThings(process.gameDir);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    const std::filesystem::path file = findMapFile(process.gameDir, options.mapCacheDir, name);
    if (file.empty())
        return fail("no such map in " + (process.gameDir / "maps").string() +
                    (options.mapCacheDir.empty() ? "" : " or " + options.mapCacheDir.string()));
    const Uint64 start = SDL_GetTicks();
    MapPicture picture;
    try {
        picture = drawMapPicture(file, process.things, process.gameDir, kPictureSide);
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
