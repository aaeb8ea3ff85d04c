// Images the content packs replace. Each pack's images.qxp holds video.bag
// images at their own size; of two packs replacing one image the later in
// pack order wins. A replaced image is drawn from its pack and never from
// the HD image pack, whose larger version is of the picture it replaced.

#include "qorsdl/src/draw/sprite_cache.h"

namespace qorsdl {

void SpriteCache::setContentImages(std::vector<std::unique_ptr<qor::video::ImagePack>> packs) {
    clear();
    decodedImages.clear();
    contentImages_.clear();
    for (auto& pack : packs)
        if (pack)
            contentImages_.push_back(std::move(pack));
}

qor::video::ImagePack* SpriteCache::contentImagePack(int id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= imageBag.entries.size())
        return nullptr;
    for (auto it = contentImages_.rbegin(); it != contentImages_.rend(); ++it) {
        const auto& entries = (*it)->entries();
        if (static_cast<std::size_t>(id) >= entries.size())
            continue;
        const qor::video::PackEntry& e = entries[static_cast<std::size_t>(id)];
        // Only an image at its stock size stands in for video.bag's.
        if (e.present() && static_cast<std::int32_t>(e.width) == e.sourceWidth &&
            static_cast<std::int32_t>(e.height) == e.sourceHeight)
            return it->get();
    }
    return nullptr;
}

std::optional<qor::video::DecodedImage> SpriteCache::decodeContentImage(int id) {
    qor::video::ImagePack* pack = contentImagePack(id);
    if (!pack)
        return std::nullopt;
    try {
        if (auto image = pack->read(static_cast<std::size_t>(id), true, false))
            return qor::video::stockImage(std::move(*image));
    } catch (const std::exception& e) {
        SDL_Log("content pack image %d: %s (video.bag's drawn)", id, e.what());
    }
    return std::nullopt;
}

} // namespace qorsdl
