#pragma once

// A Vadov run as the director plans it: the acts it passes through, a
// planned level and the run as it stands at a depth. Room, mystery and
// objective numbers are the ones the script, the mode messages and the
// client share.

#include "modes/delve/messages/delve_messages.h"
#include "modes/mapgen/arena_params.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qor::server {

// 0 fight, 1 elite, 2 mystery, 3 shop, 4 campfire, 5 guardian, 6 blessing.
using DelveRoom = std::uint8_t;
inline constexpr DelveRoom kRoomCampfire = 4;
inline constexpr DelveRoom kRoomGuardian = 5;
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
    bool operator==(const DelveAct&) const = default;
};

// One planned level.
struct DelveLevel {
    qor::mapgen::ArenaParams params;
    DelveRoom room = 0;
    std::optional<DelveMystery> mystery;
    std::string boss;
    std::int32_t bossHealthTimes = 1;
    std::int32_t bossDrop = 0;
    DelveObjective objective = DelveObjective::None;
    std::int32_t objectiveSeconds = 0;
    std::optional<std::uint8_t> botBoss;
};

// The run as it stands at a depth.
struct DelvePlan {
    std::int32_t depth = 1;
    DelveAct act;
    std::optional<std::array<DelveAct, 2>> fork;
    std::int32_t lastChoice = -1;
    std::optional<DelveAct> finished;
    std::int32_t finishedChoice = -1;
    bool fresh = false;
    std::optional<std::uint8_t> forcedObjective;
    std::optional<std::uint8_t> forcedBotBoss;
    std::uint8_t difficulty = 0;
};

// The fields a level's script may set: gameFlags, centerX, centerY,
// radius, segments, endRadius, biome, items, chests, monsters, centre,
// questExit, gates, traps, puzzles, ambushes, doors, obelisks, depth, seed.
inline constexpr std::uint32_t kLevelMask = 0x7F3F45E4;

} // namespace qor::server

struct lua_State;
namespace qor::server::detail {

// An act as a Luau table {number, biome, rows, path}.
void pushAct(lua_State* L, const DelveAct& act);
// The act table at index; a missing field keeps its default, rows past the
// sixth are left out, room numbers and lanes keep their low 8 bits.
DelveAct readAct(lua_State* L, int index);
// A whole number field by name (a boolean 0 or 1, a number cut toward zero);
// none when missing or of another kind.
std::optional<std::int32_t> intField(lua_State* L, int index, const char* name);
// The numbers of the list at index, each cut as the engine keeps it (an
// elite's traits); values of another kind are passed over, and a value that
// is no list gives none.
std::vector<int> numberList(lua_State* L, int index);

} // namespace qor::server::detail
