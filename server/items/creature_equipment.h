#pragma once

// What monsters and NPCs wear and how clients learn of it, and the NPC's
// attack with what it wields. The quiet wearing and taking off are World
// members (creature_equipment.cpp); the attack step is npc_attacks.cpp.

#include "server/creatures/npc_attacks.h"

#include <cstdint>
#include <vector>

namespace qor::server {

class ServerObject;
struct Fight;

// Message opcodes of the creature looks.
namespace creature_message {
enum : std::uint8_t {
    ReportNpc = 0x69,
};
}

// A MONSTER with the NPC or FEMALE_NPC subclass.
bool isNpc(const ServerObject& object);

// Both reports name an object by its network number
// (ServerObject::networkNumber).
// MSG_REPORT_NPC: the opcode, the network number (bit 15 also set while the
// object is poisoned) and the six colours (zeros without monster data).
std::vector<std::uint8_t> reportNpc(const ServerObject& object);

// The equip report of a worn weapon, wand, flag or armour piece (empty for
// anything else): the mundane or modifiable form by the item's modifiers.
std::vector<std::uint8_t> reportEquipped(const ServerObject& holder, const ServerObject& item);
// The stock report that the holder no longer wears the armour (or, with
// `weapon`, the weapons) of these bits.
std::vector<std::uint8_t> reportDequipped(const ServerObject& holder, bool weapon, std::uint32_t bits);

} // namespace qor::server
