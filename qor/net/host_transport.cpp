#include "qor/net/host_transport.h"

#include "qor/core/endian.h"
#include "qor/core/format_error.h"
#include "qor/net/message_table.h"
#include "qor/net/scramble.h"

#include <algorithm>
#include <utility>

namespace qor::net {

namespace {

std::int32_t elapsed(std::int32_t now, std::int32_t since) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(since));
}

std::uint32_t initialSeed(const HostTransport::Config& config) {
    if (config.seed)
        return *config.seed;
    std::random_device source;
    return source();
}

} // namespace

// Byte 0 of a datagram carries a peer id in seven bits: ids stay below 128.
HostTransport::HostTransport(const Config& config) : config_(config), keys_(initialSeed(config)) {
    config_.maxPeers = std::clamp(config_.maxPeers, 0, 127);
}

HostTransport::Peer* HostTransport::findPeer(std::uint8_t id) {
    auto it = peers_.find(id);
    return it == peers_.end() ? nullptr : &it->second;
}

const HostTransport::Peer* HostTransport::peer(std::uint8_t id) const {
    auto it = peers_.find(id);
    return it == peers_.end() ? nullptr : &it->second;
}

std::optional<Endpoint> HostTransport::peerEndpoint(std::uint8_t id) const {
    const Peer* p = peer(id);
    if (!p)
        return std::nullopt;
    return p->endpoint;
}

void HostTransport::report(EventKind kind, std::uint8_t id, std::vector<std::uint8_t> bytes) {
    events_.push_back({kind, id, std::move(bytes)});
}

void HostTransport::sendToPeer(Peer& peer, std::vector<std::uint8_t> datagram) {
    if (datagram.empty())
        return;
    scramble(datagram.data(), datagram.size(), peer.key);
    outgoing_.push_back({peer.endpoint, std::move(datagram)});
}

// While a peer has not shown that it knows its key, its acceptance (reliable
// packet 0) is resent in the clear: a lost acceptance must not stall the join.
void HostTransport::sendCollected(Peer& peer, std::vector<std::vector<std::uint8_t>>& datagrams) {
    for (std::vector<std::uint8_t>& datagram : datagrams) {
        if (peer.pending && !peer.heardScrambled && datagram.size() >= 2 && datagram[0] == 0x80 && datagram[1] == 0)
            outgoing_.push_back({peer.endpoint, std::move(datagram)});
        else
            sendToPeer(peer, std::move(datagram));
    }
    datagrams.clear();
}

void HostTransport::resendAcceptanceInTheClear(Peer& peer, std::int32_t now) {
    std::vector<std::uint8_t> acceptance = peer.channel.takePacket(0, now);
    if (!acceptance.empty())
        outgoing_.push_back({peer.endpoint, std::move(acceptance)});
}

void HostTransport::normalSend(Peer& peer) {
    scratchList_.clear();
    peer.channel.collectInto(now_, scratchList_);
    sendCollected(peer, scratchList_);
}

