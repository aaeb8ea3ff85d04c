// Images the content packs replace. Each pack's images.qxp holds video.bag
// images at their own size; of two packs replacing one image the later in
// pack order wins. A replaced image is drawn from its pack and never from
// the HD image pack, whose larger version is of the picture it replaced.

#include "qorsdl/src/draw/sprite_cache.h"

#include "qor/core/crc32.h"
#include "qor/core/files.h"
#include "qor/video/replacement_pack.h"

#include <algorithm>

namespace qorsdl {

std::unique_ptr<qor::video::ImagePack> openContentImagePack(const std::filesystem::path& packPath,
                                                            const std::filesystem::path& indexPath,
                                                            std::size_t bagImages) {
    const std::string where = packPath.string();
    try {
        auto pack = std::make_unique<qor::video::ImagePack>(packPath, qor::video::replacementPackBounds(bagImages));
        // Its slots are numbered by one video.idx: without its stamp they
        // could name any other pictures.
        if (pack->sourceCrc() == 0) {
            SDL_Log("content pack images %s: not stamped with the video.idx it was made for; not used", where.c_str());
            return nullptr;
        }
        const std::vector<std::uint8_t> index = qor::readFile(indexPath, qor::kMaxGameFileBytes);
        const std::uint32_t crc = qor::crc32(index.data(), index.size());
        if (crc != pack->sourceCrc()) {
            SDL_Log("content pack images %s: made from another video.idx (CRC %08X, the game's is %08X); not used",
                    where.c_str(), static_cast<unsigned>(pack->sourceCrc()), static_cast<unsigned>(crc));
            return nullptr;
        }
        return pack;
    } catch (const std::exception& e) {
        SDL_Log("content pack images %s: %s", where.c_str(), e.what());
        return nullptr;
    }
}

void SpriteCache::setContentImages(std::vector<std::unique_ptr<qor::video::ImagePack>> packs) {
    clear();
    decodedImages.clear();
    contentImages_.clear();
    for (auto& pack : packs) {
        if (!pack)
            continue;
        ContentImages images;
        images.slots = qor::video::replacementSlots(*pack, imageBag);
        const auto count = [&](qor::video::SlotFit fit) {
            return static_cast<std::size_t>(std::count(images.slots.begin(), images.slots.end(), fit));
        };
        // A slot at another size would be drawn in the place of a picture it
        // doesn't fit (and could take any memory to decode): video.bag's
        // own is drawn for it.
        if (const std::size_t refused =
                count(qor::video::SlotFit::notAtItsSize) + count(qor::video::SlotFit::pastTheBag))
            SDL_Log("content pack images %s: %zu of %zu images not at the size of video.bag's; video.bag's drawn",
                    pack->where().c_str(), refused, images.slots.size() - count(qor::video::SlotFit::empty));
        images.pack = std::move(pack);
        contentImages_.push_back(std::move(images));
    }
}

qor::video::ImagePack* SpriteCache::contentImagePack(int id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= imageBag.entries.size())
        return nullptr;
    for (auto it = contentImages_.rbegin(); it != contentImages_.rend(); ++it)
        if (static_cast<std::size_t>(id) < it->slots.size() &&
            it->slots[static_cast<std::size_t>(id)] == qor::video::SlotFit::fits)
            return it->pack.get();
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
