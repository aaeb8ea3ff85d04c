#include "qorsdl/src/app/hd_images.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/draw/session_images.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/map_view/map_view.h"

#include "qor/video/image_pack.h"

#include <fmt/format.h>

namespace qorsdl {

bool applyHdImages(LiveGame& game, bool on) {
    if (!game.process.sprites)
        return false;
    SpriteCache& cache = *game.process.sprites;
    if (on == cache.hasPack())
        return on;
    if (!on) {
        cache.setImagePack(nullptr, {});
        logLine("images: video.bag");
        return false;
    }
    if (game.process.hdPackPath.empty())
        return false;
    auto pack = openImagePack(game.process.hdPackPath, game.process.gameDir / "video.idx");
    if (!pack)
        return false;
    // Under --hd-decode-sync every HD image is made on the main thread.
    cache.setImagePack(std::move(pack),
                       game.process.options.hdDecodeSync ? std::filesystem::path{} : game.process.hdPackPath);
    game.listSessionImages();
    game.process.preloadMapImages(game.process.mapName);
    return true;
}

void LiveGame::listSessionImages() {
    if (!process.sprites || !process.sprites->hasPack() || !process.thingArt)
        return;
    // The lists come from the game's tables: whatever they throw costs only
    // the preload, the images are still made as they are drawn.
    try {
        const std::uint64_t start = SDL_GetTicksNS();
        std::string summary;
        const PreloadList list = sessionImages(process.things, *process.thingArt, *process.sprites, &summary);
        logLine(fmt::format("session images: {} HD ({}), listed in {:.1f} ms", list.images.size(), summary,
                            static_cast<double>(SDL_GetTicksNS() - start) / 1e6));
        process.sprites->preloadSession(list);
    } catch (const std::exception& e) {
        logLine(fmt::format("session images: {}", e.what()));
    }
}

void Process::preloadMapImages(const std::string& name) {
    if (!sprites)
        return;
    PreloadList list;
    list.name = name;
    if (sprites->hasPack() && mapView && thingArt)
        list = mapView->preloadList(shownMap, *thingArt, *sprites, name);
    sprites->preloadMap(list);
}

} // namespace qorsdl
