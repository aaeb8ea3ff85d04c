// The toolbox's players' numbers and book: the per-player data of a
// player's unit read as stored, set with the report marks that make the
// engine tell the client, or changed through the engine's own operations.

#include "modes/server/toolbox.h"
#include "modes/server/toolbox_natives.h"
#include "modes/server/toolbox_support.h"

#include "luau/runtime.h"
#include "qor/things/spells.h"
#include "qor/things/thing_db.h"
#include "server/host/game_rules.h"
#include "server/host/spell_grants.h"
#include "server/world/fight.h"
#include "server/world/seams/team_seams.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace qor::modes::script {

namespace {

using qor::server::PlayerData;
using qor::server::ServerObject;
using qor::server::World;
namespace object_flag = qor::server::object_flag;

constexpr std::uint32_t kObserving = 0x1;

PlayerData& playerOf(lua_State* L) {
    return *checkPlayerUnit(L, 1).playerData;
}

// A spell of the book: checkSpell, then 1 to 136.
std::uint32_t checkBookSpell(lua_State* L, int arg) {
    const std::uint32_t spell = checkSpell(L, arg);
    if (spell < 1 || spell > 136)
        ::luaL_argerror(L, arg, "a spell of the book (1-136)");
    return spell;
}

std::optional<std::uint32_t> guideEntryOf(std::string_view name) {
    for (std::size_t i = 0; i < qor::things::guideNames.size(); ++i)
        if (qor::things::guideNames[i] == name)
            return static_cast<std::uint32_t>(i + 1);
    return std::nullopt;
}

int pushNumber(lua_State* L, double value) {
    lua_pushnumber(L, value);
    return 1;
}

} // namespace

int qorGold(lua_State* L) {
    return pushNumber(L, playerOf(L).gold);
}

int qorMana(lua_State* L) {
    const PlayerData& p = playerOf(L);
    lua_pushnumber(L, p.mana);
    lua_pushnumber(L, p.maxMana);
    return 2;
}

int qorSetMana(lua_State* L) {
    PlayerData& p = playerOf(L);
    const auto mana = static_cast<std::uint16_t>(checkWhole(L, 2, "mana 0-65535", 0, 65535));
    const auto most = static_cast<std::uint16_t>(checkWhole(L, 3, "most mana 0-65535", 0, 65535));
    bool report = true;
    if (!lua_isnone(L, 4)) {
        const char* text = lua_type(L, 4) == LUA_TSTRING ? lua_tostring(L, 4) : nullptr;
        if (text && std::strcmp(text, "plain") == 0)
            report = false;
        else if (!text || std::strcmp(text, "total") != 0)
            ::luaL_argerror(L, 4, "\"total\" or \"plain\"");
    }
    p.mana = mana;
    p.maxMana = most;
    if (report)
        p.reportedMana = -1;
    return 0;
}

int qorSetPlayerHealth(lua_State* L) {
    ServerObject& unit = checkPlayerUnit(L, 1);
    const auto health = static_cast<std::uint16_t>(checkWhole(L, 2, "health 0-65535", 0, 65535));
    const auto most = static_cast<std::uint16_t>(checkWhole(L, 3, "most health 0-65535", 0, 65535));
    unit.health = health;
    unit.maxHealth = most;
    unit.resendMask = -1;
    unit.playerData->reportedHealth = -1;
    return 0;
}

int qorStrength(lua_State* L) {
    return pushNumber(L, playerOf(L).strength);
}

int qorSetStrength(lua_State* L) {
    PlayerData& p = playerOf(L);
    p.strength = static_cast<std::uint32_t>(checkWhole(L, 2, "a whole number 0 to 2^32 - 1", 0, 4294967295LL));
    p.statsChanged = 1;
    return 0;
}

int qorSpellLevel(lua_State* L) {
    const PlayerData& p = playerOf(L);
    return pushNumber(L, p.spellLevels[checkBookSpell(L, 2)]);
}

int qorSpells(lua_State* L) {
    const PlayerData& p = playerOf(L);
    lua_createtable(L, 136, 0);
    for (int s = 1; s <= 136; ++s) {
        lua_pushnumber(L, p.spellLevels[static_cast<std::size_t>(s)]);
        lua_rawseti(L, -2, s);
    }
    return 1;
}

int qorGrantSpell(lua_State* L) {
    ServerObject& unit = checkPlayerUnit(L, 1);
    const std::uint32_t spell = checkBookSpell(L, 2);
    const auto level = static_cast<std::uint8_t>(checkWhole(L, 3, "a level 0-5 (0: up one)", 0, 5));
    qor::server::Fight fight = toolboxFight(L);
    const qor::things::ThingDb& things = checkThings(L);
    const bool show = lua_toboolean(L, 5) != 0;
    const bool notify = lua_toboolean(L, 4) != 0;
    lua_pushboolean(
        L, qor::server::grantSpell(fight.world, &things, unit, static_cast<std::int32_t>(spell), notify, show, level));
    return 1;
}

int qorAbilityLevel(lua_State* L) {
    const PlayerData& p = playerOf(L);
    const auto ability = static_cast<std::size_t>(checkWhole(L, 2, "an ability 1-5", 1, 5));
    return pushNumber(L, p.allClasses ? p.allClassAbilities[ability] : p.spellLevels[ability]);
}

