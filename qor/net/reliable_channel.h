#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace qor::net {

struct ReliablePacket {
    std::uint8_t seq = 0;
    bool due = false;
    bool sent = false;
    std::int32_t deadline = 0;
    std::vector<std::uint8_t> bytes; // header (peer id | 0x80), seq, messages
};

// One end of a connection's reliable channel: numbered packets resent until
// acknowledged and taken strictly in order, plus a buffer of unreliable
// messages that travel with the acknowledgement. Times are a wrapping 32-bit
// millisecond clock; only differences are compared.
class ReliableChannel {
public:
    static constexpr std::size_t kMaxPacketPayload = 1024;
    static constexpr std::size_t kMaxPackets = 200;
    static constexpr std::int32_t kResendAfterMs = 2000;

    std::uint64_t unreliableLimit = 2048;
    std::uint8_t peerId = 0;
    std::uint8_t expected = 0;
    std::uint8_t nextSeq = 0;
    std::uint8_t lastAck = 0xFF;
    std::deque<ReliablePacket> packets;
    std::vector<std::uint8_t> unreliable;

    struct Received {
        bool accepted = false;
        std::optional<std::uint8_t> ack; // an acknowledgement that changed something
    };

    void reset(std::uint8_t id);

    // Throws FormatError "reliable packet too big" / "reliable queue full".
    std::uint8_t queue(const std::uint8_t* message, std::size_t length);
    std::vector<std::vector<std::uint8_t>> sendNow(const std::uint8_t* message, std::size_t length, std::int32_t now);
    std::vector<std::uint8_t> takePacket(std::uint8_t seq, std::int32_t now);
    void markDue(std::int32_t now);
    bool acknowledge(std::uint8_t n);
    Received receive(const std::uint8_t* datagram, std::size_t length);
    bool addUnreliable(const std::uint8_t* message, std::size_t length);
    std::vector<std::uint8_t> makeUnreliable(const std::uint8_t* messages, std::size_t length) const;
    std::vector<std::uint8_t> takeUnreliable();
    std::vector<std::vector<std::uint8_t>> collect(std::int32_t now);
    // Appends to `out` instead of making a new list.
    void collectInto(std::int32_t now, std::vector<std::vector<std::uint8_t>>& out);
    std::vector<std::vector<std::uint8_t>> takeDue(std::int32_t now);
    void erase(std::uint8_t seq);

private:
    ReliablePacket& newPacket(const std::uint8_t* message, std::size_t length);
    void takeDueInto(std::int32_t now, std::vector<std::vector<std::uint8_t>>& out);
};

} // namespace qor::net
