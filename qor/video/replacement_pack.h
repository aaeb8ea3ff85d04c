#pragma once

// A pack of replacements for video.bag's images (a content pack's images):
// slot n stands for the bag's image n at that image's own size, so that what
// is drawn in its place is never larger than the picture it replaces.

#include "qor/video/image_bag.h"
#include "qor/video/image_pack.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace qor::video {

// The longest name video.idx can give an image (its length is one byte).
inline constexpr std::uint64_t kBagNameMaxBytes = 255;

// A replacement pack holds no more slots than the bag has images, each
// named at most as long as the bag's names can be.
PackBounds replacementPackBounds(std::size_t bagImages);

enum class SlotFit : std::uint8_t {
    empty,        // no image in the slot
    fits,         // at the size of the bag's image it replaces
    pastTheBag,   // a slot the bag has no image for
    notAtItsSize, // another size, or a bag image whose size can't be read
};

// Whether each slot of pack may stand for the bag's image of its number.
// segmentBytes gives a segment's unpacked bytes and may throw (that
// segment's images then have no size); it is asked only for segments that a
// slot needs, each once, lowest first.
std::vector<SlotFit> replacementSlots(
    const ImagePack& pack, std::span<const ImageBagEntry> bagImages,
    const std::function<const std::vector<std::uint8_t>&(std::uint32_t segment)>& segmentBytes);
// The same with the bag's own segments.
std::vector<SlotFit> replacementSlots(const ImagePack& pack, ImageBag& bag);

} // namespace qor::video
