// The toolbox's teams, the match's end with its winner report, and the
// game's lock through the game host's access settings.

#include "modes/server/toolbox.h"
#include "modes/server/toolbox_natives.h"

#include "luau/runtime.h"
#include "qor/strings/text_conversion.h"
#include "server/host/game_rules.h"
#include "server/host/teams.h"
#include "server/world/fight.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace qor::modes::script {

namespace {

using qor::server::ServerObject;
using qor::server::Team;
using qor::server::World;

constexpr std::uint32_t kGameOverBit = 0x8;
constexpr std::size_t kNameBytes = 250;
constexpr std::size_t kMostAllowed = 256;

// The players of the first team slot in use with that id: distinct units
// in the world that are on the team and not a leaving peer's.
int teamPlayers(const ScriptedMode::Impl& mode, World& world, std::uint8_t id) {
    if (id == 0)
        return 0;
    const auto slot =
        std::find_if(world.teams.begin(), world.teams.end(), [id](const Team& t) { return t.active && t.id == id; });
    std::set<std::uint32_t> counted;
    for (const std::uint32_t member : slot->members) {
        const ServerObject* unit = world.objectById(member);
        if (unit && unit->playerData && unit->team == id && !isLeavingUnit(mode, *unit))
            counted.insert(member);
    }
    return static_cast<int>(counted.size());
}

} // namespace

int qorTeams(lua_State* L) {
    World& world = toolboxWorld(L);
    const ScriptedMode::Impl& mode = toolboxMode(L);
    lua_createtable(L, 16, 0);
    int n = 0;
    for (const Team& team : world.teams) {
        if (!team.active)
            continue;
        lua_createtable(L, 0, 5);
        setNumberField(L, "id", team.id);
        const std::string name = qor::strings::toUtf8(team.name);
        lua_pushlstring(L, name.data(), name.size());
        lua_setfield(L, -2, "name");
        setNumberField(L, "score", team.score);
        setNumberField(L, "colour", team.colour);
        setNumberField(L, "players", teamPlayers(mode, world, team.id));
        lua_rawseti(L, -2, ++n);
    }
    return 1;
}

int qorCreateTeam(lua_State* L) {
    std::size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    const auto colour = static_cast<std::uint8_t>(checkWhole(L, 2, "a colour 1-16", 1, 16));
    World& world = toolboxWorld(L);
    Team* team = qor::server::addTeam(world, 0);
    if (!team) {
        lua_pushnil(L);
        return 1;
    }
    team->colour = colour;
    // The name is UTF-8: decoded, then cut where a pair would not split.
    std::u16string name = qor::strings::toUtf16(std::string_view(text, std::min(size, kNameBytes)));
    std::size_t length = std::min(name.size(), Team::kMaxName);
    if (length < name.size() && length > 0 && name[length - 1] >= 0xD800 && name[length - 1] < 0xDC00)
        --length;
    team->setName(length, name.data(), 0);
    qor::server::queueBroadcast(world, qor::server::teamMessage(world, *team));
    lua_pushnumber(L, team->id);
    return 1;
}

int qorEndMatch(lua_State* L) {
    std::size_t size = 0;
    const char* kindText = luaL_checklstring(L, 1, &size);
    qor::server::Fight fight = toolboxFight(L);
    const std::string_view kind(kindText, size);
    std::uint8_t code = 0;
    if (kind == "player")
        code = qor::server::kDeathmatchWinner;
    else if (kind == "team")
        code = qor::server::kDeathmatchTeamWinner;
    else if (kind == "flagTeam")
        code = qor::server::kFlagWinner;
    else if (kind == "ballTeam")
        code = qor::server::kFlagBallWinner;
    else
        ::luaL_argerror(L, 1, "team, player, flagTeam or ballTeam");
    std::uint16_t who = 0;
    if (code == qor::server::kDeathmatchWinner) {
        if (!lua_isnoneornil(L, 2) && !(lua_isnumber(L, 2) && lua_tonumber(L, 2) == 0))
            who = checkPlayerUnit(L, 2).networkNumber();
    } else {
        who = static_cast<std::uint16_t>(luaL_optinteger(L, 2, 0));
    }
    const std::uint8_t byTime = lua_toboolean(L, 3) ? 1 : 0;
    fight.world.flags |= kGameOverBit;
    qor::server::sendWinner(fight.world, code, who, byTime, fight.frame);
    return 0;
}

int qorLock(lua_State* L) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    toolboxWorld(L);
    if (mode.locked)
        return 0;
    qor::server::AccessSettings settings = mode.host->accessSettings();
    mode.savedAccessByte = settings.allowListOnly;
    mode.savedAllowList = settings.allowList;
    settings.allowListOnly = 1;
    for (const auto& [peer, client] : mode.host->clients)
        if (std::find(settings.allowList.begin(), settings.allowList.end(), client.name) == settings.allowList.end())
            settings.allowList.push_back(client.name);
    mode.host->setAccessSettings(settings);
    mode.locked = true;
    mode.lockChanged = true;
    return 0;
}

int qorUnlock(lua_State* L) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    toolboxWorld(L);
    if (!mode.locked)
        return 0;
    qor::server::AccessSettings settings = mode.host->accessSettings();
    settings.allowListOnly = mode.savedAccessByte;
    settings.allowList = mode.savedAllowList;
    mode.host->setAccessSettings(settings);
    mode.locked = false;
    mode.lockChanged = true;
    return 0;
}

int qorAllow(lua_State* L) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    toolboxWorld(L);
    std::size_t size = 0;
    const char* text = lua_type(L, 1) == LUA_TSTRING ? lua_tolstring(L, 1, &size) : nullptr;
    if (!text || size < 1 || size > 64)
        ::luaL_argerror(L, 1, "a player's name");
    const std::string name(text, size);
    qor::server::AccessSettings settings = mode.host->accessSettings();
    if (lua_toboolean(L, 2)) {
        if (settings.allowList.size() >= kMostAllowed)
            ::luaL_argerror(L, 1, "the allowed list is full");
        settings.allowList.push_back(name);
    } else {
        std::erase(settings.allowList, name);
    }
    mode.host->setAccessSettings(settings);
    return 0;
}

} // namespace qor::modes::script