void HostTransport::receive(const Endpoint& from, const std::uint8_t* bytes, std::size_t length, std::int32_t now) {
    now_ = now;
    if (length <= 2)
        return;
    std::uint8_t id = 0;
    Peer* found = nullptr;
    for (auto& [peerId, p] : peers_) {
        if (p.endpoint == from) {
            id = peerId;
            found = &p;
            break;
        }
    }
    if (!found) {
        const std::uint8_t c = bytes[2];
        const bool joinCode = c == 12 || (c >= 14 && c <= 20);
        if (bytes[0] == 0xFF) {
            if (c == 0) {
                if (!closed)
                    handleConnect(from, bytes, length, now);
            } else if (joinCode) {
                handleConnectionless(from, bytes, length, now);
            }
        } else if (joinCode || (bytes[0] == 0 && c == 0xF0)) {
            handleConnectionless(from, bytes, length, now);
        }
        return;
    }
    Peer& p = *found;
    // A client that missed its acceptance repeats its connect, the three
    // bytes 0xFF, b1, 0x00, in the clear: answer it with the acceptance
    // again, also in the clear. It is told apart before anything is
    // unscrambled, since under the key 0xFF ^ id (or 0x7F ^ id) it reads as
    // the peer's own packet and would pass for proof that the client knows
    // its key. Its own first packets that read so in the clear are longer
    // (the one that carries CLIENT_ACCEPT, from peer 96 under key 0x1F).
    if (p.pending && !p.heardScrambled && length == 3 && bytes[0] == 0xFF && bytes[2] == 0) {
        if (!closed)
            resendAcceptanceInTheClear(p, now);
        return;
    }
    scratch_.assign(bytes, bytes + length);
    scramble(scratch_.data(), scratch_.size(), p.key);
    const std::uint8_t* d = scratch_.data();
    if (d[0] == 0xFF && d[2] == 0) { // a repeated connect, scrambled with the key
        if (!closed) {
            const std::uint8_t code = peerCount() < config_.maxPeers ? 4 : 2;
            sendToPeer(p, {0x00, d[1], code});
        }
        return;
    }
    if ((d[0] & 0x7F) != id) {
        // A longer connect in the clear (nothing of the peer's own).
        if (p.pending && !p.heardScrambled && !closed && bytes[0] == 0xFF && bytes[2] == 0) {
            resendAcceptanceInTheClear(p, now);
        } else {
            countGarbage(p);
        }
        return;
    }
    // Bounds of the acknowledgements the peer can truly send: from the last
    // one taken up to the next packet the host will number.
    const std::uint8_t ackLow = p.channel.lastAck;
    const std::uint8_t ackHigh = p.channel.nextSeq;
    const ReliableChannel::Received got = p.channel.receive(d, length);
    if (!got.accepted)
        return;
    p.heardScrambled = true;
    p.lastHeardFrame = frame;
    closeAckLow_ = ackLow;
    closeAckHigh_ = ackHigh;
    const bool reliable = (d[0] & 0x80) != 0;
    if (p.pending) {
        if (reliable || got.ack) {
            // Pending peers take no player's place: the game is full when
            // the joined ones fill it.
            if (peerCount() - static_cast<std::int32_t>(pendingCount()) >= config_.maxPeers) {
                removePeer(id);
                return;
            }
            if (length > 4 && d[4] == 0x20) {
                p.pending = false;
                noteJoined(p.endpoint.address, now);
                report(EventKind::Messages, id, std::vector<std::uint8_t>(d + 4, d + length));
            }
        }
        if (got.ack)
            report(EventKind::Messages, id, {0x26, *got.ack});
        return;
    }
    if (got.ack)
        report(EventKind::Messages, id, {0x26, *got.ack});
    if (d[2] >= 32)
        report(EventKind::Messages, id, std::vector<std::uint8_t>(d + 2, d + length));
    else
        handleTransport(id, p, d, length);
}

void HostTransport::handleTransport(std::uint8_t id, Peer& p, const std::uint8_t* d, std::size_t length) {
    std::size_t at = 2;
    while (at < length) {
        const std::uint8_t code = d[at];
        if (code >= 32) {
            report(EventKind::Messages, id, std::vector<std::uint8_t>(d + at, d + length));
            return;
        }
        const std::uint16_t size = messageInfo(code).size;
        if (size == 0 || size == kVariableSize || at + size > length)
            return;
        const std::uint8_t* m = d + at;
        switch (code) {
            case 6: { // the client's ping: answer with a pong
                report(EventKind::Messages, id, {0x25});
                const std::uint32_t t = loadLe32(m + 1);
                if (id < 128)
                    pingStats_[id].lastPing = static_cast<std::int32_t>(t);
                std::vector<std::uint8_t> pong{0x00, p.channel.expected, 0x08};
                for (int i = 0; i < 4; ++i)
                    pong.push_back(static_cast<std::uint8_t>(t >> (8 * i)));
                sendToPeer(p, std::move(pong));
                return;
            }
            case 9: // the client's pong came back: one round-trip sample
                if (id < 128) {
                    PingStats& stats = pingStats_[id];
                    const std::int32_t sample = elapsed(static_cast<std::int32_t>(loadLe32(m + 1)), stats.lastPing);
                    if (sample >= 1 && sample <= 999) {
                        stats.samples[static_cast<std::size_t>(stats.ringIndex)] = sample;
                        stats.ringIndex = (stats.ringIndex + 1) % 5;
                        if (stats.ringIndex == 0) {
                            std::int32_t sum = 0;
                            for (std::int32_t s : stats.samples)
                                sum += s;
                            stats.average = sum / 5;
                        }
                    }
                }
                return;
            case 10: {
                // The close is a one-byte message under a one-byte key: it
                // counts only in sequence with the peer's traffic (a reliable
                // packet with the expected number, or an acknowledgement the
                // peer can truly send), and not while the endpoint sends
                // datagrams that don't unscramble (someone trying keys).
                const bool reliable = (d[0] & 0x80) != 0;
                const auto inWindow = static_cast<std::uint8_t>(d[1] - closeAckLow_) <=
                                      static_cast<std::uint8_t>(closeAckHigh_ - closeAckLow_);
                if (!reliable && !inWindow) {
                    countGarbage(p);
                    return;
                }
                if (garbageNow(p) > kMaxGarbagePerSecond)
                    return;
                report(EventKind::Closed, id, {0x22});
                removePeer(id);
                return;
            }
            case 31:
                if (p.channel.acknowledge(m[1]))
                    report(EventKind::Messages, id, {0x26, m[1]});
                break;
            default:
                return;
        }
        at += size;
    }
}

