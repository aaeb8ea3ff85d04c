// The thirteen biomes as the program keeps them: loaded once from the
// built-in data module mapgen/biomes.luau, every field checked, the fields
// the program needs kept.
#pragma once

#include "modes/script/luau_data.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor::mapgen {

enum class Climate : std::uint8_t { Mild = 0, Freezing = 1, Scorching = 2 };
enum class RoomStyle : std::uint8_t { Built = 0, Natural = 1, Open = 2 };

struct Biome {
    std::string_view name;
    std::string_view title;
    std::int32_t weight = 0;
    Climate climate = Climate::Mild;
    RoomStyle style = RoomStyle::Natural;
    std::vector<std::string_view> chests;
};

struct BiomeTable {
    // The data tree; every view points into it, so the table is never moved
    // once filled.
    modes::LuauData data;
    std::vector<Biome> biomes;
    std::vector<std::string_view> harmingFloors;
};

// The table, loaded on the first call; a failed load throws to the caller
// and is tried again by the next.
const BiomeTable& biomeTable();
std::span<const Biome> allBiomes();
// The first biome of that name, ASCII letter case ignored; null when none.
const Biome* findBiome(std::string_view name);
// Whether the floor is a harming one, letter case counting.
bool isHarmingFloor(std::string_view floor);

// Fills the table from the built-in module; throws std::runtime_error with
// the failing value's place in the data.
void loadBiomes(BiomeTable& table);
// The same from a module's text, for checking other data.
void loadBiomesFrom(BiomeTable& table, std::string_view source);

} // namespace qor::mapgen
