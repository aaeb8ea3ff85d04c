#include "qor/video/image_pack.h"

#include "qor/core/byte_reader.h"
#include "qor/core/crc32.h"
#include "qor/core/format_error.h"
#include "qor/video/bc7_decoder.h"
#include "qor/video/plane_filter.h"
#include "qor/video/sprite_decoder.h"

#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace qor::video {
namespace {

// A failure of one slot: its stored bytes' offset, the slot named.
FormatError slotError(const std::string& message, std::size_t slot, std::uint64_t offset) {
    FormatError e(message, "image pack", offset);
    e.within({FormatContext::Kind::record, "slot", slot, {}});
    return e;
}

// RGBA pixels from four planes of `count` bytes each.
void interleave(const std::uint8_t* planes, std::size_t count, std::uint8_t* out) {
    const std::uint8_t* r = planes;
    const std::uint8_t* g = r + count;
    const std::uint8_t* b = g + count;
    const std::uint8_t* a = b + count;
    for (std::size_t i = 0; i < count; ++i, out += 4) {
        out[0] = r[i];
        out[1] = g[i];
        out[2] = b[i];
        out[3] = a[i];
    }
}

} // namespace

PackBounds hdPackBounds() {
    PackBounds bounds;
    bounds.maxEntries = kHdPackMaxSlots;
    bounds.maxNamesSize = kHdPackMaxNamesSize;
    // As long as video.idx can give an image's name (one byte of length).
    bounds.maxNameBytesPerEntry = 255;
    bounds.maxStockSide = kMaxSpriteSide;
    bounds.maxScale = kHdPackMaxScale;
    return bounds;
}

PackHeader parsePackHeader(std::span<const std::uint8_t> bytes, std::string_view where) {
    ByteReader r(bytes, "image pack header");
    auto magic = r.take(8);
    if (std::memcmp(magic.data(), kPackMagic, 8) != 0)
        throw FormatError(std::string(where) + " is not an image pack", "image pack header", 0);
    PackHeader h;
    h.version = r.u32();
    if (h.version < 1 || h.version > kPackNewestVersion)
        throw FormatError("image pack version " + std::to_string(h.version) + " (this reads " +
                              std::to_string(kPackNewestVersion) + ")",
                          "image pack header", 8);
    h.entryCount = r.u32();
    h.indexOffset = r.u64();
    h.namesOffset = r.u64();
    h.namesSize = r.u32();
    h.carriedValue = r.u32();
    h.sourceCrc = r.u32();
    return h;
}

void checkPackEntry(const PackEntry& e, std::size_t slot, std::uint32_t namesSize) {
    if (!e.present())
        return;
    const std::uint64_t pixels = static_cast<std::uint64_t>(e.width) * e.height;
    const bool sound = static_cast<std::uint64_t>(e.nameOffset) + e.nameLength <= namesSize &&
                       (e.codec != kCodecBc7 || e.levelCount >= 1) && e.width <= kPackMaxSide &&
                       e.height <= kPackMaxSide && e.rawSize <= kPackMaxPayload &&
                       e.rawSize == packedImageSize(e.width, e.height, e.planes, e.codec, e.levelCount) &&
                       // BC7 levels decode to RGBA, which must stay within the payload bound too.
                       (e.codec != kCodecBc7 || 4 * pixels <= kPackMaxPayload);
    if (!sound)
        throw FormatError("image pack: bad index entry " + std::to_string(slot), "image pack index",
                          slot * kPackEntrySize);
}

std::vector<PackEntry> parsePackIndex(std::span<const std::uint8_t> bytes, std::uint32_t entryCount,
                                      std::uint32_t namesSize) {
    ByteReader r(bytes, "image pack index");
    r.checkCount(entryCount, kPackEntrySize);
    std::vector<PackEntry> entries(entryCount);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        PackEntry& e = entries[i];
        std::uint64_t start = r.position;
#define QOR_PACK_FIELD(field, type, size) \
    e.field = static_cast<type>(size == 8 ? r.u64() : size == 4 ? r.u32() : size == 2 ? r.u16() : r.u8());
#include "qor/video/pack_entry_fields.def"
#undef QOR_PACK_FIELD
        r.take(kPackEntrySize - (r.position - start)); // reserved
    }
    for (std::size_t i = 0; i < entries.size(); ++i)
        checkPackEntry(entries[i], i, namesSize);
    return entries;
}

ImagePack::ImagePack(const std::filesystem::path& path, PackBounds bounds) : where_(path.string()) {
    file_.emplace(path);
    fileSize_ = file_->size();
    open(bounds);
}

ImagePack::ImagePack(std::vector<std::uint8_t> bytes, std::string where)
    : where_(std::move(where)), memory_(std::move(bytes)) {
    fileSize_ = memory_.size();
    open({});
}

