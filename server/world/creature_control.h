#pragma once

// A player's creatures: summoning and the orders a player gives them.

#include <cstdint>
#include <string_view>

namespace qor::server {

class ServerObject;
struct Fight;

namespace creature_order {
enum : int { Banish = 0, Watch = 1, Idle = 2, Guard = 3, Escort = 4, Hunt = 5 };
}

// An order to one creature, or to all the player's summoned creatures when
// none is given (scripts, summons and the host's own rules).
void orderCreatures(Fight& fight, ServerObject& player, ServerObject* creature, int order);
// An order from a player's client, naming the creature by its network number
// (0 all): a creature the player does not control takes no order from it.
void clientCreatureOrder(Fight& fight, ServerObject& player, std::uint16_t networkNumber, int order);
// Makes a summoned creature at a point; none when it cannot be made.
ServerObject* summonCreature(Fight& fight, std::string_view typeName, ServerObject* owner, int facing, float x,
                             float y);
// The creature tells its player a text key.
void tellOwner(Fight& fight, ServerObject& player, ServerObject& creature, std::string_view key);
// Whether the player controls the creature (its monitored creature).
bool controlsCreature(const ServerObject& player, const ServerObject& creature);

} // namespace qor::server
