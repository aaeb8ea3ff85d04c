// What a game mode asks the map generator for: one generated map's header
// texts, layout, materials, things and seed, and its two conversions to and
// from a Luau table. A field mask picks the fields a conversion touches.
#pragma once

#include <lua.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace qor::mapgen {

struct ArenaGate {
    std::string type;
    std::string toBiome;
    std::string sign;

    bool operator==(const ArenaGate&) const = default;
};

struct ArenaParams {
    std::string title = "Vadov";
    std::string author = "Delving Mode";
    std::uint32_t gameFlags = 4;
    std::uint8_t minPlayers = 1;
    std::uint8_t maxPlayers = 6;
    std::int32_t centerX = 118;
    std::int32_t centerY = 118;
    std::int32_t radius = 12;
    std::int32_t segments = 0;
    std::int32_t corridor = 3;
    std::int32_t endRadius = 7;
    std::string wallSet = "DungeonStone";
    std::string floorName = "CobblestoneGrayLight";
    std::uint32_t ambient = 150;
    std::string biome;
    std::int32_t playerStarts = 4;
    std::vector<std::string> items{"RedPotion", "RedPotion", "CurePoisonPotion"};
    std::vector<std::string> chests;
    std::vector<std::string> monsters;
    std::vector<std::string> centre;
    bool questExit = false;
    std::vector<ArenaGate> gates;
    bool writeGates = false;
    std::vector<std::string> signs;
    std::int32_t traps = 0;
    std::int32_t puzzles = 0;
    std::int32_t ambushes = 0;
    std::int32_t doors = 0;
    std::int32_t obelisks = 0;
    std::int32_t depth = 1;
    std::uint32_t seed = 1;

    bool operator==(const ArenaParams&) const = default;
};

// Every field, and every field but the five of the map's header.
inline constexpr std::uint32_t kAllArenaFields = 0x7fffffff;
inline constexpr std::uint32_t kArenaLayoutFields = 0x7fffffe0;

enum class ArenaFieldKind : std::uint8_t { I32, U32, U8, Bool, String, Strings, Gates };

struct ArenaField {
    std::uint32_t bit;
    const char* name;
    ArenaFieldKind kind;
    void* (*member)(ArenaParams&);
};

// The 31 fields in declaration order; entry i has bit 1 << i.
extern const ArenaField kArenaFields[31];

// Reads the fields of mask from the table at index into out. Strict: raw
// reads, only values of the field's own kind taken; loose: indexed reads,
// nil skipped, anything else converted. A malformed field never raises; a
// number out of a field's range is held to it (NaN reads 0). The stack is
// left as it was.
void readArenaParams(lua_State* L, int index, ArenaParams& out, std::uint32_t mask, bool strict);
// Pushes a new table of the fields of mask.
void pushArenaParams(lua_State* L, const ArenaParams& params, std::uint32_t mask);

} // namespace qor::mapgen
