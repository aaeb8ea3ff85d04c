#pragma once

// The host options a configure hook's table may set (quest, questScreens,
// questMaps, forceClass, the four switches and serverName), read into the
// game host's options before the host is made.

#include "server/host/game_host.h"

#include <string_view>

struct lua_State;

namespace qor::modes::script {

class Generation;

// A map's name as configure's "map" takes it: one plain name, nothing that
// could lead out of the maps folder.
bool isConfigureMapName(std::string_view name);

// Reads the table at index into options; startingMap is the map the game
// starts on (empty when the host picks it). Throws std::runtime_error with
// the first bad key's text; options set before it stay set. The stack is
// left as it was.
void readConfigureOptions(lua_State* L, int index, qor::server::GameHost::Options& options,
                          const Generation& generation, std::string_view startingMap);

} // namespace qor::modes::script
