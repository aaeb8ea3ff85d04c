#pragma once

// The carry rules over the containers of object ids a director keeps: sets,
// lists of (id, value) pairs and maps keyed by id, plus the watchers. The
// single id and the plain list are the game host's (server/host/key_carry.h).
// Re-keying a set or a map keeps, of two ids that meet under one new id, the
// one first in old-id order.

#include "server/host/key_carry.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace qor::modes {
class Watchers;
}

namespace qor::server::detail {

// Whether the rule leaves the container as it is (true) or has emptied it.
// Other rules go on to map each id.
enum class CarryStep : std::uint8_t { Done, Map };

inline CarryStep carryStep(const KeyCarry* carry, CarryRule rule) {
    const auto code = static_cast<std::uint8_t>(rule);
    if (code == static_cast<std::uint8_t>(CarryRule::Untouched))
        return CarryStep::Done;
    return carry && code <= static_cast<std::uint8_t>(CarryRule::RemapMarking) ? CarryStep::Map : CarryStep::Done;
}

// The new id of a carried id, or 0 when it has none.
inline std::uint32_t carriedId(const KeyCarry& carry, std::uint32_t id) {
    if (id == 0)
        return 0;
    const auto it = carry.find(id);
    return it == carry.end() ? 0 : it->second;
}

void remapIds(const KeyCarry* carry, std::set<std::uint32_t>& ids, CarryRule rule);
void remapIds(const KeyCarry* carry, std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs, CarryRule rule);

template <typename T>
void remapIds(const KeyCarry* carry, std::map<std::uint32_t, T>& byId, CarryRule rule) {
    if (rule == CarryRule::Untouched)
        return;
    if (carryStep(carry, rule) == CarryStep::Done) {
        if (!carry || rule == CarryRule::Clear)
            byId.clear();
        return;
    }
    std::map<std::uint32_t, T> out;
    for (auto& [id, value] : byId) {
        const std::uint32_t to = carriedId(*carry, id);
        if (to != 0)
            out.try_emplace(to, std::move(value));
    }
    byId = std::move(out);
}

// Every id the watchers hold (their own rule: each through the carry).
void remapWatchers(const KeyCarry* carry, qor::modes::Watchers& watchers);

} // namespace qor::server::detail
