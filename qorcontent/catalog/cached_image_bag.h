#pragma once

#include "qorcontent/catalog/export_names.h"

#include "qor/video/decoded_image.h"
#include "qor/video/image_bag.h"

#include <cstdint>
#include <list>
#include <optional>
#include <utility>
#include <vector>

namespace videotools {

// The image bag as it is on disk, with the 16 most recently used segments
// kept decompressed, so that a walk over many frames reads each segment once.
// Image numbers are checked. One thread at a time.
class CachedImageBag {
public:
    static constexpr std::size_t kCachedSegments = 16;

    explicit CachedImageBag(const SourceFiles& files);

    const std::vector<std::uint8_t>& segment(std::uint32_t index);
    std::vector<std::uint8_t> imageBytes(std::int64_t image);
    qor::video::DecodedImage decode(std::int64_t image);

    const std::vector<qor::video::ImageBagEntry>& entries() const { return bag_.entries; }
    const qor::video::ImageBagEntry& entry(std::size_t image) const { return bag_.entries.at(image); }
    std::size_t imageCount() const { return bag_.entries.size(); }
    // The first image past the file's end when the bag is cut short (its
    // index reaches further than its bytes), with where the index reaches.
    std::optional<std::pair<std::uint32_t, std::uint64_t>> cutShort() const;
    std::uint64_t bagSize() const { return bag_.bagSize(); }
    // How many segments were read from the file so far.
    std::uint64_t segmentReads() const { return segmentReads_; }

private:
    // The entry and the bytes of its record within its segment.
    std::pair<const qor::video::ImageBagEntry*, const std::vector<std::uint8_t>*> record(std::int64_t image);

    qor::video::ImageBag bag_;
    std::list<std::pair<std::uint32_t, std::vector<std::uint8_t>>> cache_;
    std::uint64_t segmentReads_ = 0;
};

} // namespace videotools
