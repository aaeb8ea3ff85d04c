// The lobby map: its parameters from the script, built by the map generator
// and written into the maps folder under the lobby's name.
#include "modes/delve/delve_director.h"
#include "modes/delve/rules_pool.h"
#include "modes/mapgen/arena.h"

#include <lua.hpp>

namespace qor::server {

qor::mapgen::ArenaParams DelveDirector::lobbyParams() {
    BorrowedRules rules;
    qor::mapgen::ArenaParams out;
    rules->invoke(
        rules->lobbyParams, 1, [](lua_State*) { return 0; },
        [&](lua_State* L) {
            if (lua_istable(L, -1))
                qor::mapgen::readArenaParams(L, -1, out, kLobbyMask, false);
        });
    return out;
}

std::filesystem::path DelveDirector::writeLobbyMap() {
    const qor::mapgen::ArenaParams params = lobbyParams();
    const qor::map::MapFile map = qor::mapgen::buildArena(*things_, params);
    return qor::mapgen::writeArena(options_.mapsFolder, options_.lobbyMap, map, *things_);
}

} // namespace qor::server
