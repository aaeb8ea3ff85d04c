#include "server/host/play_test_host.h"

#include "server/host/game_host.h"
#include "server/world/handler_atom.h"
#include "server/world/simulation.h"

namespace qor::server {

std::string_view GamePlayTestHost::currentMapName() const {
    mapName_ = host_.currentMapName();
    return mapName_;
}

Simulation& GamePlayTestHost::simulation() {
    return host_.simulation();
}

std::vector<PlayTestHost::ClientPlayer> GamePlayTestHost::clientPlayers() const {
    std::vector<ClientPlayer> out;
    out.reserve(host_.clients.size());
    for (const auto& [peer, client] : host_.clients)
        out.push_back({client.objectId, host_.isLocalClient(client)});
    return out;
}

std::vector<PlayTestHost::NamedObject> GamePlayTestHost::namedMapObjects() const {
    std::vector<NamedObject> out;
    const World& world = *host_.simulation().world;
    for (const auto& [id, object] : world.objects) {
        if (object.destroyed() || !object.typeAtom)
            continue;
        out.push_back({std::string(atomName(object.typeAtom)), object.x, object.y});
    }
    return out;
}

} // namespace qor::server
