#pragma once

#include "qor/core/core_fwd.h"
#include "qor/things/images.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qor::things {

// A kind of floor tile (FLOR).
struct FloorRecord {
    std::string name;
    std::array<std::uint8_t, 3> minimapColour{};
    std::uint32_t material = 0;
    std::uint32_t flags = 0;
    std::uint8_t extraByte = 0;
    std::uint8_t columns = 0;
    std::uint8_t rows = 0;
    std::uint8_t frames = 0; // 2 or more: animated
    std::uint8_t lastByte = 0;
    std::vector<ImageRef> images; // columns * rows * frames; cell (c, r) of frame 0 at r * columns + c

    bool operator==(const FloorRecord&) const = default;
};

// A kind of floor edge (EDGE).
struct EdgeRecord {
    std::string name;
    std::uint32_t material = 0;
    std::uint32_t flags = 0;
    std::uint8_t extraByte1 = 0;
    std::uint8_t frames = 0;
    std::uint8_t extraByte2 = 0;
    std::uint8_t extraByte3 = 0;
    std::uint8_t columns = 0;
    std::uint8_t rows = 0;
    std::vector<ImageRef> images; // (columns + rows) * 2 * frames

    bool operator==(const EdgeRecord&) const = default;
};

// One placed image of a wall variant.
struct WallImage {
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    ImageRef image;

    bool operator==(const WallImage&) const = default;
};

using WallVariant = std::array<WallImage, 4>;

// A kind of wall (WALL).
struct WallRecord {
    std::string name;
    std::uint32_t flags = 0; // 1 blocks sight, 2 ignored by the line trace, 4 see-through
    std::uint32_t material = 0;
    std::uint32_t value3 = 0;
    std::uint8_t extraByte1 = 0;
    std::uint8_t health = 0;
    std::vector<std::string> debris;
    std::string openSound;
    std::string closeSound;
    std::string breakSound;
    std::uint8_t randomVariations = 0;
    std::array<std::vector<WallVariant>, 15> directions;

    bool operator==(const WallRecord&) const = default;
};

// Extra settings for the sound event of the same name (AVNT); absent = not set.
struct SoundOverrideRecord {
    std::string name;
    std::optional<std::uint8_t> priority;                         // item 1
    std::optional<std::uint8_t> flags;                            // item 2
    std::optional<std::uint8_t> volume;                           // item 3
    std::optional<std::uint8_t> maxInstances;                     // item 4
    std::optional<std::uint8_t> loops;                            // item 5
    std::optional<std::pair<std::uint8_t, std::uint8_t>> pitch;   // item 6: low, high
    std::optional<std::vector<std::string>> samples;              // item 7
    std::optional<std::pair<std::uint32_t, std::uint32_t>> delay; // item 8: low, high ms
    std::optional<std::int16_t> range;                            // item 9
    std::optional<std::uint16_t> hearing;                         // item 10

    bool operator==(const SoundOverrideRecord&) const = default;
};

// Each reader starts just after the section tag and reads one record.
FloorRecord readFloorRecord(ByteReader& reader);
EdgeRecord readEdgeRecord(ByteReader& reader);
WallRecord readWallRecord(ByteReader& reader);
SoundOverrideRecord readSoundOverride(ByteReader& reader);

} // namespace qor::things
