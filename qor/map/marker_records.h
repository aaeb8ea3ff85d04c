#pragma once

#include "qor/map/undecoded_xfer.h"
#include "qor/map/xfer_type_info.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qor {
class ByteReader;
class ByteWriter;
} // namespace qor

// Object records of lights, glyphs and quest reward markers.
namespace qor::map::xfer {

// A spell trap: the spells it casts at a point.
struct Glyph {
    std::uint8_t direction = 0; // 0 east, 64 south, 128 west, 192 north
    float targetX = 0;
    float targetY = 0;
    std::vector<std::string> spells; // u8 count, then string8s
    bool operator==(const Glyph&) const = default;
};

// Kept as stored until their layouts are decoded.
struct InvisibleLight : UndecodedXfer {
    bool operator==(const InvisibleLight&) const = default;
};
struct RewardMarker : UndecodedXfer {
    bool operator==(const RewardMarker&) const = default;
};

Glyph readGlyph(ByteReader& r, std::uint16_t version, XferTypeBits bits);
InvisibleLight readInvisibleLight(ByteReader& r, std::uint16_t version, XferTypeBits bits);
RewardMarker readRewardMarker(ByteReader& r, std::uint16_t version, XferTypeBits bits);

// Refuses 256 spells or more ("glyph spells") before writing the count.
void putGlyph(ByteWriter& w, const Glyph& rec, std::uint16_t version);
void putInvisibleLight(ByteWriter& w, const InvisibleLight& rec, std::uint16_t version);
void putRewardMarker(ByteWriter& w, const RewardMarker& rec, std::uint16_t version);

} // namespace qor::map::xfer
