// The toolbox's stock messages: notices, point effects, speech bubbles and
// the revokes of spells, abilities and field-guide creatures; a player's
// client key and the mode's options; the game's listed name and next map.

#include "modes/server/toolbox.h"
#include "modes/server/toolbox_natives.h"

#include "luau/runtime.h"
#include "qor/net/message_table.h"
#include "qor/strings/text_conversion.h"
#include "server/players/awards.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <cmath>

namespace qor::modes::script {

namespace {

using qor::server::ServerObject;
using qor::server::World;

constexpr std::uint8_t kInform = 0xA9;
constexpr std::uint8_t kGauntlet = 0xF0;
constexpr std::size_t kRevokesPerName = 4096;
constexpr std::size_t kRevokeNames = 1024;
constexpr std::size_t kRevokesPerSending = 30;
constexpr std::size_t kSaidUnits = 250;
constexpr const char* kWhole = "a whole number 0 to 2^32 - 1";

std::uint8_t checkCode(lua_State* L, int arg, const char* message) {
    const lua_Integer code = luaL_checkinteger(L, arg);
    if (code < 0 || code > 255)
        ::luaL_argerror(L, arg, message);
    return static_cast<std::uint8_t>(code);
}

void putU16(std::vector<std::uint8_t>& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

bool isMapNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

} // namespace

std::u16string sayableText(std::string_view text) {
    // Four bytes of UTF-8 make at most two units: what lies past those
    // bytes could never be said.
    std::u16string said = qor::strings::toUtf16(text.substr(0, std::min(text.size(), kSaidUnits * 4)));
    if (said.size() > kSaidUnits) {
        std::size_t cut = kSaidUnits;
        if (said[cut - 1] >= 0xD800 && said[cut - 1] < 0xDC00)
            --cut;
        said.resize(cut);
    }
    return said;
}

std::optional<std::string> scriptOptionValue(const ScriptedMode::Impl& mode, std::string_view key) {
    if (auto it = mode.context.options.find(std::string(key)); it != mode.context.options.end())
        return it->second;
    if (mode.package)
        for (const ModeOption& option : mode.package->manifest.options)
            if (option.key == key)
                return option.kind == ModeOption::Text
                           ? std::nullopt
                           : std::optional<std::string>(std::to_string(option.defaultValue));
    return std::nullopt;
}

int qorInform(lua_State* L) {
    const std::uint8_t code = checkCode(L, 1, "a code 0-255");
    const qor::net::SubMessageInfo* info = qor::net::subMessageInfo(kInform, code);
    const int length = info ? info->sizeToClient : 0;
    if (length < 2 || (length - 2) % 4 != 0)
        ::luaL_argerror(L, 1, "a notice the game has, made of u32s (a string's: qor.informString)");
    const int wanted = (length - 2) / 4;
    const int given = lua_gettop(L) - 1;
    if (given != wanted)
        luau::luaL_error(L, "inform %d carries %d numbers, not %d", code, wanted, given);
    std::vector<std::uint8_t> message{kInform, code};
    for (int arg = 2; arg <= given + 1; ++arg) {
        const auto value = static_cast<std::uint32_t>(checkWhole(L, arg, kWhole, 0, 4294967295LL));
        for (int i = 0; i < 4; ++i)
            message.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    toolboxWorld(L).queueMessage(std::move(message), 1, 0);
    return 0;
}

int qorInformString(lua_State* L) {
    ServerObject& unit = checkPlayerUnit(L, 1);
    World& world = toolboxWorld(L);
    std::size_t size = 0;
    const char* id = luaL_checklstring(L, 2, &size);
    world.queueMessage(qor::server::informStringMessage({id, size}, 0), 1, unit.id);
    return 0;
}

int qorEffect(lua_State* L) {
    const std::uint8_t op = checkCode(L, 1, "a message 0-255");
    const qor::net::MessageInfo& info = qor::net::messageInfo(op);
    if (!(info.name.size() > 6 && info.name.substr(0, 7) == "MSG_FX_" && info.sizeToClient == 5))
        ::luaL_argerror(L, 1, "a point effect's message (MSG_FX_*, {x, y})");
    const float y = checkPoint(L, 3);
    const float x = checkPoint(L, 2);
    World& world = toolboxWorld(L);
    std::vector<std::uint8_t> message{op};
    putU16(message, static_cast<std::uint16_t>(x));
    putU16(message, static_cast<std::uint16_t>(y));
    world.queueMessage(std::move(message), 0, 0);
    return 0;
}

int qorUnitSay(lua_State* L) {
    const ServerObject& speaker = checkThing(L, 1);
    std::size_t size = 0;
    const char* text = luaL_checklstring(L, 2, &size);
    const auto frames = static_cast<std::uint16_t>(checkWhole(L, 3, "frames 0-65535", 0, 65535));
    toolboxWorld(L).say(speaker, sayableText(std::string_view(text, size)), frames);
    return 0;
}

int qorRevoke(lua_State* L) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    std::size_t size = 0;
    const char* name = lua_type(L, 1) == LUA_TSTRING ? lua_tolstring(L, 1, &size) : nullptr;
    if (!name || size > 64)
        ::luaL_argerror(L, 1, "a player's name");
    const auto kind = static_cast<std::uint8_t>(
        checkWhole(L, 2, "0x11 a spell, 0x12 an ability, 0x13 a field guide's creature", 17, 19));
    const auto id = static_cast<std::uint16_t>(checkWhole(L, 3, "its number 0-65535", 0, 65535));
    const std::string key(name, size);
    auto owed = mode.revokesOwed.find(key);
    // Names are kept outside the VM's memory cap: their number is held too.
    if (owed == mode.revokesOwed.end() && mode.revokesOwed.size() >= kRevokeNames)
        ::luaL_argerror(L, 1, "too many revokes owed");
    if (owed != mode.revokesOwed.end() && owed->second.size() >= kRevokesPerName)
        ::luaL_argerror(L, 1, "too many revokes owed");
    if (owed == mode.revokesOwed.end())
        owed = mode.revokesOwed.emplace(key, std::deque<std::array<std::uint8_t, 4>>{}).first;
    owed->second.push_back({kGauntlet, kind, static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8)});
    return 0;
}

int qorSendRevokes(lua_State* L) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    World& world = toolboxWorld(L);
    if (mode.revokesSentFrame != world.frame) {
        mode.revokesSentFrame = world.frame;
        for (auto owed = mode.revokesOwed.begin(); owed != mode.revokesOwed.end();) {
            const qor::server::HostedPlayer* player = nullptr;
            for (const auto& [peer, client] : mode.host->clients)
                if (client.name == owed->first && !mode.isLeaving(peer)) {
                    player = &client;
                    break;
                }
            if (!player) {
                owed = mode.revokesOwed.erase(owed);
                continue;
            }
            const ServerObject* unit = world.objectById(player->objectId);
            if (!unit || !player->inGame) {
                ++owed;
                continue;
            }
            for (std::size_t i = 0; i < kRevokesPerSending && !owed->second.empty(); ++i) {
                const auto& record = owed->second.front();
                world.queueMessage({record.begin(), record.end()}, 1, unit->id);
                owed->second.pop_front();
            }
            owed = owed->second.empty() ? mode.revokesOwed.erase(owed) : std::next(owed);
        }
    }
    std::size_t left = 0;
    for (const auto& [name, records] : mode.revokesOwed)
        left += records.size();
    lua_pushnumber(L, static_cast<double>(left));
    return 1;
}

