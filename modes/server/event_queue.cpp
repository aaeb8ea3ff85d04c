// Per-object events and the synchronous hooks (see event_queue.h).
#include "modes/server/event_queue.h"

#include "modes/server/script_services.h"
#include "modes/server/scripted_mode_impl.h"
#include "modes/server/toolbox.h"

#include "luau/runtime.h"
#include "qor/things/spells.h"
#include "server/world/server_object.h"

#include <lua.hpp>

#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string>

namespace qor::modes::script {

namespace {

using qor::server::ServerObject;

// Sets the guard name for the length of a synchronous hook and puts the
// former one back on every way out.
class GuardName {
public:
    GuardName(ScriptServices& services, const char* name) : services_(services), before_(services.guardName) {
        services_.guardName = name;
    }
    ~GuardName() { services_.guardName = before_; }
    GuardName(const GuardName&) = delete;
    GuardName& operator=(const GuardName&) = delete;

private:
    ScriptServices& services_;
    const char* before_;
};

void pushIdOrNil(lua_State* L, std::uint32_t id) {
    if (id)
        lua_pushnumber(L, id);
    else
        lua_pushnil(L);
}

std::uint32_t idOf(const ServerObject* thing) {
    return thing ? thing->id : 0;
}

// A spell as the hooks get it: its name, or its number when it has none.
void pushSpell(lua_State* L, std::uint32_t spell) {
    const std::string_view name = qor::things::spellName(spell);
    if (name.empty())
        lua_pushnumber(L, spell);
    else
        lua_pushlstring(L, name.data(), name.size());
}

void pushThingTable(lua_State* L, const QueuedEvent& e, bool withKiller) {
    lua_createtable(L, 0, 5);
    setNumberField(L, "id", e.id);
    const std::string_view type = e.type ? std::string_view(e.type->name) : std::string_view();
    lua_pushlstring(L, type.data(), type.size());
    lua_setfield(L, -2, "type");
    setNumberField(L, "x", e.x);
    setNumberField(L, "y", e.y);
    if (withKiller && e.other)
        setNumberField(L, "by", e.other);
}

// Pushes the hook's arguments; their count.
int pushArguments(lua_State* L, const QueuedEvent& e, const std::vector<std::uint32_t>& made) {
    switch (e.kind) {
        case 0:
            pushThingTable(L, e, true);
            return 1;
        case 1:
            pushThingTable(L, e, false);
            return 1;
        case 2:
            lua_pushnumber(L, e.id);
            lua_pushnumber(L, e.value);
            return 2;
        case 3:
            lua_pushnumber(L, e.id);
            lua_pushnumber(L, e.other);
            lua_pushnumber(L, e.x);
            lua_pushnumber(L, e.y);
            return 4;
        case 4:
            lua_pushnumber(L, e.id);
            lua_pushnumber(L, e.other);
            return 2;
        case 5:
            lua_pushnumber(L, e.id);
            lua_pushnumber(L, e.other);
            lua_pushboolean(L, e.value != 0);
            return 3;
        default:
            lua_pushnumber(L, e.id);
            pushSpell(L, static_cast<std::uint32_t>(e.value));
            pushIdOrNil(L, e.other);
            lua_pushnumber(L, e.x);
            lua_pushnumber(L, e.y);
            if (e.madeCount == 0) {
                lua_pushnil(L);
            } else {
                lua_createtable(L, static_cast<int>(e.madeCount), 0);
                for (std::uint32_t i = 0; i < e.madeCount; ++i) {
                    lua_pushnumber(L, made[e.madeFirst + i]);
                    lua_rawseti(L, -2, static_cast<int>(i + 1));
                }
            }
            return 6;
    }
}

constexpr EventHook kKindHooks[] = {EventHook::onObjectKilled, EventHook::onDestroyed, EventHook::onDamaged,
                                    EventHook::onPickup,       EventHook::onDrop,      EventHook::onEquip,
                                    EventHook::onSpellCast};

const char* hookNameOf(EventHook hook) {
    return kEventHookNames[static_cast<std::size_t>(hook)];
}

} // namespace

void EventQueue::refreshHookFlags(lua_State* L, int table) {
    if (table < 0)
        table = lua_gettop(L) + table + 1;
    for (std::size_t i = 0; i < hooks.size(); ++i) {
        lua_pushvalue(L, table);
        hooks[i] = hasFunctionField(L, kEventHookNames[i]);
        lua_pop(L, 1);
    }
}

void EventQueue::clear() {
    entries.clear();
    made.clear();
    dropped = 0;
}

bool EventQueue::room() {
    if (entries.size() < kMaxEntries)
        return true;
    ++dropped;
    return false;
}

void EventQueue::queueKilled(const ServerObject& victim, const ServerObject* killer) {
    if (!has(EventHook::onObjectKilled) || !room())
        return;
    entries.push_back({0, victim.id, idOf(killer), victim.x, victim.y, 0, victim.typeAtom, 0, 0});
}

void EventQueue::queueDestroyed(const ServerObject& thing) {
    if (!has(EventHook::onDestroyed) || !room())
        return;
    entries.push_back({1, thing.id, 0, thing.x, thing.y, 0, thing.typeAtom, 0, 0});
}

void EventQueue::queueDamaged(const ServerObject& target, std::int32_t damage) {
    if (!has(EventHook::onDamaged) || !room())
        return;
    entries.push_back({2, target.id, 0, 0, 0, damage, nullptr, 0, 0});
}

void EventQueue::queuePickup(const ServerObject& taker, const ServerObject& item, float x, float y) {
    if (!has(EventHook::onPickup) || !room())
        return;
    entries.push_back({3, taker.id, item.id, x, y, 0, nullptr, 0, 0});
}

void EventQueue::queueDrop(const ServerObject& holder, const ServerObject& item) {
    if (!has(EventHook::onDrop) || !room())
        return;
    entries.push_back({4, holder.id, item.id, 0, 0, 0, nullptr, 0, 0});
}

void EventQueue::queueEquip(const ServerObject& unit, const ServerObject& item, bool worn) {
    if (!has(EventHook::onEquip) || !room())
        return;
    entries.push_back({5, unit.id, item.id, 0, 0, worn ? 1 : 0, nullptr, 0, 0});
}

void EventQueue::queueSpellCast(const ServerObject& caster, std::uint32_t spell, const ServerObject* target,
                                std::span<const std::uint32_t> madeIds, float x, float y) {
    if (!has(EventHook::onSpellCast) || !room())
        return;
    const auto first = static_cast<std::uint32_t>(made.size());
    made.insert(made.end(), madeIds.begin(), madeIds.end());
    entries.push_back({6, caster.id, idOf(target), x, y, static_cast<std::int32_t>(spell), nullptr, first,
                       static_cast<std::uint32_t>(madeIds.size())});
}

void deliverEvents(ScriptedMode::Impl& mode) {
    EventQueue& queue = mode.services.events;
    if (queue.dropped) {
        mode.scriptError(std::to_string(queue.dropped) + " events past " + std::to_string(EventQueue::kMaxEntries) +
                         " in a frame (not delivered)");
        queue.dropped = 0;
    }
    // Reports made while the hooks run wait for the next tick.
    const std::vector<QueuedEvent> entries = std::move(queue.entries);
    const std::vector<std::uint32_t> made = std::move(queue.made);
    queue.entries.clear();
    queue.made.clear();
    lua_State* L = mode.L();
    if (!L)
        return;
    for (const QueuedEvent& e : entries) {
        if (e.kind >= std::size(kKindHooks))
            throw std::logic_error("an event of kind " + std::to_string(e.kind));
        const char* name = hookNameOf(kKindHooks[e.kind]);
        if (!mode.fetchHook(name))
            continue;
        const int nargs = pushArguments(L, e, made);
        mode.callHook(name, nargs, 0);
    }
}

bool askDamage(ScriptedMode::Impl& mode, const ServerObject& target, const ServerObject* source,
               const ServerObject* weapon, std::int32_t& amount, std::int32_t kind) {
    if (!mode.services.events.has(EventHook::onDamage))
        return true;
    GuardName guard(mode.services, "onDamage");
    if (!mode.fetchHook("onDamage"))
        return true;
    lua_State* L = mode.L();
    lua_pushnumber(L, target.id);
    pushIdOrNil(L, idOf(source));
    pushIdOrNil(L, idOf(weapon));
    lua_pushnumber(L, amount);
    lua_pushnumber(L, kind);
    if (!mode.callHook("onDamage", 5, 1))
        return true;
    bool goAhead = true;
    if (lua_isnil(L, -1)) {
    } else if (lua_isnumber(L, -1)) {
        const double value = lua_tonumber(L, -1);
        if (value >= 0 && value <= 1000000) {
            amount = static_cast<std::int32_t>(std::floor(value));
            goAhead = amount != 0;
        } else {
            mode.scriptError("onDamage: an amount from 0 to 1000000 (the hit kept as it was)");
        }
    } else {
        mode.scriptError("onDamage: return a number or nil (the hit kept as it was)");
    }
    lua_pop(L, 1);
    return goAhead;
}

std::optional<qor::server::CastCost> askCastCost(ScriptedMode::Impl& mode, const ServerObject& caster,
                                                 std::uint32_t spell, std::uint32_t mana, bool trap) {
    if (!mode.services.events.has(EventHook::castCost))
        return std::nullopt;
    GuardName guard(mode.services, "castCost");
    if (!mode.fetchHook("castCost"))
        return std::nullopt;
    lua_State* L = mode.L();
    lua_pushnumber(L, caster.id);
    pushSpell(L, spell);
    lua_pushnumber(L, mana);
    lua_pushstring(L, trap ? "trap" : "cast");
    if (!mode.callHook("castCost", 4, 2))
        return std::nullopt;
    const auto inRange = [&](int index) {
        if (lua_type(L, index) != LUA_TNUMBER)
            return false;
        const double value = lua_tonumber(L, index);
        return value >= 0 && value <= 65535;
    };
    std::optional<qor::server::CastCost> cost;
    bool bad = false;
    if (lua_isnil(L, -2)) {
        bad = !lua_isnil(L, -1);
    } else if (inRange(-2) && (lua_isnil(L, -1) || inRange(-1))) {
        cost = qor::server::CastCost{static_cast<std::int32_t>(std::floor(lua_tonumber(L, -2))),
                                     lua_isnil(L, -1) ? 0 : static_cast<std::int32_t>(std::floor(lua_tonumber(L, -1)))};
    } else {
        bad = true;
    }
    lua_pop(L, 2);
    if (bad)
        mode.scriptError("castCost: return nil, or mana and health 0-65535 (the game's price kept)");
    return cost;
}

bool askExit(ScriptedMode::Impl& mode, const ServerObject& exit, const ServerObject& unit) {
    if (!mode.services.events.has(EventHook::onExit))
        return true;
    GuardName guard(mode.services, "onExit");
    if (!mode.fetchHook("onExit"))
        return true;
    lua_State* L = mode.L();
    lua_pushnumber(L, exit.id);
    lua_pushnumber(L, unit.id);
    if (!mode.callHook("onExit", 2, 1))
        return true;
    const bool pass = !lua_isboolean(L, -1) || lua_toboolean(L, -1);
    lua_pop(L, 1);
    return pass;
}

int qorWatchEvents(lua_State* L) {
    ServerObject& thing = checkThing(L, 1);
    if (isLeavingUnit(toolboxMode(L), thing))
        ::luaL_argerror(L, 1, "no such thing (gone?)");
    const double mask = luaL_checknumber(L, 2);
    if (!(mask >= 0 && mask <= 255) || std::floor(mask) != mask ||
        (static_cast<unsigned>(mask) & ~static_cast<unsigned>(kEventBits)) != 0)
        ::luaL_argerror(L, 2, "a sum of qor.events' bits (death, destroyed, damage, damaged, drop, equip)");
    lua_pushnumber(L, thing.watchBits & kEventBits);
    thing.watchBits = static_cast<std::uint8_t>((thing.watchBits & 160) | static_cast<unsigned>(mask));
    return 1;
}

} // namespace qor::modes::script
