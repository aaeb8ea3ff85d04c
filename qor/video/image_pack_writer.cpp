#include "qor/video/image_pack_writer.h"

#include "qor/core/byte_writer.h"
#include "qor/core/crc32.h"
#include "qor/core/format_error.h"
#include "qor/video/plane_filter.h"

#include <zstd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor::video {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxNameLength = 65535;
constexpr std::size_t kMaxLevels = 255;

[[noreturn]] void tooLarge(const std::string& name) {
    throw FormatError("image pack: image too large: " + name);
}

// What a reader refuses as too large: a side above 16384, a payload above
// 256 MiB, BC7 levels decoding to more than 256 MiB of RGBA.
bool readable(std::uint64_t width, std::uint64_t height, std::uint64_t payload, bool bc7) {
    return width <= kPackMaxSide && height <= kPackMaxSide && payload <= kPackMaxPayload &&
           (!bc7 || 4 * width * height <= kPackMaxPayload);
}

[[noreturn]] void fail(int error, const char* words, const fs::path& path) {
    throw std::system_error(error, std::generic_category(), words + path.string());
}

void putU64(ByteWriter& w, std::uint64_t v) {
    w.putU32(static_cast<std::uint32_t>(v));
    w.putU32(static_cast<std::uint32_t>(v >> 32));
}
void padTo(ByteWriter& w, std::size_t start, std::size_t size) {
    w.bytes.resize(start + size, 0);
}

// The entry's 64 bytes, from the one list of fields the reader reads too.
void putEntry(ByteWriter& w, const PackEntry& e) {
    const std::size_t start = w.bytes.size();
#define QOR_PACK_FIELD(field, type, size)               \
    if constexpr (size == 8)                            \
        putU64(w, static_cast<std::uint64_t>(e.field)); \
    else if constexpr (size == 4)                       \
        w.putU32(static_cast<std::uint32_t>(e.field));  \
    else if constexpr (size == 2)                       \
        w.putU16(static_cast<std::uint16_t>(e.field));  \
    else                                                \
        w.putU8(static_cast<std::uint8_t>(e.field));
#include "qor/video/pack_entry_fields.def"
#undef QOR_PACK_FIELD
    padTo(w, start, kPackEntrySize);
}

} // namespace

std::vector<std::uint8_t> compressZstd(const std::uint8_t* bytes, std::size_t count, int level) {
    std::vector<std::uint8_t> out(ZSTD_compressBound(count));
    std::size_t n = ZSTD_compress(out.data(), out.size(), bytes, count, level);
    if (ZSTD_isError(n))
        throw FormatError(std::string("image pack: zstd: ") + ZSTD_getErrorName(n));
    out.resize(n);
    return out;
}

EncodedImage encodeImage(const PackImage& image, int level, bool tryFilter) {
    const std::string& name = image.name;
    if (image.width < 0 || image.height < 0 || image.sourceWidth < 0 || image.sourceHeight < 0)
        throw FormatError("image pack: negative size for " + name);
    const auto width = static_cast<std::uint64_t>(image.width);
    const auto height = static_cast<std::uint64_t>(image.height);
    const bool bc7 = !image.bc7Levels.empty();
    if (!readable(width, height, 0, bc7))
        tooLarge(name);
    const std::uint64_t plane = width * height;
    if ((!bc7 && image.pixels.size() != 4 * plane) || (!image.materials.empty() && image.materials.size() != plane) ||
        (!image.edgeMask.empty() && image.edgeMask.size() != plane))
        throw FormatError("image pack: planes don't match the size of " + name);
    if (name.size() > kMaxNameLength)
        throw FormatError("image pack: name too long");

    EncodedImage out;
    out.name = name;
    PackEntry& e = out.entry;
    e.type = image.type;
    e.headerByte = image.headerByte;
    e.sourceWidth = image.sourceWidth;
    e.sourceHeight = image.sourceHeight;
    e.offsetX = image.offsetX;
    e.offsetY = image.offsetY;
    e.width = static_cast<std::uint32_t>(width);
    e.height = static_cast<std::uint32_t>(height);
    e.planes = static_cast<std::uint8_t>(kPlaneColour | (image.materials.empty() ? 0 : kPlaneMaterials) |
                                         (image.edgeMask.empty() ? 0 : kPlaneEdgeMask));
    e.flags = kSlotPresent;

    std::vector<std::uint8_t> payload;
    auto appendExtraPlanes = [&] {
        payload.insert(payload.end(), image.materials.begin(), image.materials.end());
        payload.insert(payload.end(), image.edgeMask.begin(), image.edgeMask.end());
    };

    if (!bc7) {
        const std::uint64_t size = packedImageSize(e.width, e.height, e.planes, kCodecStored, 0);
        if (!readable(width, height, size, false))
            tooLarge(name);
        payload.resize(4 * plane);
        for (std::size_t i = 0; i < plane; ++i)
            for (std::size_t c = 0; c < 4; ++c)
                payload[c * plane + i] = image.pixels[i * 4 + c];
        appendExtraPlanes();
        e.rawSize = static_cast<std::uint32_t>(payload.size());
        e.crc = crc32(payload.data(), payload.size());
        e.codec = kCodecStored;
        if (level >= 1 && !payload.empty()) {
            std::vector<std::uint8_t> packed = compressZstd(payload.data(), payload.size(), level);
            e.codec = kCodecZstd;
            if (tryFilter) {
                std::vector<std::uint8_t> filtered = payload;
                for (std::size_t c = 0; c < 4; ++c)
                    filterPlane(filtered.data() + c * plane, width, height);
                std::vector<std::uint8_t> packedFiltered = compressZstd(filtered.data(), filtered.size(), level);
                if (packedFiltered.size() < packed.size()) {
                    packed = std::move(packedFiltered);
                    e.codec = kCodecZstdFiltered;
                }
            }
            if (packed.size() < payload.size())
                out.stored = std::move(packed);
            else
                e.codec = kCodecStored;
        }
        if (e.codec == kCodecStored)
            out.stored = std::move(payload);
    } else {
        if (image.bc7Levels.size() > kMaxLevels)
            throw FormatError("image pack: too many BC7 levels for " + name);
        const auto levels = bc7LevelLayout(image.width, image.height, static_cast<int>(image.bc7Levels.size()));
        for (std::size_t i = 0; i < levels.size(); ++i)
            if (image.bc7Levels[i].size() != levels[i].size)
                throw FormatError("image pack: BC7 level " + std::to_string(i) + " doesn't match the size of " + name);
        e.levelCount = static_cast<std::uint8_t>(levels.size());
        const std::uint64_t size = packedImageSize(e.width, e.height, e.planes, kCodecBc7, e.levelCount);
        if (!readable(width, height, size, true))
            tooLarge(name);
        payload.reserve(size);
        for (const auto& bytes : image.bc7Levels)
            payload.insert(payload.end(), bytes.begin(), bytes.end());
        appendExtraPlanes();
        e.codec = kCodecBc7;
        e.rawSize = static_cast<std::uint32_t>(payload.size());
        e.crc = crc32(payload.data(), payload.size());
        out.stored = compressZstd(payload.data(), payload.size(), level < 1 ? 1 : level);
    }
    e.storedSize = static_cast<std::uint32_t>(out.stored.size());
    return out;
}

