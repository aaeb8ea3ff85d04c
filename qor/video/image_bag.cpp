#include "qor/video/image_bag.h"

#include "qor/compress/compressed_map_codec.h"
#include "qor/core/byte_reader.h"
#include "qor/core/files.h"
#include "qor/core/format_error.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace qor::video {

ImageBagIndex parseImageBagIndex(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes, "video.idx");
    ImageBagIndex index;
    index.magic = r.u32();
    if (index.magic != kVideoIndexMagicStored && index.magic != kVideoIndexMagicPacked)
        r.fail("not a video index");
    index.storedLengths = index.magic == kVideoIndexMagicPacked;
    if (r.u32() != bytes.size())
        r.fail("index size doesn't match its header");
    std::uint32_t segmentCount = r.u32();
    index.headerWordA = r.u32();
    index.headerWordB = r.u32();
    index.imageCount = r.u32();
    // A lying header must not make us set aside more than the file could
    // describe: 12 and 10 bytes are the smallest segment and image records.
    index.segments.reserve(std::min<std::uint64_t>(segmentCount, r.remaining() / 12));
    index.entries.reserve(std::min<std::uint64_t>(index.imageCount, r.remaining() / 10));

    std::uint64_t bagOffset = 0;
    for (std::uint32_t s = 0; s < segmentCount; ++s) {
        ImageBagSegment seg;
        seg.word = r.u32();
        seg.unpackedLength = r.u32();
        seg.storedLength = index.storedLengths ? r.u32() : seg.unpackedLength;
        auto count = static_cast<std::int32_t>(r.u32());
        if (count < -1)
            r.fail("negative image count");
        seg.singleImage = count == -1;
        seg.entryCount = seg.singleImage ? 1u : static_cast<std::uint32_t>(count);
        seg.offset = bagOffset;
        seg.firstEntry = static_cast<std::uint32_t>(index.entries.size());
        bagOffset += seg.storedLength;

        std::uint64_t inSegment = 0;
        for (std::uint32_t e = 0; e < seg.entryCount; ++e) {
            ImageBagEntry entry;
            std::uint8_t nameLength = r.u8();
            entry.rawName = r.string(nameLength);
            entry.name = entry.rawName.substr(0, entry.rawName.find('\0'));
            entry.type = r.u8();
            entry.storedLength = r.u32();
            entry.secondWord = r.u32();
            entry.length = entry.storedLength;
            entry.segment = s;
            // A sum past 32 bits saturates, so that the entry fails when read
            // instead of wrapping onto other bytes.
            entry.offset = static_cast<std::uint32_t>(std::min<std::uint64_t>(inSegment, 0xFFFFFFFFu));
            inSegment += entry.length;
            index.entries.push_back(std::move(entry));
        }
        index.segments.push_back(seg);
    }
    r.expectEnd();
    return index;
}

namespace {

// The index parsed; an error in it names the file.
ImageBagIndex parseNamingFile(const std::vector<std::uint8_t>& bytes, const std::filesystem::path& path) try {
    return parseImageBagIndex(bytes);
} catch (FormatError& e) {
    e.within({FormatContext::Kind::file, path.string(), {}, {}});
    throw;
}

} // namespace

// A FIFO or device in video.bag's place is refused at once, naming it.
ImageBag::ImageBag(const std::filesystem::path& bagPath, const std::filesystem::path& indexPath)
    : bagPath_(bagPath), bag_(bagPath) {
    bagSize_ = bag_.size();

    std::vector<std::uint8_t> indexBytes = readFile(indexPath, kMaxGameFileBytes);
    ImageBagIndex index = parseNamingFile(indexBytes, indexPath);
    storedLengths = index.storedLengths;
    headerWordA = index.headerWordA;
    headerWordB = index.headerWordB;
    imageCount = index.imageCount;
    segments = std::move(index.segments);
    entries = std::move(index.entries);
}

std::vector<std::uint8_t> ImageBag::storedSegment(std::size_t i) {
    const Segment& seg = segments.at(i);
    auto pastTheEnd = [&] {
        FormatError e("video.bag: segment runs past the end of the file", "video.bag", seg.offset);
        e.within({FormatContext::Kind::record, "segment", i, {}});
        e.within({FormatContext::Kind::file, bagPath_.string(), {}, {}});
        return e;
    };
    if (seg.offset > bagSize_ || bagSize_ - seg.offset < seg.storedLength)
        throw pastTheEnd();
    std::vector<std::uint8_t> bytes(seg.storedLength);
    if (!bag_.readAt(seg.offset, bytes.data(), bytes.size()))
        throw pastTheEnd();
    return bytes;
}

std::vector<std::uint8_t> ImageBag::segment(std::size_t i) {
    const Segment& seg = segments.at(i);
    std::vector<std::uint8_t> stored = storedSegment(i);
    if (seg.unpackedLength == seg.storedLength)
        return stored;
    try {
        return qxzDecompress(stored, seg.unpackedLength);
    } catch (FormatError& e) {
        e.within({FormatContext::Kind::record, "segment", i, {}}, seg.offset);
        e.within({FormatContext::Kind::file, bagPath_.string(), {}, {}});
        throw;
    }
}

std::vector<std::uint8_t> ImageBag::image(std::size_t i) {
    const Entry& entry = entries.at(i);
    std::vector<std::uint8_t> unpacked = segment(entry.segment);
    if (entry.offset > unpacked.size() || unpacked.size() - entry.offset < entry.length)
        throw FormatError("video.bag: image " + entry.name + " runs past its segment", "video.bag", std::nullopt)
            .within({FormatContext::Kind::record, "image", i, entry.name});
    auto first = unpacked.begin() + static_cast<std::ptrdiff_t>(entry.offset);
    return std::vector<std::uint8_t>(first, first + static_cast<std::ptrdiff_t>(entry.length));
}

int ImageBag::find(std::string_view name) const {
    std::call_once(indexOnce_, [this] {
        byName_.max_load_factor(1.0f);
        byName_.reserve(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i)
            byName_.emplace(nameStem(entries[i].name), static_cast<std::int32_t>(i));
    });
    auto it = byName_.find(nameStem(name));
    return it == byName_.end() ? -1 : it->second;
}

} // namespace qor::video