void ImagePack::open(PackBounds bounds) try {
    bounds_ = bounds;
    std::uint8_t headerBytes[kPackHeaderSize];
    readAt(0, headerBytes, sizeof headerBytes);
    header_ = parsePackHeader(headerBytes, where_);
    const PackHeader& h = header_;
    if (h.namesOffset > fileSize_ || fileSize_ - h.namesOffset < h.namesSize || h.indexOffset > fileSize_ ||
        (fileSize_ - h.indexOffset) / kPackEntrySize < h.entryCount)
        throw FormatError("image pack: index or names past the end of the file", "image pack header", 16);
    // A sparse file may claim gigabytes that the checks above let by.
    if (h.entryCount > bounds.maxEntries)
        throw FormatError(
            "image pack: " + std::to_string(h.entryCount) + " entries, more than " + std::to_string(bounds.maxEntries),
            "image pack header", 12);
    std::uint64_t maxNames = bounds.maxNamesSize;
    if (bounds.maxNameBytesPerEntry > 0)
        maxNames = std::min<std::uint64_t>(maxNames, std::uint64_t{h.entryCount} * bounds.maxNameBytesPerEntry);
    if (h.namesSize > maxNames)
        throw FormatError(
            "image pack: " + std::to_string(h.namesSize) + " bytes of names, more than " + std::to_string(maxNames),
            "image pack header", 32);
    names_.resize(h.namesSize);
    readAt(h.namesOffset, names_.data(), names_.size());
    std::vector<std::uint8_t> index(static_cast<std::size_t>(h.entryCount) * kPackEntrySize);
    readAt(h.indexOffset, index.data(), index.size());
    try {
        entries_ = parsePackIndex(index, h.entryCount, h.namesSize);
    } catch (FormatError& e) {
        e.rebase(h.indexOffset);
        throw;
    }
} catch (FormatError& e) {
    e.within({FormatContext::Kind::file, where_, {}, {}});
    throw;
}

void ImagePack::readAt(std::uint64_t offset, void* buffer, std::size_t count) {
    bool read = false;
    if (file_) {
        read = file_->readAt(offset, buffer, count);
    } else if (offset <= memory_.size() && memory_.size() - offset >= count) {
        if (count > 0)
            std::memcpy(buffer, memory_.data() + offset, count);
        read = true;
    }
    if (!read)
        throw FormatError("image pack: read past the end of the file", "image pack", offset);
}

std::string_view ImagePack::name(std::size_t i) const {
    const PackEntry& e = entries_.at(i);
    if (e.nameOffset > names_.size())
        throw std::out_of_range("image pack: name of entry " + std::to_string(i) + " lies beyond the names");
    return std::string_view(names_).substr(e.nameOffset, e.nameLength);
}

int ImagePack::find(std::string_view wanted) const {
    std::call_once(indexOnce_, [this] {
        byName_.max_load_factor(1.0f);
        byName_.reserve(entries_.size());
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].present())
                byName_.emplace(nameStem(name(i)), static_cast<std::int32_t>(i));
    });
    auto it = byName_.find(nameStem(wanted));
    return it == byName_.end() ? -1 : it->second;
}

std::vector<std::uint8_t> ImagePack::slotBytes(std::size_t i) {
    const PackEntry& e = entries_.at(i);
    if (!e.present())
        return {};
    if (e.dataOffset > fileSize_ || fileSize_ - e.dataOffset < e.storedSize)
        throw slotError("image pack: slot " + std::to_string(i) + " runs past the end of the file", i, e.dataOffset);
    // No more than its payload takes, stored or compressed: a sparse file
    // may claim gigabytes for one slot.
    const std::uint64_t most = e.codec == kCodecStored ? e.rawSize : ZSTD_compressBound(e.rawSize);
    if (e.storedSize > most)
        throw slotError("image pack: slot " + std::to_string(i) + " has the wrong size", i, e.dataOffset);
    std::vector<std::uint8_t> bytes(e.storedSize);
    readAt(e.dataOffset, bytes.data(), bytes.size());
    return bytes;
}

std::optional<PackImage> ImagePack::read(std::size_t i, bool verify, bool keepBc7) {
    (void)entries_.at(i); // std::out_of_range passes as it is
    try {
        return readSlot(i, verify, keepBc7);
    } catch (FormatError& error) {
        error.within({FormatContext::Kind::file, where_, {}, {}});
        throw;
    }
}

