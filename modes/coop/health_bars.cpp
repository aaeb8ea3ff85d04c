// Team health bars across the party: each member is told every other
// member's health once when it first sees him and again whenever the whole
// percentage moves, through the stock message so every client shows it.

#include "modes/coop/coop_director.h"

#include "server/host/game_host.h"
#include "server/world/world.h"

namespace qor::coop {

using qor::server::ServerObject;

void CoopDirector::healthBars() {
    if (!host_ || party_.size() <= 1) {
        healthBars_.clear();
        return;
    }
    ++healthBarsPass_;
    for (const PartyMember& viewer : party_) {
        if (!host_->playerObject(viewer.player))
            continue;
        for (const PartyMember& member : party_) {
            if (member.player == viewer.player)
                continue;
            const ServerObject* unit = host_->playerObject(member.player);
            if (!unit || !unit->playerData)
                continue;
            const auto key = std::make_pair(viewer.player, unit->id);
            auto it = healthBars_.find(key);
            if (it == healthBars_.end() || it->second.health != unit->health ||
                it->second.maxHealth != unit->maxHealth) {
                std::vector<std::uint8_t> m = qor::server::memberHealthMessage(*unit);
                const std::int32_t sent = m[4] + 1;
                HealthBar& bar = healthBars_[key];
                if (bar.sent != sent) {
                    bar.sent = sent;
                    sendToMember(viewer, std::move(m));
                }
                bar.health = unit->health;
                bar.maxHealth = unit->maxHealth;
            }
            healthBars_[key].pass = healthBarsPass_;
        }
    }
    std::erase_if(healthBars_, [this](const auto& entry) { return entry.second.pass != healthBarsPass_; });
}

} // namespace qor::coop