int qorClientKey(lua_State* L) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    const std::optional<std::uint8_t> peer = optPeer(L, 1);
    if (!peer)
        ::luaL_argerror(L, 1, "clientKey: a player's peer");
    const qor::net::HostTransport::Peer* record = mode.host ? mode.host->clientRecord(*peer) : nullptr;
    // A key is the mod's to see only when its manifest asks for keys.
    if (!record || !record->extended || record->keyDigest.empty() || !mode.package->manifest.clientKeys) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushlstring(L, record->keyDigest.data(), record->keyDigest.size());
    return 1;
}

int qorOption(lua_State* L) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    std::size_t size = 0;
    const char* key = luaL_checklstring(L, 1, &size);
    const std::optional<std::string> value = scriptOptionValue(mode, std::string_view(key, size));
    if (!value)
        lua_pushnil(L);
    else
        lua_pushlstring(L, value->data(), value->size());
    return 1;
}

int qorSetServerName(lua_State* L) {
    toolboxWorld(L);
    std::size_t size = 0;
    const char* name = lua_type(L, 1) == LUA_TSTRING ? lua_tolstring(L, 1, &size) : nullptr;
    if (!name || size >= 256)
        ::luaL_argerror(L, 1, "a name");
    if (size > 0)
        toolboxMode(L).host->setGameName(std::string_view(name, size));
    return 0;
}

int qorExitTo(lua_State* L) {
    std::size_t size = 0;
    const char* text = lua_type(L, 1) == LUA_TSTRING ? lua_tolstring(L, 1, &size) : nullptr;
    const std::string_view map = text ? std::string_view(text, size) : std::string_view{};
    bool ok = map.size() >= 5 && map.size() <= 36 && map.ends_with(".map");
    for (std::size_t i = 0; ok && i + 4 < map.size(); ++i) {
        ok = isMapNameCharacter(map[i]);
    }
    if (!ok)
        ::luaL_argerror(L, 1, "a map's name (Name.map: letters, digits, _ and -)");
    toolboxWorld(L).nextMapName = std::string(map);
    return 0;
}

} // namespace qor::modes::script
