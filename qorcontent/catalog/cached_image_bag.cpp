#include "qorcontent/catalog/cached_image_bag.h"

#include "qor/core/format_error.h"
#include "qor/video/sprite_decoder.h"

#include <fmt/format.h>

#include <algorithm>

namespace videotools {

CachedImageBag::CachedImageBag(const SourceFiles& files) : bag_(files.videoBag, files.videoIdx) {}

const std::vector<std::uint8_t>& CachedImageBag::segment(std::uint32_t index) {
    for (auto it = cache_.begin(); it != cache_.end(); ++it)
        if (it->first == index) {
            if (it != cache_.begin())
                cache_.splice(cache_.begin(), cache_, it);
            return cache_.front().second;
        }
    auto bytes = bag_.segment(index);
    ++segmentReads_;
    cache_.emplace_front(index, std::move(bytes));
    if (cache_.size() > kCachedSegments)
        cache_.pop_back();
    return cache_.front().second;
}

std::pair<const qor::video::ImageBagEntry*, const std::vector<std::uint8_t>*> CachedImageBag::record(
    std::int64_t image) {
    if (image < 0 || static_cast<std::uint64_t>(image) >= bag_.entries.size())
        throw qor::FormatError(fmt::format("no image #{} in video.bag", image));
    const auto& entry = bag_.entries[static_cast<std::size_t>(image)];
    const auto& bytes = segment(entry.segment);
    if (std::uint64_t{entry.offset} + entry.length > bytes.size())
        throw qor::FormatError("video.bag: image " + entry.name + " runs past its segment");
    return {&entry, &bytes};
}

std::vector<std::uint8_t> CachedImageBag::imageBytes(std::int64_t image) {
    const auto [entry, bytes] = record(image);
    const auto first = bytes->begin() + entry->offset;
    return {first, first + entry->length};
}

qor::video::DecodedImage CachedImageBag::decode(std::int64_t image) {
    const auto [entry, bytes] = record(image);
    return qor::video::decodeSprite(bytes->data() + entry->offset, entry->length, entry->type);
}

std::optional<std::pair<std::uint32_t, std::uint64_t>> CachedImageBag::cutShort() const {
    std::optional<std::pair<std::uint32_t, std::uint64_t>> cut;
    for (const qor::video::ImageBagSegment& s : bag_.segments) {
        const std::uint64_t end = s.offset + s.storedLength;
        if (end <= bag_.bagSize())
            continue;
        if (!cut)
            cut.emplace(s.firstEntry, end);
        cut->first = std::min(cut->first, s.firstEntry);
        cut->second = std::max(cut->second, end);
    }
    return cut;
}

} // namespace videotools
