// The carry rules over sets and lists of pairs, and the watchers' ids.

#include "modes/common/id_carry.h"

#include "modes/common/watchers.h"

#include <algorithm>

namespace qor::server::detail {

namespace {

// Whether a container is emptied (no carry, or Clear) rather than kept.
bool emptied(const KeyCarry* carry, CarryRule rule) {
    return rule != CarryRule::Untouched && (!carry || rule == CarryRule::Clear);
}

} // namespace

void remapIds(const KeyCarry* carry, std::set<std::uint32_t>& ids, CarryRule rule) {
    if (carryStep(carry, rule) == CarryStep::Done) {
        if (emptied(carry, rule))
            ids.clear();
        return;
    }
    std::set<std::uint32_t> out;
    for (const std::uint32_t id : ids)
        if (const std::uint32_t to = carriedId(*carry, id); to != 0)
            out.insert(to);
    ids = std::move(out);
}

void remapIds(const KeyCarry* carry, std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs, CarryRule rule) {
    if (carryStep(carry, rule) == CarryStep::Done) {
        if (emptied(carry, rule))
            pairs.clear();
        return;
    }
    for (auto& entry : pairs) {
        std::uint32_t& id = entry.first;
        if (rule == CarryRule::RemapMarking) {
            if (id != 0) {
                const std::uint32_t to = carriedId(*carry, id);
                id = to != 0 ? to : 0xFFFFFFFFu;
            }
        } else {
            id = carriedId(*carry, id);
        }
    }
    if (rule == CarryRule::RemapDropping)
        pairs.erase(std::remove_if(pairs.begin(), pairs.end(), [](const auto& e) { return e.first == 0; }),
                    pairs.end());
}

void remapWatchers(const KeyCarry* carry, qor::modes::Watchers& watchers) {
    watchers.remapIds(carry);
}

} // namespace qor::server::detail
