#pragma once

// A Vadov run as the director keeps it: the acts it passes through and the
// level being played. Room, mystery and objective numbers are the ones the
// script, the mode messages and the client share.

#include "modes/delve/messages/delve_messages.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qor::server {

// 0 fight, 1 elite, 2 mystery, 3 shop, 4 campfire, 5 guardian, 6 blessing.
using DelveRoom = std::uint8_t;
inline constexpr DelveRoom kRoomCampfire = 4;
// 0 stash, 1 purse, 2 shrine, 3 obelisk, 4 skirmish, 5 fire, 6 champion.
using DelveMystery = std::uint8_t;
inline constexpr DelveMystery kMysteryFire = 5;

// 0 none, 1 Purge, 2 Hunt, 3 Seals, 4 Swift.
enum class DelveObjective : std::uint8_t { None = 0, Purge = 1, Hunt = 2, Seals = 3, Swift = 4 };

// Six levels in one biome: the rooms of each row and the lane taken in each.
struct DelveAct {
    std::int32_t number = 1;
    std::string biome;
    std::array<std::vector<DelveRoom>, 6> rows;
    std::vector<std::uint8_t> path;

    // As the run map shows it; a negative gate is none (255).
    delvemap::MapAct mapAct(std::int32_t gateOut) const;
};

// The level being played, as built.
struct DelveLevel {
    DelveRoom room = 0;
    std::optional<DelveMystery> mystery;
    DelveObjective objective = DelveObjective::None;
};

} // namespace qor::server
