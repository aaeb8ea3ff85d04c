// The chat commands for players of stock clients, which have no Tide
// screens: the script's onChat answers whether the mode took the line.

#include "modes/tide/tide_director.h"

#include "server/host/game_host.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <lua.hpp>

namespace qor::server {

bool TideDirector::chatLine(GameHost& host, std::uint8_t peer, std::u16string_view line) {
    std::string lower;
    lower.reserve(line.size());
    bool ascii = true;
    for (const char16_t unit : line) {
        if (unit < 128) {
            const auto c = static_cast<char>(unit);
            lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        } else {
            lower += '?';
            ascii = false;
        }
    }
    World& world = host.world();
    const auto player = host.clients.find(peer);
    const bool inGame = player != host.clients.end();
    const std::string name = inGame ? player->second.name : std::string();
    ServerObject* unit = inGame ? world.objectById(player->second.objectId) : nullptr;
    Runner* runner = phase == 2 ? runnerOfPeer(host, peer) : nullptr;
    bool taken = false;
    HandGuard hand(*this, &host, unit, runner, world.frame);
    rule(
        Rule::onChat, 1,
        [&](lua_State* L) {
            lua_pushnumber(L, peer);
            lua_pushboolean(L, inGame);
            lua_pushlstring(L, name.data(), name.size());
            if (unit)
                lua_pushnumber(L, unit->id);
            else
                lua_pushnil(L);
            lua_pushlstring(L, lower.data(), lower.size());
            lua_pushboolean(L, ascii);
            lua_pushnumber(L, static_cast<double>(line.size()));
            lua_pushboolean(L, runner != nullptr);
            return 8;
        },
        [&taken](lua_State* L) { taken = lua_toboolean(L, -1) != 0; });
    return taken;
}

bool TideDirector::onChatLine(GameHost& host, std::uint8_t peer, std::u16string_view line) {
    try {
        return chatLine(host, peer, line);
    } catch (const std::exception& e) {
        reportFailure("a chat line", e);
        return false;
    }
}

} // namespace qor::server
