#include "qor/net/xfer_channel.h"

#include "qor/core/endian.h"
#include "qor/net/game_messages.h"

#include <algorithm>

namespace qor::net {

namespace {

constexpr std::uint8_t kXfer = 0xC2;

} // namespace

bool XferChannel::send(std::uint8_t peer, std::uint8_t kind, const std::string& name,
                       const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty() || bytes.size() > kMaxSize)
        return false;
    auto free = std::find_if(out_.begin(), out_.end(), [](const Outgoing& s) { return s.state == 0 && s.size == 0; });
    if (free == out_.end())
        return false;
    Outgoing& slot = *free;
    slot = Outgoing{};
    for (std::size_t at = 0, number = 1; at < bytes.size(); at += kChunkSize, ++number) {
        const std::size_t n = std::min(kChunkSize, bytes.size() - at);
        slot.chunks.push_back({static_cast<std::uint16_t>(number),
                               std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                         bytes.begin() + static_cast<std::ptrdiff_t>(at + n)),
                               0, 0});
    }
    slot.peer = peer;
    slot.state = 1;
    slot.size = static_cast<std::uint32_t>(bytes.size());
    slot.kind = kind;
    slot.name = name;
    XferStart start;
    start.kind = kind;
    start.size = slot.size;
    setText(start.name, name, 127);
    start.senderSlot = static_cast<std::uint8_t>(free - out_.begin());
    send_(peer, encodeToBytes(start), true);
    return true;
}

void XferChannel::copyChunk(Incoming& slot, const std::vector<std::uint8_t>& bytes) {
    if (slot.received < slot.size) {
        const std::size_t room = slot.size - slot.received;
        std::copy_n(bytes.begin(), std::min(room, bytes.size()), slot.data.begin() + slot.received);
    }
    slot.received += static_cast<std::uint32_t>(bytes.size());
    ++slot.nextChunk;
}

