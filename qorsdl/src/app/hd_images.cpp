#include "qorsdl/src/app/hd_images.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/draw/sprite_cache.h"

#include "qor/video/image_pack.h"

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
    // The session's and the map's image lists follow with their preloads.
    return true;
}

} // namespace qorsdl
