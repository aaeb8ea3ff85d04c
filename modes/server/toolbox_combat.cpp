// The toolbox's combat, spells and sounds through the engine's own paths:
// damage to one thing and about a point, a melee blow, healing, a cast as an
// item's effect, the end of enchantments by spell flags, and sounds at a
// thing or a point with the names of spells' and abilities' sounds.

#include "modes/server/toolbox.h"
#include "modes/server/toolbox_natives.h"
#include "modes/server/toolbox_support.h"

#include "luau/runtime.h"
#include "qor/things/thing_db.h"
#include "server/combat/enchantments.h"
#include "server/combat/melee.h"
#include "server/spells/spell_cast.h"
#include "server/world/fight.h"
#include "server/world/server_object.h"
#include "server/world/world.h"
#include "server/world/world_sounds.h"

#include <cmath>

namespace qor::modes::script {

namespace {

using qor::server::ServerObject;
using qor::server::World;

// An attack record's field, read raw onto stack position 3.
bool pushField(lua_State* L, const char* name) {
    lua_settop(L, 2);
    luau::lua_rawgetfield(L, 2, name);
    if (lua_isnil(L, 3)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

} // namespace

int qorDamage(lua_State* L) {
    toolboxMode(L);
    refuseWorldChange(L, "damage");
    ServerObject& target = checkThing(L, 1);
    ServerObject* source = lua_isnil(L, 2) ? nullptr : &checkThing(L, 2);
    const lua_Integer amount = luaL_checkinteger(L, 3);
    const lua_Integer type = luaL_checkinteger(L, 4);
    // The engine keeps the type in a byte and branches on it, and hooks
    // answer amounts up to a million: both are held to those ranges here.
    if (amount < 0 || amount > 1000000)
        ::luaL_argerror(L, 3, "an amount 0-1000000");
    if (type < 0 || type > 17)
        ::luaL_argerror(L, 4, "a damage type 0-17");
    const double weapon = luaL_optnumber(L, 5, source ? source->id : 0);
    qor::server::Fight fight = toolboxFight(L);
    lua_pushinteger(L, fight.world.damage(fight, target, source, idOfNumber(weapon), static_cast<int>(amount),
                                          static_cast<int>(type)));
    return 1;
}

int qorDamageAt(lua_State* L) {
    refuseWorldChange(L, "damageAt");
    const float x = checkPoint(L, 1), y = checkPoint(L, 2), reach = checkPoint(L, 3), full = checkPoint(L, 4);
    if (!(full < reach))
        ::luaL_argerror(L, 4, "the full damage's radius below the reach");
    const auto damage = static_cast<int>(checkWhole(L, 5, "a whole damage 0-65535", 0, 65535));
    const auto type = static_cast<int>(checkWhole(L, 6, "a damage type 0-17", 0, 17));
    ServerObject* source = lua_isnoneornil(L, 7) ? nullptr : &checkThing(L, 7);
    ServerObject* except = lua_isnoneornil(L, 8) ? nullptr : &checkThing(L, 8);
    const bool spareSource = lua_toboolean(L, 9) != 0;
    qor::server::Fight fight = toolboxFight(L);
    checkThings(L);
    refuseInsideGridWalk(L);
    fight.world.damageAt(fight, damage, type, source, except, spareSource, x, y, reach, full);
    return 0;
}

int qorAttack(lua_State* L) {
    ServerObject& attacker = checkThing(L, 1);
    if (attacker.holderId != 0)
        ::luaL_argerror(L, 1, "held (qor.drop or qor.place puts it on the map)");
    luaL_checktype(L, 2, LUA_TTABLE);
    qor::server::MeleeBlow blow;
    if (pushField(L, "damage")) {
        const double damage = lua_isnumber(L, 3) ? lua_tonumber(L, 3) : NAN;
        if (!(damage >= 0 && damage <= 65535))
            ::luaL_argerror(L, 3, "attack.damage: 0-65535");
        blow.amount = static_cast<float>(damage);
    }
    if (pushField(L, "type"))
        blow.damageType = static_cast<std::uint8_t>(checkWhole(L, 3, "attack.type: a damage type 0-17", 0, 17));
    if (pushField(L, "range"))
        blow.reach = checkPoint(L, 3);
    if (pushField(L, "area"))
        blow.atPoint = lua_toboolean(L, 3) ? 1 : 0;
    if (pushField(L, "sides"))
        blow.sides = static_cast<std::uint8_t>(checkWhole(L, 3, "attack.sides: 0-255", 0, 255));
    if (pushField(L, "x"))
        blow.pointX = checkPoint(L, 3);
    if (pushField(L, "y"))
        blow.pointY = checkPoint(L, 3);
    lua_settop(L, 2);
    qor::server::Fight fight = toolboxFight(L);
    refuseInsideGridWalk(L);
    lua_pushboolean(L, fight.world.meleeHit(fight, attacker, blow));
    return 1;
}

int qorHeal(lua_State* L) {
    ServerObject& thing = checkThing(L, 1);
    const auto amount = static_cast<int>(checkWhole(L, 2, "a whole amount 0-65535", 0, 65535));
    toolboxWorld(L).heal(thing, amount);
    return 0;
}

int qorCast(lua_State* L) {
    refuseWorldChange(L, "cast");
    const std::uint32_t spell = checkSpell(L, 1);
    ServerObject& caster = checkThing(L, 2);
    ServerObject* target = lua_isnoneornil(L, 3) ? nullptr : &checkThing(L, 3);
    const float x = checkPoint(L, 4), y = checkPoint(L, 5);
    const lua_Integer power = luaL_optinteger(L, 6, 0);
    if (power < 0 || power > 5)
        ::luaL_argerror(L, 6, "a power 0-5");
    qor::server::Fight fight = toolboxFight(L);
    checkThings(L);
    qor::server::CastOptions options;
    options.asEffect = true; // no failure sound
    lua_pushboolean(L, qor::server::Spells::cast(fight, spell, caster, target, static_cast<std::int32_t>(power),
                                                 nullptr, x, y, nullptr, options));
    return 1;
}

int qorEndSpellEffects(lua_State* L) {
    ServerObject& thing = checkThing(L, 1);
    // A mask that is no whole 64-bit number (NaN, infinite, huge) ends nothing.
    const double number = std::trunc(luaL_checknumber(L, 2));
    const auto mask = std::isfinite(number) && std::fabs(number) < 9.2e18
                          ? static_cast<std::uint32_t>(static_cast<std::int64_t>(number))
                          : 0u;
    qor::server::Fight fight = toolboxFight(L);
    for (std::uint32_t bit = 0; bit < 32; ++bit) {
        if (!((thing.enchantments >> bit) & 1U))
            continue;
        const std::uint32_t spell = qor::server::enchantmentSpell(bit);
        const qor::things::SpellRecord* record = spell && fight.things ? fight.things->spell(spell) : nullptr;
        if (record && (record->flags & mask))
            fight.world.endEnchantment(thing, bit);
    }
    return 0;
}

int qorSound(lua_State* L) {
    const ServerObject& thing = checkThing(L, 1);
    World& world = toolboxWorld(L);
    if (lua_isnumber(L, 2)) {
        const double sound = std::trunc(lua_tonumber(L, 2));
        if (sound >= 0 && sound <= 4294967295.0)
            world.playSound(static_cast<std::uint32_t>(sound), thing);
        return 0;
    }
    std::size_t size = 0;
    const char* name = luaL_checklstring(L, 2, &size);
    world.playSoundNamed({name, size}, thing);
    return 0;
}

int qorSoundAt(lua_State* L) {
    const float x = checkPoint(L, 1), y = checkPoint(L, 2);
    World& world = toolboxWorld(L);
    if (lua_type(L, 3) == LUA_TNUMBER) {
        const auto sound = static_cast<std::uint32_t>(checkWhole(L, 3, "a sound's number 0-1023", 0, 1023));
        world.playSoundAt(sound, 0, 0, x, y);
        return 0;
    }
    std::size_t size = 0;
    const char* name = luaL_checklstring(L, 3, &size);
    world.playSoundNamedAt({name, size}, 0, 0, x, y);
    return 0;
}

int qorSpellSound(lua_State* L) {
    toolboxWorld(L);
    toolboxMode(L);
    const qor::things::ThingDb& things = checkThings(L);
    const lua_Integer which = luaL_optinteger(L, 2, 0);
    const std::uint32_t spell = checkSpell(L, 1);
    const std::string_view name = qor::server::spellSound(things, spell, which == 0 ? 0U : (which == 1 ? 1U : 2U));
    if (name.empty())
        lua_pushnil(L);
    else
        lua_pushlstring(L, name.data(), name.size());
    return 1;
}

int qorAbilitySound(lua_State* L) {
    toolboxFight(L);
    const qor::things::ThingDb& things = checkThings(L);
    const auto ability = static_cast<std::uint32_t>(checkWhole(L, 1, "an ability's number", 0, 255));
    const auto which = lua_isnoneornil(L, 2) ? 0U : static_cast<std::uint32_t>(checkWhole(L, 2, "which: 0-2", 0, 2));
    const std::string_view name =
        ability >= 1 && ability <= 5 ? qor::server::abilitySound(things, ability, which) : std::string_view{};
    if (name.empty())
        lua_pushnil(L);
    else
        lua_pushlstring(L, name.data(), name.size());
    return 1;
}

} // namespace qor::modes::script
