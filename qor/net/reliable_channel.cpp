#include "qor/net/reliable_channel.h"

#include "qor/core/format_error.h"

#include <algorithm>

namespace qor::net {

namespace {

void checkSize(std::size_t length) {
    if (length > ReliableChannel::kMaxPacketPayload)
        throw FormatError("reliable packet too big");
}

} // namespace

void ReliableChannel::reset(std::uint8_t id) {
    unreliableLimit = 2048;
    peerId = id;
    expected = 0;
    nextSeq = 0;
    lastAck = 0xFF;
    packets.clear();
    unreliable.clear();
}

ReliablePacket& ReliableChannel::newPacket(const std::uint8_t* message, std::size_t length) {
    ReliablePacket& packet = packets.emplace_back();
    packet.seq = nextSeq++;
    packet.due = true;
    packet.bytes.reserve(2 + length);
    packet.bytes.push_back(static_cast<std::uint8_t>(peerId | 0x80));
    packet.bytes.push_back(packet.seq);
    packet.bytes.insert(packet.bytes.end(), message, message + length);
    return packet;
}

std::uint8_t ReliableChannel::queue(const std::uint8_t* message, std::size_t length) {
    checkSize(length);
    if (!packets.empty()) {
        ReliablePacket& last = packets.back();
        if (!last.sent && last.bytes.size() - 2 + length <= kMaxPacketPayload) {
            last.bytes.insert(last.bytes.end(), message, message + length);
            return last.seq;
        }
    }
    if (packets.size() >= kMaxPackets)
        throw FormatError("reliable queue full");
    return newPacket(message, length).seq;
}

std::vector<std::vector<std::uint8_t>> ReliableChannel::sendNow(const std::uint8_t* message, std::size_t length,
                                                                std::int32_t now) {
    checkSize(length);
    if (packets.size() >= kMaxPackets)
        throw FormatError("reliable queue full");
    std::vector<std::vector<std::uint8_t>> out;
    for (ReliablePacket& packet : packets) {
        if (packet.sent)
            continue;
        packet.sent = true;
        packet.due = false;
        packet.deadline = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) + kResendAfterMs);
        out.push_back(packet.bytes);
    }
    ReliablePacket& packet = newPacket(message, length);
    packet.sent = true;
    packet.due = false;
    packet.deadline = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) + kResendAfterMs);
    out.push_back(packet.bytes);
    return out;
}

std::vector<std::uint8_t> ReliableChannel::takePacket(std::uint8_t seq, std::int32_t now) {
    for (ReliablePacket& packet : packets) {
        if (packet.seq != seq)
            continue;
        packet.sent = true;
        packet.due = false;
        packet.deadline = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) + kResendAfterMs);
        return packet.bytes;
    }
    return {};
}

void ReliableChannel::markDue(std::int32_t now) {
    for (ReliablePacket& packet : packets) {
        const auto late =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(packet.deadline));
        if (late >= 0)
            packet.due = true;
    }
}

// The queued numbers run consecutively from the oldest packet to nextSeq. An
// acknowledgement n says the other side has everything before n: it removes
// the packets from the oldest up to (not including) n. An n outside that span
// is stale or forged and changes nothing, so it can never drop a packet that
// was not received.
bool ReliableChannel::acknowledge(std::uint8_t n) {
    if (n == lastAck)
        return false;
    const std::uint8_t oldest = packets.empty() ? nextSeq : packets.front().seq;
    const std::uint8_t span = static_cast<std::uint8_t>(nextSeq - oldest);
    const std::uint8_t distance = static_cast<std::uint8_t>(n - oldest);
    if (distance > span)
        return false;
    std::erase_if(packets, [&](const ReliablePacket& packet) {
        return static_cast<std::uint8_t>(packet.seq - oldest) < distance;
    });
    for (ReliablePacket& packet : packets)
        if (packet.seq == n)
            packet.due = true;
    lastAck = n;
    return true;
}

ReliableChannel::Received ReliableChannel::receive(const std::uint8_t* datagram, std::size_t length) {
    Received result;
    if (length < 3)
        return result;
    if ((datagram[0] & 0x80) != 0) {
        if (datagram[1] != expected)
            return result;
        ++expected;
        result.accepted = true;
        return result;
    }
    result.accepted = true;
    if (acknowledge(datagram[1]))
        result.ack = datagram[1];
    return result;
}

bool ReliableChannel::addUnreliable(const std::uint8_t* message, std::size_t length) {
    if (unreliable.size() + length >= unreliableLimit)
        return false;
    unreliable.insert(unreliable.end(), message, message + length);
    return true;
}

std::vector<std::uint8_t> ReliableChannel::makeUnreliable(const std::uint8_t* messages, std::size_t length) const {
    std::vector<std::uint8_t> datagram;
    datagram.reserve(2 + length);
    datagram.push_back(peerId);
    datagram.push_back(expected);
    datagram.insert(datagram.end(), messages, messages + length);
    return datagram;
}

std::vector<std::uint8_t> ReliableChannel::takeUnreliable() {
    if (unreliable.empty())
        return {};
    std::vector<std::uint8_t> datagram = makeUnreliable(unreliable.data(), unreliable.size());
    unreliable.clear();
    return datagram;
}

void ReliableChannel::takeDueInto(std::int32_t now, std::vector<std::vector<std::uint8_t>>& out) {
    for (ReliablePacket& packet : packets) {
        if (!packet.due)
            continue;
        packet.due = false;
        packet.sent = true;
        packet.deadline = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) + kResendAfterMs);
        out.push_back(packet.bytes);
    }
}

void ReliableChannel::collectInto(std::int32_t now, std::vector<std::vector<std::uint8_t>>& out) {
    takeDueInto(now, out);
    if (!unreliable.empty())
        out.push_back(takeUnreliable());
}

std::vector<std::vector<std::uint8_t>> ReliableChannel::collect(std::int32_t now) {
    std::vector<std::vector<std::uint8_t>> out;
    collectInto(now, out);
    return out;
}

std::vector<std::vector<std::uint8_t>> ReliableChannel::takeDue(std::int32_t now) {
    std::vector<std::vector<std::uint8_t>> out;
    takeDueInto(now, out);
    return out;
}

void ReliableChannel::erase(std::uint8_t seq) {
    std::erase_if(packets, [&](const ReliablePacket& packet) { return packet.seq == seq; });
}

} // namespace qor::net
