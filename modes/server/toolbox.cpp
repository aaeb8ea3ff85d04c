#include "modes/server/toolbox.h"

#include "modes/server/decals.h"
#include "modes/server/toolbox_natives.h"
#include "modes/server/ui_link.h"
#include "modes/server/views.h"

#include "luau/runtime.h"
#include "qor/things/spells.h"
#include "qor/things/thing_db.h"
#include "server/world/fight.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <fmt/format.h>
#include <lua.hpp>

#include <cmath>
#include <cstdlib>
#include <random>
#include <stdexcept>

namespace qor::modes::script {

namespace {

constexpr const char* kStreamMeta = "qor.mt19937";

// qor.log(text): a line for the host's log.
int qorLog(lua_State* L) {
    std::size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    toolboxMode(L).modLog(std::string_view(text, size));
    return 0;
}

// The natives of the table, in its order.
constexpr ToolboxNative kNatives[] = {
    {"log", qorLog},
    {"players", qorPlayers},
    {"player", qorPlayer},
    {"say", qorSay},
    {"sayAll", qorSayAll},
    {"choice", qorChoice},
    {"table", qorTable},
    {"option", qorOption},
    {"frame", qorFrame},
    {"random", qorRandom},
    {"f32", qorF32},
    {"send", qorSend},
    {"hasUi", qorHasUi},
    {"clientKey", qorClientKey},
    {"object", qorObject},
    {"objects", qorObjects},
    {"units", qorUnits},
    {"inventory", qorInventory},
    {"watchCollide", qorWatchCollide},
    {"take", qorTake},
    {"pickUp", qorPickUp},
    {"drop", qorDrop},
    {"place", qorPlace},
    {"clearPointNear", qorClearPointNear},
    {"endSpellEffects", qorEndSpellEffects},
    {"minimap", qorMinimap},
    {"sound", qorSound},
    {"heal", qorHeal},
    {"cast", qorCast},
    {"enchant", qorEnchant},
    {"enchanted", qorEnchanted},
    {"damage", qorDamage},
    {"unitsNear", qorUnitsNear},
    {"effect", qorEffect},
    {"spellSound", qorSpellSound},
    {"countNear", qorCountNear},
    {"create", qorCreate},
    {"floorAt", qorFloorAt},
    {"wallAt", qorWallAt},
    {"cosf", qorCosf},
    {"sinf", qorSinf},
    {"monsterInfo", qorMonsterInfo},
    {"setHealth", qorSetHealth},
    {"touch", qorTouch},
    {"sightRange", qorSightRange},
    {"textToAll", qorTextToAll},
    {"nearestFoes", qorNearestFoes},
    {"applyForce", qorApplyForce},
    {"attack", qorAttack},
    {"direction", qorDirection},
    {"directionOf", qorDirectionOf},
    {"directionVector", qorDirectionVector},
    {"newMark", qorNewMark},
    {"madeSince", qorMadeSince},
    {"spellInfo", qorSpellInfo},
    {"setCharmable", qorSetCharmable},
    {"decal", qorDecal},
    {"removeDecal", qorRemoveDecal},
    {"clearDecals", qorClearDecals},
    {"enchantTime", qorEnchantTime},
    {"gameNumber", qorGameNumber},
    {"traceRay", qorTraceRay},
    {"shoot", qorShoot},
    {"summon", qorSummon},
    {"abilitySound", qorAbilitySound},
    {"setPosition", qorSetPosition},
    {"setVelocity", qorSetVelocity},
    {"setOwner", qorSetOwner},
    {"setTeam", qorSetTeam},
    {"setNoCollide", qorSetNoCollide},
    {"setHitRadius", qorSetHitRadius},
    {"setBurstScale", qorSetBurstScale},
    {"damageAt", qorDamageAt},
    {"delete", qorDelete},
    {"thingType", qorThingType},
    {"present", qorPresent},
    {"living", qorLiving},
    {"setCollide", qorSetCollide},
    {"backIntoPlay", qorBackIntoPlay},
    {"nearSoulGate", qorNearSoulGate},
    {"position", qorPosition},
    {"keepPresent", qorKeepPresent},
    {"keepLiving", qorKeepLiving},
    {"circle", qorCircle},
    {"damageAtEach", qorDamageAtEach},
    {"tell", qorTell},
    {"gold", qorGold},
    {"setGold", qorSetGold},
    {"mana", qorMana},
    {"setMana", qorSetMana},
    {"setPlayerHealth", qorSetPlayerHealth},
    {"strength", qorStrength},
    {"setStrength", qorSetStrength},
    {"spellLevel", qorSpellLevel},
    {"spells", qorSpells},
    {"raiseSpell", qorRaiseSpell},
    {"grantSpell", qorGrantSpell},
    {"abilityLevel", qorAbilityLevel},
    {"setAbility", qorSetAbility},
    {"fieldGuide", qorFieldGuide},
    {"clearBook", qorClearBook},
    {"grantCreature", qorGrantCreature},
    {"spellId", qorSpellId},
    {"guideNumber", qorGuideNumber},
    {"revoke", qorRevoke},
    {"sendRevokes", qorSendRevokes},
    {"status", qorStatus},
    {"gameOverAt", qorGameOverAt},
    {"setGameOverAt", qorSetGameOverAt},
    {"exitGate", qorExitGate},
    {"rewards", qorRewards},
    {"rewardAt", qorRewardAt},
    {"setOnOff", qorSetOnOff},
    {"unitSay", qorUnitSay},
    {"setServerName", qorSetServerName},
    {"questStage", qorQuestStage},
    {"exitTo", qorExitTo},
    {"lock", qorLock},
    {"unlock", qorUnlock},
    {"allow", qorAllow},
    {"isEnemy", qorIsEnemy},
    {"chests", qorChests},
    {"giveItem", qorGiveItem},
    {"createTeam", qorCreateTeam},
    {"joinTeam", qorJoinTeam},
    {"gameplay", qorGameplay},
    {"removeTeam", qorRemoveTeam},
    {"soundAt", qorSoundAt},
    {"gameRandom", qorGameRandom},
    {"mt19937", qorMt19937},
    {"shuffle", qorShuffle},
    {"mul32", qorMul32},
    {"teams", qorTeams},
    {"teamScore", qorTeamScore},
    {"changeLessons", qorChangeLessons},
    {"addDeath", qorAddDeath},
    {"anyonePlaying", qorAnyonePlaying},
    {"limits", qorLimits},
    {"inform", qorInform},
    {"informString", qorInformString},
    {"flagStatus", qorFlagStatus},
    {"timer", qorTimer},
    {"endMatch", qorEndMatch},
    {"gameOver", qorGameOver},
};

void makeStreamMetatable(lua_State* L) {
    luaL_getmetatable(L, kStreamMeta);
    const bool made = lua_istable(L, -1);
    lua_pop(L, 1);
    if (made)
        return;
    luaL_newmetatable(L, kStreamMeta);
    lua_createtable(L, 0, 1);
    luau::lua_pushcclosurek(L, streamNext, "next", 0);
    lua_setfield(L, -2, "next");
    luau::lua_setreadonly(L, -1, 1);
    lua_setfield(L, -2, "__index");
    lua_pushliteral(L, "the stream's own");
    lua_setfield(L, -2, "__metatable");
    // Scripts never reach the metatable itself (its __metatable hides it
    // from getmetatable and refuses setmetatable); making it read-only would
    // move its metamethods out of the engine's raw reach.
    lua_pop(L, 1);
}

int ownerClosure(lua_State* L) {
    auto* function = static_cast<ScriptedMode::OwnerFunction*>(lua_touserdata(L, lua_upvalueindex(1)));
    return (*function)(L);
}

qor::server::GameHost* hostOf(lua_State* L) {
    return toolboxMode(L).host;
}

} // namespace

std::span<const ToolboxNative> toolboxNatives() {
    return kNatives;
}

void registerToolbox(ScriptedMode::Impl& mode, lua_State* L) {
    makeStreamMetatable(L);
    const std::span<const ToolboxNative> natives = toolboxNatives();
    lua_createtable(L, 0, 176);
    for (const ToolboxNative& native : natives) {
        luau::lua_pushcclosurek(L, native.function, native.name, 0);
        lua_setfield(L, -2, native.name);
    }
    registerScriptServices(L, !mode.context.storeFolder.empty(), mode.context.records != nullptr);
    lua_pushnumber(L, kToolboxApi);
    lua_setfield(L, -2, "api");
    luau::lua_setreadonly(L, -1, 1);
    lua_setglobal(L, "qor");
    luau::lua_pushcclosurek(L, requireModule, "require", 0);
    lua_setglobal(L, "require");
    if (!mode.ownerFunctions.empty()) {
        lua_createtable(L, 0, static_cast<int>(mode.ownerFunctions.size()));
        for (auto& [name, function] : mode.ownerFunctions) {
            lua_pushlightuserdata(L, &function);
            luau::lua_pushcclosurek(L, ownerClosure, name.c_str(), 1);
            lua_setfield(L, -2, name.c_str());
        }
        luau::lua_setreadonly(L, -1, 1);
        lua_setglobal(L, "owner");
    }
}

ScriptedMode::Impl& toolboxMode(lua_State* L) {
    auto* mode = static_cast<ScriptedMode::Impl*>(LuauVm::ownerOf(L));
    if (!mode)
        luau::luaL_error(L, "the toolbox has no mode");
    return *mode;
}

qor::server::World& toolboxWorld(lua_State* L) {
    qor::server::GameHost* host = hostOf(L);
    if (!host)
        luau::luaL_error(L, "no game yet (the world is there from start on)");
    return host->world();
}

qor::server::Fight toolboxFight(lua_State* L) {
    qor::server::World& world = toolboxWorld(L);
    if (!world.rng)
        luau::luaL_error(L, "no game yet (the world is there from start on)");
    return qor::server::Fight{
        world,          *world.rng, world.frame, &toolboxMode(L).host->simulation().things, world.modifierTable,
        world.modeHooks};
}

qor::server::ServerObject& checkThing(lua_State* L, int arg) {
    const double number = std::trunc(luaL_checknumber(L, arg));
    qor::server::World& world = toolboxWorld(L);
    qor::server::ServerObject* thing = nullptr;
    if (number >= 1 && number <= 4294967295.0)
        thing = world.objectById(static_cast<std::uint32_t>(number));
    if (!thing || thing->destroyed())
        ::luaL_argerror(L, arg, "no such thing (gone?)");
    return *thing;
}

qor::server::ServerObject& checkPlayerUnit(lua_State* L, int arg) {
    qor::server::ServerObject& thing = checkThing(L, arg);
    if (!thing.playerData)
        ::luaL_argerror(L, arg, "not a player's unit");
    return thing;
}

qor::server::ServerObject& checkActivePlayerUnit(lua_State* L, int arg) {
    qor::server::ServerObject& thing = checkPlayerUnit(L, arg);
    if (isLeavingUnit(toolboxMode(L), thing))
        ::luaL_argerror(L, arg, "no such thing (gone?)");
    return thing;
}

qor::server::ServerObject* optPresentThing(lua_State* L, int arg) {
    if (lua_isnoneornil(L, arg))
        return nullptr;
    const double number = std::trunc(luaL_checknumber(L, arg));
    if (!(number >= 1 && number <= 4294967295.0))
        return nullptr;
    qor::server::World& world = toolboxWorld(L);
    qor::server::ServerObject* thing = world.objectById(static_cast<std::uint32_t>(number));
    if (!thing || thing->destroyed() || thing->deleted)
        return nullptr;
    return thing;
}

float checkPoint(lua_State* L, int arg) {
    const double value = lua_isnumber(L, arg) ? lua_tonumber(L, arg) : NAN;
    if (!(value >= 0 && value <= 5888))
        ::luaL_argerror(L, arg, "a point on the map (0 to 5888)");
    return static_cast<float>(value);
}

std::int64_t checkWhole(lua_State* L, int arg, const char* message, std::int64_t low, std::int64_t high) {
    const double value = lua_isnumber(L, arg) ? lua_tonumber(L, arg) : NAN;
    if (!(value >= static_cast<double>(low) && value <= static_cast<double>(high) && std::floor(value) == value))
        ::luaL_argerror(L, arg, message);
    return static_cast<std::int64_t>(value);
}

std::uint32_t checkSpell(lua_State* L, int arg) {
    if (lua_isnumber(L, arg)) {
        const double number = std::trunc(lua_tonumber(L, arg));
        if (!(number >= 0 && number <= 65535))
            ::luaL_argerror(L, arg, "a spell's number");
        return static_cast<std::uint32_t>(number);
    }
    std::size_t size = 0;
    const char* text = lua_type(L, arg) == LUA_TSTRING ? lua_tolstring(L, arg, &size) : nullptr;
    const std::optional<std::uint32_t> id =
        text ? qor::things::spellId(std::string_view(text, size)) : std::optional<std::uint32_t>{};
    if (!id)
        ::luaL_argerror(L, arg, "a spell's name (SPELL_...) or number");
    return *id;
}

const qor::things::ThingDb& toolboxThings(lua_State* L) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    const qor::things::ThingDb* things = mode.host ? &mode.host->simulation().things : mode.context.things;
    if (!things)
        luau::luaL_error(L, "no thing.bin");
    return *things;
}