int qorFieldGuide(lua_State* L) {
    const PlayerData& p = playerOf(L);
    lua_createtable(L, 40, 0);
    for (int c = 1; c <= 40; ++c) {
        lua_pushboolean(L, p.guideEntries[static_cast<std::size_t>(c)] != 0);
        lua_rawseti(L, -2, c);
    }
    return 1;
}

int qorClearBook(lua_State* L) {
    PlayerData& p = playerOf(L);
    p.spellLevels.fill(0);
    p.allClassAbilities.fill(0);
    p.guideEntries.fill(0);
    return 0;
}

int qorGrantCreature(lua_State* L) {
    ServerObject& unit = checkPlayerUnit(L, 1);
    std::uint32_t entry = 0;
    if (lua_isnumber(L, 2)) {
        entry = static_cast<std::uint32_t>(checkWhole(L, 2, "a guide creature 1-40", 1, 40));
    } else {
        std::size_t size = 0;
        const char* name = lua_type(L, 2) == LUA_TSTRING ? lua_tolstring(L, 2, &size) : nullptr;
        const std::optional<std::uint32_t> found = name ? guideEntryOf({name, size}) : std::nullopt;
        if (!found)
            ::luaL_argerror(L, 2, "a field guide creature's type (or its number 1-40)");
        entry = *found;
    }
    if (unit.playerData->guideEntries[entry]) {
        lua_pushboolean(L, false);
        return 1;
    }
    const bool notify = lua_toboolean(L, 3) != 0;
    lua_pushboolean(L, toolboxWorld(L).awardGuide(unit, static_cast<std::int32_t>(entry), notify));
    return 1;
}

int qorSpellId(lua_State* L) {
    std::size_t size = 0;
    const char* name = luaL_checklstring(L, 1, &size);
    const std::optional<std::uint32_t> id = qor::things::spellId({name, size});
    if (!id)
        lua_pushnil(L);
    else
        lua_pushnumber(L, *id);
    return 1;
}

int qorGuideNumber(lua_State* L) {
    std::size_t size = 0;
    const char* name = luaL_checklstring(L, 1, &size);
    const std::optional<std::uint32_t> entry = guideEntryOf({name, size});
    if (!entry)
        lua_pushnil(L);
    else
        lua_pushnumber(L, *entry);
    return 1;
}

int qorStatus(lua_State* L) {
    return pushNumber(L, playerOf(L).stateFlags);
}

int qorGameOverAt(lua_State* L) {
    return pushNumber(L, playerOf(L).gameOverFrame);
}

int qorSetGameOverAt(lua_State* L) {
    PlayerData& p = playerOf(L);
    p.gameOverFrame = static_cast<std::uint32_t>(checkWhole(L, 2, "a whole number 0 to 2^32 - 1", 0, 4294967295LL));
    return 0;
}

int qorExitGate(lua_State* L) {
    return pushNumber(L, playerOf(L).exitMark);
}

int qorChangeLessons(lua_State* L) {
    ServerObject& unit = checkPlayerUnit(L, 1);
    // Lessons are 32-bit and signed: a change of any size stops at their ends.
    constexpr std::int64_t kFar = std::int64_t{1} << 33;
    const std::int64_t by = std::clamp<std::int64_t>(luaL_checkinteger(L, 2), -kFar, kFar);
    const std::int64_t now = static_cast<std::int32_t>(unit.playerData->scores[0]);
    const std::int64_t sum = std::clamp<std::int64_t>(now + by, std::numeric_limits<std::int32_t>::min(),
                                                      std::numeric_limits<std::int32_t>::max());
    World& world = toolboxWorld(L);
    unit.playerData->scores[0] = static_cast<std::uint32_t>(static_cast<std::int32_t>(sum));
    qor::server::reportLessons(world, unit);
    return pushNumber(L, static_cast<double>(sum));
}

int qorAddDeath(lua_State* L) {
    ServerObject& unit = checkPlayerUnit(L, 1);
    qor::server::Fight fight = toolboxFight(L);
    toolboxMode(L);
    if (fight.world.seams && fight.world.seams->team)
        fight.world.seams->team->addDeath(fight, unit);
    qor::server::reportLessons(fight.world, unit);
    return 0;
}

int qorBackIntoPlay(lua_State* L) {
    ServerObject& unit = checkThing(L, 1);
    if (!unit.playerData)
        ::luaL_argerror(L, 1, "not a player's unit");
    if (!(unit.playerData->stateFlags & kObserving) || unit.hasFlag(object_flag::DEAD) ||
        isLeavingUnit(toolboxMode(L), unit))
        ::luaL_argerror(L, 1, "not a player watching");
    qor::server::Fight fight = toolboxFight(L);
    if (fight.world.seams && fight.world.seams->team) {
        fight.world.seams->team->assignSmallestTeam(fight, unit);
        fight.world.seams->team->backIntoPlay(fight, unit);
    }
    // As the quest brings a watcher back: it watches no one any more.
    unit.playerData->watchedId = 0;
    return 0;
}

} // namespace qor::modes::script
