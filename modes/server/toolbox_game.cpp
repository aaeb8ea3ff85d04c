// The toolbox's look at the game round the world: its players, frame,
// timer, end, limits, quest stage, boss rewards, teams and flags; and the
// random streams and number functions that compute exactly as the server
// does.

#include "modes/server/toolbox.h"
#include "modes/server/toolbox_natives.h"
#include "modes/server/toolbox_support.h"

#include "luau/runtime.h"
#include "qor/core/directions.h"
#include "server/host/flags_ball.h"
#include "server/host/game_rules.h"
#include "server/host/teams.h"
#include "server/world/fight.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <bit>
#include <cmath>
#include <limits>
#include <new>
#include <random>

namespace qor::modes::script {

namespace {

using qor::server::ServerObject;
using qor::server::Team;
using qor::server::World;

constexpr const char* kStreamMeta = "qor.mt19937";
constexpr std::uint32_t kGameOverBit = 0x8;
constexpr std::uint32_t kFramesPerSecond = 30;

// A team argument of joinTeam and removeTeam: 1-255, and the world has it.
Team& checkTeam(lua_State* L, int arg, World& world) {
    const auto id = static_cast<std::uint8_t>(checkWhole(L, arg, "a team's id", 1, 255));
    Team* team = qor::server::findTeam(world, id);
    if (!team)
        ::luaL_argerror(L, arg, "no such team");
    return *team;
}

// The next single-precision value after t away from zero.
float awayFromZero(float t, double x) {
    return std::nextafter(t, x < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity());
}

} // namespace

int qorPlayers(lua_State* L) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    lua_createtable(L, mode.host ? static_cast<int>(mode.host->clients.size()) : 0, 0);
    if (!mode.host)
        return 1;
    int n = 0;
    for (const auto& [peer, client] : mode.host->clients) {
        if (mode.isLeaving(peer))
            continue;
        mode.pushPlayer(L, peer);
        lua_rawseti(L, -2, ++n);
    }
    return 1;
}

int qorPlayer(lua_State* L) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    const lua_Integer peer = luaL_checkinteger(L, 1);
    if (peer < 0 || peer > 255 || !mode.host || !mode.host->clients.count(static_cast<std::uint8_t>(peer)) ||
        mode.isLeaving(static_cast<std::uint8_t>(peer))) {
        lua_pushnil(L);
        return 1;
    }
    mode.pushPlayer(L, static_cast<std::uint8_t>(peer));
    return 1;
}

int qorHasUi(lua_State* L) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    const std::optional<std::uint8_t> peer = optPeer(L, 1);
    const auto link = peer ? mode.uiPeers.find(*peer) : mode.uiPeers.end();
    lua_pushboolean(L, link != mode.uiPeers.end() && link->second.ready);
    return 1;
}

int qorFrame(lua_State* L) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    lua_pushnumber(L, mode.host ? mode.host->world().frame : 0);
    return 1;
}

int qorTimer(lua_State* L) {
    qor::server::Fight fight = toolboxFight(L);
    World& world = fight.world;
    if (lua_gettop(L) == 0) {
        const bool running = world.timerState != 0;
        // The end frame once passed leaves nothing: no wrap to 2^32 frames.
        const std::uint32_t left = running && world.timeLimitEnd > fight.frame ? world.timeLimitEnd - fight.frame : 0;
        lua_pushboolean(L, running);
        lua_pushnumber(L, static_cast<double>(static_cast<std::uint64_t>(left) * 1000 / kFramesPerSecond));
        return 2;
    }
    if (lua_type(L, 1) == LUA_TBOOLEAN && !lua_toboolean(L, 1)) {
        qor::server::sendTimerStatus(world, 0, fight.frame);
        return 0;
    }
    const double seconds = luaL_checknumber(L, 1);
    if (!(seconds >= 0 && seconds <= 86400))
        ::luaL_argerror(L, 1, "0-24 hours");
    world.timeLimitEnd = fight.frame + static_cast<std::uint32_t>(std::trunc(seconds * kFramesPerSecond));
    qor::server::sendTimerStatus(world, 1, fight.frame);
    return 0;
}

int qorGameOver(lua_State* L) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    World& world = toolboxWorld(L);
    lua_pushboolean(L, (world.flags & kGameOverBit) != 0 || mode.host->matchOverChange);
    return 1;
}

