// Party size scaling: creatures tougher and players hit harder as the party
// grows. Each creature's stock maximum is kept, so the factor can change
// with the party without compounding and the stock values can be put back
// while the world records a map.

#include "modes/coop/coop_director.h"

#include "server/host/game_host.h"
#include "server/world/monster_data.h"
#include "server/world/world.h"

#include "qor/core/rounding.h"

#include <algorithm>
#include <cmath>

namespace qor::coop {

using qor::server::ServerObject;
namespace object_class = qor::server::object_class;
namespace object_flag = qor::server::object_flag;

namespace {

// With an unchanged factor the pass repeats this often to catch creatures
// made since.
constexpr std::uint64_t kRescaleFrames = 149;

bool scaled(const ServerObject& o) {
    const bool creature =
        (o.hasClass(object_class::MONSTER) && o.monsterData) || o.hasClass(object_class::MONSTERGENERATOR);
    return creature && !(o.flags & (object_flag::DESTROYED | object_flag::DEAD)) && o.maxHealth != 0 &&
           o.ownerId == 0 && !(o.monsterData && (o.monsterData->status & qor::server::monster_status::SUMMONED));
}

} // namespace

void CoopDirector::updateHealthScale(bool force) {
    if (!host_)
        return;
    qor::server::World& w = world();
    // The factors to the nearest, whatever the frame's rounding: four
    // members' 2.8 is then 2.8 and a creature of 100 gets 280, not 279.
    qor::RoundingScope nearest(false);
    float health = 1.0f;
    if (!options_.scaleWithParty) {
        w.playerDamageFactor = 0.0f;
    } else {
        const PartyScales s = partyScales(options_.difficulty, static_cast<std::int32_t>(party_.size()),
                                          options_.normalScales[0], options_.normalScales[1]);
        health = s.health;
        w.playerDamageFactor = s.damage == 1.0f ? 0.0f : s.damage;
    }
    const std::uint64_t now = w.stepCount;
    if (health == 1.0f) {
        if (healthScale_ != 1.0f) {
            healthScaledAt_ = now;
            applyHealthScale(1.0f);
        }
        return;
    }
    if (!force && health == healthScale_ && now >= healthScaledAt_ && now - healthScaledAt_ <= kRescaleFrames)
        return;
    healthScaledAt_ = now;
    applyHealthScale(health);
}

void CoopDirector::applyHealthScale(float factor) {
    healthScale_ = factor;
    if (!host_)
        return;
    qor::server::World& w = world();
    qor::RoundingScope nearest(false);
    for (auto& [id, o] : w.objects) {
        if (!scaled(o))
            continue;
        BaseHealth& base = baseHealth_[id];
        if (base.maxHealth == 0 || base.serial != o.createdFrame || base.type != o.typeId)
            base = {o.createdFrame, o.typeId, o.maxHealth};
        const float wanted = std::trunc(static_cast<float>(base.maxHealth) * factor);
        const auto newMax = static_cast<std::uint16_t>(std::clamp(wanted, 1.0f, 65535.0f));
        if (newMax == o.maxHealth)
            continue;
        std::uint16_t health = newMax;
        if (o.health != o.maxHealth) {
            // 64 bits: a full 65535 times 65535 does not fit 32.
            const std::uint64_t kept = static_cast<std::uint64_t>(o.health) * newMax / o.maxHealth;
            health = static_cast<std::uint16_t>(std::clamp<std::uint64_t>(kept, 1, newMax));
        }
        o.maxHealth = newMax;
        o.health = health;
        o.resendMask = -1;
        if (o.monsterData)
            o.monsterData->healthHistory.fill(static_cast<std::uint32_t>(health) * 0x10001u);
    }
    std::erase_if(baseHealth_, [&](const auto& entry) {
        const auto it = w.objects.find(entry.first);
        return it == w.objects.end() || it->second.destroyed();
    });
}

} // namespace qor::coop