void HostTransport::tick(std::int32_t now) {
    now_ = now;
    tickJoinPings(now);
    if (refusalsHeldBack_ != 0)
        flushRefusalCount(now);
    for (auto& [id, p] : peers_) {
        if (!p.resendTimerStarted) {
            p.resendTimerStarted = true;
            p.lastResendCheck = now;
            if (!p.held)
                normalSend(p);
        } else if (elapsed(now, p.lastResendCheck) > 1000) {
            p.channel.markDue(now);
            p.lastResendCheck = now;
            if (p.held) {
                scratchList_ = p.channel.takeDue(now);
                sendCollected(p, scratchList_);
            } else {
                normalSend(p);
            }
        } else if (!p.held) {
            normalSend(p);
        }
    }
}

void HostTransport::setHeld(std::uint8_t id, bool held) {
    if (Peer* p = findPeer(id))
        p->held = held;
}

bool HostTransport::sendReliable(std::uint8_t id, const std::uint8_t* message, std::size_t length) {
    Peer* p = findPeer(id);
    if (!p)
        return false;
    try {
        p->channel.queue(message, length);
        return true;
    } catch (const FormatError&) {
        return false;
    }
}

bool HostTransport::sendUnreliable(std::uint8_t id, const std::uint8_t* message, std::size_t length) {
    Peer* p = findPeer(id);
    return p != nullptr && p->channel.addUnreliable(message, length);
}

bool HostTransport::sendReliableNow(std::uint8_t id, const std::uint8_t* message, std::size_t length,
                                    std::int32_t now) {
    Peer* p = findPeer(id);
    if (!p)
        return false;
    try {
        std::vector<std::vector<std::uint8_t>> datagrams = p->channel.sendNow(message, length, now);
        sendCollected(*p, datagrams);
        return true;
    } catch (const FormatError&) {
        return false;
    }
}

void HostTransport::flushUnreliable(std::uint8_t id) {
    if (Peer* p = findPeer(id))
        sendToPeer(*p, p->channel.takeUnreliable());
}

void HostTransport::removePeer(std::uint8_t id) {
    Peer* p = findPeer(id);
    if (!p)
        return;
    normalSend(*p);
    const std::uint8_t close = 0x0B;
    sendToPeer(*p, p->channel.makeUnreliable(&close, 1));
    peers_.erase(id);
}

void HostTransport::removeAllPeers() {
    while (!peers_.empty())
        removePeer(peers_.begin()->first);
}

void HostTransport::dropStalePending() {
    std::vector<std::uint8_t> stale;
    std::vector<std::uint8_t> silent;
    for (const auto& [id, p] : peers_) {
        if (p.pending && p.createdFrame + 300 < frame)
            stale.push_back(id);
        else if (!p.pending && elapsed(frame, p.lastHeardFrame) > kSilentPeerFrames)
            silent.push_back(id);
    }
    for (std::uint8_t id : stale) {
        noteUnanswered(peers_.at(id), now_);
        removePeer(id);
    }
    // A joined peer that went silent (its program ended, its line broke) is
    // gone: the game host hears of it like of a close.
    for (std::uint8_t id : silent) {
        removePeer(id);
        report(EventKind::Closed, id, {0x22});
    }
}

// Counts a datagram of the peer's endpoint that isn't its traffic; true while
// the count of this second is within bounds.
bool HostTransport::countGarbage(Peer& p) {
    if (elapsed(now_, p.garbageWindowStart) >= 1000 || elapsed(now_, p.garbageWindowStart) < 0) {
        p.garbageWindowStart = now_;
        p.garbageCount = 0;
    }
    ++p.garbageCount;
    return p.garbageCount <= kMaxGarbagePerSecond;
}

std::uint32_t HostTransport::garbageNow(const Peer& p) const {
    if (elapsed(now_, p.garbageWindowStart) >= 1000 || elapsed(now_, p.garbageWindowStart) < 0)
        return 0;
    return p.garbageCount;
}

} // namespace qor::net
