#include "client/headless_client.h"
#include "client/message_bytes.h"

#include "qor/net/message_table.h"
#include "qor/strings/text_conversion.h"

#include <fmt/format.h>

#include <exception>

namespace qor::client {

namespace {

bool isPowerOfTwo(std::uint32_t n) {
    return n != 0 && (n & (n - 1)) == 0;
}

// The 32-bit frame nearest `host` whose low 16 bits are `low`.
std::uint32_t widenFrame(std::uint32_t host, std::uint16_t low) {
    const std::uint32_t hostLow = host & 0xFFFF;
    std::uint32_t frame = (host & 0xFFFF0000u) | low;
    if (low < 0x4000 && hostLow >= 0xC000)
        frame += 0x10000; // the low half wrapped forwards
    else if (low >= 0xC000 && hostLow < 0x4000 && host >= 0x10000)
        frame -= 0x10000; // a late frame from before the wrap
    return frame;
}

} // namespace

void HeadlessClient::noteDropped(std::uint8_t code, std::size_t restSize, std::size_t consumed,
                                 const std::uint8_t* rest, const char* why) {
    auto& counts = why ? failedByCode_ : droppedByCode;
    const std::uint32_t count = ++counts[code];
    if (!isPowerOfTwo(count))
        return;
    std::string line =
        why ? fmt::format("{} (x{}) at message 0x{:02X}: {}", "gave up on the rest of a datagram", count, code, why)
            : fmt::format(
                  "dropped the rest of a datagram (x{}) at message 0x{:02X}, {} bytes, after "
                  "{} bytes: ",
                  count, code, restSize, consumed);
    if (!why)
        for (std::size_t i = 0; i < restSize && i < 48; ++i)
            line += fmt::format("{:02X} ", rest[i]);
    note(ClientEvent::Log, std::move(line));
}

void HeadlessClient::handlePayload(std::span<const std::uint8_t> payload) {
    std::size_t consumed = 0;
    std::uint32_t stamp = 0;
    while (consumed < payload.size()) {
        const std::uint8_t* rest = payload.data() + consumed;
        const std::size_t restSize = payload.size() - consumed;
        const std::uint16_t length = qor::net::messageLength(rest, restSize, qor::net::Direction::ServerToClient);
        if (length == 0xFFFF) {
            if (!things)
                break;
            try {
                const qor::net::UpdateStream update = qor::net::readUpdateStream(
                    rest, restSize, streamSlots, hostFrame,
                    [this](std::uint16_t id, std::uint16_t type) { return world.classFlagsOf(id, type); });
                const bool stale = stamp != 0 && stamp < hostFrame;
                world.applyUpdate(update, hostFrame, stale);
                if (messageTap)
                    messageTap(false, std::span<const std::uint8_t>(rest, update.length));
                if (stale) {
                    ++staleUpdates;
                } else {
                    localPositionKnown = true;
                    localX = update.header.x;
                    localY = update.header.y;
                    substepFraction = 0;
                    ++positionUpdates;
                    ++freshUpdates;
                }
                for (const auto& a : update.assignments) {
                    std::vector<std::uint8_t> alias{0xA5,
                                                    a.slot,
                                                    static_cast<std::uint8_t>(a.id),
                                                    static_cast<std::uint8_t>(a.id >> 8),
                                                    static_cast<std::uint8_t>(a.type),
                                                    static_cast<std::uint8_t>(a.type >> 8)};
                    for (int i = 0; i < 4; ++i)
                        alias.push_back(static_cast<std::uint8_t>(a.expiry >> (8 * i)));
                    send(std::move(alias));
                }
                if (update.length == 0)
                    break;
                consumed += update.length;
                continue;
            } catch (const std::exception& e) {
                note(ClientEvent::Log, std::string("update stream: ") + e.what());
                break;
            }
        }
        if (length == 0) {
            if (messageTap)
                messageTap(false, std::span<const std::uint8_t>(rest, restSize));
            if (rest[0] >= 0x21 && rest[0] <= 0x26)
                break;
            noteDropped(rest[0], restSize, consumed, rest, nullptr);
            break;
        }
        if (messageTap)
            messageTap(false, std::span<const std::uint8_t>(rest, length));
        try {
            dispatch(rest, length, stamp);
        } catch (const std::exception& e) {
            // A host's message that a decoder refuses ends this payload only.
            noteDropped(rest[0], restSize, consumed, rest, e.what());
            break;
        }
        consumed += length;
    }
    world.advancePredictions(hostFrame);
}

void HeadlessClient::dispatch(const std::uint8_t* m, std::size_t n, std::uint32_t& stamp) {
    world.apply(m, n, hostFrame);
    updateNavBlocks();
    const MessageBytes b{m, n};
    const bool connected =
        state == ClientState::AwaitingMap || state == ClientState::Downloading || state == ClientState::InGame;
    switch (m[0]) {
        case 0x27: {
            const std::uint32_t frame = widenFrame(hostFrame, b.u16(1));
            if (frame >= hostFrame)
                hostFrame = frame;
            stamp = frame;
            break;
        }
        case 0x28:
            hostFrame = stamp = b.u32(1);
            break;
        case 0x2B:
            // Only a joined client that has not left takes a new map.
            if (connected) {
                saveRequested = false;
                useMap(m, n);
            }
            break;
        case 0x2C:
            localPlayerId = b.u16(1);
            break;
        case 0x2D: {
            const std::uint16_t id = b.u16(1);
            const std::string name = b.text16(3, 25);
            const bool known = playerNames.contains(id);
            playerNames[id] = name;
            if (!known)
                note(ClientEvent::Joined, name, id, name);
            break;
        }
        case 0x2E: {
            const std::uint16_t id = b.u16(1);
            std::string name;
            if (auto it = playerNames.find(id); it != playerNames.end()) {
                name = it->second;
                playerNames.erase(it);
            }
            note(ClientEvent::Left, name, id, name);
            break;
        }
        case 0x4B:
        case 0x4C:
        case 0x60:
        case 0x61:
        case 0xE0:
            onItemReport(m, n);
            break;
        case 0xA8:
            onChat(m, n);
            break;
        case 0xA9:
            onInform(m, n);
            break;
        case 0xAA: {
            std::vector<std::uint8_t> ack{0xAB};
            for (int i = 0; i < 4; ++i)
                ack.push_back(static_cast<std::uint8_t>(stamp >> (8 * i)));
            send(std::move(ack));
            break;
        }
        case 0xB8:
            if (state == ClientState::Downloading)
                mapSendStart(m, n);
            break;
        case 0xB9:
            if (state == ClientState::Downloading)
                mapSendPacket(m, n);
            break;
        case 0xBA:
            if (state == ClientState::Downloading)
                mapSendAbort(m, n);
            break;
        case 0xC2:
            onTransfer(m, n);
            break;
        case 0xC5:
            disconnect(LeaveReason::Kicked, "kicked");
            break;
        case 0xC6:
            disconnect(LeaveReason::TimedOut, "timed out");
            break;
        case 0xC7:
            if (connected) {
                const std::uint8_t ack = 0xC8;
                connection.sendUnreliableNow(&ack, 1);
                leaveReason = LeaveReason::HostEnded;
                note(ClientEvent::Log, "the host has ended the game");
                leave();
            }
            break;
        case 0xCC: {
            // An ordered message inside an ordered message is refused: only
            // the host's outer sequence orders delivery.
            if (dispatching_)
                break;
            const std::uint16_t s = b.u16(1);
            if (static_cast<std::uint16_t>(nextImportantSeq - 1 - s) <= 9999)
                break;
            if (n > 4) {
                const std::uint8_t* inner = m + 4;
                const std::size_t innerSize = n - 4;
                const std::uint16_t innerLength =
                    qor::net::messageLength(inner, innerSize, qor::net::Direction::ServerToClient);
                if (innerLength == innerSize && inner[0] != 0xCC && !importantQueue.contains(s) &&
                    importantQueue.size() < kMaxImportantQueue) {
                    importantQueue[s] = {std::vector<std::uint8_t>(inner, inner + innerSize), now};
                    importantArrivals.insert(now);
                }
            }
            deliverImportant(stamp);
            break;
        }
        case 0xE1:
            quiverToRestore = b.u16(1) & 0x7FFF;
            break;
        case 0xF2: {
            const std::uint8_t part = b.u8(1), parts = b.u8(2), count = b.u8(3);
            if ((b.u16(4)) != (hostFrame & 0xFFFF))
                break;
            if (part == 0) {
                if (n > 11 && count != 0 && b.u16(6) == localPlayerId) {
                    if (Drawable* d = world.findMutable(localPlayerId); d && !d->predicted) {
                        d->x = b.u16(8);
                        d->y = b.u16(10);
                    }
                    if (localPositionKnown) {
                        localX = b.u16(8);
                        localY = b.u16(10);
                    }
                }
            } else if (part < parts) {
                for (std::size_t i = 0; i < count && 6 + 6 * i + 6 <= n; ++i) {
                    const std::size_t at = 6 + 6 * i;
                    const std::uint16_t id = b.u16(at);
                    if (Drawable* d = world.findMutable(id); d && !d->predicted) {
                        d->x = b.u16(at + 2);
                        d->y = b.u16(at + 4);
                    }
                    if (id == localPlayerId && localPositionKnown) {
                        localX = b.u16(at + 2);
                        localY = b.u16(at + 4);
                    }
                }
                ++positionUpdates;
                substepParts = parts;
                substepFraction = static_cast<double>(part) / static_cast<double>(parts);
            }
            break;
        }
        case 0xF3:
            onMapVote(m, n);
            break;
        case 0xF4:
        case 0xF5:
        case 0xF6:
        case 0xF7:
        case 0xF8:
            if (auto it = modeHandlers.find(m[0]); it != modeHandlers.end() && it->second)
                it->second(std::span<const std::uint8_t>(m, n));
            break;
        default:
            break;
    }
}

void HeadlessClient::deliverImportant(std::uint32_t& stamp) {
    // Past a gap held for 30 s, delivery goes on from the nearest waiting
    // number after the missing one (the numbers wrap).
    if (!importantQueue.empty() && !importantQueue.contains(nextImportantSeq) &&
        now - *importantArrivals.begin() > 30000) {
        auto nearest = importantQueue.lower_bound(nextImportantSeq);
        if (nearest == importantQueue.end())
            nearest = importantQueue.begin();
        nextImportantSeq = nearest->first;
    }
    while (true) {
        auto it = importantQueue.find(nextImportantSeq);
        if (it == importantQueue.end())
            break;
        const std::vector<std::uint8_t> bytes = std::move(it->second.bytes);
        importantArrivals.erase(importantArrivals.find(it->second.arrival));
        importantQueue.erase(it);
        ++nextImportantSeq;
        dispatching_ = true;
        try {
            dispatch(bytes.data(), bytes.size(), stamp);
        } catch (...) {
            dispatching_ = false;
            throw;
        }
        dispatching_ = false;
    }
}

} // namespace qor::client
