// The decoded image cache of the image bag: names looked up once, images
// decoded once (failures too), and the last few segments kept unpacked, for
// callers that draw the same tiles and walls again and again.

#include "qor/video/image_bag.h"

#include "qor/video/sprite_decoder.h"

#include <exception>

namespace qor::video {

namespace {

constexpr std::size_t kKeptSegments = 4;

} // namespace

const std::vector<std::uint8_t>& ImageBag::cachedSegment(std::uint32_t i) {
    for (auto it = segmentCache_.begin(); it != segmentCache_.end(); ++it)
        if (it->first == i) {
            segmentCache_.splice(segmentCache_.begin(), segmentCache_, it);
            return segmentCache_.front().second;
        }
    std::vector<std::uint8_t> bytes = segment(i);
    segmentCache_.emplace_front(i, std::move(bytes));
    if (segmentCache_.size() > kKeptSegments)
        segmentCache_.pop_back();
    return segmentCache_.front().second;
}

const DecodedImage* ImageBag::decoded(const qor::things::ImageRef& ref) {
    int index = ref.index;
    if (index < 0) {
        auto named = nameCache_.find(ref.name);
        if (named == nameCache_.end())
            named = nameCache_.emplace(ref.name, find(ref.name)).first;
        index = named->second;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size())
        return nullptr;
    if (const auto known = decodedCache_.find(index); known != decodedCache_.end())
        return known->second ? &*known->second : nullptr;
    // Entered empty first: whatever fails below stays decided.
    std::optional<DecodedImage>& slot = decodedCache_[index];
    const Entry& entry = entries[static_cast<std::size_t>(index)];
    try {
        const std::vector<std::uint8_t>& bytes = cachedSegment(entry.segment);
        // In 64 bits: a crafted index must not wrap past the check.
        if (std::uint64_t{entry.offset} + std::uint64_t{entry.length} > bytes.size())
            return nullptr;
        slot = decodeSprite(bytes.data() + entry.offset, entry.length, entry.type);
    } catch (const std::exception&) {
        return nullptr;
    }
    return &*slot;
}

} // namespace qor::video
