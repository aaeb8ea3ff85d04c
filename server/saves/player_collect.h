#pragma once

// A player's character as the game host keeps it: the nine sections it owns,
// filled from the player's unit and the world, in the order every collected
// file has them. What the host sends a client, and what a save stores.

#include "qor/crypto/key_table.h"
#include "qor/player/player_file.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qor::server {

struct Fight;
class ServerObject;

// The sections of `player`: Attrib, Status, Inventory, FieldGuide,
// Spellbook, Enchantment, Journal, GameData and Pad. None without a player
// record or a thing database, and when any section cannot be made for this
// game (a name of 25 units or more, more extra lives than the game allows,
// a game that is neither solo, quest nor arena, an inventory the host
// player's window does not match). The GameData section copies the world's
// map name into the player's record and the inventory is reported to the
// player; nothing else in the world changes. Writers' FormatErrors pass.
std::optional<qor::player::PlayerFile> collectPlayerFile(Fight& fight, ServerObject& player);

// The file as a quest character carries it away: without what quests do not
// carry (items that are not quest loot, a tenth item of one kind of food,
// staffs past "ForceOfNatureStaffLimit"), with spells capped at level 3 and
// only the spells and creatures quests allow. The player keeps everything.
std::optional<qor::player::PlayerFile> collectQuestPlayerFile(Fight& fight, ServerObject& player);

// The collected file enciphered whole with the character-file key, as a
// save writes it; empty when nothing was collected.
std::vector<std::uint8_t> encipheredPlayerFile(Fight& fight, ServerObject& player, const StockKeys& keys = {});

} // namespace qor::server