std::optional<XferChannel::Completed> XferChannel::receive(std::uint8_t sender, const std::uint8_t* m,
                                                           std::size_t length, std::uint32_t frame) {
    if (length <= 1 || m[0] != kXfer || m[1] > 6)
        return std::nullopt;
    switch (m[1]) {
        case 0: { // start
            if (length < 140)
                return std::nullopt;
            const std::uint32_t size = loadLe32(m + 4);
            if (size == 0 || size > kMaxSize)
                return std::nullopt;
            // One sender can't take every slot from the others, and all of
            // them together can't make the host hold more than a bound.
            // Nor can one address, however many peers it speaks as.
            const std::uint32_t address = address_ ? address_(sender) : sender;
            std::size_t held = 0;
            std::uint64_t heldBytes = 0;
            std::uint64_t fromAddress = 0;
            for (const Incoming& s : in_) {
                held += s.size != 0 && s.peer == sender ? 1 : 0;
                heldBytes += s.size != 0 && s.peer == sender ? s.size : 0;
                fromAddress += s.size != 0 && s.address == address ? s.size : 0;
            }
            if (held >= kMaxIncomingPerPeer || fromAddress + size > kMaxIncomingBytesPerAddress)
                return std::nullopt;
            auto freeSlot = [&] {
                return std::find_if(in_.begin(), in_.end(), [](const Incoming& s) { return s.size == 0; });
            };
            while (announcedBytes() + size > kMaxIncomingBytes || freeSlot() == in_.end())
                if (!reclaimFor(sender, heldBytes + size))
                    return std::nullopt;
            const auto free = freeSlot();
            Incoming& slot = *free;
            slot = Incoming{};
            slot.peer = sender;
            slot.kind = m[2];
            const std::uint8_t* name = m + 8;
            slot.name.assign(reinterpret_cast<const char*>(name),
                             static_cast<std::size_t>(std::find(name, name + 128, 0) - name));
            slot.size = size;
            slot.data.assign(size, 0);
            slot.lastActivity = frame;
            slot.startFrame = frame;
            slot.address = address;
            send_(sender, encodeToBytes(XferAccept{static_cast<std::uint8_t>(free - in_.begin()), m[136]}), true);
            return std::nullopt;
        }
        case 1: // accept
            if (length >= 4 && m[3] < kSlots) {
                Outgoing& slot = out_[m[3]];
                if (slot.peer == sender && slot.state != 0) {
                    slot.remoteSlot = m[2];
                    slot.state = 2;
                }
            }
            return std::nullopt;
        case 2: { // data
            if (length < 8)
                return std::nullopt;
            const std::uint16_t number = loadLe16(m + 4);
            send_(sender, encodeToBytes(XferAck{m[2], 0, number}), true);
            const std::uint16_t declared = loadLe16(m + 6);
            if (declared == 0 || m[2] >= kSlots)
                return std::nullopt;
            Incoming& slot = in_[m[2]];
            if (slot.size == 0 || slot.peer != sender)
                return std::nullopt;
            // Only progress keeps a slot alive: repeats and refused chunks
            // don't, so a sender that stops making progress loses its slot.
            const std::size_t n = std::min<std::size_t>(declared, length - 8);
            if (number == slot.nextChunk) {
                copyChunk(slot, std::vector<std::uint8_t>(m + 8, m + 8 + n));
                slot.lastActivity = frame;
            } else if (number > slot.nextChunk && number - slot.nextChunk <= kMaxEarlyChunks &&
                       slot.early.size() < kMaxEarlyChunks && !slot.early.contains(number) &&
                       slot.earlyBytes + n <= slot.size) {
                slot.earlyBytes += n;
                slot.early.emplace(number, std::vector<std::uint8_t>(m + 8, m + 8 + n));
                slot.lastActivity = frame;
            }
            // The early chunks are ordered by number: the ones that now follow
            // on are at the front.
            while (!slot.early.empty() && slot.early.begin()->first <= slot.nextChunk) {
                auto first = slot.early.begin();
                if (first->first == slot.nextChunk)
                    copyChunk(slot, first->second);
                slot.earlyBytes -= first->second.size();
                slot.early.erase(first);
            }
            if (slot.received == slot.size) {
                send_(slot.peer, encodeToBytes(XferDone{m[2]}), true);
                Completed done{slot.peer, slot.kind, std::move(slot.name), std::move(slot.data)};
                freeIncoming(slot);
                return done;
            }
            return std::nullopt;
        }
        case 3: // ack
            if (length >= 6) {
                const std::uint16_t number = loadLe16(m + 4);
                for (Outgoing& slot : out_) {
                    if (slot.state == 0 || slot.peer != sender || slot.remoteSlot != m[2])
                        continue;
                    std::erase_if(slot.chunks, [&](const Chunk& c) { return c.number == number; });
                    break;
                }
            }
            return std::nullopt;
        case 4: // done
        case 6: // abort
            if (length >= (m[1] == 4 ? 3u : 4u)) {
                for (Outgoing& slot : out_) {
                    if (slot.state == 2 && slot.peer == sender && slot.remoteSlot == m[2]) {
                        freeOutgoing(slot);
                        break;
                    }
                }
            }
            return std::nullopt;
        case 5: // cancel
            if (length >= 4 && m[2] < kSlots && in_[m[2]].size != 0 && in_[m[2]].peer == sender)
                freeIncoming(in_[m[2]]);
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

std::uint64_t XferChannel::announcedBytes() const {
    std::uint64_t announced = 0;
    for (const Incoming& s : in_)
        announced += s.size;
    return announced;
}

// The budget is shared: when a start finds it spent, the sender holding the
// most gives up one upload, as long as it holds more than the newcomer would
// with its own. So a few slow uploads can't keep everyone else's out, and a
// small upload always finds room beside large ones. Of the holder's uploads
// the one with the least received goes: the least work is lost.
bool XferChannel::reclaimFor(std::uint8_t sender, std::uint64_t wouldHold) {
    std::array<std::uint64_t, 256> holds{};
    for (const Incoming& s : in_)
        if (s.size != 0 && s.peer != sender)
            holds[s.peer] += s.size;
    const auto most = std::max_element(holds.begin(), holds.end());
    if (*most <= wouldHold)
        return false;
    const auto holder = static_cast<std::uint8_t>(most - holds.begin());
    std::size_t victim = kSlots;
    for (std::size_t i = 0; i < kSlots; ++i)
        if (in_[i].size != 0 && in_[i].peer == holder && (victim == kSlots || in_[i].received < in_[victim].received))
            victim = i;
    send_(holder, encodeToBytes(XferAbort{static_cast<std::uint8_t>(victim), 3}), true);
    freeIncoming(in_[victim]);
    return true;
}

void XferChannel::sendData(const Outgoing& slot, const Chunk& chunk) {
    const XferData data{slot.remoteSlot, 0, chunk.number, static_cast<std::uint16_t>(chunk.bytes.size()), chunk.bytes};
    send_(slot.peer, encodeToBytes(data), false);
}

void XferChannel::cancel(std::size_t index, std::uint8_t reason) {
    Outgoing& slot = out_[index];
    if (slot.state == 2)
        send_(slot.peer, encodeToBytes(XferCancel{slot.remoteSlot, reason}), true);
    freeOutgoing(slot);
}

void XferChannel::tick(std::uint32_t frame) {
    for (std::size_t i = 0; i < kSlots; ++i) {
        Outgoing& slot = out_[i];
        if (slot.state == 1) {
            // An offer nobody accepts would hold its slot for good.
            if (!slot.offerTimed) {
                slot.offerTimed = true;
                slot.offeredFrame = frame;
            } else if (frame - slot.offeredFrame > kIdleFrames) {
                freeOutgoing(slot);
            }
            continue;
        }
        if (slot.state != 2)
            continue;
        const std::size_t window = std::min<std::size_t>(2, slot.chunks.size());
        for (std::size_t c = 0; c < window; ++c) {
            Chunk& chunk = slot.chunks[c];
            if (chunk.lastSent == 0) {
                chunk.lastSent = static_cast<std::int32_t>(frame);
                sendData(slot, chunk);
            } else if (static_cast<std::int64_t>(chunk.lastSent) + kResendFrames < static_cast<std::int64_t>(frame)) {
                if (chunk.resends > kMaxResends) {
                    cancel(i, 2);
                    break;
                }
                ++chunk.resends;
                chunk.lastSent = static_cast<std::int32_t>(frame);
                sendData(slot, chunk);
            }
        }
    }
    for (std::size_t i = 0; i < kSlots; ++i) {
        Incoming& slot = in_[i];
        if (slot.size == 0)
            continue;
        const bool idle = static_cast<std::uint64_t>(slot.lastActivity) + kIdleFrames < frame;
        // The average since the start, after the grace period: the chunks a
        // sender at the minimum rate would have delivered by now.
        const std::uint32_t age = frame > slot.startFrame ? frame - slot.startFrame : 0;
        const bool slow = age > kRateGraceFrames && static_cast<std::uint64_t>(slot.received) * kMinRateFramesPerChunk <
                                                        static_cast<std::uint64_t>(age - kRateGraceFrames) * kChunkSize;
        if (idle || slow) {
            send_(slot.peer, encodeToBytes(XferAbort{static_cast<std::uint8_t>(i), 3}), true);
            freeIncoming(slot);
        }
    }
}

// A departed peer's transfers end in both directions: accepted ones are
// cancelled towards it, offers and incoming slots are freed.
void XferChannel::cancelPeer(std::uint8_t peer) {
    for (std::size_t i = 0; i < kSlots; ++i) {
        if (out_[i].peer != peer)
            continue;
        if (out_[i].state == 2)
            cancel(i, 1);
        else if (out_[i].state == 1)
            freeOutgoing(out_[i]);
    }
    for (Incoming& slot : in_)
        if (slot.size != 0 && slot.peer == peer)
            freeIncoming(slot);
}

} // namespace qor::net
