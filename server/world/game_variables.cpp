#include "server/world/game_variables.h"

#include "server/world/world.h"

#include <algorithm>

namespace qor::server {

void World::setVariable(std::string_view name, std::uint32_t kind, std::uint32_t value) {
    const auto it = std::find_if(gameVariables.begin(), gameVariables.end(),
                                 [name](const GameVariable& v) { return v.name == name; });
    if (it != gameVariables.end()) {
        it->kind = kind;
        it->value = value;
        return;
    }
    gameVariables.push_back({std::string(name), kind, value});
}

} // namespace qor::server
