// A Vadov level's stronger foes: elites given the script's traits, the most
// health the director raised kept against the world putting it back, the
// regenerating elites healed on their beat, and the guardian found at the
// boss spot and made tougher.
#include "modes/delve/delve_director.h"
#include "modes/delve/delve_words.h"
#include "modes/delve_data/delve_data.h"
#include "server/host/game_host.h"
#include "server/world/handler_atom.h"
#include "server/world/world.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>

namespace qor::server {

namespace {

constexpr int kRegenerating = 4;

bool gone(const ServerObject* o) {
    return !o || !o->monsterData || o->destroyed() || (o->flags & object_flag::DEAD);
}

} // namespace

void DelveDirector::watchGifts(qor::modes::Watchers& w) {
    // An elite is gone when it no longer exists, is destroyed or dead, or is
    // no creature any more.
    eliteList_ = w.addList(0x17, [this](const WatchEvent& e) {
        std::erase_if(elites_, [&](const EliteRecord& r) { return r.id == e.id; });
    });
    regenerateTimer_ = w.addTimer([this](const WatchEvent&) { regenerate(); });
    w.setRepeat(regenerateTimer_, std::max<std::uint32_t>(1, delveData().every.regenerate), 0, 0);
    guardianKeeper_ = w.addTrigger([this](const WatchEvent& e) {
        if (levelHost_)
            if (ServerObject* g = levelHost_->world().objectById(e.id))
                makeGuardian(*g);
    });
    altarGroup_ = w.addGroup({}, {}, everyoneFilter_);
    shrineGroup_ = w.addGroup({}, {}, everyoneFilter_);
    blessingsGroup_ = w.addGroup({}, {}, everyoneFilter_);
    w.setKeeperCallback(blessingsGroup_, [this](const WatchEvent& e) { blessingKept(e); });
}

void DelveDirector::makeElite(ServerObject& creature, std::span<const int> traits) {
    if (traits.empty() || !creature.monsterData)
        return;
    EliteRecord record;
    record.id = creature.id;
    for (const int t : traits)
        record.traits.push_back(static_cast<std::uint8_t>(t & 0xFF));
    std::string line;
    double raised = 0;
    const std::string type = creature.typeAtom ? creature.typeAtom->name : std::string();
    rules_->invoke(
        rules_->makeElite, 2,
        [&](lua_State* L) {
            lua_pushnumber(L, creature.id);
            lua_pushlstring(L, type.data(), type.size());
            lua_pushnumber(L, creature.maxHealth);
            pushByteList(L, record.traits);
            return 4;
        },
        [&](lua_State* L) {
            if (lua_type(L, -2) == LUA_TSTRING) {
                std::size_t n = 0;
                const char* s = lua_tolstring(L, -2, &n);
                line.assign(s, n);
            }
            raised = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0;
        });
    if (raised > 0)
        keepHealth(creature);
    eliteLines_.push_back(std::move(line));
    if (watchers_ && eliteList_ >= 0)
        watchers_->addListItem(eliteList_, creature.id, nullptr, 0, 0);
    elites_.push_back(std::move(record));
}

void DelveDirector::keepHealth(const ServerObject& creature) {
    raisedHealth_[creature.id] = creature.maxHealth;
}

void DelveDirector::regenerate() {
    if (!levelHost_)
        return;
    World& world = levelHost_->world();
    for (auto it = raisedHealth_.begin(); it != raisedHealth_.end();) {
        ServerObject* o = world.objectById(it->first);
        if (gone(o)) {
            it = raisedHealth_.erase(it);
            continue;
        }
        if (o->maxHealth != it->second) {
            const bool full = o->health == o->maxHealth;
            o->maxHealth = it->second;
            o->resendMask = -1;
            o->health = full ? it->second : std::min(o->health, it->second);
        }
        ++it;
    }
    for (const EliteRecord& r : elites_) {
        ServerObject* o = world.objectById(r.id);
        if (!o || std::find(r.traits.begin(), r.traits.end(), kRegenerating) == r.traits.end())
            continue;
        if (o->health >= o->maxHealth)
            continue;
        double heal = 0;
        rules_->call(rules_->regenerate, {static_cast<double>(o->maxHealth)}, std::span<double>(&heal, 1));
        // A heal below 0 heals nothing.
        const double r2 = std::isfinite(heal) ? std::max(0.0, std::trunc(heal)) : 0.0;
        o->resendMask = -1;
        o->health = static_cast<std::uint16_t>(std::min<double>(o->maxHealth, o->health + r2));
    }
}

void DelveDirector::watchGuardian(World& world) {
    if (level_.boss.empty() || guardianId_ != 0 || spots_.centre.empty() || !watchers_ || guardianKeeper_ < 0)
        return;
    if (!guardianKeeperArmed_) {
        guardianKeeperArmed_ = true;
        watchers_->armTrigger(guardianKeeper_, handlerAtom(level_.boss), spots_.centre.front().x,
                              spots_.centre.front().y, delveData().near.boss);
    }
    watchers_->checkTrigger(guardianKeeper_, world);
}

void DelveDirector::makeGuardian(ServerObject& guardian) {
    guardianId_ = guardian.id;
    double h = 0;
    rules_->call(rules_->bossHealth,
                 {static_cast<double>(guardian.maxHealth), static_cast<double>(level_.bossHealthTimes)},
                 std::span<double>(&h, 1));
    guardian.resendMask = -1;
    guardian.health = guardian.maxHealth = clampedHealth(std::trunc(h));
    keepHealth(guardian);
    if (level_.bossDrop > 0 && levelHost_) {
        World& world = levelHost_->world();
        const auto stage = static_cast<std::uint32_t>(level_.bossDrop + std::max(world.questLevel, 1));
        world.giveBossRewards(guardian, stage, 1);
    }
    double n = 0;
    rules_->call(rules_->bossTraits,
                 {static_cast<double>(level_.room), static_cast<double>(act_.number), static_cast<double>(difficulty_)},
                 std::span<double>(&n, 1));
    const std::vector<int> traits =
        integers(*rules_, rules_->bossDraw, {static_cast<double>(runSeed_), static_cast<double>(levelSerial_), n});
    makeElite(guardian, traits);
    if (levelTold_ && levelHost_)
        for (const std::string& line : std::exchange(eliteLines_, {}))
            levelHost_->world().textToAll(widenText(line.substr(0, 250)), 0);
}

} // namespace qor::server
