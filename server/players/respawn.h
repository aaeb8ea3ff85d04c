#pragma once

// A dead player's way back: the respawn itself (World::respawnPlayer), the
// choice among the map's player starts (World::playerStart) and the heap of
// bones an arena death leaves behind. The bone offsets are data.

#include <array>
#include <cstdint>
#include <string_view>

namespace qor::server {

struct BoneOffset {
    std::int8_t x = 0, y = 0;
};

inline constexpr std::array<std::string_view, 11> boneParts{
    "Skull",        "RibCage",       "Pelvis",        "LeftLowerLeg",  "LeftUpperLeg",  "LeftLowerArm",
    "LeftUpperArm", "RightLowerLeg", "RightUpperLeg", "RightLowerArm", "RightUpperArm",
};

// The facings by the step (dx, dy) of the direction, at (dx + 1) + 3 (dy + 1);
// the centre has none.
inline constexpr std::array<std::string_view, 9> boneDirections{"NW", "N", "NE", "W", "", "E", "SW", "S", "SE"};

// Where each part lies from the body, per facing (indexed as boneDirections).
// Only the rows known from the game's data are filled; the others lie at the
// body's own position.
inline constexpr std::array<std::array<BoneOffset, 11>, 9> boneOffsets{{
    {{{13, 33}, {6, 25}, {1, 20}}},   // NW
    {},                               // N
    {},                               // NE
    {},                               // W
    {},                               // centre
    {},                               // E
    {},                               // SW
    {},                               // S
    {{{-11, 5}, {-6, 11}, {-1, 18}}}, // SE
}};

// The sounds a respawn plays.
inline constexpr std::uint32_t soundQuestRespawn = 1006;
inline constexpr std::uint32_t soundTeleportIn = 148;

} // namespace qor::server
