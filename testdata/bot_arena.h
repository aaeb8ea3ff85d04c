#pragma once

// A small arena for bot games against a real game host: the things (player
// types, starts, potions, a few missile spells of each caster class), the
// class limits of the game data, and an open floor of stone.

#include "testdata/map_builder.h"

#include "qor/things/thing_db.h"

#include <filesystem>

namespace qor::testdata {

qor::things::ThingDb botArenaThings();

// Health, mana, strength and speed by class, and the experience table.
extern const char* const botArenaGameData;

// A square of floor `cells` wide from cell 0, no walls; objects go on top.
MapBuilder openArena(std::uint8_t cells);

// Writes the map as `folder`/`name`/`name`.map and returns the path.
std::filesystem::path writeArena(const MapBuilder& map, const qor::things::ThingDb& things,
                                 const std::filesystem::path& folder, const std::string& name);

} // namespace qor::testdata
