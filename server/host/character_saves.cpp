// Character saves sent to clients: the "SAVEDATA" transfer a client asks for
// with MSG_REQUEST_SAVE_PLAYER or that a quest checkpoint or a dismissal
// sends, one in flight per client slot until the client answers it with
// MSG_GAUNTLET 27.

#include "server/host/game_host.h"

#include <algorithm>

namespace qor::server {

namespace {

constexpr std::uint8_t kSaveKind = 2;
constexpr std::uint8_t kGauntlet = 0xF0;
constexpr std::uint8_t kSaveInProgress = 28;

std::uint32_t slotBit(const HostedPlayer& client) {
    return 1u << (client.slot & 31);
}

} // namespace

std::uint32_t GameHost::clientModeFlags(std::uint8_t peer) {
    const std::uint32_t flags = world().flags;
    auto it = clients.find(peer);
    if (it == clients.end() || !options.playerModeFlags)
        return flags;
    return options.playerModeFlags(*this, peer, it->second, flags);
}

bool GameHost::sendSaveData(std::uint8_t peer, const HostedPlayer& client, const std::vector<std::uint8_t>& bytes) {
    const std::uint32_t bit = slotBit(client);
    if ((saveSentSlots & bit) || bytes.empty())
        return false;
    // Only a save the channel took is in flight: one it had no room for
    // must not hold back the next save nor a dismissal waiting on it.
    if (!xfers_.send(peer, kSaveKind, "SAVEDATA", bytes))
        return false;
    saveSentSlots |= bit;
    return true;
}

bool GameHost::requestSavePlayer(HostedPlayer& client) {
    World& w = world();
    const std::uint8_t peer = client.peer;
    ServerObject* unit = w.objectById(client.objectId);
    const bool player = unit && unit->playerData;
    if ((w.flags & world_flag::Quest) && !isLocalClient(client) &&
        (!client.inGame || !player || unit->playerData->loading)) {
        disconnectClient(peer, 2);
        return false;
    }
    if (!player)
        return true;
    if (!options.characterSaving || noticeClients.count(peer)) {
        sendSaveData(peer, client, std::vector<std::uint8_t>(8, 0));
        return true;
    }
    Fight ctx = fight();
    if (auto bytes = buildSaveData(ctx, *unit, static_cast<std::uint16_t>(peer + 256)))
        sendSaveData(peer, client, *bytes);
    return true;
}

bool GameHost::saveAnswered(HostedPlayer& client) {
    const std::uint32_t bit = slotBit(client);
    if (dropAfterSaveSlots & bit) {
        disconnectClient(client.peer, 4);
        return false;
    }
    saveSentSlots &= ~bit;
    const std::uint8_t done[3] = {kGauntlet, kSaveInProgress, 0};
    sendToPlayer(client.peer, done, false);
    return true;
}

void GameHost::sendCharacterSave(Fight& ctx, ServerObject& player) {
    auto it =
        std::find_if(clients.begin(), clients.end(), [&](const auto& e) { return e.second.objectId == player.id; });
    if (it == clients.end())
        return;
    const std::uint8_t peer = it->first;
    const std::optional<std::vector<std::uint8_t>> bytes =
        buildSaveData(ctx, player, static_cast<std::uint16_t>(peer + 256));
    if (!bytes)
        return;
    auto client = clients.find(peer);
    if (client == clients.end())
        return;
    const bool inFlight = (saveSentSlots & slotBit(client->second)) != 0;
    World& w = world();
    w.queueMessage({kGauntlet, kSaveInProgress, 1}, true, player.id);
    const bool started = sendSaveData(peer, client->second, *bytes);
    if (!inFlight && !started)
        w.queueMessage({kGauntlet, kSaveInProgress, 0}, true, player.id);
}

bool GameHost::sendCharacterSaveTo(std::uint8_t peer) {
    auto it = clients.find(peer);
    if (it == clients.end() || isLocalClient(it->second))
        return false;
    ServerObject* unit = world().objectById(it->second.objectId);
    if (!unit || !unit->playerData)
        return false;
    Fight ctx = fight();
    sendCharacterSave(ctx, *unit);
    return true;
}

} // namespace qor::server
