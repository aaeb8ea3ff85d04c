#include "qorsdl/src/app/hd_images.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/draw/session_images.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/map_view/map_view.h"

#include "qor/video/image_pack.h"

#include <fmt/format.h>

namespace qorsdl {

bool applyHdImages(App& app, bool on) {
    if (!app.sprites)
        return false;
    SpriteCache& cache = *app.sprites;
    if (on == cache.hasPack())
        return on;
    if (!on) {
        cache.setImagePack(nullptr, {});
        logLine("images: video.bag");
        return false;
    }
    if (app.hdPackPath.empty())
        return false;
    auto pack = openImagePack(app.hdPackPath, app.gameDir / "video.idx");
    if (!pack)
        return false;
    // Under --hd-decode-sync every HD image is made on the main thread.
    cache.setImagePack(std::move(pack), app.options.hdDecodeSync ? std::filesystem::path{} : app.hdPackPath);
    app.listSessionImages();
    app.preloadMapImages(app.mapName);
    return true;
}

void App::listSessionImages() {
    if (!sprites || !sprites->hasPack() || !thingArt)
        return;
    // The lists come from the game's tables: whatever they throw costs only
    // the preload, the images are still made as they are drawn.
    try {
        const std::uint64_t start = SDL_GetTicksNS();
        std::string summary;
        const PreloadList list = sessionImages(things, *thingArt, *sprites, &summary);
        logLine(fmt::format("session images: {} HD ({}), listed in {:.1f} ms", list.images.size(), summary,
                            static_cast<double>(SDL_GetTicksNS() - start) / 1e6));
        sprites->preloadSession(list);
    } catch (const std::exception& e) {
        logLine(fmt::format("session images: {}", e.what()));
    }
}

void App::preloadMapImages(const std::string& name) {
    if (!sprites)
        return;
    PreloadList list;
    list.name = name;
    if (sprites->hasPack() && mapView && thingArt)
        list = mapView->preloadList(shownMap, *thingArt, *sprites, name);
    sprites->preloadMap(list);
}

} // namespace qorsdl
