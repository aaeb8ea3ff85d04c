// A Vadov level's frame: its watchers made once, the level begun once (loot,
// shopkeepers, barrels, toughening, elites), the party gathered, then its
// parts in a fixed order; the level told, the party's fall and its wipe,
// broken barrels, the biome's air and the spell bars cleared.
#include "modes/delve/delve_director.h"
#include "modes/delve_data/delve_data.h"
#include "modes/mapgen/biomes.h"
#include "modes/records/delve_records.h"
#include "modes/script/data_text.h"
#include "server/host/game_host.h"
#include "server/host/spell_grants.h"
#include "server/world/handler_atom.h"
#include "server/world/world.h"

#include "qor/things/thing_db.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>

namespace qor::server {

namespace {

constexpr std::uint32_t kSlowed = 4; // ENCHANT_SLOWED

bool heldOrGone(const ServerObject& o) {
    return o.destroyed() || o.holderId != 0;
}

// A creature: not destroyed, not held, with monster data, no wares, not dead.
bool isCreature(const ServerObject& o) {
    return !heldOrGone(o) && o.monsterData && !o.shopData && !(o.flags & object_flag::DEAD);
}

void pushText(lua_State* L, std::string_view text) {
    lua_pushlstring(L, text.data(), text.size());
}

} // namespace

std::uint16_t clampedHealth(double h) {
    if (!(h >= 1))
        return 1;
    if (h >= 65535)
        return 65535;
    return static_cast<std::uint16_t>(h);
}

DelveDirector::Party DelveDirector::gatherParty(GameHost& host) const {
    Party party;
    World& world = host.world();
    for (const auto& [peer, player] : host.clients) {
        ServerObject* unit = world.objectById(player.objectId);
        if (!unit || !unit->playerData || !player.inGame || isBotBoss(player.name))
            continue;
        party.emplace_back(&player, unit);
    }
    return party;
}

DelveDirector::Party DelveDirector::inPlay(GameHost& host) const {
    Party party;
    World& world = host.world();
    for (const auto& [peer, player] : host.clients) {
        ServerObject* unit = world.objectById(player.objectId);
        if (!unit || !unit->playerData || !player.inGame || (unit->playerData->stateFlags & 1u) || unit->health == 0)
            continue;
        party.emplace_back(&player, unit);
    }
    return party;
}

void DelveDirector::watchLevel() {
    if (!watchers_)
        watchers_ = std::make_unique<qor::modes::Watchers>();
    qor::modes::Watchers& w = *watchers_;
    if (levelGroup_ >= 0)
        return;
    playersFilter_ = w.addFilter([this](const HostedPlayer& p, const ServerObject&) { return !isBotBoss(p.name); });
    everyoneFilter_ = w.addFilter({});
    gateSignGroup_ = w.addGroup({}, {}, playersFilter_);
    if (campfireGroup_ < 0)
        campfireGroup_ = w.addGroup({}, {}, everyoneFilter_);
    sealGroup_ = w.addGroup({}, {}, everyoneFilter_);
    barrelList_ = w.addList(0xE1, [this](const WatchEvent& e) { brokenBarrels_.push_back(e); });
    airGroup_ = w.addGroup({}, {}, playersFilter_);
    w.setKeeperCallback(airGroup_, [this](const WatchEvent& e) {
        if (e.kind == WatchEvent::Kind::Tick && e.object)
            heatBites_.push_back(e.object->id);
    });
    firstInPlayGroup_ = w.addGroup({}, {}, playersFilter_);
    w.setArrival(firstInPlayGroup_, 0x1, [this](const WatchEvent& e) { clearBar(e); });
    gateGroup_ = w.addGroup({}, {}, playersFilter_);
    levelGroup_ = w.addGroup({}, {}, playersFilter_);
    watchGifts(w);
    purgeTimer_ = w.addTimer([this](const WatchEvent&) { countPurge(); });
    w.setRepeat(purgeTimer_, std::max<std::uint32_t>(1, delveData().every.purge), 0, 0);
    swiftTimer_ = w.addTimer([this](const WatchEvent&) {
        objectiveState_ = 2;
        ++objectiveStamp_;
        rules_->call(rules_->tooSlow, {}, {});
    });
    qor::modes::Watchers::Conditions c;
    c.occupied = [this](const WatchEvent& e) {
        if (levelHost_ && e.object)
            startObjective(levelHost_->world(), *e.object);
    };
    c.delay = delveData().every.levelLine;
    c.waited = [this](const WatchEvent&) {
        if (frameParty_)
            tellLevel(*frameParty_);
    };
    c.test = qor::modes::Watchers::GameOver;
    c.hold = delveData().every.wipe;
    c.holds = [this](const WatchEvent& e) {
        if (e.kind == WatchEvent::Kind::Holds) {
            rules_->call(rules_->partyFallen, {}, {});
        } else if (e.kind == WatchEvent::Kind::Held && levelHost_) {
            wipeParty(*levelHost_);
            levelEnded_ = true;
        }
    };
    w.setConditions(levelGroup_, std::move(c));
}

void DelveDirector::playLevel(GameHost& host) {
    levelHost_ = &host;
    World& world = host.world();
    const std::uint32_t frame = world.frame;
    watchLevel();
    if (begunSerial_ != levelSerial_)
        beginLevel(host, world, frame);
    const Party party = gatherParty(host);
    levelFrame_ = frame;
    qor::modes::Watchers& w = *watchers_;
    w.refreshFilters(host);
    runBotBoss(host);
    frameParty_ = &party;
    w.checkConditions(levelGroup_, host, frame);
    const bool ended = std::exchange(levelEnded_, false);
    if (!ended) {
        watchGuardian(world);
        runGates(world, frame);
        w.checkArrivals(firstInPlayGroup_, host);
        runAir(host, frame);
        runShrine();
        runBarrels(host);
        w.checkList(eliteList_, world);
        w.tickTimer(regenerateTimer_, frame);
        runObjective(host);
        runCampfire(host);
        runAltar(host);
        watchLevel();
        w.runKeepers(blessingsGroup_, host, frame, levelSerial_);
    }
    frameParty_ = nullptr;
}

void DelveDirector::beginLevel(GameHost&, World& world, std::uint32_t frame) {
    qor::modes::Watchers& w = *watchers_;
    begunSerial_ = levelSerial_;
    levelStartFrame_ = frame;
    w.restartConditions(levelGroup_, frame);
    rules_->call(rules_->levelBegun, {static_cast<double>(spots_.gates.size())}, {});
    rules_->call(rules_->beginLevel, {static_cast<double>(runSeed_), static_cast<double>(levelSerial_)}, {});

    // Chests (a type whose INIT is ChestInit, empty) and the creatures that
    // may carry loot, in id order.
    std::vector<std::uint32_t> chests, carriers;
    for (const auto& [id, o] : world.objects) {
        if (heldOrGone(o))
            continue;
        const qor::things::ThingType* type = o.typeAtom && things_ ? things_->find(o.typeAtom->name) : nullptr;
        const auto init = type ? type->field("INIT") : std::nullopt;
        if (init && *init == "ChestInit" && o.inventory.empty())
            chests.push_back(id);
        else if (isCreature(o))
            carriers.push_back(id);
    }
    const std::vector<int> carry = integers(*rules_, rules_->carriers, {static_cast<double>(carriers.size())});
    const std::uint32_t stage = static_cast<std::uint32_t>(std::max(world.questLevel, 1));
    for (const std::uint32_t id : chests)
        if (ServerObject* chest = world.objectById(id))
            world.giveBossRewards(*chest, stage + 1, 2);
    for (std::size_t i = 0; i < carriers.size() && i < carry.size(); ++i)
        if (carry[i] != 0)
            if (ServerObject* carrier = world.objectById(carriers[i]))
                world.giveBossRewards(*carrier, stage, 1);

    // Shopkeepers with no name of their own get the script's names.
    std::vector<ServerObject*> keepers;
    for (auto& [id, o] : world.objects)
        if (o.shopData && !o.destroyed() && !o.name)
            keepers.push_back(&o);
    if (!keepers.empty()) {
        const std::vector<std::string> names = rules_->strings(rules_->keepers, {static_cast<double>(keepers.size())});
        for (std::size_t i = 0; i < keepers.size() && i < names.size(); ++i)
            keepers[i]->name = handlerAtom(qor::modes::fillText(delveData().shopkeeper, {{"name", names[i]}}));
        // Named in place: the world's index of names reads them again.
        world.noteObjectRenamed();
    }

    // Barrels: what each holds, drawn by the script; the empty ones are not
    // watched.
    barrels_.clear();
    watchLevel();
    w.clearList(barrelList_);
    std::vector<BarrelRecord> found;
    for (const auto& [id, o] : world.objects) {
        if (heldOrGone(o) || !o.typeAtom)
            continue;
        const auto& names = delveData().breakables.strings;
        if (std::find(names.begin(), names.end(), o.typeAtom->name) != names.end()) {
            BarrelRecord b;
            b.id = id;
            b.type = o.typeAtom->name;
            b.x = o.x;
            b.y = o.y;
            found.push_back(std::move(b));
        }
    }
    if (!found.empty()) {
        const std::vector<double> drawn = rules_->numbers(rules_->barrels, {static_cast<double>(found.size())});
        for (std::size_t i = 0; i < found.size() && i < drawn.size(); ++i) {
            BarrelRecord& b = found[i];
            b.contents = static_cast<std::uint8_t>(static_cast<std::int64_t>(drawn[i]) & 0xFF);
            if (b.contents == 0)
                continue;
            w.addListItem(barrelList_, b.id, handlerAtom(b.type), b.x, b.y);
            barrels_.emplace(b.id, b);
        }
    }
    raisedHealth_.clear();

    // Toughening: every creature's health by the difficulty.
    double toughens = 0;
    rules_->call(rules_->toughens, {static_cast<double>(difficulty_)}, std::span<double>(&toughens, 1));
    if (toughens != 0)
        for (auto& [id, o] : world.objects) {
            if (!o.monsterData || o.shopData || o.destroyed() || (o.flags & object_flag::DEAD) || o.maxHealth == 0)
                continue;
            double h = 0;
            rules_->call(rules_->health, {static_cast<double>(difficulty_), static_cast<double>(o.maxHealth)},
                         std::span<double>(&h, 1));
            o.health = o.maxHealth = clampedHealth(std::trunc(h));
            o.resendMask = -1;
            raisedHealth_[id] = o.maxHealth;
        }

    // Elites: the foes the script names get their traits and the boss's
    // loot.
    elites_.clear();
    eliteLines_.clear();
    w.clearList(eliteList_);
    std::vector<std::uint32_t> foes;
    for (const auto& [id, o] : world.objects)
        if (isCreature(o))
            foes.push_back(id);
    std::vector<std::pair<std::int32_t, std::vector<int>>> picked;
    rules_->invoke(
        rules_->elites, 1,
        [&](lua_State* L) {
            lua_pushnumber(L, static_cast<double>(foes.size()));
            lua_pushnumber(L, difficulty_);
            lua_pushnumber(L, depth_);
            lua_pushnumber(L, level_.room == 0 ? 1 : 0);
            return 4;
        },
        [&](lua_State* L) {
            if (!lua_istable(L, -1))
                return;
            const std::size_t n = lua_objlen(L, -1);
            for (std::size_t i = 1; i <= n; ++i) {
                lua_rawgeti(L, -1, static_cast<int>(i));
                if (lua_istable(L, -1)) {
                    lua_getfield(L, -1, "traits");
                    std::vector<int> traits = detail::numberList(L, -1);
                    lua_pop(L, 1);
                    picked.emplace_back(detail::intField(L, -1, "foe").value_or(0), std::move(traits));
                }
                lua_pop(L, 1);
            }
        });
    for (const auto& [foe, traits] : picked) {
        if (foe <= 0 || static_cast<std::size_t>(foe) > foes.size())
            continue;
        if (ServerObject* o = world.objectById(foes[static_cast<std::size_t>(foe - 1)])) {
            makeElite(*o, traits);
            world.giveBossRewards(*o, stage, 1);
        }
    }

    // The objective starts over.
    objectiveTargets_.clear();
    quarryId_ = 0;
    objectiveDone_ = objectiveTotal_ = 0;
    objectiveState_ = 0;
    ++objectiveStamp_;
    swiftDeadline_ = 0;
    objectiveStarted_ = purgeHalfTold_ = false;
    quarryName_.clear();
    w.stopTimer(swiftTimer_);
    dismissBotBoss();
}

void DelveDirector::tellLevel(const Party& party) {
    levelTold_ = true;
    const std::vector<std::string> lines = std::exchange(eliteLines_, {});
    const std::int32_t gold = swiftGold_;
    if (swiftGold_ > 0)
        swiftGold_ = 0;
    const int best = options_.records ? options_.records->deepest() : 0;
    bool toldBest = false;
    rules_->invoke(
        rules_->levelTold, 1,
        [&](lua_State* L) {
            lua_createtable(L, 0, 9);
            lua_createtable(L, static_cast<int>(party.size()), 0);
            int at = 1;
            for (const auto& [player, unit] : party)
                if (!unit->destroyed()) {
                    lua_pushnumber(L, unit->id);
                    lua_rawseti(L, -2, at++);
                }
            lua_setfield(L, -2, "party");
            lua_createtable(L, static_cast<int>(lines.size()), 0);
            for (std::size_t i = 0; i < lines.size(); ++i) {
                pushText(L, lines[i]);
                lua_rawseti(L, -2, static_cast<int>(i + 1));
            }
            lua_setfield(L, -2, "elites");
            lua_pushnumber(L, gold);
            lua_setfield(L, -2, "swiftGold");
            lua_pushnumber(L, static_cast<double>(level_.objective));
            lua_setfield(L, -2, "objective");
            lua_pushnumber(L, objectiveState_);
            lua_setfield(L, -2, "objectiveState");
            pushText(L, quarryName_);
            lua_setfield(L, -2, "quarry");
            lua_pushnumber(L, level_.objectiveSeconds);
            lua_setfield(L, -2, "seconds");
            lua_pushnumber(L, best);
            lua_setfield(L, -2, "best");
            lua_pushboolean(L, toldBest_ ? 1 : 0);
            lua_setfield(L, -2, "toldBest");
            return 1;
        },
        [&](lua_State* L) { toldBest = lua_toboolean(L, -1) != 0; });
    if (toldBest)
        toldBest_ = true;
}

void DelveDirector::runBarrels(GameHost& host) {
    qor::modes::Watchers& w = *watchers_;
    brokenBarrels_.clear();
    w.checkList(barrelList_, host.world());
    std::vector<BarrelRecord> broken;
    for (const WatchEvent& e : brokenBarrels_) {
        const auto it = barrels_.find(e.id);
        if (it == barrels_.end())
            continue;
        BarrelRecord b = it->second;
        barrels_.erase(it);
        b.x = e.x;
        b.y = e.y;
        broken.push_back(std::move(b));
    }
    if (broken.empty())
        return;
    rules_->invoke(
        rules_->barrelsBroken, 0,
        [&](lua_State* L) {
            lua_createtable(L, static_cast<int>(broken.size()), 0);
            for (std::size_t i = 0; i < broken.size(); ++i) {
                lua_createtable(L, 0, 3);
                lua_pushnumber(L, broken[i].contents);
                lua_setfield(L, -2, "holds");
                lua_pushnumber(L, broken[i].x);
                lua_setfield(L, -2, "x");
                lua_pushnumber(L, broken[i].y);
                lua_setfield(L, -2, "y");
                lua_rawseti(L, -2, static_cast<int>(i + 1));
            }
            return 1;
        },
        [](lua_State*) {});
}

void DelveDirector::runAir(GameHost& host, std::uint32_t frame) {
    qor::modes::Watchers& w = *watchers_;
    if (!airSet_) {
        airSet_ = true;
        const qor::mapgen::Biome* biome = qor::mapgen::findBiome(level_.params.biome);
        const qor::mapgen::Climate climate = biome ? biome->climate : qor::mapgen::Climate::Mild;
        w.clearKeepers(airGroup_);
        w.clearGroup(airGroup_);
        qor::modes::Watchers::KeeperRule rule;
        if (climate == qor::mapgen::Climate::Freezing) {
            rule.keep.push_back({kSlowed, 1});
        } else {
            rule.strip.push_back(kSlowed);
            const std::uint32_t every = delveData().heatEvery;
            if (climate == qor::mapgen::Climate::Scorching && every > 0) {
                rule.period = every;
                rule.phase = levelStartFrame_;
                rule.offset = every - 1;
            }
        }
        w.setKeeperTemplate(airGroup_, rule);
    }
    heatBites_.clear();
    w.runKeepers(airGroup_, host, frame, levelSerial_);
    if (heatBites_.empty())
        return;
    rules_->invoke(
        rules_->heat, 0,
        [&](lua_State* L) {
            lua_createtable(L, static_cast<int>(heatBites_.size()), 0);
            for (std::size_t i = 0; i < heatBites_.size(); ++i) {
                lua_pushnumber(L, heatBites_[i]);
                lua_rawseti(L, -2, static_cast<int>(i + 1));
            }
            return 1;
        },
        [](lua_State*) {});
}

// A run's book opens with the mode's first spells of the class: the quest
// start that the portal begins gives none, and the wipe's first spells
// would be lost at the next portal. The client is told of each spell
// taken, as of each one given.
void DelveDirector::startBook(ServerObject& unit) {
    constexpr std::uint8_t kGauntlet = 0xF0, kRevokeSpell = 0x11;
    PlayerData& p = *unit.playerData;
    // A warrior's abilities share the spell table: his is left alone.
    if (p.characterClass == 0 || !levelHost_)
        return;
    World& world = levelHost_->world();
    const auto& firstSpells = delveData().firstSpells;
    static const std::vector<std::int32_t> none;
    const std::vector<std::int32_t>& first =
        p.characterClass < firstSpells.size() ? firstSpells[p.characterClass] : none;
    for (std::size_t spell = 1; spell < p.spellLevels.size(); ++spell)
        if (p.spellLevels[spell] != 0 &&
            std::find(first.begin(), first.end(), static_cast<std::int32_t>(spell)) == first.end()) {
            p.spellLevels[spell] = 0;
            world.queueMessage({kGauntlet, kRevokeSpell, static_cast<std::uint8_t>(spell), 0}, 1, unit.id);
        }
    // The first spells are the delver's from here on, so the bar's clearing
    // leaves them be; he is told of them once its revokes have gone out
    // (`grantFirstSpells`): told now, they would find the bar still full and
    // land in no slot.
    for (const std::int32_t spell : first)
        if (spell >= 1 && spell < static_cast<std::int32_t>(p.spellLevels.size()) &&
            p.spellLevels[static_cast<std::size_t>(spell)] == 0) {
            p.spellLevels[static_cast<std::size_t>(spell)] = 1;
            firstSpellsOwed_.emplace_back(unit.id, spell);
        }
}

void DelveDirector::grantFirstSpells(GameHost& host) {
    World& world = host.world();
    for (const auto& [id, spell] : firstSpellsOwed_) {
        ServerObject* unit = world.objectById(id);
        if (!unit || !unit->playerData || unit->destroyed())
            continue;
        // Held since the book was started (unless a wipe took it since):
        // the grant tells the client.
        std::uint8_t& level = unit->playerData->spellLevels[static_cast<std::size_t>(spell)];
        if (level != 1)
            continue;
        level = 0;
        grantSpell(world, things_, *unit, spell, true, true, 1);
    }
    firstSpellsOwed_.clear();
}

void DelveDirector::clearBar(const WatchEvent& event) {
    if (!event.object || !event.object->playerData || !event.player)
        return;
    if (levelHost_)
        if (ServerObject* unit = levelHost_->world().objectById(event.object->id))
            startBook(*unit);
    const PlayerData& p = *event.object->playerData;
    const bool mark = p.allClasses != 0; // the multiclass mark
    const bool fights = p.characterClass == 0 || mark;
    const bool casts = p.characterClass != 0 || mark;
    const bool guide = p.characterClass == 2 || mark;
    const std::string& name = event.player->name;
    rules_->invoke(
        rules_->clearBar, 0,
        [&](lua_State* L) {
            lua_pushnumber(L, event.object->id);
            pushText(L, name);
            lua_pushboolean(L, fights ? 1 : 0);
            lua_pushboolean(L, casts ? 1 : 0);
            lua_pushboolean(L, guide ? 1 : 0);
            return 5;
        },
        [](lua_State*) {});
    revokesPending_ = true;
}

void DelveDirector::wipeParty(GameHost& host) {
    unbless(host);
    World& world = host.world();
    struct Wiped {
        std::uint32_t unit;
        std::string name;
        const std::vector<std::int32_t>* first;
    };
    std::vector<Wiped> wiped;
    static const std::vector<std::int32_t> none;
    const auto& firstSpells = delveData().firstSpells;
    for (const auto& [peer, player] : host.clients) {
        ServerObject* unit = world.objectById(player.objectId);
        if (!unit || !unit->playerData || unit->destroyed())
            continue;
        const std::size_t c = unit->playerData->characterClass;
        wiped.push_back({unit->id, player.name, c < firstSpells.size() ? &firstSpells[c] : &none});
    }
    const std::string lobby = options_.lobbyMap + ".map";
    // The party goes home even when the script's wipe fails: a party left
    // at game over on the level would never fall again.
    try {
        rules_->invoke(
            rules_->wipe, 0,
            [&](lua_State* L) {
                lua_createtable(L, static_cast<int>(wiped.size()), 0);
                for (std::size_t i = 0; i < wiped.size(); ++i) {
                    lua_createtable(L, 0, 3);
                    lua_pushnumber(L, wiped[i].unit);
                    lua_setfield(L, -2, "unit");
                    pushText(L, wiped[i].name);
                    lua_setfield(L, -2, "name");
                    lua_createtable(L, static_cast<int>(wiped[i].first->size()), 0);
                    for (std::size_t s = 0; s < wiped[i].first->size(); ++s) {
                        lua_pushnumber(L, (*wiped[i].first)[s]);
                        lua_rawseti(L, -2, static_cast<int>(s + 1));
                    }
                    lua_setfield(L, -2, "first");
                    lua_rawseti(L, -2, static_cast<int>(i + 1));
                }
                pushText(L, lobby);
                return 2;
            },
            [](lua_State*) {});
    } catch (...) {
        host.requestMapChange(lobby);
        levelEnded_ = true;
        throw;
    }
    revokesPending_ = true;
    for (const Wiped& p : wiped)
        watchers_->forgetArrival(firstInPlayGroup_, p.name);
}

} // namespace qor::server
