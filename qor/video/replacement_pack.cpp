#include "qor/video/replacement_pack.h"

#include "qor/video/sprite_decoder.h"

#include <algorithm>
#include <optional>

namespace qor::video {

PackBounds replacementPackBounds(std::size_t bagImages) {
    PackBounds bounds;
    bounds.maxEntries = static_cast<std::uint32_t>(std::min<std::uint64_t>(bagImages, bounds.maxEntries));
    bounds.maxNamesSize = bounds.maxEntries * kBagNameMaxBytes;
    return bounds;
}

std::vector<SlotFit> replacementSlots(
    const ImagePack& pack, std::span<const ImageBagEntry> bagImages,
    const std::function<const std::vector<std::uint8_t>&(std::uint32_t segment)>& segmentBytes) {
    const std::vector<PackEntry>& entries = pack.entries();
    std::vector<SlotFit> fits(entries.size(), SlotFit::empty);
    std::optional<std::uint32_t> segmentRead;
    const std::vector<std::uint8_t>* segment = nullptr;
    for (std::size_t n = 0; n < entries.size(); ++n) {
        const PackEntry& e = entries[n];
        if (!e.present())
            continue;
        if (n >= bagImages.size()) {
            fits[n] = SlotFit::pastTheBag;
            continue;
        }
        fits[n] = SlotFit::notAtItsSize;
        // The slot's own fields first: a slot larger than any bag image, or
        // not at the size it says it was made for, needs no look at the bag.
        const auto width = static_cast<std::int32_t>(e.width);
        const auto height = static_cast<std::int32_t>(e.height);
        if (e.width > kMaxSpriteSide || e.height > kMaxSpriteSide || width != e.sourceWidth || height != e.sourceHeight)
            continue;
        const ImageBagEntry& image = bagImages[n];
        if (segmentRead != image.segment) {
            segmentRead = image.segment;
            try {
                segment = &segmentBytes(image.segment);
            } catch (const std::exception&) {
                segment = nullptr;
            }
        }
        if (!segment || image.offset > segment->size() || segment->size() - image.offset < image.length)
            continue;
        const std::optional<SpriteSize> size =
            spriteSize(std::span(segment->data() + image.offset, image.length), image.type);
        if (size && *size == SpriteSize{width, height})
            fits[n] = SlotFit::fits;
    }
    return fits;
}

std::vector<SlotFit> replacementSlots(const ImagePack& pack, ImageBag& bag) {
    std::vector<std::uint8_t> held;
    return replacementSlots(pack, bag.entries, [&](std::uint32_t segment) -> const std::vector<std::uint8_t>& {
        held = bag.segment(segment);
        return held;
    });
}

} // namespace qor::video
