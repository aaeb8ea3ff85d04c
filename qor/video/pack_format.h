#pragma once

// The HD image pack's file format: a 64-byte header, the slots' stored bytes,
// the names blob and an index of 64-byte entries, all little-endian.

#include <cstdint>
#include <vector>

namespace qor::video {

inline constexpr char kPackMagic[8] = {'Q', 'O', 'R', 'P', 'A', 'C', 'K', 0x1A};
inline constexpr std::uint32_t kPackHeaderSize = 64;
inline constexpr std::uint32_t kPackEntrySize = 64;
inline constexpr std::uint32_t kPackNewestVersion = 3;
inline constexpr std::uint32_t kPackMaxSide = 16384;
// Largest payload, and largest decoded RGBA of a BC7 entry.
inline constexpr std::uint64_t kPackMaxPayload = 0x10000000; // 256 MiB

// Bits of PackEntry::planes and PackEntry::flags.
inline constexpr std::uint8_t kPlaneColour = 1;
inline constexpr std::uint8_t kPlaneMaterials = 2;
inline constexpr std::uint8_t kPlaneEdgeMask = 4;
inline constexpr std::uint16_t kSlotPresent = 1;

enum PackCodec : std::uint8_t {
    kCodecStored = 0,
    kCodecZstd = 1,
    kCodecZstdFiltered = 2, // colour planes through the plane filter
    kCodecBc7 = 3,
};

// One slot of the index.
struct PackEntry {
#define QOR_PACK_FIELD(name, type, size) type name = 0;
#include "qor/video/pack_entry_fields.def"
#undef QOR_PACK_FIELD
    bool present() const {
        return (flags & kSlotPresent) != 0;
    }
};

struct PackHeader {
    std::uint32_t version = 0;
    std::uint32_t entryCount = 0;
    std::uint64_t indexOffset = 0;
    std::uint64_t namesOffset = 0;
    std::uint32_t namesSize = 0;
    std::uint32_t carriedValue = 0;
    std::uint32_t sourceCrc = 0; // CRC-32 of the video.idx the pack was made from; 0 = not recorded
};

// One BC7 level: its pixel size, the size padded to whole 4 x 4 blocks, and
// where its blocks lie in the payload.
struct Bc7Level {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t paddedWidth = 0;
    std::int32_t paddedHeight = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// count levels, the first width x height, each next one half the last
// (rounded up), laid out back to back.
std::vector<Bc7Level> bc7LevelLayout(std::int32_t width, std::int32_t height, int count);

// The payload size the entry's fields call for, in 64 bits.
std::uint64_t packedImageSize(std::uint32_t width, std::uint32_t height, std::uint8_t planes, std::uint8_t codec,
                              int levelCount);

} // namespace qor::video
