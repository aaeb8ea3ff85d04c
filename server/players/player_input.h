#pragma once

// The controls a player's client sent since the last frame: the queue they
// wait in, and the social gestures that arrive apart from it.

#include "qor/net/player_input.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace qor::server {

class ServerObject;

// The most entries a player's queue holds; a batch that would pass it is
// dropped whole.
inline constexpr std::size_t playerInputLimit = 127;

// Appends decoded (code, value) pairs to the unit's queue; of the fresh
// entries of codes 2, 4 and 5 only the newest of each code stays fresh.
// Nothing happens for a unit without a player record.
void queuePlayerInput(ServerObject& unit, std::span<const qor::net::ControlEntry> pairs);

// The stamina an attack with weapons of these class bits costs.
std::uint8_t attackStaminaCost(std::uint32_t weaponClasses);

} // namespace qor::server
