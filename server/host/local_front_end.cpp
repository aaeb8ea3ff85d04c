// The host's side of the player who sits at the hosting program: his front
// end, which the world reaches through the mode hooks, the address of his
// client, and the end of the game told to everybody else.

#include "server/host/game_host.h"

#include "server/world/world.h"

namespace qor::server {

void GameHost::setHostClient(HostClient* client) {
    sim_.hostClient = client;
    world().hostClient = sim_.effectiveHostClient();
}

HostClient* GameHost::hostClient() const {
    return sim_.hostClient;
}

void GameHost::setLocalClient(std::uint32_t address, std::uint16_t port, bool known) {
    localClientAddress = address;
    localClientPort = port;
    localClientKnown = known;
}

void GameHost::serverQuit() {
    announceServerQuit();
}

std::uint32_t GameHost::quitPlayersLeft() const {
    std::uint32_t left = 0;
    for (const auto& [peer, client] : clients)
        if (quitAckOwed[peer])
            ++left;
    return left;
}

} // namespace qor::server
