#include "qor/video/image_bag_writer.h"

#include "qor/compress/compressed_map_codec.h"
#include "qor/core/crc32.h"
#include "qor/core/files.h"
#include "qor/core/format_error.h"
#include "qor/video/sprite_decoder.h"

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

namespace qor::video {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMostSegments = 65535;
constexpr std::uint32_t kIndexHeaderSize = 24;

[[noreturn]] void refuse(const std::string& message, const char* label) {
    throw FormatError(message, label, std::nullopt);
}

// Replacements checked against the source before any file is touched.
void checkReplacements(const ImageBag& source, const ImageReplacements& replacements) {
    for (const auto& [number, record] : replacements) {
        if (number >= source.entries.size())
            refuse("video.bag has no image #" + std::to_string(number), "video.bag");
        if (record.size() >= (std::uint64_t{1} << 31))
            refuse("image #" + std::to_string(number) + " too big", "video.bag");
        // Bytes the game would refuse as the image's type never reach the bag.
        const std::uint8_t type = source.entries[number].type;
        try {
            decodeSprite(record, type);
        } catch (const FormatError& e) {
            refuse("image #" + std::to_string(number) + ": not a type " + std::to_string(type) + " record (" +
                       e.what() + ")",
                   "video.bag");
        }
    }
}

// A segment's data as the format stores it: compressed only under the packed
// magic and only when that is strictly shorter.
void writePacked(BagWriter& out, std::uint32_t word, const std::vector<std::uint8_t>& data,
                 const std::vector<BagImageRef>& images, bool single) {
    const auto unpacked = static_cast<std::uint32_t>(data.size());
    if (out.storedLengths && !data.empty()) {
        std::vector<std::uint8_t> compressed = qxzCompress(data);
        if (compressed.size() < data.size()) {
            out.writeSegment(word, unpacked, compressed.data(), compressed.size(), images, single);
            return;
        }
    }
    out.writeSegment(word, unpacked, data.data(), data.size(), images, single);
}

// The images of one rebuilt segment packed into segments of at most `limit`
// bytes (a larger image alone); the first segment written keeps the source
// segment's word, the others have word 0.
class SegmentPacker {
public:
    SegmentPacker(BagWriter& out, std::uint32_t word, std::uint32_t limit) : out_(out), word_(word), limit_(limit) {}

    void add(const std::vector<std::uint8_t>& bytes, const BagImageRef& ref) {
        if (bytes.size() > limit_) {
            flush();
            write(bytes, {ref}, true);
            return;
        }
        if (!refs_.empty() && pending_.size() + bytes.size() > limit_)
            flush();
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        refs_.push_back(ref);
    }
    void flush() {
        if (refs_.empty())
            return;
        write(pending_, refs_, false);
        pending_.clear();
        refs_.clear();
    }

private:
    void write(const std::vector<std::uint8_t>& data, const std::vector<BagImageRef>& refs, bool single) {
        writePacked(out_, first_ ? word_ : 0, data, refs, single);
        first_ = false;
    }

    BagWriter& out_;
    std::uint32_t word_;
    std::uint64_t limit_;
    bool first_ = true;
    std::vector<std::uint8_t> pending_;
    std::vector<BagImageRef> refs_;
};

std::vector<BagImageRef> sourceRefs(const ImageBag& source, const ImageBagSegment& seg) {
    std::vector<BagImageRef> refs;
    refs.reserve(seg.entryCount);
    for (std::uint32_t i = seg.firstEntry; i < seg.firstEntry + seg.entryCount; ++i) {
        const ImageBagEntry& e = source.entries[i];
        refs.push_back({&e, e.storedLength, e.secondWord});
    }
    return refs;
}

void rebuildSegment(ImageBag& source, std::size_t index, const ImageReplacements& replacements, BagWriter& out,
                    ImageBagSaveStats& stats) {
    const ImageBagSegment& seg = source.segments[index];
    const std::vector<std::uint8_t> unpacked = source.segment(index);
    // headerWordA is the index header's segment limit.
    SegmentPacker packer(out, seg.word, source.headerWordA);
    std::vector<std::uint8_t> single;
    for (std::uint32_t n = seg.firstEntry; n < seg.firstEntry + seg.entryCount; ++n) {
        const ImageBagEntry& e = source.entries[n];
        BagImageRef ref{&e, e.storedLength, e.secondWord};
        std::vector<std::uint8_t> bytes;
        if (auto it = replacements.find(n); it != replacements.end()) {
            ++stats.imagesReplaced;
            bytes = it->second;
            ref.sizeWord1 = static_cast<std::uint32_t>(bytes.size());
        } else {
            if (e.offset > unpacked.size() || unpacked.size() - e.offset < e.length)
                refuse("video.bag: image " + e.name + " runs past its segment", "video.bag");
            auto from = unpacked.begin() + static_cast<std::ptrdiff_t>(e.offset);
            bytes.assign(from, from + static_cast<std::ptrdiff_t>(e.length));
        }
        if (seg.singleImage) {
            writePacked(out, seg.word, bytes, {ref}, true);
            return;
        }
        packer.add(bytes, ref);
    }
    packer.flush();
}

std::vector<std::uint8_t> buildIndex(const ImageBag& source, const BagWriter& out) {
    ByteWriter idx;
    idx.putU32(out.storedLengths ? kVideoIndexMagicPacked : kVideoIndexMagicStored);
    idx.putU32(0); // the index size, once known
    idx.putU32(static_cast<std::uint32_t>(out.segmentsWritten));
    idx.putU32(source.headerWordA);
    idx.putU32(source.headerWordB);
    idx.putU32(static_cast<std::uint32_t>(std::max<std::uint64_t>(source.imageCount, out.imagesWritten)));
    const std::uint64_t size = std::uint64_t{kIndexHeaderSize} + out.records.bytes.size();
    if (size >= (std::uint64_t{1} << 32))
        refuse("video.idx too big", "video.idx");
    idx.bytes.insert(idx.bytes.end(), out.records.bytes.begin(), out.records.bytes.end());
    const auto size32 = static_cast<std::uint32_t>(size);
    for (int i = 0; i < 4; ++i)
        idx.bytes[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size32 >> (8 * i));
    return std::move(idx.bytes);
}

void removeQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

fs::path asidePath(const fs::path& path) {
    fs::path aside = path;
    aside += ".old";
    return aside;
}

// Moves both partial files into place, the index first. The old index is
// kept aside until the bag has its place too, so that a failed rename of the
// bag puts it back: the outputs are the old pair or the new one, never a new
// bag beside the old index or the reverse.
void renameIntoPlace(const fs::path& bagPart, const fs::path& bagPath, const fs::path& indexPart,
                     const fs::path& indexPath) {
    const fs::path aside = asidePath(indexPath);
    std::error_code ec;
    const bool hadIndex = fs::exists(fs::symlink_status(indexPath, ec));
    try {
        if (hadIndex) {
            removeQuietly(aside);
            fs::rename(indexPath, aside);
        }
        try {
            fs::rename(indexPart, indexPath);
            fs::rename(bagPart, bagPath);
        } catch (...) {
            if (hadIndex) {
                std::error_code restore;
                fs::rename(aside, indexPath, restore);
            } else {
                // The new index alone in place, if it got there.
                if (!fs::exists(indexPart))
                    removeQuietly(indexPath);
            }
            throw;
        }
    } catch (...) {
        removeQuietly(bagPart);
        removeQuietly(indexPart);
        throw;
    }
    if (hadIndex)
        removeQuietly(aside);
}

} // namespace

