// The host's side of the player who sits at the hosting program: his front
// end, which the world reaches through the mode hooks, the address of his
// client, the solo world's wait for his front end to load each map, and the
// end of the game told to everybody else.

#include "server/host/game_host.h"

#include "server/world/world.h"

#include <string>
#include <utility>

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

std::optional<std::uint8_t> GameHost::frontEndPeer() const {
    if (!localClientKnown)
        return std::nullopt;
    for (const auto& [peer, client] : clients)
        if (const auto at = peerEndpoint(peer); at && at->address == localClientAddress && at->port == localClientPort)
            return peer;
    return std::nullopt;
}

void GameHost::awaitFrontMap(std::optional<std::uint8_t> arrived) {
    const std::optional<std::uint8_t> front = frontEndPeer();
    if (!options.solo || !front || (arrived && arrived != front))
        return;
    awaitingFrontMap = true;
    frontMapWaitFrom = lastFrameMs;
}

void GameHost::endFrontMapWait(std::optional<std::uint8_t> readyPeer) {
    if (!awaitingFrontMap)
        return;
    const std::optional<std::uint8_t> front = frontEndPeer();
    if (!front || front == readyPeer)
        awaitingFrontMap = false;
}

bool GameHost::holdsForFrontMap() {
    if (!awaitingFrontMap)
        return false;
    if (lastFrameMs - frontMapWaitFrom < kFrontMapWaitMs)
        return true;
    awaitingFrontMap = false;
    if (options.logSink)
        options.logSink("solo: the front end hasn't loaded " + mapName + " after " +
                        std::to_string(kFrontMapWaitMs / 1000) + " s; the game goes on");
    return false;
}

bool GameHost::frontMapLoaded() {
    return std::exchange(awaitingFrontMap, false);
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
