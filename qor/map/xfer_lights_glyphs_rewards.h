#pragma once

#include "qor/core/core_fwd.h"
#include "qor/map/xfer_forms.h"
#include "qor/map/xfer_type_info.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Object records of invisible lights, glyphs (spell traps) and quest reward
// markers.
namespace qor::map::xfer {

// A light source with colour, intensity and cone animations; always 137 bytes.
struct InvisibleLight {
    std::uint32_t type = 0;          // 0 none, 1 white, 2 coloured
    float intensity = 0;             // -63 to 63; negative darkens
    std::uint32_t radius = 0;        // reach in world units
    std::int32_t intensityFixed = 0; // intensity in 16.16 fixed point
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
    std::uint16_t direction = 0; // where the cone points
    std::uint16_t cone = 0;      // half the cone's width
    std::uint32_t omni = 0;      // 0xFFFF: no cone, shines all round
    std::uint16_t anim = 0;      // animation flags, unknown bits kept
    std::array<Colour, 16> colorKeys{};
    std::array<std::uint8_t, 16> intensityKeys{};
    std::array<std::uint8_t, 16> coneKeys{};
    std::uint16_t colorStep = 0; // frames from one key to the next
    std::uint16_t intensityStep = 0;
    std::uint16_t coneStep = 0;
    std::uint32_t target = 0;       // extent the cone aims at
    std::int16_t rotationSpeed = 0; // degrees a second, signed
    std::uint16_t rotationMax = 0;
    std::uint8_t unused = 0x80; // kept; nothing reads it
    std::uint32_t anti = 0;     // nonzero: the light darkens
    bool operator==(const InvisibleLight&) const = default;
};

inline constexpr std::size_t invisibleLightSize = 137;

// A spell trap: the spells it casts at a point.
struct Glyph {
    std::uint8_t direction = 0; // 0 east, 64 south, 128 west, 192 north
    float targetX = 0;
    float targetY = 0;
    std::vector<std::string> spells; // u8 count, then string8s
    bool operator==(const Glyph&) const = default;
};

// A place where a quest level may put a reward.
struct RewardMarker {
    std::uint32_t kinds = 0; // reward kinds it may make
    std::uint32_t lists = 0; // which of the lists below replace the stage's tables
    std::vector<std::string> spells;
    std::vector<std::string> abilities;
    std::vector<std::string> guides;
    std::array<std::uint32_t, 5> reserved{};
    std::uint32_t chance = 0; // from version 62: 0 always ... 4 5%
    std::uint8_t flags = 0;   // from version 63: 0x1 always placed, 0x80 chosen
    bool operator==(const RewardMarker&) const = default;
};

InvisibleLight readInvisibleLight(ByteReader& r, std::uint16_t version, XferTypeBits bits);
Glyph readGlyph(ByteReader& r, std::uint16_t version, XferTypeBits bits);
RewardMarker readRewardMarker(ByteReader& r, std::uint16_t version, XferTypeBits bits);

void putInvisibleLight(ByteWriter& w, const InvisibleLight& rec, std::uint16_t version);
// Refuses 256 spells or more ("glyph spells") before writing anything.
void putGlyph(ByteWriter& w, const Glyph& rec, std::uint16_t version);
void putRewardMarker(ByteWriter& w, const RewardMarker& rec, std::uint16_t version);

} // namespace qor::map::xfer