ImagePackWriter::ImagePackWriter(const fs::path& path, std::uint32_t entryCount, std::uint32_t carriedValue,
                                 std::uint32_t sourceCrc)
    : path_(path),
      file_(path),
      fd_(file_.descriptor()),
      entries_(entryCount),
      carriedValue_(carriedValue),
      sourceCrc_(sourceCrc) {
    const std::uint8_t zeros[kPackHeaderSize] = {};
    write(zeros, sizeof zeros);
}

ImagePackWriter::~ImagePackWriter() = default;

void ImagePackWriter::write(const void* data, std::size_t count) {
    auto p = static_cast<const std::uint8_t*>(data);
    while (count > 0 && error_ == 0) {
        ssize_t n = ::write(fd_, p, count);
        if (n < 0) {
            if (errno != EINTR)
                error_ = errno;
            continue;
        }
        p += n;
        count -= static_cast<std::size_t>(n);
    }
}

void ImagePackWriter::writeSlot(std::uint32_t slot, const PackEntry& entry, std::string_view name,
                                std::span<const std::uint8_t> stored) {
    if (finished_)
        throw FormatError("image pack: writing after finish()");
    if (slot >= entries_.size())
        throw FormatError("image pack: slot " + std::to_string(slot) + " past the end");
    if (stored.size() != entry.storedSize || name.size() > kMaxNameLength)
        throw FormatError("image pack: slot " + std::to_string(slot) + " doesn't match its entry");
    if (!readable(entry.width, entry.height, entry.rawSize, entry.codec == kCodecBc7))
        tooLarge(std::string(name));

    PackEntry e = entry;
    e.nameOffset = static_cast<std::uint32_t>(names_.size());
    e.nameLength = static_cast<std::uint16_t>(name.size());
    names_.append(name);
    write(stored.data(), stored.size());
    e.dataOffset = writeOffset_;
    writeOffset_ += stored.size();
    e.flags = static_cast<std::uint16_t>(e.flags | kSlotPresent);
    entries_[slot] = e;
}

void ImagePackWriter::writeEncoded(std::uint32_t slot, const EncodedImage& image) {
    writeSlot(slot, image.entry, image.name, image.stored);
}

void ImagePackWriter::addImage(std::uint32_t slot, const PackImage& image, int level) {
    writeEncoded(slot, encodeImage(image, level, true));
}

void ImagePackWriter::finish() {
    if (finished_)
        return;
    if (fd_ < 0)
        fail(error_ ? error_ : EBADF, "writing ", path_);
    PackHeader h;
    h.entryCount = static_cast<std::uint32_t>(entries_.size());
    h.namesOffset = writeOffset_;
    h.namesSize = static_cast<std::uint32_t>(names_.size());
    h.indexOffset = h.namesOffset + h.namesSize;
    h.carriedValue = carriedValue_;
    h.sourceCrc = sourceCrc_;
    h.version = 2;
    for (const PackEntry& e : entries_)
        if (e.present() && e.codec == kCodecBc7)
            h.version = 3;

    ByteWriter tail;
    tail.bytes.reserve(names_.size() + entries_.size() * kPackEntrySize);
    tail.putBytes(names_.data(), names_.size());
    for (const PackEntry& e : entries_)
        putEntry(tail, e);
    write(tail.bytes.data(), tail.bytes.size());

    ByteWriter header;
    header.putBytes(kPackMagic, sizeof kPackMagic);
    header.putU32(h.version);
    header.putU32(h.entryCount);
    putU64(header, h.indexOffset);
    putU64(header, h.namesOffset);
    header.putU32(h.namesSize);
    header.putU32(h.carriedValue);
    header.putU32(h.sourceCrc);
    padTo(header, 0, kPackHeaderSize);
    if (error_ == 0 && ::lseek(fd_, 0, SEEK_SET) != 0)
        error_ = errno;
    write(header.bytes.data(), header.bytes.size());
    if (error_ != 0) {
        fd_ = -1;
        fail(error_, "writing ", path_);
    }
    fd_ = -1;
    try {
        file_.commit();
    } catch (const std::system_error& e) {
        fail(e.code().value(), "writing ", path_);
    }
    finished_ = true;
}

} // namespace qor::video
