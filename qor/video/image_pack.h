#pragma once

#include "qor/core/files.h"
#include "qor/video/name_stem.h"
#include "qor/video/pack_format.h"
#include "qor/video/pack_image.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor::video {

// The 64 header bytes, checked: FormatError "<where> is not an image pack"
// or "image pack version N (this reads 3)".
PackHeader parsePackHeader(std::span<const std::uint8_t> bytes, std::string_view where);
// entryCount index entries (64 bytes each), every present one checked against
// the names blob's size and its own sizes: FormatError "image pack: bad index
// entry N" for the first that fails.
std::vector<PackEntry> parsePackIndex(std::span<const std::uint8_t> bytes, std::uint32_t entryCount,
                                      std::uint32_t namesSize);
// FormatError unless the entry is present-and-sound or empty.
void checkPackEntry(const PackEntry& entry, std::size_t slot, std::uint32_t namesSize);

// What a pack may claim before its names and index are read, so that a
// header claiming more is refused before memory is set aside for it.
struct PackBounds {
    std::uint32_t maxEntries = 0xFFFFFFFFu;
    std::uint64_t maxNamesSize = 0xFFFFFFFFu;
    // Names of at most this many bytes for each entry the header claims (0:
    // no such bound).
    std::uint64_t maxNameBytesPerEntry = 0;
    // A present slot's stock size at most maxStockSide a side and its own
    // size at most maxScale times its stock size (0: no such bound). Such a
    // slot is read as refused (FormatError), the pack's other slots as ever.
    std::uint32_t maxStockSide = 0;
    std::uint32_t maxScale = 0;
};

// The most slots an HD image pack may hold, and how many times the stock
// size its images may be on each side.
inline constexpr std::uint32_t kHdPackMaxSlots = 1048576;
inline constexpr std::uint32_t kHdPackMaxScale = 8;
// The most bytes of names an HD image pack may claim, whatever its slots.
inline constexpr std::uint64_t kHdPackMaxNamesSize = std::uint64_t{32} << 20;

// An HD image pack's bounds: at most kHdPackMaxSlots slots, names no longer
// than the stock image names can be (and kHdPackMaxNamesSize in all), each
// slot of a stock image's size (kMaxSpriteSide a side at most) at most
// kHdPackMaxScale times larger on each side. A real pack fits them far; a
// header past them is refused before anything is set aside for it.
PackBounds hdPackBounds();

// The reader of an HD image pack (.qxp): the header, names and index are read
// at opening; slots are read on demand. One thread at a time reads; find may
// be called from several.
class ImagePack {
public:
    // Throws std::system_error "cannot open <path>" or FormatError; only a
    // regular file is opened (a FIFO or device is refused without waiting).
    // A header past the bounds: FormatError "image pack: N entries, more
    // than M" or "image pack: N bytes of names, more than M".
    explicit ImagePack(const std::filesystem::path& path, PackBounds bounds = {});
    // A pack held in memory; `where` names it in messages.
    ImagePack(std::vector<std::uint8_t> bytes, std::string where);
    ImagePack(const ImagePack&) = delete;
    ImagePack& operator=(const ImagePack&) = delete;

    const std::vector<PackEntry>& entries() const { return entries_; }
    std::uint32_t carriedValue() const { return header_.carriedValue; }
    std::uint32_t sourceCrc() const { return header_.sourceCrc; }
    std::uint32_t version() const { return header_.version; }
    // The path or name it was opened with.
    const std::string& where() const { return where_; }

    // The name of entry i, cut at the end of the names blob; std::out_of_range
    // when i is not an entry or its name starts beyond the blob.
    std::string_view name(std::size_t i) const;
    // The present entry whose name matches (letter case and extension
    // ignored; the lowest slot of several), or -1.
    int find(std::string_view name) const;

    // The stored bytes of slot i; empty for an empty slot.
    std::vector<std::uint8_t> slotBytes(std::size_t i);
    // Slot i's image, or nothing for an empty slot. verify checks the CRC;
    // keepBc7 leaves BC7 levels undecoded (pixels empty).
    std::optional<PackImage> read(std::size_t i, bool verify = false, bool keepBc7 = false);

    // Fills buffer with count bytes at offset; FormatError "image pack: read
    // past the end of the file" when they are not all there.
    void readAt(std::uint64_t offset, void* buffer, std::size_t count);

private:
    void open(PackBounds bounds);
    std::optional<PackImage> readSlot(std::size_t i, bool verify, bool keepBc7);
    void checkSlotBounds(std::size_t i, const PackEntry& entry) const;

    std::string where_;
    std::optional<RegularFile> file_;
    std::vector<std::uint8_t> memory_; // a pack held in memory, without file_
    std::uint64_t fileSize_ = 0;
    PackBounds bounds_;
    PackHeader header_;
    std::vector<PackEntry> entries_;
    std::string names_;
    mutable std::once_flag indexOnce_;
    mutable StemIndex byName_;
};

} // namespace qor::video