std::string_view checkTypeName(lua_State* L, int arg) {
    if (lua_type(L, arg) == LUA_TSTRING) {
        std::size_t size = 0;
        const char* text = lua_tolstring(L, arg, &size);
        return {text, size};
    }
    const qor::things::ThingDb& things = toolboxThings(L);
    const double value = lua_isnumber(L, arg) ? lua_tonumber(L, arg) : NAN;
    if (!(value >= 1 && value <= static_cast<double>(things.types.size()) && std::floor(value) == value))
        ::luaL_argerror(L, arg, "a type's number (qor.thingType's)");
    return things.types[static_cast<std::size_t>(value) - 1].name;
}

std::optional<std::uint8_t> optPeer(lua_State* L, int arg) {
    if (lua_isnoneornil(L, arg))
        return std::nullopt;
    const lua_Integer peer = luaL_checkinteger(L, arg);
    if (peer < 0 || peer > 255)
        ::luaL_argerror(L, arg, "not a player");
    return static_cast<std::uint8_t>(peer);
}

int checkIdList(lua_State* L, int arg, bool mayChange) {
    luaL_checktype(L, arg, LUA_TTABLE);
    if (mayChange && luau::lua_getreadonly(L, arg))
        ::luaL_argerror(L, arg, "a list it may change (not frozen)");
    const bool frozen = luau::pushReadonlyContents(L, arg);
    const int list = frozen ? lua_gettop(L) : arg;
    const int count = static_cast<int>(lua_objlen(L, list));
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, list, i);
        const bool id = lua_type(L, -1) == LUA_TNUMBER;
        lua_pop(L, 1);
        if (!id)
            luau::luaL_error(L, "the list's entry %d isn't an id", i);
    }
    if (frozen)
        lua_pop(L, 1);
    return count;
}

