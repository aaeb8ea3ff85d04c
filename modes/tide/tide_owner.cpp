// The owner functions: the script's only way to read and change the
// director's own state. Each captures the director; the hand says on whose
// behalf the calling rule runs.

#include "modes/tide/tide_director.h"

#include "qor/map/xfer_enchantments.h"

#include "modes/common/checked_number.h"
#include "modes/common/shared_routines.h"
#include "modes/server/scripted_mode.h"

#include "luau/runtime.h"
#include "modes/records/tide_records.h"
#include "modes/tide/messages/tide_messages.h"
#include "modes/tide/tide_record_table.h"
#include "modes/tide_data/tide_data.h"
#include "modes/tide_data/tide_names.h"
#include "qor/tables/modifier_db.h"
#include "qor/things/spells.h"
#include "qor/things/thing_db.h"
#include "server/host/game_host.h"
#include "server/world/fight.h"
#include "server/world/handler_atom.h"
#include "server/world/player_data.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <lua.hpp>

#include <algorithm>
#include <climits>
#include <cmath>

namespace qor::server {

namespace {

using qor::modes::checkedNumber;

std::uint32_t idArg(lua_State* L, int i) {
    return checkedNumber<std::uint32_t>(luaL_checknumber(L, i));
}

std::int32_t intArg(lua_State* L, int i) {
    return checkedNumber<std::int32_t>(luaL_checknumber(L, i));
}

// A present thing of the world: not destroyed, not waiting for deletion.
ServerObject* present(GameHost* host, std::uint32_t id) {
    if (!host)
        return nullptr;
    ServerObject* o = host->world().objectById(id);
    return o && !o->destroyed() && o->deleted == 0 ? o : nullptr;
}

// A player's unit of the host's world.
ServerObject* playerUnit(GameHost* host, std::uint32_t id) {
    ServerObject* o = host ? host->world().objectById(id) : nullptr;
    return o && o->playerData ? o : nullptr;
}

// The player who slew the thing: its last attacker (found among the
// world's things, else the map's records), that attacker's owner when it
// is no player's, then the player at the top of its owner chain.
ServerObject* slayerOf(World& world, const ServerObject& slain) {
    ServerObject* by = slain.referenceId ? world.objectById(slain.referenceId) : nullptr;
    if (!by && slain.referenceId)
        for (const auto& record : world.mapObjectRecords)
            if (record.id == static_cast<std::int32_t>(slain.referenceId) && record.object) {
                by = record.object.get();
                break;
            }
    if (!by)
        return nullptr;
    if (!by->playerData && by->ownerId)
        if (ServerObject* owner = world.objectById(by->ownerId))
            by = owner;
    ServerObject* top = world.owningPlayer(by);
    return top && top->playerData ? top : nullptr;
}

void pushPassives(lua_State* L, const TideDirector::Runner& r) {
    lua_createtable(L, 6, 0);
    for (std::size_t i = 0; i < r.passives.size(); ++i) {
        lua_pushnumber(L, r.passives[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

std::string_view textArg(lua_State* L, int i) {
    std::size_t n = 0;
    const char* s = luaL_checklstring(L, i, &n);
    return {s, n};
}

} // namespace

bool TideDirector::dropPickup(GameHost& host, std::int64_t kind, float x, float y) {
    const TideData& data = tideData();
    if (kind < 0 || static_cast<std::size_t>(kind) >= tidePickupCount())
        return false;
    World& world = host.world();
    ServerObject* o = world.createObject(things, data.pickupTypes[static_cast<std::size_t>(kind)], x, y);
    if (!o)
        return false;
    o->flags |= 0x40u;
    o->classes &= ~0x10u; // never eaten as food
    o->collideAtom = handlerAtom("TrapPickup");
    pickups.items.push_back({o->id, static_cast<std::uint32_t>(kind), static_cast<std::int32_t>(world.frame)});
    pickups.trim(world);
    return true;
}

namespace {

bool expired(GameHost& host, const TideDirector::Timed& item, std::int32_t time) {
    World& world = host.world();
    if (static_cast<std::int64_t>(world.frame - item.frame) < time)
        return false;
    if (ServerObject* o = world.objectById(item.id); o && !o->destroyed() && o->deleted == 0)
        world.deleteObject(*o);
    return true;
}

} // namespace

bool TideDirector::glowExpired(GameHost& host, const Timed& glow) {
    return expired(host, glow, tideData().timers.glow);
}

bool TideDirector::chestExpired(GameHost& host, const Timed& chest) {
    return expired(host, chest, tideData().timers.openChest);
}

void TideDirector::addOwnerFunctions(qor::modes::script::ScriptedMode& mode) {
    const auto runner = [this](lua_State* L) -> Runner& {
        if (!runnerInHand)
            luau::luaL_error(L, "owner: no runner in hand");
        return *runnerInHand;
    };
    const auto playerCheck = [this](lua_State* L) -> Runner& {
        const double unit = luaL_checknumber(L, 1);
        if (!hostInHand || !unitInHand || !runnerInHand || unit != static_cast<double>(unitInHand->id))
            luau::luaL_error(L, "owner: not the player whose rule is running");
        return *runnerInHand;
    };
    mode.addOwnerFunction("hide", [this, playerCheck](lua_State* L) {
        Runner& r = playerCheck(L);
        r.hiddenUntil = frameInHand + checkedNumber<std::uint32_t>(luaL_checknumber(L, 2));
        return 0;
    });
    mode.addOwnerFunction("readyAll", [this, playerCheck](lua_State* L) {
        for (Weapon& w : playerCheck(L).weapons)
            w.readyAt = frameInHand;
        return 0;
    });
    mode.addOwnerFunction("xp", [runner](lua_State* L) {
        Runner& r = runner(L);
        lua_pushnumber(L, r.xp);
        lua_pushnumber(L, r.xpCarry);
        lua_pushnumber(L, r.level);
        lua_pushnumber(L, r.banked);
        pushPassives(L, r);
        return 5;
    });
    mode.addOwnerFunction("setXp", [runner](lua_State* L) {
        Runner& r = runner(L);
        r.xp = intArg(L, 1);
        r.xpCarry = intArg(L, 2);
        r.level = intArg(L, 3);
        r.banked = intArg(L, 4);
        return 0;
    });
    mode.addOwnerFunction("kit", [runner](lua_State* L) {
        Runner& r = runner(L);
        lua_createtable(L, static_cast<int>(r.weapons.size()), 0);
        for (std::size_t i = 0; i < r.weapons.size(); ++i) {
            lua_createtable(L, 0, 2);
            lua_pushnumber(L, r.weapons[i].kind);
            lua_setfield(L, -2, "kind");
            lua_pushnumber(L, r.weapons[i].level);
            lua_setfield(L, -2, "level");
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        pushPassives(L, r);
        return 2;
    });
    mode.addOwnerFunction("setWeapon", [runner](lua_State* L) {
        Runner& r = runner(L);
        const auto kind = static_cast<std::uint8_t>(intArg(L, 1) & 0xFF);
        const auto level = static_cast<std::uint8_t>(intArg(L, 2) & 0xFF);
        for (Weapon& w : r.weapons)
            if (w.kind == kind) {
                w.level = level;
                return 0;
            }
        r.weapons.push_back({kind, 1, 0}); // a new weapon always starts at level 1
        return 0;
    });
    mode.addOwnerFunction("setPassive", [this, runner](lua_State* L) {
        Runner& r = runner(L);
        const std::int32_t which = intArg(L, 1);
        if (which < 0 || which > 5)
            ::luaL_argerror(L, 1, "a passive");
        r.passives[static_cast<std::size_t>(which)] = static_cast<std::uint8_t>(intArg(L, 2) & 0xFF);
        // A Vitality or Recovery pick shows on the unit at once, not at the
        // next passives turn.
        GameHost* host = hostInHand ? hostInHand : attachedHost;
        if (!unitInHand || !host)
            return 0;
        std::string failed;
        try {
            applyPassives(host->world(), *unitInHand, r);
        } catch (const std::exception& e) {
            failed = e.what();
        }
        if (!failed.empty())
            luau::luaL_error(L, "%s", failed.c_str());
        return 0;
    });
    mode.addOwnerFunction("addGlow", [this](lua_State* L) {
        glows.push_back({idArg(L, 1), frameInHand});
        return 0;
    });
    mode.addOwnerFunction("rewardChest", [this](lua_State* L) {
        const std::uint32_t unit = idArg(L, 1);
        lua_createtable(L, 1, 0);
        int at = 1;
        for (auto& [key, r] : runners)
            if (r.unit == unit) {
                ++r.banked;
                lua_pushlstring(L, r.name.data(), r.name.size());
                lua_rawseti(L, -2, at++);
            }
        return 1;
    });
    mode.addOwnerFunction("revive", [this](lua_State* L) {
        const std::uint32_t unit = idArg(L, 1);
        for (auto& [key, r] : runners)
            if (r.unit == unit && r.fallen) {
                r.fallen = false;
                r.lives = 0;
                if (ServerObject* u = playerUnit(attachedHost, unit))
                    u->playerData->extraLives = 0;
                ++revives;
                return 0;
            }
        luau::luaL_error(L, "owner.revive: no fallen runner of that unit");
        return 0;
    });
    mode.addOwnerFunction("difficulty", [this](lua_State* L) {
        lua_pushnumber(L, difficulty);
        return 1;
    });
    mode.addOwnerFunction("setDifficulty", [this](lua_State* L) {
        const std::int32_t d = intArg(L, 1);
        if (d < 0 || d > 3)
            ::luaL_argerror(L, 1, "a difficulty");
        const bool lobby = phase == 0;
        if (lobby)
            difficulty = static_cast<std::uint8_t>(d);
        lua_pushboolean(L, lobby);
        return 1;
    });
    mode.addOwnerFunction("refreshAsks", [this](lua_State* L) {
        if (!hostInHand)
            luau::luaL_error(L, "owner: no host in hand");
        for (const auto& [peer, ask] : asks)
            hostInHand->sendExtensionMessage(peer, qor::modes::tide::makeAsk(difficulty));
        return 0;
    });
    mode.addOwnerFunction("me", [runner](lua_State* L) {
        Runner& r = runner(L);
        lua_pushnumber(L, r.level);
        lua_pushnumber(L, r.xp);
        lua_pushnumber(L, r.kills);
        return 3;
    });
    mode.addOwnerFunction("offerSize", [this](lua_State* L) {
        lua_pushnumber(L, runnerInHand ? static_cast<double>(runnerInHand->offer.size()) : 0.0);
        return 1;
    });
    mode.addOwnerFunction("roll", [this](lua_State* L) {
        rng ^= rng << 13;
        rng ^= rng >> 17;
        rng ^= rng << 5;
        lua_pushnumber(L, rng);
        return 1;
    });
    mode.addOwnerFunction("foeCount", [this](lua_State* L) {
        lua_pushnumber(L, static_cast<double>(horde.members.size()));
        return 1;
    });
    mode.addOwnerFunction("addFoe", [this](lua_State* L) {
        Horde::Member m;
        m.id = idArg(L, 1);
        m.worth = static_cast<std::uint8_t>(intArg(L, 2) & 0xFF);
        m.due = idArg(L, 3);
        m.health = static_cast<std::uint16_t>(intArg(L, 4) & 0xFFFF);
        m.rank = static_cast<std::uint8_t>(intArg(L, 5) & 0xFF);
        m.keep = m.rank == 2 ? 1 : 0;
        horde.members.push_back(m);
        return 0;
    });
    mode.addOwnerFunction("setFoeMost", [this](lua_State* L) {
        if (Horde::Member* m = horde.find(idArg(L, 1)))
            m->health = static_cast<std::uint16_t>(intArg(L, 2) & 0xFFFF);
        return 0;
    });
    mode.addOwnerFunction("horde", [this](lua_State* L) {
        horde.period = intArg(L, 1);
        horde.jitter = checkedNumber<std::uint32_t>(luaL_checknumber(L, 2));
        horde.far = checkedNumber<float>(luaL_checknumber(L, 3));
        horde.near = checkedNumber<float>(luaL_checknumber(L, 4));
        return 0;
    });
    mode.addOwnerFunction("addKill", [this](lua_State* L) {
        const std::uint32_t unit = idArg(L, 1);
        for (auto& [key, r] : runners)
            if (r.unit == unit)
                ++r.kills;
        return 0;
    });
    mode.addOwnerFunction("gemNear", [this](lua_State* L) {
        const auto x = static_cast<float>(luaL_checknumber(L, 1));
        const auto y = static_cast<float>(luaL_checknumber(L, 2));
        const auto radius = static_cast<float>(luaL_checknumber(L, 3));
        GameHost* host = hostInHand ? hostInHand : attachedHost;
        for (std::size_t i = 0; i < gems.items.size(); ++i) {
            const ServerObject* o = present(host, gems.items[i].id);
            if (!o)
                continue;
            const float dx = o->x - x, dy = o->y - y;
            if (dx * dx + dy * dy < radius * radius) {
                lua_pushnumber(L, static_cast<double>(i + 1));
                lua_pushnumber(L, o->id);
                lua_pushnumber(L, gems.items[i].value);
                const std::string look = o->typeId ? things.types[o->typeId - 1u].name : std::string();
                lua_pushlstring(L, look.data(), look.size());
                return 4;
            }
        }
        lua_pushnil(L);
        return 1;
    });
    mode.addOwnerFunction("setGem", [this](lua_State* L) {
        const std::int32_t place = intArg(L, 1);
        if (place < 1 || static_cast<std::size_t>(place) > gems.items.size())
            ::luaL_argerror(L, 1, "a gem's place");
        Gatherables::Item& item = gems.items[static_cast<std::size_t>(place - 1)];
        item.id = idArg(L, 2);
        item.value = static_cast<std::uint32_t>(intArg(L, 3) & 0xFF);
        return 0;
    });
    mode.addOwnerFunction("addGem", [this](lua_State* L) {
        gems.items.push_back(
            {idArg(L, 1), static_cast<std::uint32_t>(intArg(L, 2) & 0xFF), static_cast<std::int32_t>(frameInHand)});
        return 0;
    });
    mode.addOwnerFunction("eliteSlain", [this](lua_State* L) {
        ++elitesSlain;
        if (!lua_isnoneornil(L, 1))
            if (const ServerObject* chest = present(attachedHost, idArg(L, 1)))
                chests.push_back({chest->id, chest->x, chest->y});
        return 0;
    });
    mode.addOwnerFunction("guardianSlain", [this](lua_State*) {
        guardianSlain = true;
        guardianId = 0;
        return 0;
    });
    mode.addOwnerFunction("charm", [this](lua_State* L) {
        charms[idArg(L, 1)] = {!lua_toboolean(L, 2), 0};
        return 0;
    });
    mode.addOwnerFunction("addBody", [this](lua_State* L) {
        bodies.push_back({idArg(L, 1), frameInHand});
        return 0;
    });
    mode.addOwnerFunction("announce", [this](lua_State* L) {
        std::size_t size = 0;
        const char* text = luaL_checklstring(L, 1, &size);
        GameHost* host = hostInHand ? hostInHand : attachedHost;
        if (!host)
            luau::luaL_error(L, "owner.announce: no host");
        // Decoded as UTF-8 and cut without splitting a pair, as every told line.
        host->world().textToAll(toldLine(std::string_view(text, size)), 0);
        return 0;
    });
    mode.addOwnerFunction("lives", [runner](lua_State* L) {
        lua_pushnumber(L, runner(L).lives);
        return 1;
    });
    mode.addOwnerFunction("topRecords", [this](lua_State* L) {
        const std::int32_t count = intArg(L, 1);
        const std::vector<TideRecord> best = options.records && count > 0
                                                 ? options.records->top(static_cast<std::size_t>(count))
                                                 : std::vector<TideRecord>{};
        lua_createtable(L, static_cast<int>(best.size()), 0);
        for (std::size_t i = 0; i < best.size(); ++i) {
            pushTideRecord(L, best[i]);
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        const std::string line = options.webHub.empty() ? std::string() : "Full leaderboard at " + options.webHub;
        lua_pushlstring(L, line.data(), line.size());
        return 2;
    });
    mode.addOwnerFunction("wearable", [this](lua_State* L) {
        const ServerObject* item = present(attachedHost, idArg(L, 1));
        bool may = false;
        if (item) {
            const qor::things::ModifierDb* table = attachedHost->world().modifierTable;
            const qor::things::ItemDef* armour =
                table && item->typeId ? table->armor(things.types[item->typeId - 1u].name) : nullptr;
            may = !armour || armour->classesGiven == 0 || (armour->classes & classMask()) != 0;
        }
        lua_pushboolean(L, may);
        return 1;
    });
    mode.addOwnerFunction("dropPickup", [this](lua_State* L) {
        GameHost* host = hostInHand ? hostInHand : attachedHost;
        const double kind = std::trunc(luaL_checknumber(L, 1));
        const auto x = static_cast<float>(luaL_checknumber(L, 2));
        const auto y = static_cast<float>(luaL_checknumber(L, 3));
        const bool made =
            host && kind >= -1e9 && kind <= 1e9 && dropPickup(*host, static_cast<std::int64_t>(kind), x, y);
        lua_pushboolean(L, made);
        return 1;
    });
    mode.addOwnerFunction("enchantBit", [](lua_State* L) {
        const std::uint32_t bit = qor::server::enchantmentIndex(textArg(L, 1));
        if (bit == qor::server::noEnchantment)
            ::luaL_argerror(L, 1, "an enchantment's name (ENCHANT_...)");
        lua_pushnumber(L, bit);
        return 1;
    });
    mode.addOwnerFunction("spellNumber", [](lua_State* L) {
        const std::optional<std::uint32_t> spell = qor::things::spellId(textArg(L, 1));
        if (!spell)
            ::luaL_argerror(L, 1, "a spell's name (SPELL_...)");
        lua_pushnumber(L, *spell);
        return 1;
    });
    mode.addOwnerFunction("backInRun", [this](lua_State* L) {
        const std::uint32_t unit = idArg(L, 1);
        for (auto& [key, r] : runners)
            if (r.unit == unit) {
                r.fallen = false;
                r.lives = 0;
                if (ServerObject* u = playerUnit(hostInHand, unit))
                    u->playerData->extraLives = 0;
            }
        return 0;
    });
    addRunOwnerFunctions(mode);
}

void TideDirector::addRunOwnerFunctions(qor::modes::script::ScriptedMode& mode) {
    const auto playerCheck = [this](lua_State* L) -> Runner& {
        const double unit = luaL_checknumber(L, 1);
        if (!hostInHand || !unitInHand || !runnerInHand || unit != static_cast<double>(unitInHand->id))
            luau::luaL_error(L, "owner: not the player whose rule is running");
        return *runnerInHand;
    };
    const auto playerArg = [this](lua_State* L) -> ServerObject& {
        ServerObject* u = playerUnit(hostInHand, idArg(L, 1));
        if (!u)
            ::luaL_argerror(L, 1, "a player's unit");
        return *u;
    };
    mode.addOwnerFunction("drawGems", [this, playerCheck](lua_State* L) {
        Runner& r = playerCheck(L);
        std::int64_t sum = 0;
        for (const Gatherables::Item& gem : gems.items)
            if (ServerObject* o = present(hostInHand, gem.id)) {
                hostInHand->world().deleteObject(*o);
                sum += gem.value;
            }
        gems.items.clear();
        if (sum > 0)
            grantXp(*hostInHand, *unitInHand, r, static_cast<int>(std::min<std::int64_t>(sum, INT32_MAX)));
        return 0;
    });
    mode.addOwnerFunction("gainXp", [this, playerCheck](lua_State* L) {
        Runner& r = playerCheck(L);
        grantXp(*hostInHand, *unitInHand, r, intArg(L, 2));
        return 0;
    });
    mode.addOwnerFunction("pickOffer", [this](lua_State* L) {
        const auto peer = static_cast<std::uint8_t>(intArg(L, 1) & 0xFF);
        const HostedPlayer* player = nullptr;
        if (hostInHand)
            if (const auto it = hostInHand->clients.find(peer); it != hostInHand->clients.end())
                player = &it->second;
        if (!player)
            luau::luaL_error(L, "owner: no such player");
        const auto n = checkedNumber<std::uint64_t>(luaL_checknumber(L, 2));
        // A failing pick rule becomes this call's script error, its text kept.
        std::string failed;
        bool taken = false;
        try {
            taken = pick(*hostInHand, runnerKey(*player), n);
        } catch (const std::exception& e) {
            failed = e.what();
        }
        if (!failed.empty())
            luau::luaL_error(L, "%s", failed.c_str());
        lua_pushboolean(L, taken);
        return 1;
    });
    mode.addOwnerFunction("weaponWay", [this](lua_State* L) {
        const std::uint32_t kind = idArg(L, 1);
        const std::int32_t way = intArg(L, 2);
        if (way < 0 || way > 2)
            ::luaL_argerror(L, 2, "a way: 0 fire, 1 orbit, 2 keep");
        ReadyTimers::Way w;
        w.way = static_cast<std::uint8_t>(way);
        w.group = checkedNumber<std::int32_t>(luaL_optnumber(L, 3, 0));
        w.most = checkedNumber<std::int32_t>(luaL_optnumber(L, 4, 0));
        w.sight = static_cast<float>(luaL_optnumber(L, 5, 0));
        w.tested = static_cast<std::uint16_t>(checkedNumber<std::int64_t>(luaL_optnumber(L, 6, 0)) & 0xFFFF);
        if (kind > 255)
            ::luaL_argerror(L, 1, "a weapon");
        readyTimers.setWay(kind, w);
        return 0;
    });
    mode.addOwnerFunction("keptRule", [this](lua_State* L) {
        const std::int32_t key = intArg(L, 1);
        const std::int32_t kind = intArg(L, 2);
        if (kind != 0 && kind != 1)
            ::luaL_argerror(L, 2, "0 present, 1 living");
        const std::string_view name = textArg(L, 3);
        std::uint16_t type = 0;
        if (!name.empty()) {
            const qor::things::ThingType* t = things.find(name);
            if (!t)
                ::luaL_argerror(L, 3, "a thing.bin type");
            type = static_cast<std::uint16_t>(t - things.types.data() + 1);
        }
        readyTimers.setKeptRule(key, static_cast<std::uint16_t>(kind), type,
                                checkedNumber<std::int32_t>(luaL_optnumber(L, 4, 0)));
        return 0;
    });
    mode.addOwnerFunction("keep", [this](lua_State* L) {
        readyTimers.keep(idArg(L, 1), intArg(L, 2), idArg(L, 3));
        return 0;
    });
    mode.addOwnerFunction("kept", [this](lua_State* L) {
        if (!attachedHost)
            luau::luaL_error(L, "owner.kept: no host");
        lua_pushnumber(L, static_cast<double>(readyTimers.kept(attachedHost->world(), idArg(L, 1), intArg(L, 2))));
        return 1;
    });
    mode.addOwnerFunction("slayer", [this](lua_State* L) {
        const std::uint32_t id = idArg(L, 1);
        ServerObject* who = nullptr;
        if (attachedHost)
            if (const ServerObject* slain = attachedHost->world().objectById(id))
                who = slayerOf(attachedHost->world(), *slain);
        if (who)
            lua_pushnumber(L, who->id);
        else
            lua_pushnil(L);
        return 1;
    });
    mode.addOwnerFunction("keptOnDeath", [this](lua_State* L) {
        const ServerObject* o = attachedHost ? attachedHost->world().objectById(idArg(L, 1)) : nullptr;
        lua_pushboolean(L, o && o->hasFlag(object_flag::NO_AUTO_DROP));
        return 1;
    });
    mode.addOwnerFunction("setQuestLives", [playerArg](lua_State* L) {
        ServerObject& u = playerArg(L);
        u.playerData->extraLives = intArg(L, 2);
        return 0;
    });
    mode.addOwnerFunction("respawn", [this, playerArg](lua_State* L) {
        ServerObject& u = playerArg(L);
        Fight ctx = hostInHand->simulation().fight(hostInHand->world().frame);
        hostInHand->world().respawnPlayer(ctx, u, false);
        return 0;
    });
    mode.addOwnerFunction("orbitAngle", [this](lua_State* L) {
        const ReadyTimers::RingState* ring = readyTimers.ringOf(idArg(L, 1));
        lua_pushnumber(L, ring ? static_cast<double>(ring->angle) : 0.0);
        return 1;
    });
    mode.addOwnerFunction("orbit", [this](lua_State* L) {
        const std::uint32_t unit = idArg(L, 1);
        luaL_checktype(L, 2, LUA_TTABLE);
        std::vector<std::uint32_t> ids;
        const int n = static_cast<int>(lua_objlen(L, 2));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, 2, i);
            ids.push_back(lua_isnumber(L, -1) ? checkedNumber<std::uint32_t>(lua_tonumber(L, -1)) : 0);
            lua_pop(L, 1);
        }
        const std::int32_t life = intArg(L, 3), harmAfter = intArg(L, 4);
        const auto ringType = static_cast<std::uint16_t>(intArg(L, 5) & 0xFFFF);
        ReadyTimers::Harm harm;
        harm.outRadius = static_cast<float>(luaL_checknumber(L, 6));
        harm.inRadius = static_cast<float>(luaL_checknumber(L, 7));
        harm.damage = intArg(L, 8);
        harm.damageKind = intArg(L, 9);
        readyTimers.setRing(unit, std::move(ids), static_cast<std::int32_t>(weaponsFrame), life, harmAfter, ringType,
                            harm);
        return 0;
    });
}

} // namespace qor::server