void ImagePack::checkSlotBounds(std::size_t i, const PackEntry& e) const {
    const auto side = [](std::int32_t stock) { return stock < 0 ? std::uint64_t{0} : std::uint64_t(stock); };
    const std::uint64_t stockWidth = side(e.sourceWidth), stockHeight = side(e.sourceHeight);
    const bool stockFits =
        bounds_.maxStockSide == 0 || (stockWidth <= bounds_.maxStockSide && stockHeight <= bounds_.maxStockSide);
    const bool scaleFits = bounds_.maxScale == 0 || (e.width <= std::uint64_t{bounds_.maxScale} * stockWidth &&
                                                     e.height <= std::uint64_t{bounds_.maxScale} * stockHeight);
    if (stockFits && scaleFits)
        return;
    throw slotError("image pack: slot " + std::to_string(i) + " is " + std::to_string(e.width) + " x " +
                        std::to_string(e.height) + " for a stock image of " + std::to_string(e.sourceWidth) + " x " +
                        std::to_string(e.sourceHeight) +
                        (stockFits ? " (more than " + std::to_string(bounds_.maxScale) + " times its size)"
                                   : " (more than " + std::to_string(bounds_.maxStockSide) + " a side)"),
                    i, e.dataOffset);
}

std::optional<PackImage> ImagePack::readSlot(std::size_t i, bool verify, bool keepBc7) {
    const PackEntry& e = entries_.at(i);
    if (!e.present())
        return std::nullopt;
    // Before a byte is read: a slot past the bounds could take any memory.
    checkSlotBounds(i, e);
    auto slotFails = [&](const char* what) {
        return slotError("image pack: slot " + std::to_string(i) + what, i, e.dataOffset);
    };
    std::vector<std::uint8_t> stored = slotBytes(i);

    std::vector<std::uint8_t> payload;
    switch (e.codec) {
        case kCodecStored:
            if (stored.size() != e.rawSize)
                throw slotFails(" has the wrong size");
            payload = std::move(stored);
            break;
        case kCodecZstd:
        case kCodecZstdFiltered:
        case kCodecBc7: {
            // The frame must say how large it is before anything is set aside.
            if (ZSTD_getFrameContentSize(stored.data(), stored.size()) != e.rawSize)
                throw slotFails(" doesn't decompress");
            payload.resize(e.rawSize);
            std::uint8_t none = 0;
            std::size_t got =
                ZSTD_decompress(payload.empty() ? &none : payload.data(), payload.size(), stored.data(), stored.size());
            if (ZSTD_isError(got) || got != e.rawSize)
                throw slotFails(" doesn't decompress");
            break;
        }
        default:
            throw slotError("image pack: unknown codec " + std::to_string(e.codec), i, e.dataOffset);
    }

    const std::size_t plane = static_cast<std::size_t>(e.width) * e.height;
    const bool colour = e.codec != kCodecBc7 && (e.planes & kPlaneColour);
    if (e.codec == kCodecZstdFiltered && colour)
        for (int c = 0; c < 4; ++c)
            unfilterPlane(payload.data() + static_cast<std::size_t>(c) * plane, e.width, e.height);
    if (verify && crc32(payload.data(), payload.size()) != e.crc)
        throw slotFails(" fails its CRC");

    PackImage img;
    img.name = std::string(name(i));
    img.type = e.type;
    img.headerByte = e.headerByte;
    img.sourceWidth = e.sourceWidth;
    img.sourceHeight = e.sourceHeight;
    img.offsetX = e.offsetX;
    img.offsetY = e.offsetY;
    img.width = static_cast<std::int32_t>(e.width);
    img.height = static_cast<std::int32_t>(e.height);

    std::size_t at = 0;
    if (e.codec == kCodecBc7) {
        auto levels = bc7LevelLayout(img.width, img.height, e.levelCount);
        img.bc7Levels.reserve(levels.size());
        for (const Bc7Level& level : levels) {
            auto first = payload.begin() + static_cast<std::ptrdiff_t>(level.offset);
            img.bc7Levels.emplace_back(first, first + static_cast<std::ptrdiff_t>(level.size));
            at = level.offset + level.size;
        }
        if (!keepBc7)
            img.pixels = decodeBc7Level(img.bc7Levels[0].data(), img.bc7Levels[0].size(), levels[0]);
    } else if (colour) {
        img.pixels.resize(plane * 4);
        interleave(payload.data(), plane, img.pixels.data());
        at = plane * 4;
    }
    // The payload's size was checked against the planes at opening.
    if (e.planes & kPlaneMaterials) {
        img.materials.assign(payload.begin() + static_cast<std::ptrdiff_t>(at),
                             payload.begin() + static_cast<std::ptrdiff_t>(at + plane));
        at += plane;
    }
    if (e.planes & kPlaneEdgeMask)
        img.edgeMask.assign(payload.begin() + static_cast<std::ptrdiff_t>(at),
                            payload.begin() + static_cast<std::ptrdiff_t>(at + plane));
    return img;
}

} // namespace qor::video
