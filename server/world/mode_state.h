#pragma once

// What the classic modes keep for one map: the elimination round and sudden
// death, the flags' and the ball's statuses, and the list of the map's
// objects that come back. The game host's rules fill and read it; the world
// only keeps it and drops it with the map.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qor::server {

struct FlagStatus {
    std::uint8_t state = 0; // 0 at home, 1 carried, 2 dropped
    std::uint8_t colour = 0;
    std::uint16_t holder = 0; // the holder's network code
};

struct BallStatus {
    std::uint8_t state = 0; // 0 placed, 1 loose, 2 or 4 taken
    std::uint16_t holder = 0;
};

// One object the map placed that comes back when taken, moved or killed.
struct RespawnEntry {
    std::string typeName;
    std::uint32_t object = 0;
    float x = 0, y = 0;
    std::uint16_t facing = 0;
    std::uint32_t dueFrame = 0;
    std::uint8_t pending = 0;
    std::array<std::uint8_t, 4> modifiers{255, 255, 255, 255};
    std::uint8_t ammo = 0, ammoMax = 0;
};

struct ModeState {
    // Elimination and sudden death.
    std::uint32_t roundStart = 0;
    std::int32_t suddenDeathThreshold = 0;
    std::int32_t suddenDeathLifeTime = 0; // seconds
    std::uint8_t lateJoinersMarked = 0;   // by a death
    std::uint8_t lateJoinersChecked = 0;  // by the frame rule
    // The mode request as the map start adjusted it.
    std::uint32_t effectiveRequest = 0;
    // Flags and the ball, by team id.
    std::array<FlagStatus, 256> flags{};
    BallStatus ball{};
    std::uint32_t refusalFrame = 0;
    std::uint32_t flagCount = 0;
    std::vector<std::uint32_t> carriedFlags;
    // Respawn: the entries, and whether the map load still records them
    // (until the first respawn frame).
    std::vector<RespawnEntry> respawn;
    std::uint8_t recording = 1;
};

} // namespace qor::server
