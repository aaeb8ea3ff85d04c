#pragma once

#include "qor/core/files.h"
#include "qor/things/images.h"
#include "qor/video/decoded_image.h"
#include "qor/video/name_stem.h"

#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::video {

// The two magics of video.idx: segments stored as they are, or each segment
// record carrying a stored length (and a segment possibly compressed).
inline constexpr std::uint32_t kVideoIndexMagicStored = 0xFAEDBCEAu;
inline constexpr std::uint32_t kVideoIndexMagicPacked = 0xFAEDBCEBu;

struct ImageBagSegment {
    std::uint32_t word = 0; // kept, not interpreted
    std::uint32_t unpackedLength = 0;
    std::uint32_t storedLength = 0;
    std::uint64_t offset = 0; // in video.bag
    std::uint32_t firstEntry = 0;
    std::uint32_t entryCount = 0;
    bool singleImage = false;
};

struct ImageBagEntry {
    std::string name; // cut at the first NUL
    std::uint8_t type = 0;
    std::uint32_t segment = 0;
    std::uint32_t offset = 0; // inside the unpacked segment
    std::uint32_t length = 0;
    std::string rawName; // all stored name bytes, padding included
    std::uint32_t storedLength = 0;
    std::uint32_t secondWord = 0;
};

// video.idx as parsed: the header's words and every segment and entry.
struct ImageBagIndex {
    std::uint32_t magic = 0;
    bool storedLengths = false; // the packed magic
    std::uint32_t headerWordA = 0;
    std::uint32_t headerWordB = 0;
    std::uint32_t imageCount = 0; // as stored, never checked
    std::vector<ImageBagSegment> segments;
    std::vector<ImageBagEntry> entries;
};

// Parses the bytes of a video.idx; FormatError "video.idx: ... at offset N".
ImageBagIndex parseImageBagIndex(std::span<const std::uint8_t> bytes);

// The stock image bag: video.bag, kept open, and its parsed index. Hands out
// segments and image records as bytes; decoding them is decodeSprite's job.
// One thread at a time may read; find may be called from several.
class ImageBag {
public:
    using Segment = ImageBagSegment;
    using Entry = ImageBagEntry;

    ImageBag(const std::filesystem::path& bagPath, const std::filesystem::path& indexPath);
    ImageBag(const ImageBag&) = delete;
    ImageBag& operator=(const ImageBag&) = delete;

    bool storedLengths = false;
    std::uint32_t headerWordA = 0;
    std::uint32_t headerWordB = 0;
    std::uint32_t imageCount = 0;
    std::vector<Segment> segments;
    std::vector<Entry> entries;

    std::uint64_t bagSize() const { return bagSize_; }

    // The unpacked bytes of segment i (decompressed when its lengths differ).
    std::vector<std::uint8_t> segment(std::size_t i);
    // The bytes of segment i as video.bag stores them.
    std::vector<std::uint8_t> storedSegment(std::size_t i);
    // The record of entry i, cut from its unpacked segment.
    std::vector<std::uint8_t> image(std::size_t i);
    // The entry whose name matches, letter case and extension ignored; the
    // first of several; -1 when none does.
    int find(std::string_view name) const;

    // The decoded pixels of an image named by a reference (its number, or
    // below 0 its name); null when the bag has no such image or it cannot be
    // read or decoded. Every answer, a failure included, is decided once and
    // kept for the bag's lifetime, so the pointers stay valid; the four
    // segments read last stay unpacked. Not for concurrent use.
    const DecodedImage* decoded(const qor::things::ImageRef& ref);

private:
    // The unpacked bytes of segment i, from the four kept or read anew.
    const std::vector<std::uint8_t>& cachedSegment(std::uint32_t i);

    std::map<std::string, int, std::less<>> nameCache_;
    std::map<int, std::optional<DecodedImage>> decodedCache_;
    std::list<std::pair<std::uint32_t, std::vector<std::uint8_t>>> segmentCache_;

    std::filesystem::path bagPath_;
    RegularFile bag_;
    std::uint64_t bagSize_ = 0;
    mutable std::once_flag indexOnce_;
    mutable StemIndex byName_;
};

} // namespace qor::video
