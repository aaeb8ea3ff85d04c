// The host's sends and lookups: reliable messages that wait for clients
// still joining, broadcasts, the transport's per-peer operations, the player
// lookups, the latency report, the quit announcement and the game settings.

#include "server/host/game_host.h"

#include "qor/net/message_codec.h"

#include <algorithm>

namespace qor::server {

bool GameHost::sendReliable(std::uint8_t peer, std::span<const std::uint8_t> bytes) {
    try {
        return transport.sendReliable(peer, bytes.data(), bytes.size());
    } catch (const std::exception&) {
        return false;
    }
}

bool GameHost::sendReliableAt(std::uint8_t peer, std::span<const std::uint8_t> bytes, std::uint32_t ms) {
    return transport.sendReliableNow(peer, bytes.data(), bytes.size(), static_cast<std::int32_t>(ms));
}

bool GameHost::sendUnreliable(std::uint8_t peer, std::span<const std::uint8_t> bytes) {
    try {
        return transport.sendUnreliable(peer, bytes.data(), bytes.size());
    } catch (const std::exception&) {
        return false;
    }
}

void GameHost::flushPeer(std::uint8_t peer) {
    transport.flushUnreliable(peer);
}

void GameHost::closePeer(std::uint8_t peer) {
    transport.removePeer(peer);
}

void GameHost::setPeerHold(std::uint8_t peer, bool hold) {
    transport.setHeld(peer, hold);
}

std::optional<qor::net::Endpoint> GameHost::peerEndpoint(std::uint8_t peer) const {
    return transport.peerEndpoint(peer);
}

bool GameHost::peerHasExtension(std::uint8_t peer) const {
    const auto* p = transport.peer(peer);
    return p && p->extended;
}

std::uint32_t GameHost::peerLatency(std::uint8_t peer) const {
    if (peer >= 128 || !transport.peer(peer))
        return 0;
    const std::int32_t average = transport.pingStats(peer).average;
    return average > 0 ? static_cast<std::uint32_t>(average) : 0;
}

void GameHost::queuePending(HostedPlayer& client, std::span<const std::uint8_t> bytes, bool welcomedOnly) {
    // A client that never becomes ready must not hold the host's memory:
    // past the cap nothing more is queued and the client is dropped.
    if (client.pendingBytes + bytes.size() > kMaxPendingBytes) {
        if (std::find(overflowDrops.begin(), overflowDrops.end(), client.peer) == overflowDrops.end())
            overflowDrops.push_back(client.peer);
        return;
    }
    client.pendingMessages.push_back({std::vector<std::uint8_t>(bytes.begin(), bytes.end()), welcomedOnly});
    client.pendingBytes += bytes.size();
}

void GameHost::sendToPlayer(std::uint8_t peer, std::span<const std::uint8_t> bytes, bool welcomedOnly) {
    auto it = clients.find(peer);
    if (it == clients.end())
        return;
    HostedPlayer& c = it->second;
    if (!c.inGame) {
        queuePending(c, bytes, welcomedOnly);
        return;
    }
    if (!welcomedOnly || c.welcomed)
        sendReliable(peer, bytes);
}

void GameHost::broadcast(std::span<const std::uint8_t> bytes, bool welcomedOnly, std::uint32_t exclude) {
    const int excluded = exclude >= 256 ? static_cast<int>(exclude - 256) : -1;
    for (auto& [peer, c] : clients) {
        if (peer == excluded)
            continue;
        if (c.inGame) {
            if (!welcomedOnly || c.welcomed)
                sendReliable(peer, bytes);
        } else if (c.welcomed) {
            queuePending(c, bytes, welcomedOnly);
        }
    }
}

void GameHost::flushClientMessages(HostedPlayer& client) {
    std::vector<PendingMessage> pending = std::move(client.pendingMessages);
    client.pendingMessages.clear();
    client.pendingBytes = 0;
    for (const PendingMessage& m : pending)
        if (!m.welcomedOnly || client.welcomed)
            sendReliable(client.peer, m.bytes);
}

bool GameHost::sendExtensionMessage(std::uint8_t peer, std::span<const std::uint8_t> bytes) {
    if (!clients.count(peer) || !transport.peer(peer) || !peerHasExtension(peer))
        return false;
    return sendReliable(peer, bytes);
}

GameHost::PlayerVote& GameHost::addVote(std::uint32_t kind, std::uint32_t target, std::uint8_t needed,
                                        std::uint8_t sameTeam) {
    const bool first = votes.empty();
    votes.insert(votes.begin(), PlayerVote{kind, target, 0, 0, needed, sameTeam});
    if (first) {
        const std::uint8_t open[3] = {0xEE, 0x06, 0x01};
        broadcast(open, true, 0);
    }
    return votes.front();
}

void GameHost::removeVote(std::size_t index) {
    if (index >= votes.size())
        return;
    const PlayerVote vote = votes[index];
    votes.erase(votes.begin() + static_cast<std::ptrdiff_t>(index));
    if (vote.kind == 2) {
        const std::uint8_t ended[2] = {0xEE, 0x07};
        std::vector<std::uint8_t> peers;
        for (const auto& [peer, c] : clients)
            if (vote.voters & (1u << (c.slot & 31)))
                peers.push_back(peer);
        for (std::uint8_t peer : peers)
            sendToPlayer(peer, ended, true);
    }
    if (votes.empty()) {
        const std::uint8_t closed[3] = {0xEE, 0x06, 0x00};
        broadcast(closed, true, 0);
    }
}

ServerObject* GameHost::playerObject(std::uint8_t peer) const {
    auto it = clients.find(peer);
    if (it == clients.end())
        return nullptr;
    return world().objectById(it->second.objectId);
}

bool GameHost::isLocalClient(const HostedPlayer& client) const {
    if (options.solo && (client.slot & 31) == 31)
        return true;
    if (!localClientKnown)
        return false;
    const auto endpoint = peerEndpoint(client.peer);
    return endpoint && endpoint->address == localClientAddress && endpoint->port == localClientPort;
}

bool GameHost::isLocalPlayer(std::uint8_t peer) const {
    auto it = clients.find(peer);
    return it != clients.end() && isLocalClient(it->second);
}

void GameHost::reportLatencyTick() {
    if (periodicJobDone && lastFrameMs - lastPeriodicJobMs <= 500)
        return;
    reportLatency();
    periodicJobDone = true;
    lastPeriodicJobMs = lastFrameMs;
}

std::uint32_t GameHost::playerLatency(std::uint8_t peer) const {
    if (!isLocalPlayer(peer))
        return peerLatency(peer);
    std::uint32_t smallest = 0, sum = 0, count = 0;
    for (const auto& [other, c] : clients) {
        if (other == peer || other >= 128)
            continue;
        const std::uint32_t l = peerLatency(other);
        if (l == 0)
            continue;
        smallest = count == 0 ? l : std::min(smallest, l);
        sum += l;
        ++count;
    }
    switch (ownLatencyMode) {
        case 1:
            return smallest;
        case 2:
            return count ? sum / count : 0;
        case 3:
            return ownLatencyValue;
        default:
            return 0;
    }
}

void GameHost::reportLatency() {
    std::vector<const HostedPlayer*> bySlot;
    for (const auto& [peer, c] : clients)
        bySlot.push_back(&c);
    if (bySlot.empty())
        return;
    std::stable_sort(bySlot.begin(), bySlot.end(),
                     [](const HostedPlayer* a, const HostedPlayer* b) { return a->slot < b->slot; });
    std::size_t start = 0;
    if (lastLatencySlot) {
        auto it = std::find_if(bySlot.begin(), bySlot.end(),
                               [&](const HostedPlayer* c) { return c->slot > *lastLatencySlot; });
        start = it == bySlot.end() ? 0 : static_cast<std::size_t>(it - bySlot.begin());
    }
    const HostedPlayer* chosen = nullptr;
    for (std::size_t n = 0; n < bySlot.size(); ++n) {
        const HostedPlayer* c = bySlot[(start + n) % bySlot.size()];
        lastLatencySlot = c->slot;
        if (isLocalClient(*c) || (c->peer < 128 && peerLatency(c->peer) != 0)) {
            chosen = c;
            break;
        }
    }
    if (!chosen)
        return;
    qor::net::ReportAllLatency m;
    m.playerId = static_cast<std::uint16_t>(chosen->objectId);
    m.latency = static_cast<std::uint16_t>(playerLatency(chosen->peer));
    const std::vector<std::uint8_t> bytes = qor::net::encodeToBytes(m);
    for (const auto& [peer, c] : clients)
        sendUnreliable(peer, bytes);
}

void GameHost::announceServerQuit() {
    if (quitting)
        return;
    quitting = true;
    quitAcksPending = 0;
    quitAckOwed.fill(false);
    int own = -1;
    for (const auto& [peer, c] : clients) {
        if (isLocalClient(c)) {
            own = peer;
            continue;
        }
        ++quitAcksPending;
        quitAckOwed[peer] = true;
    }
    if (quitAcksPending == 0)
        return;
    const std::uint8_t quit = 0xC7;
    broadcast(std::span<const std::uint8_t>(&quit, 1), true, own >= 0 ? 256u + static_cast<std::uint32_t>(own) : 0);
}

std::vector<std::uint8_t> GameHost::gameSettingsMessages(bool full, std::optional<std::uint32_t> modeFlags) {
    std::vector<std::uint8_t> bytes = qor::net::encodeToBytes(gameSettingsRecord(world().frame, modeFlags));
    if (full) {
        const std::vector<std::uint8_t> second = qor::net::encodeToBytes(gameSettings2Record());
        bytes.insert(bytes.end(), second.begin(), second.end());
    }
    return bytes;
}

void GameHost::sendGameSettings(bool full) {
    if (options.playerModeFlags) {
        std::vector<std::uint8_t> peers;
        for (const auto& [peer, c] : clients)
            peers.push_back(peer);
        for (std::uint8_t peer : peers) {
            auto it = clients.find(peer);
            if (it == clients.end())
                continue;
            const std::uint32_t flags = playerModeFlagsFor(peer, it->second) & 0x7FFF0;
            sendToPlayer(peer, gameSettingsMessages(full, flags), true);
        }
        return;
    }
    broadcast(gameSettingsMessages(full, std::nullopt), false, 0);
}

void GameHost::setPlayersImmortal(bool on) {
    playersImmortal = on;
    world().playersImmortal = on ? 1 : 0;
}

void GameHost::setEditHold(bool on) {
    editHold = on;
    world().editHold = on ? 1 : 0;
}

} // namespace qor::server
