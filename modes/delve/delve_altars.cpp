// A Vadov level's gifts: the altar that offers each player three blessings,
// a pick, the blessings kept in force on each blessed player for the rest of
// the run and taken off at its end, and the shrine that heals once.
#include "modes/delve/delve_director.h"
#include "modes/delve/messages/delve_messages.h"
#include "modes/delve_data/delve_data.h"
#include "qor/map/xfer_enchantments.h"
#include "server/host/game_host.h"
#include "server/world/world.h"

#include <lua.hpp>

namespace qor::server {

namespace {

constexpr DelveRoom kRoomBlessing = 6;
constexpr DelveMystery kMysteryShrine = 2;

enum : std::uint8_t { kSwiftness = 3, kThirst = 4, kWarding = 5, kRenewal = 6, kFortune = 7 };

void pushName(lua_State* L, const std::string& name) {
    lua_pushlstring(L, name.data(), name.size());
}

qor::modes::Watchers::KeptEnchantment kept(std::string_view name) {
    qor::modes::Watchers::KeptEnchantment k;
    k.enchantment = enchantmentIndex(name);
    k.power = 3;
    return k;
}

} // namespace

void DelveDirector::runAltar(GameHost& host) {
    if (level_.room != kRoomBlessing || spots_.centre.empty()) {
        blessingOffers_.clear();
        return;
    }
    watchLevel();
    if (!altarWatched_) {
        altarWatched_ = true;
        watchers_->clearGroup(altarGroup_);
        watchers_->addZone(altarGroup_, 0, 0x05, 0, 0, spots_.centre.front().x, spots_.centre.front().y,
                           delveData().near.altar, [this](const WatchEvent& e) { atAltar(e); });
    }
    watchers_->update(altarGroup_, host, host.world().frame);
}

void DelveDirector::atAltar(const WatchEvent& event) {
    if (!event.object || !event.player)
        return;
    const bool own = levelHost_ && levelHost_->peerHasExtension(event.peer);
    bool casts = false, fights = false;
    if (const PlayerData* p = event.object->playerData.get()) {
        const bool mark = p->allClasses != 0;
        casts = p->characterClass != 0 || mark;
        fights = p->characterClass == 0 || mark;
    }
    rules_->invoke(
        rules_->atAltar, 0,
        [&](lua_State* L) {
            lua_pushnumber(L, static_cast<double>(event.kind));
            lua_pushnumber(L, event.peer);
            lua_pushnumber(L, event.object->id);
            pushName(L, event.player->name);
            lua_pushboolean(L, own ? 1 : 0);
            lua_pushboolean(L, casts ? 1 : 0);
            lua_pushboolean(L, fights ? 1 : 0);
            lua_pushnumber(L, runSeed_);
            lua_pushnumber(L, levelSerial_);
            return 9;
        },
        [](lua_State*) {});
}

bool DelveDirector::bless(GameHost& host, std::uint8_t peer, ServerObject& unit, std::uint8_t blessing) {
    const auto client = host.clients.find(peer);
    const auto offer = blessingOffers_.find(unit.id);
    // The offer is the script's: a number past the eight blessings has no
    // count to raise.
    if (client == host.clients.end() || offer == blessingOffers_.end() || !unit.playerData || blessing >= 8)
        return false;
    bool listed = false;
    for (const auto& [b, held] : offer->second)
        listed = listed || b == blessing;
    if (!listed)
        return false;
    const std::string name = client->second.name;
    auto& counts = blessingsHeld_[name];
    counts[blessing] = static_cast<std::uint8_t>(counts[blessing] + 1);
    keepBlessings(name);
    blessingOffers_.erase(offer);
    healed_.insert(unit.id);
    host.sendExtensionMessage(peer, delvemap::altarOfferMessage({}));
    World& world = host.world();
    celebrate(world, unit, world.frame);
    rules_->invoke(
        rules_->blessed, 0,
        [&](lua_State* L) {
            pushName(L, name);
            lua_pushnumber(L, blessing);
            return 2;
        },
        [](lua_State*) {});
    watchers_->refreshFilters(host);
    watchLevel();
    watchers_->runKeepers(blessingsGroup_, host, world.frame, levelSerial_);
    return true;
}

void DelveDirector::keepBlessings(const std::string& name) {
    watchLevel();
    const std::array<std::uint8_t, 8>& held = blessingsHeld_.at(name);
    qor::modes::Watchers::KeeperRule rule;
    rule.reportStats = true;
    if (held[kSwiftness])
        rule.keep.push_back(kept("ENCHANT_HASTED"));
    if (held[kThirst])
        rule.keep.push_back(kept("ENCHANT_VAMPIRISM"));
    if (held[kWarding])
        for (const std::string_view e :
             {"ENCHANT_PROTECT_FROM_FIRE", "ENCHANT_PROTECT_FROM_ELECTRICITY", "ENCHANT_PROTECT_FROM_POISON"})
            rule.keep.push_back(kept(e));
    if (held[kRenewal])
        rule.period = std::max<std::uint32_t>(1, delveData().every.renewal);
    rule.perValue = held[kFortune] != 0;
    watchers_->setKeeper(blessingsGroup_, name, std::move(rule));
    // The stats are told again on the group's next run.
    watchers_->refreshKeeper(blessingsGroup_, name);
}

void DelveDirector::blessingKept(const WatchEvent& event) {
    if (!event.player || !event.object || !event.object->playerData ||
        blessingsHeld_.find(event.player->name) == blessingsHeld_.end())
        return;
    const ServerObject& unit = *event.object;
    const PlayerData& p = *unit.playerData;
    rules_->invoke(
        rules_->blessingKept, 0,
        [&](lua_State* L) {
            lua_pushnumber(L, static_cast<double>(event.kind));
            lua_pushnumber(L, unit.id);
            pushName(L, event.player->name);
            lua_pushnumber(L, unit.health);
            lua_pushnumber(L, unit.maxHealth);
            lua_pushnumber(L, p.mana);
            lua_pushnumber(L, p.maxMana);
            lua_pushnumber(L, p.strength);
            return 8;
        },
        [](lua_State*) {});
}

void DelveDirector::unbless(GameHost& host) {
    std::vector<std::pair<std::uint32_t, std::string>> blessed;
    World& world = host.world();
    for (const auto& [peer, player] : host.clients) {
        if (blessingsHeld_.find(player.name) == blessingsHeld_.end())
            continue;
        const ServerObject* unit = world.objectById(player.objectId);
        if (unit && unit->playerData && !unit->destroyed())
            blessed.emplace_back(unit->id, player.name);
    }
    rules_->invoke(
        rules_->unbless, 0,
        [&](lua_State* L) {
            lua_createtable(L, static_cast<int>(blessed.size()), 0);
            for (std::size_t i = 0; i < blessed.size(); ++i) {
                lua_createtable(L, 0, 2);
                lua_pushnumber(L, blessed[i].first);
                lua_setfield(L, -2, "unit");
                pushName(L, blessed[i].second);
                lua_setfield(L, -2, "name");
                lua_rawseti(L, -2, static_cast<int>(i + 1));
            }
            return 1;
        },
        [](lua_State*) {});
    blessingsHeld_.clear();
    blessingOffers_.clear();
    if (watchers_ && blessingsGroup_ >= 0)
        watchers_->clearKeepers(blessingsGroup_);
}

void DelveDirector::runShrine() {
    if (!level_.mystery || *level_.mystery != kMysteryShrine || spots_.centre.empty() || !levelHost_)
        return;
    watchLevel();
    if (!shrineWatched_) {
        shrineWatched_ = true;
        watchers_->clearGroup(shrineGroup_);
        watchers_->addZone(
            shrineGroup_, 0, 0x0C, 0, 0, spots_.centre.front().x, spots_.centre.front().y, delveData().near.shrine,
            [this](const WatchEvent& e) {
                if (e.kind != WatchEvent::Kind::Enter || !e.object || !e.player || healed_.count(e.object->id))
                    return;
                rules_->invoke(
                    rules_->shrine, 0,
                    [&](lua_State* L) {
                        lua_pushnumber(L, e.object->id);
                        pushName(L, e.player->name);
                        return 2;
                    },
                    [](lua_State*) {});
            });
    }
    watchers_->update(shrineGroup_, *levelHost_, levelHost_->world().frame);
}

} // namespace qor::server