int qorLimits(lua_State* L) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    World& world = toolboxWorld(L);
    const bool looksLikeStock = mode.package && mode.package->manifest.gameFlags != 0;
    lua_pushnumber(L, looksLikeStock ? qor::server::scoreLimit(world) : 0);
    lua_pushnumber(L, looksLikeStock ? qor::server::timeLimit(world) : 0);
    return 2;
}

int qorAnyonePlaying(lua_State* L) {
    lua_pushboolean(L, qor::server::severalSidesInPlay(toolboxWorld(L)));
    return 1;
}

int qorQuestStage(lua_State* L) {
    lua_pushnumber(L, toolboxWorld(L).questStage);
    return 1;
}

int qorRewards(lua_State* L) {
    ServerObject& holder = checkThing(L, 1);
    const auto stage = static_cast<std::uint32_t>(checkWhole(L, 2, "a stage 0-1000", 0, 1000));
    const auto count = static_cast<std::int32_t>(checkWhole(L, 3, "a count 0-64", 0, 64));
    World& world = toolboxWorld(L);
    toolboxMode(L);
    checkThings(L);
    world.giveBossRewards(holder, stage, count);
    return 0;
}

int qorGameplay(lua_State* L) {
    World& world = toolboxWorld(L);
    lua_createtable(L, 0, 3);
    lua_pushboolean(L, (world.teamRules & 0x1) != 0);
    lua_setfield(L, -2, "teamDamage");
    lua_pushboolean(L, (world.teamRules & 0x2) != 0);
    lua_setfield(L, -2, "autoAssign");
    lua_pushboolean(L, (world.teamRules & 0x4) != 0);
    lua_setfield(L, -2, "teamPlay");
    return 1;
}

int qorJoinTeam(lua_State* L) {
    ServerObject& thing = checkThing(L, 1);
    World& world = toolboxWorld(L);
    Team& team = checkTeam(L, 2, world);
    toolboxMode(L);
    const std::uint32_t seed = world.frame % 2147483647U;
    std::minstd_rand once(seed == 0 ? 1 : seed);
    qor::server::joinTeam(world, team.id, thing, true, false, once, world.frame);
    return 0;
}

int qorRemoveTeam(lua_State* L) {
    const auto id = static_cast<std::uint8_t>(checkWhole(L, 1, "a team's id", 1, 255));
    World& world = toolboxWorld(L);
    Team* team = qor::server::findTeam(world, id);
    if (!team)
        ::luaL_argerror(L, 1, "no such team");
    qor::server::removeTeam(world, *team, true);
    return 0;
}

int qorTeamScore(lua_State* L) {
    const lua_Integer id = luaL_checkinteger(L, 1);
    World& world = toolboxWorld(L);
    Team* team = id >= 1 && id <= 255 ? qor::server::findTeam(world, static_cast<std::uint8_t>(id)) : nullptr;
    if (!team)
        ::luaL_argerror(L, 1, "no such team");
    const lua_Integer score = luaL_checkinteger(L, 2);
    qor::server::setTeamScore(world, *team, static_cast<std::int32_t>(score));
    return 0;
}

int qorFlagStatus(lua_State* L) {
    const lua_Integer team = luaL_checkinteger(L, 1);
    if (team < 0 || team > 255)
        ::luaL_argerror(L, 1, "no such team");
    World& world = toolboxWorld(L);
    const lua_Integer carrier = luaL_optinteger(L, 4, 0);
    const lua_Integer colour = luaL_checkinteger(L, 3);
    const lua_Integer state = luaL_checkinteger(L, 2);
    const ServerObject* holder =
        carrier >= 1 && carrier <= 0xFFFFFFFFLL ? world.objectById(static_cast<std::uint32_t>(carrier)) : nullptr;
    qor::server::sendFlagStatus(world, static_cast<std::uint8_t>(team), static_cast<std::uint8_t>(state),
                                static_cast<std::uint8_t>(colour), holder ? holder->networkNumber() : 0);
    return 0;
}

