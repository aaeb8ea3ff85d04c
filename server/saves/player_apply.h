#pragma once

// A character file applied to a player's unit: the file is first checked on
// its own (a refusal then leaves the player as he was), then the unit and
// its record are reset to a fresh character, the host's sections applied in
// file order, and level, health and mana settled. What only the world can
// refuse (an item the player may not pick up, an item id already taken)
// takes every carried item away and leaves the reset player.

#include "qor/crypto/key_table.h"
#include "qor/player/player_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qor::server {

struct Fight;
class ServerObject;
class World;

// Applies `file`. `kindRefused` (may be null) is set to 1 only when the
// file's character kind does not fit the game. `keep` keeps the other
// players' lasting spells (a character arriving in a running game);
// `noGameData` applies no spells or guide entries of the quest start.
// False when refused or when the player has no record or the fight no
// thing database. `why` (may be null) is given the reason of a refusal in
// words the player and the host's log can read.
bool applyPlayerFile(Fight& fight, ServerObject& player, const qor::player::PlayerFile& file, std::uint8_t* kindRefused,
                     bool keep, bool noGameData, std::string* why = nullptr);

// Plain section bytes as a client uploads them (padded with zeros to whole
// blocks, split, stripped when `keep`, applied).
bool applyPlainFile(Fight& fight, ServerObject& player, const std::uint8_t* data, std::size_t size,
                    std::uint8_t* kindRefused, bool keep, std::string* why = nullptr);

// An enciphered character file as a save keeps it; false without touching
// the player when the size is 0 or not whole blocks or the sections do not
// split.
bool applyEncipheredFile(Fight& fight, ServerObject& player, const std::uint8_t* data, std::size_t size,
                         std::uint8_t* kindRefused, bool keep, const StockKeys& keys = {});

// The level the unit's experience reaches on the "XPTable" (10 in arena
// games), with the class maxima of that level.
void setLevelFromExperience(World& world, ServerObject& player);

} // namespace qor::server
