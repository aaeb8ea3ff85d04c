// Finding the lobby's things by walking the world in id order.

#include "modes/common/lobby_finder.h"

#include "server/world/handler_atom.h"
#include "server/world/world.h"

#include <algorithm>
#include <utility>

namespace qor::server::detail {

LobbyThingTypes lobbyThingTypes(const qor::modes::LobbyThings& names) {
    LobbyThingTypes types;
    for (const std::string& sign : names.signs)
        types.signs.push_back(handlerAtom(sign));
    types.portal = handlerAtom(names.portal);
    types.board = handlerAtom(names.board);
    return types;
}

LobbyThingIds findLobbyThings(const World& world, const LobbyThingTypes& types) {
    LobbyThingIds found;
    std::vector<std::pair<float, std::uint32_t>> signs;
    for (const auto& [id, object] : world.objects) {
        if (object.destroyed() || !object.typeAtom)
            continue;
        const HandlerAtom* type = object.typeAtom;
        if (std::find(types.signs.begin(), types.signs.end(), type) != types.signs.end())
            signs.emplace_back(object.x, id);
        else if (type == types.portal)
            found.portal = id;
        else if (type == types.board)
            found.board = id;
    }
    std::stable_sort(signs.begin(), signs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& sign : signs)
        found.signs.push_back(sign.second);
    return found;
}

} // namespace qor::server::detail
