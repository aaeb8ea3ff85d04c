#include "qor/net/reliable_channel.h"

#include "qor/core/format_error.h"

#include <gtest/gtest.h>

#include <vector>

namespace qor::net {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A channel whose queue holds packets numbered first, first+1, ... (count of them).
ReliableChannel queued(std::uint8_t first, int count) {
    ReliableChannel c;
    c.nextSeq = first;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t m = 0x29;
        c.queue(&m, 1);
        c.collect(0); // sent, so the next message starts a new packet
    }
    return c;
}

std::vector<int> seqs(const ReliableChannel& c) {
    std::vector<int> out;
    for (const auto& p : c.packets)
        out.push_back(p.seq);
    return out;
}

TEST(ReliableChannel, QueueLimits) {
    ReliableChannel c;
    Bytes big(1025, 0x29);
    EXPECT_THROW(c.queue(big.data(), big.size()), FormatError);
    Bytes full(1024, 0x29);
    EXPECT_EQ(c.queue(full.data(), full.size()), 0);
    const std::uint8_t one = 0x29;
    EXPECT_EQ(c.queue(&one, 1), 1);

    // Messages between collections share a packet; after it is sent a new one starts.
    ReliableChannel s;
    EXPECT_EQ(s.queue(&one, 1), 0);
    EXPECT_EQ(s.queue(&one, 1), 0);
    EXPECT_EQ(s.queue(&one, 1), 0);
    EXPECT_EQ(s.collect(0).size(), 1u);
    EXPECT_EQ(s.queue(&one, 1), 1);
}

TEST(ReliableChannel, QueueFull) {
    ReliableChannel c = queued(0, 200);
    const std::uint8_t one = 0x29;
    EXPECT_THROW(c.queue(&one, 1), FormatError);
    EXPECT_EQ(c.packets.size(), 200u);
    c.packets.back().sent = false; // room in an unsent last packet: still appended
    EXPECT_EQ(c.queue(&one, 1), c.packets.back().seq);
    EXPECT_THROW(c.sendNow(&one, 1, 0), FormatError);
}

TEST(ReliableChannel, ReceiveInOrderOnce) {
    ReliableChannel c;
    const Bytes packet{0x81, 0x00, 0x29};
    EXPECT_TRUE(c.receive(packet.data(), packet.size()).accepted);
    EXPECT_FALSE(c.receive(packet.data(), packet.size()).accepted);
    const Bytes early{0x81, 0x02, 0x29};
    EXPECT_FALSE(c.receive(early.data(), early.size()).accepted);
    const Bytes tiny{0x81, 0x01};
    EXPECT_FALSE(c.receive(tiny.data(), tiny.size()).accepted);
    EXPECT_EQ(c.expected, 1);
}

TEST(ReliableChannel, AcknowledgeExamples) {
    ReliableChannel wrap = queued(250, 10); // 250..255, 0..3
    EXPECT_TRUE(wrap.acknowledge(2));
    EXPECT_EQ(seqs(wrap), (std::vector<int>{2, 3}));
    EXPECT_TRUE(wrap.packets.front().due);

    ReliableChannel mid = queued(35, 11);
    EXPECT_TRUE(mid.acknowledge(40));
    EXPECT_EQ(seqs(mid).front(), 40);
    EXPECT_EQ(mid.packets.size(), 6u);

    const Bytes same{0x01, 40, 0x29};
    EXPECT_FALSE(mid.receive(same.data(), same.size()).ack.has_value());
}

// The old rule mixed signed and unsigned comparisons: with 10..209 queued an
// acknowledgement of 20 also dropped 128..209 and the link stalled.
TEST(ReliableChannel, AcknowledgeRemovesOnlyTheSpanBeforeIt) {
    ReliableChannel c = queued(10, 200); // 10..209
    EXPECT_TRUE(c.acknowledge(20));
    ASSERT_EQ(c.packets.size(), 190u);
    EXPECT_EQ(c.packets.front().seq, 20);
    EXPECT_EQ(c.packets.back().seq, 209);

    // Stale or forged numbers outside oldest..nextSeq change nothing.
    for (std::uint8_t n : {std::uint8_t{5}, std::uint8_t{211}, std::uint8_t{255}}) {
        EXPECT_FALSE(c.acknowledge(n)) << int(n);
        EXPECT_EQ(c.packets.size(), 190u);
    }
    // The next number to be made acknowledges everything.
    EXPECT_TRUE(c.acknowledge(210));
    EXPECT_TRUE(c.packets.empty());
    EXPECT_FALSE(c.acknowledge(7));
}

TEST(ReliableChannel, AcknowledgeAcrossWrapWithFullQueue) {
    ReliableChannel c = queued(100, 200); // 100..255, 0..43
    EXPECT_TRUE(c.acknowledge(30));
    EXPECT_EQ(c.packets.size(), 14u);
    EXPECT_EQ(c.packets.front().seq, 30);
}

TEST(ReliableChannel, ResendAfterDeadlineAcrossClockWrap) {
    ReliableChannel c;
    const std::uint8_t m = 0x29;
    c.queue(&m, 1);
    const std::int32_t start = 0x7FFFFF00; // the deadline wraps past INT32_MAX
    EXPECT_EQ(c.collect(start).size(), 1u);
    const auto almost = static_cast<std::int32_t>(static_cast<std::uint32_t>(start) + 1999);
    c.markDue(almost);
    EXPECT_TRUE(c.collect(almost).empty());
    const auto later = static_cast<std::int32_t>(static_cast<std::uint32_t>(start) + 2000);
    c.markDue(later);
    EXPECT_EQ(c.collect(later).size(), 1u);
}

TEST(ReliableChannel, Unreliable) {
    ReliableChannel c;
    Bytes block(2047, 0x29);
    EXPECT_TRUE(c.addUnreliable(block.data(), 2046));
    EXPECT_FALSE(c.addUnreliable(block.data(), 2)); // would reach 2048
    EXPECT_EQ(c.unreliable.size(), 2046u);
    Bytes datagram = c.takeUnreliable();
    EXPECT_EQ(datagram.size(), 2048u);
    EXPECT_EQ(datagram[0], 0);
    EXPECT_TRUE(c.takeUnreliable().empty());
}

TEST(ReliableChannel, SendNowSendsTheUnsentFirst) {
    ReliableChannel c;
    const std::uint8_t m = 0x29;
    c.queue(&m, 1);
    auto out = c.sendNow(&m, 1, 100);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0][1], 0);
    EXPECT_EQ(out[1][1], 1);
    EXPECT_TRUE(c.collect(100).empty());
}

} // namespace
} // namespace qor::net
