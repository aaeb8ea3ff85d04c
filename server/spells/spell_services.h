#pragma once

// Two small helpers the spell rules build for one cast: the mark a harpoon
// leaves on a player it hits, and a match of a list record by object id.

#include "server/world/world.h"

#include <cstdint>

namespace qor::server {

// Called with the target of a harpoon cast: a player hit by another
// player's harpoon remembers who hit it and when.
struct MarkHarpooned {
    std::uint32_t casterId = 0;
    bool casterIsPlayer = false;
    std::uint32_t frame = 0;

    void operator()(ServerObject& target) const {
        if (!casterIsPlayer || target.id == casterId || !target.playerData)
            return;
        target.playerData->harpoonedBy = casterId;
        target.playerData->harpoonedAt = frame;
    }
};

inline MarkHarpooned markHarpooned(const ServerObject& caster, std::uint32_t frame) {
    return MarkHarpooned{caster.id, static_cast<bool>(caster.playerData), frame};
}

} // namespace qor::server