void BagWriter::writeSegment(std::uint32_t word, std::uint32_t unpackedSize, const std::uint8_t* stored,
                             std::size_t storedSize, const std::vector<BagImageRef>& images, bool single) {
    records.putU32(word);
    records.putU32(unpackedSize);
    if (storedLengths)
        records.putU32(static_cast<std::uint32_t>(storedSize));
    records.putU32(single ? 0xFFFFFFFFu : static_cast<std::uint32_t>(images.size()));
    for (const BagImageRef& ref : images) {
        const std::string& name = ref.image->rawName;
        if (name.size() > 255)
            refuse("video.idx: image name " + ref.image->name + " too long", "video.idx");
        records.putU8(static_cast<std::uint8_t>(name.size()));
        records.putBytes(name.data(), name.size());
        records.putU8(ref.image->type);
        records.putU32(ref.sizeWord1);
        records.putU32(ref.sizeWord2);
    }
    bag_.write(reinterpret_cast<const char*>(stored), static_cast<std::streamsize>(storedSize));
    ++segmentsWritten;
    imagesWritten += images.size();
}

fs::path partPath(const fs::path& path) {
    fs::path part = path;
    part += ".part";
    return part;
}

ImageBagSaveStats writeImageBag(ImageBag& source, const ImageReplacements& replacements, const fs::path& bagPath,
                                const fs::path& indexPath, const ImageBagProgress& progress,
                                const std::atomic<bool>* cancel) {
    const auto stopIfCancelled = [cancel] {
        if (cancel && cancel->load())
            throw WriteCancelled();
    };
    checkReplacements(source, replacements);
    const fs::path bagPart = partPath(bagPath);
    const fs::path indexPart = partPath(indexPath);
    std::ofstream bag(bagPart, std::ios::binary | std::ios::trunc);
    if (!bag)
        throw std::system_error(errno != 0 ? errno : EIO, std::generic_category(), "cannot create " + bagPart.string());

    ImageBagSaveStats stats;
    const std::size_t total = source.segments.size();
    try {
        BagWriter out(bag, source.storedLengths);
        for (std::size_t i = 0; i < total; ++i) {
            if (progress && i % 64 == 0)
                progress(i, total);
            stopIfCancelled();
            const ImageBagSegment& seg = source.segments[i];
            auto hit = replacements.lower_bound(seg.firstEntry);
            if (hit == replacements.end() || hit->first >= std::uint64_t{seg.firstEntry} + seg.entryCount) {
                const std::vector<std::uint8_t> stored = source.storedSegment(i);
                out.writeSegment(seg.word, seg.unpackedLength, stored.data(), stored.size(), sourceRefs(source, seg),
                                 seg.singleImage);
                ++stats.segmentsCopied;
            } else {
                ++stats.segmentsRebuilt;
                rebuildSegment(source, i, replacements, out, stats);
            }
        }
        if (out.segmentsWritten > kMostSegments)
            refuse("video.bag would have " + std::to_string(out.segmentsWritten) +
                       " segments; the game takes at most 65535",
                   "video.bag");
        bag.close();
        if (!bag)
            throw std::system_error(EIO, std::generic_category(), "writing video.bag failed");
        stats.segmentsWritten = out.segmentsWritten;
        const std::vector<std::uint8_t> index = buildIndex(source, out);
        stats.indexCrc = crc32(index.data(), index.size());
        writeFile(indexPart, index.data(), index.size());
        stopIfCancelled();
    } catch (...) {
        if (bag.is_open())
            bag.close();
        removeQuietly(bagPart);
        removeQuietly(indexPart);
        throw;
    }
    renameIntoPlace(bagPart, bagPath, indexPart, indexPath);
    if (progress)
        progress(total, total);
    return stats;
}

} // namespace qor::video