double optsNumber(lua_State* L, int table, const char* field, double low, double high, double fallback) {
    lua_getfield(L, table, field);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return std::clamp(fallback, low, high);
    }
    if (!lua_isnumber(L, -1))
        ::luaL_argerror(L, 4, "opts' numbers");
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    if (std::isnan(value))
        return fallback;
    return std::clamp(value, low, high);
}

void refuseInsideGridWalk(lua_State* L) {
    if (toolboxWorld(L).objectGrid.queryDepth > 0)
        luau::luaL_error(L, "the engine is walking the map's grid now (a hook inside an area's effect): ask after it");
}

void refuseWorldChange(lua_State* L, const char* native) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    if (mode.services.guardName)
        luau::luaL_error(L, "qor.%s changes the world: not inside %s (qor.after(1, ...) does it the next frame)",
                         native, mode.services.guardName);
}

bool pushHook(lua_State* L, const char* name) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    if (!mode.modeTableRef)
        return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, mode.modeTableRef);
    luau::lua_rawgetfield(L, -1, name);
    lua_remove(L, -2);
    if (lua_isfunction(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

bool isLeavingUnit(const ScriptedMode::Impl& mode, const qor::server::ServerObject& thing) {
    if (!mode.host || !thing.playerData || mode.host->noticeClients.empty())
        return false;
    for (const auto& [peer, notice] : mode.host->noticeClients) {
        auto it = mode.host->clients.find(peer);
        if (it != mode.host->clients.end() && it->second.objectId == thing.id)
            return true;
    }
    return false;
}

bool hasFunctionField(lua_State* L, const char* name) {
    const bool function = luau::lua_rawgetfield(L, -1, name) == LUA_TFUNCTION;
    lua_pop(L, 1);
    return function;
}

void setNumberField(lua_State* L, const char* name, double value) {
    lua_pushnumber(L, value);
    lua_setfield(L, -2, name);
}

void pushSayView(lua_State* L, std::string_view text) {
    lua_createtable(L, 0, 2);
    lua_pushliteral(L, "say");
    lua_setfield(L, -2, "kind");
    lua_pushlstring(L, text.data(), text.size());
    lua_setfield(L, -2, "text");
}

bool isSafeScriptName(std::string_view name) {
    return !name.empty() && name.find("..") == std::string_view::npos && name.front() != '/' &&
           name.find(':') == std::string_view::npos && name.find('\\') == std::string_view::npos;
}

bool adoptClientBundle(ScriptedMode::Impl& mode, ClientBundle&& prepared) {
    mode.bundle.sourceStamp = prepared.sourceStamp;
    if (!prepared.valid)
        return false;
    mode.bundle.contentId = prepared.contentId;
    mode.bundle.header = std::move(prepared.header);
    mode.bundle.records = std::move(prepared.records);
    mode.bundle.names = std::move(prepared.names);
    mode.bundle.valid = true;
    return true;
}

} // namespace qor::modes::script
