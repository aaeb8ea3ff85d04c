#include "modes/script/lobby_things.h"

#include <stdexcept>

namespace qor::modes {

LobbyThings readLobbyThings(const LuauData& table) {
    LobbyThings out;
    const LuauData& signs = table.field("signs");
    for (const LuauData& sign : signs.list())
        out.signs.push_back(sign.asString());
    if (out.signs.empty())
        throw std::runtime_error(signs.path + " names no sign");
    out.portal = table.field("portal").asString();
    out.board = table.field("board").asString();
    if (table.fields.size() != 3)
        throw std::runtime_error(table.path + " has " + std::to_string(table.fields.size()) +
                                 " fields, not 3 (signs, portal, board)");
    return out;
}

} // namespace qor::modes
