#include "bot/bot_squad.h"
#include "bot/brain_geometry.h"

#include <algorithm>

namespace qor::bot {

namespace {

constexpr std::uint32_t kGameFlagCtf = 0x20;
constexpr std::uint32_t kTallyMs = 180000;

const qor::client::PlayerInfo* ownEntry(const SquadMember& m) {
    const qor::client::World& world = m.bot->client.world;
    const auto it = world.players.find(world.localId);
    return it == world.players.end() ? nullptr : &it->second;
}

} // namespace

void BotSquad::assignOrders() {
    std::uint32_t gameFlags = 0;
    std::map<std::uint32_t, std::vector<SquadMember*>> groups;
    std::map<std::uint32_t, std::uint16_t> carriers;
    std::set<std::uint32_t> threatened;
    for (const auto& m : members_) {
        if (m->leaving || !inGame(*m))
            continue;
        const qor::client::World& world = m->bot->client.world;
        gameFlags = world.gameFlags;
        const qor::client::PlayerInfo* me = ownEntry(*m);
        if (!me || me->team == 0) {
            m->bot->order = orderNone;
            m->bot->orderTarget = 0;
            continue;
        }
        groups[me->team].push_back(m.get());
        for (const auto& [id, info] : world.players) {
            if (!(info.weaponBits & kCarriesFlag))
                continue;
            if (info.team == me->team)
                carriers[me->team] = id;
            else if (info.team != 0)
                threatened.insert(me->team);
        }
    }
    for (auto& [team, group] : groups) {
        const std::size_t n = group.size();
        if (!(gameFlags & kGameFlagCtf)) {
            for (std::size_t i = 0; i < n; ++i) {
                Bot& bot = *group[i]->bot;
                if (i % 3 == 0) {
                    bot.order = orderNone;
                    bot.orderTarget = 0;
                } else {
                    bot.order = orderFollow;
                    bot.orderTarget = group[i - i % 3]->bot->client.world.localId;
                }
            }
            continue;
        }
        std::size_t hunters = 0;
        if (threatened.count(team)) {
            const std::size_t k = n == 1 ? 2 : n;
            hunters = k > 3 ? k / 2 : 1;
        }
        for (std::size_t j = 0; j < n; ++j) {
            Bot& bot = *group[j]->bot;
            bot.orderIds.clear();
            bot.orderTarget = 0;
            if (n >= 2)
                bot.order = j == 0 ? orderGuard : j <= hunters ? orderHunt : orderAttack;
            else
                bot.order = hunters > 0 ? orderHunt : orderAttack;
        }
        const auto carrierIt = carriers.find(team);
        if (carrierIt == carriers.end())
            continue;
        const std::uint16_t carrier = carrierIt->second;
        std::vector<std::pair<float, SquadMember*>> candidates;
        for (SquadMember* m : group) {
            const qor::client::World& world = m->bot->client.world;
            if (m->bot->order != orderAttack || world.localId == carrier)
                continue;
            const qor::client::Drawable* c = world.find(carrier);
            const qor::client::Drawable* self = world.find(world.localId);
            const float d = c && self ? distanceBetween(static_cast<float>(c->x), static_cast<float>(c->y),
                                                        static_cast<float>(self->x), static_cast<float>(self->y))
                                      : 1e9f;
            candidates.emplace_back(d, m);
        }
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // One escort for one or two candidates, two from three on.
        const std::size_t escorts = candidates.size() >= 3 ? 2 : std::min<std::size_t>(1, candidates.size());
        std::vector<std::uint16_t> escortIds;
        for (std::size_t i = 0; i < escorts; ++i) {
            Bot& bot = *candidates[i].second->bot;
            bot.order = orderEscort;
            bot.orderTarget = carrier;
            escortIds.push_back(bot.client.world.localId);
        }
        for (SquadMember* m : group) {
            if (m->bot->client.world.localId == carrier)
                m->bot->orderIds = escortIds;
        }
    }
}

void BotSquad::tallyKill(std::uint16_t killer, std::uint16_t victim, std::uint32_t now) {
    if (!watched_ || killer == 0 || killer == victim)
        return;
    const auto& players = watched_->bot->client.world.players;
    const auto k = players.find(killer), v = players.find(victim);
    if (k == players.end() || v == players.end())
        return;
    auto memberNamed = [&](const std::string& name) {
        return std::any_of(members_.begin(), members_.end(), [&](const auto& m) { return m->name == name; });
    };
    if (memberNamed(k->second.name)) {
        if (isHumanName(v->second.name))
            tallies_[victim].killedByMembers.push_back(now);
        return;
    }
    if (isHumanName(k->second.name) && memberNamed(v->second.name))
        tallies_[killer].killedMembers.push_back(now);
}

std::vector<std::uint16_t> BotSquad::spareList(std::uint32_t now) {
    std::vector<std::uint16_t> spare;
    auto old = [&](std::uint32_t t) { return now - t > kTallyMs; };
    for (auto it = tallies_.begin(); it != tallies_.end();) {
        KillTally& t = it->second;
        std::erase_if(t.killedByMembers, old);
        std::erase_if(t.killedMembers, old);
        if (t.killedByMembers.empty() && t.killedMembers.empty()) {
            it = tallies_.erase(it);
            continue;
        }
        if (t.killedByMembers.empty() && !watched_) {
            ++it;
            continue;
        }
        if (watched_ && !watched_->bot->client.world.players.count(it->first)) {
            it = tallies_.erase(it);
            continue;
        }
        if (t.killedByMembers.size() >= 3 && t.killedByMembers.size() >= 2 * t.killedMembers.size() + 2)
            spare.push_back(it->first);
        ++it;
    }
    return spare;
}

} // namespace qor::bot