int qorRandom(lua_State* L) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    // The draw comes first: a call whose arguments fail still moves the stream.
    const double u = static_cast<double>(mode.random() - 1) / 2147483646.0;
    const int given = lua_gettop(L);
    if (given == 0) {
        lua_pushnumber(L, u);
        return 1;
    }
    if (given == 1) {
        const lua_Integer n = luaL_checkinteger(L, 1);
        if (n <= 0)
            ::luaL_argerror(L, 1, "random: an empty range");
        lua_pushnumber(L, std::trunc(static_cast<double>(n) * u) + 1);
        return 1;
    }
    const lua_Integer lo = luaL_checkinteger(L, 1);
    const lua_Integer hi = luaL_checkinteger(L, 2);
    if (hi < lo)
        ::luaL_argerror(L, 2, "random: an empty range");
    lua_pushnumber(L, static_cast<double>(lo) + std::trunc((static_cast<double>(hi) - lo + 1) * u));
    return 1;
}

int qorGameRandom(lua_State* L) {
    const auto n = static_cast<std::uint32_t>(checkWhole(L, 1, "a whole n, 1 to 2^32 - 1", 1, 4294967295LL));
    World& world = toolboxWorld(L);
    toolboxMode(L);
    if (!world.rng)
        luau::luaL_error(L, "no game yet (the world is there from start on)");
    lua_pushnumber(L, static_cast<std::uint32_t>((*world.rng)()) % n);
    return 1;
}

int qorF32(lua_State* L) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    const double x = luaL_checknumber(L, 1);
    bool truncate = true;
    if (mode.floatTruncation)
        truncate = *mode.floatTruncation;
    else if (mode.host)
        truncate = mode.host->simulation().options.roundTowardZero != 0;
    if (!std::isfinite(x)) {
        lua_pushnumber(L, static_cast<double>(static_cast<float>(x)));
        return 1;
    }
    // Narrowed toward zero whatever the thread's rounding is now.
    float t = static_cast<float>(x);
    if (std::fabs(static_cast<double>(t)) > std::fabs(x))
        t = std::nextafter(t, 0.0f);
    float result = t;
    if (!truncate && static_cast<double>(t) != x) {
        const float away = awayFromZero(t, x);
        const double below = std::fabs(x - static_cast<double>(t)), above = std::fabs(static_cast<double>(away) - x);
        if (above < below)
            result = away;
        else if (above == below)
            result = (std::bit_cast<std::uint32_t>(t) & 1U) == 0 ? t : away;
    }
    lua_pushnumber(L, static_cast<double>(result));
    return 1;
}

int qorCosf(lua_State* L) {
    lua_pushnumber(L, static_cast<double>(::cosf(static_cast<float>(luaL_checknumber(L, 1)))));
    return 1;
}

int qorSinf(lua_State* L) {
    lua_pushnumber(L, static_cast<double>(::sinf(static_cast<float>(luaL_checknumber(L, 1)))));
    return 1;
}

int qorMul32(lua_State* L) {
    constexpr const char* kWhole = "a whole number 0 to 2^32 - 1";
    const auto a = static_cast<std::uint32_t>(checkWhole(L, 1, kWhole, 0, 4294967295LL));
    const auto b = static_cast<std::uint32_t>(checkWhole(L, 2, kWhole, 0, 4294967295LL));
    lua_pushnumber(L, static_cast<std::uint32_t>(static_cast<std::uint64_t>(a) * b));
    return 1;
}

int qorMt19937(lua_State* L) {
    const auto seed = static_cast<std::uint32_t>(checkWhole(L, 1, "a whole number 0 to 2^32 - 1", 0, 4294967295LL));
    void* block = luau::lua_newuserdatadtor(L, sizeof(std::mt19937), [](void*) {});
    new (block) std::mt19937(seed);
    luaL_getmetatable(L, kStreamMeta);
    lua_setmetatable(L, -2);
    return 1;
}

int qorDirectionOf(lua_State* L) {
    constexpr const char* kFinite = "a finite number";
    const auto component = [L](int arg) {
        const double v = lua_isnumber(L, arg) ? lua_tonumber(L, arg) : NAN;
        if (!(v >= -10000000 && v <= 10000000))
            ::luaL_argerror(L, arg, kFinite);
        return static_cast<float>(v);
    };
    const float dx = component(1);
    const float dy = component(2);
    lua_pushinteger(L, qor::directionOf(dx, dy));
    return 1;
}

int qorDirectionVector(lua_State* L) {
    const auto d = static_cast<std::uint8_t>(checkWhole(L, 1, "a direction 0-255", 0, 255));
    const qor::DirectionVector v = qor::directionVector(d);
    lua_pushnumber(L, v.x);
    lua_pushnumber(L, v.y);
    return 2;
}

} // namespace qor::modes::script
