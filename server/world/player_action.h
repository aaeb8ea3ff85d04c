#pragma once

// Player action states, the timing table of the player animations, and the
// animation clients are told to show for a state.

#include <array>
#include <cstdint>

namespace qor::things {
class ThingDb;
}

namespace qor::server {

class ServerObject;
class World;

struct PlayerAnimationTiming {
    std::int32_t frames = 0;
    std::int32_t delay = 0;
};

inline constexpr std::size_t playerAnimationCount = 55;

struct PlayerAnimationTable {
    std::array<PlayerAnimationTiming, playerAnimationCount> entries{};
};

// The table from the "NewPlayer" type's draw data; all zeros without it.
PlayerAnimationTable playerAnimationTable(const qor::things::ThingDb& things);

// The animation and frame clients show for the unit's state (frame 255: the
// client animates on its own).
std::uint8_t playerAnimation(const ServerObject& unit, std::uint8_t& frame, World* world);

// The timing of an animation; an index above the table's counts as 0 frames
// and delay 0.
PlayerAnimationTiming animationTiming(const PlayerAnimationTable& table, std::uint32_t index);

// The frame of an animation `now - start` world frames after it began. A
// delay of -1 (which no animation table should hold) counts as 0 rather than dividing
// by zero.
std::uint32_t animationFrame(const PlayerAnimationTiming& timing, std::uint32_t now, std::uint32_t start);

// The frame count as an unsigned number (negative counts as 0).
std::uint32_t animationFrames(const PlayerAnimationTiming& timing);

} // namespace qor::server
