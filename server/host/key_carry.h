#pragma once

// How a mode's director fixes up an object id it keeps when the host changes
// maps and hands it the carry (old id to new id; null when nothing carried).

#include "server/host/game_host.h"

#include <cstdint>
#include <vector>

namespace qor::server {

// One rule per container of ids; a code not named here acts as Keep.
enum class CarryRule : std::uint8_t {
    Remap = 0,         // the new id; 0 (lists) or dropped (sets, maps) without one
    RemapDropping = 1, // as Remap, then a list drops its zeros, order kept
    RemapMarking = 2,  // 0 stays 0; without a new id (or a new id of 0) 0xFFFFFFFF
    Clear = 3,         // 0, containers emptied
    Keep = 4,          // as it is with a carry; cleared without one
    Untouched = 6,     // as it is, carry or not
};

// The id after the carry under the rule.
std::uint32_t remapObjectId(const KeyCarry* carry, std::uint32_t id, CarryRule rule);
// Each id of the list under the rule (RemapDropping then drops the zeros).
void remapObjectIds(const KeyCarry* carry, std::vector<std::uint32_t>& list, CarryRule rule);

} // namespace qor::server
