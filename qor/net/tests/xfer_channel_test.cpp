#include "qor/net/xfer_channel.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <random>

namespace qor::net {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Sent {
    std::uint8_t peer;
    Bytes message;
    bool reliable;
};

struct Recorder {
    std::vector<Sent> sent;
    XferChannel channel{[this](std::uint8_t peer, Bytes m, bool reliable) {
        sent.push_back({peer, std::move(m), reliable});
    }};
    std::vector<Sent> take() { return std::exchange(sent, {}); }
};

Bytes startMessage(std::uint32_t size, std::uint8_t senderSlot = 0, const std::string& name = "SAVE") {
    Bytes m(140, 0);
    m[0] = 0xC2;
    m[2] = 3;
    for (int i = 0; i < 4; ++i)
        m[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    std::copy(name.begin(), name.end(), m.begin() + 8);
    m[136] = senderSlot;
    return m;
}

Bytes dataMessage(std::uint8_t slot, std::uint16_t number, const Bytes& bytes) {
    Bytes m(8 + bytes.size());
    const std::uint8_t head[8] = {0xC2,
                                  2,
                                  slot,
                                  0,
                                  std::uint8_t(number),
                                  std::uint8_t(number >> 8),
                                  std::uint8_t(bytes.size()),
                                  std::uint8_t(bytes.size() >> 8)};
    std::copy(head, head + 8, m.begin());
    std::copy(bytes.begin(), bytes.end(), m.begin() + 8);
    return m;
}

TEST(XferChannel, ChunksAndStart) {
    Recorder r;
    Bytes data(1025, 7);
    ASSERT_TRUE(r.channel.send(4, 1, "MOTD", data));
    const auto& slot = r.channel.outgoing()[0];
    ASSERT_EQ(slot.chunks.size(), 3u);
    EXPECT_EQ(slot.chunks[2].bytes.size(), 1u);
    EXPECT_EQ(slot.chunks[2].number, 3);
    auto sent = r.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].message.size(), 140u);
    EXPECT_EQ(sent[0].message[2], 1);
    EXPECT_EQ(std::string(sent[0].message.begin() + 8, sent[0].message.begin() + 12), "MOTD");
    EXPECT_FALSE(r.channel.send(4, 1, "none", {}));
}

TEST(XferChannel, StartSizeLimits) {
    Recorder r;
    r.channel.receive(1, startMessage(1048576).data(), 140, 0);
    ASSERT_EQ(r.take().size(), 1u);
    for (std::uint32_t size : {0u, 1048577u}) {
        Recorder q;
        q.channel.receive(1, startMessage(size).data(), 140, 0);
        EXPECT_TRUE(q.take().empty()) << size;
    }
}

TEST(XferChannel, OutOfOrderChunksComplete) {
    Recorder r;
    r.channel.receive(1, startMessage(1100).data(), 140, 0);
    r.take();
    Bytes c1(512, 1), c2(512, 2), c3(76, 3);
    EXPECT_FALSE(r.channel.receive(1, dataMessage(0, 2, c2).data(), 8 + 512, 1));
    EXPECT_FALSE(r.channel.receive(1, dataMessage(0, 3, c3).data(), 8 + 76, 2));
    auto done = r.channel.receive(1, dataMessage(0, 1, c1).data(), 8 + 512, 3);
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->name, "SAVE");
    EXPECT_EQ(done->data.size(), 1100u);
    EXPECT_EQ(done->data[600], 2);
    EXPECT_EQ(done->data[1099], 3);
    auto sent = r.take();
    ASSERT_EQ(sent.size(), 4u); // three acks and done
    EXPECT_EQ(sent.back().message, (Bytes{0xC2, 4, 0}));
    // A repeat for the freed slot is acknowledged and otherwise ignored.
    EXPECT_FALSE(r.channel.receive(1, dataMessage(0, 3, c3).data(), 8 + 76, 4));
    EXPECT_EQ(r.take().size(), 1u);
}

TEST(XferChannel, PeersCannotTouchEachOthersSlots) {
    Recorder r;
    r.channel.receive(1, startMessage(600).data(), 140, 0);
    r.take();
    const Bytes cancel{0xC2, 5, 0, 1};
    r.channel.receive(2, cancel.data(), cancel.size(), 1);
    EXPECT_NE(r.channel.incoming()[0].size, 0u);
    r.channel.receive(2, dataMessage(0, 1, Bytes(512, 9)).data(), 520, 1);
    EXPECT_EQ(r.channel.incoming()[0].received, 0u);

    Recorder s;
    s.channel.send(1, 2, "X", Bytes(10, 1));
    const Bytes accept{0xC2, 1, 5, 0};
    s.channel.receive(2, accept.data(), accept.size(), 0);
    EXPECT_EQ(s.channel.outgoing()[0].state, 1);
    s.channel.receive(1, accept.data(), accept.size(), 0);
    EXPECT_EQ(s.channel.outgoing()[0].state, 2);
    // An accept for a free slot changes nothing (it would hold the slot for good).
    const Bytes stray{0xC2, 1, 5, 7};
    s.channel.receive(0, stray.data(), stray.size(), 0);
    EXPECT_EQ(s.channel.outgoing()[7].state, 0);
}

TEST(XferChannel, ResendWindowAndGiveUp) {
    Recorder s;
    s.channel.send(1, 2, "X", Bytes(512 * 3, 1));
    const Bytes accept{0xC2, 1, 4, 0};
    s.channel.receive(1, accept.data(), accept.size(), 0);
    s.take();
    s.channel.tick(10);
    auto sent = s.take();
    ASSERT_EQ(sent.size(), 2u); // two chunks on the way, the third waits
    EXPECT_FALSE(sent[0].reliable);
    s.channel.tick(100);
    EXPECT_TRUE(s.take().empty());
    s.channel.tick(101);
    EXPECT_EQ(s.take().size(), 2u);
    const Bytes ack1{0xC2, 3, 4, 0, 1, 0};
    s.channel.receive(1, ack1.data(), ack1.size(), 102);
    s.channel.tick(103);
    sent = s.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].message[4], 3);
    // Unanswered, the transfer is cancelled (reason 2) the twenty-first time a chunk comes due.
    for (std::uint32_t frame = 104; frame < 104 + 91 * 22; ++frame)
        s.channel.tick(frame);
    sent = s.take();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().message, (Bytes{0xC2, 5, 4, 2}));
    EXPECT_EQ(s.channel.outgoing()[0].state, 0);
}

TEST(XferChannel, IdleIncomingIsAborted) {
    Recorder r;
    r.channel.receive(1, startMessage(600).data(), 140, 100);
    r.take();
    r.channel.tick(1000);
    EXPECT_TRUE(r.take().empty());
    r.channel.tick(1001);
    auto sent = r.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].message, (Bytes{0xC2, 6, 0, 3}));
    EXPECT_EQ(r.channel.incoming()[0].size, 0u);
}

TEST(XferChannel, SlotLimitsAndCancelPeer) {
    // One peer holds few incoming slots; another still gets one.
    Recorder r;
    for (std::uint8_t i = 0; i < 6; ++i)
        r.channel.receive(1, startMessage(100, i).data(), 140, 0);
    EXPECT_EQ(r.take().size(), XferChannel::kMaxIncomingPerPeer);
    r.channel.receive(2, startMessage(100).data(), 140, 0);
    EXPECT_EQ(r.take().size(), 1u);
    // A departed peer's incoming slots are freed.
    r.channel.cancelPeer(1);
    int used = 0;
    for (const auto& slot : r.channel.incoming())
        used += slot.size != 0;
    EXPECT_EQ(used, 1);

    // Offers to it are freed too; accepted ones are cancelled with reason 1.
    Recorder s;
    s.channel.send(1, 2, "A", Bytes(10, 1));
    s.channel.send(1, 2, "B", Bytes(10, 1));
    const Bytes accept{0xC2, 1, 6, 1};
    s.channel.receive(1, accept.data(), accept.size(), 0);
    s.take();
    s.channel.cancelPeer(1);
    EXPECT_EQ(s.take().size(), 1u);
    EXPECT_EQ(s.channel.outgoing()[0].state, 0);
    EXPECT_EQ(s.channel.outgoing()[1].state, 0);
}

TEST(XferChannel, UnacceptedOfferIsFreed) {
    Recorder s;
    ASSERT_TRUE(s.channel.send(1, 2, "A", Bytes(10, 1)));
    s.channel.tick(5);
    s.channel.tick(905);
    EXPECT_EQ(s.channel.outgoing()[0].state, 1);
    s.channel.tick(906);
    EXPECT_EQ(s.channel.outgoing()[0].state, 0);
}

TEST(XferChannel, NameIsOnlyALabel) {
    Recorder r;
    r.channel.receive(1, startMessage(3, 0, "../../etc/passwd").data(), 140, 0);
    r.take();
    auto done = r.channel.receive(1, dataMessage(0, 1, Bytes{1, 2, 3}).data(), 11, 1);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->name, "../../etc/passwd"); // handed back as text; nothing is opened
}

TEST(XferChannel, TricklingUploadsDoNotHoldTheBudget) {
    // Peers 1-8 each hold two 1 MiB uploads and send one chunk a slot every
    // few frames: every 600 (under the idle rule), or every 59 from four
    // addresses (two peers each, the whole budget); peer 9 tries a small
    // upload every 1,800 frames and cancels it once accepted. It gets in
    // within minutes of the start.
    struct Case {
        std::uint32_t everyFrames;
        bool fourAddresses;
    };
    for (const Case c : {Case{600, false}, Case{59, true}}) {
        SCOPED_TRACE(c.everyFrames);
        Recorder r;
        if (c.fourAddresses)
            r.channel = XferChannel(
                [&r](std::uint8_t peer, Bytes m, bool reliable) {
                    r.sent.push_back({peer, std::move(m), reliable});
                },
                [](std::uint8_t peer) { return peer <= 8 ? 0x0A000001u + (peer - 1u) / 2u : 0x0A0000FFu; });
        std::map<std::pair<std::uint8_t, std::uint8_t>, std::uint8_t> hostSlot; // (peer, sender slot) -> slot
        std::map<std::pair<std::uint8_t, std::uint8_t>, std::uint16_t> next;
        const Bytes chunk(XferChannel::kChunkSize, 5);
        const auto collect = [&] {
            for (const Sent& s : r.take())
                if (s.message.size() >= 4 && s.message[0] == 0xC2 && s.message[1] == 1)
                    hostSlot[{s.peer, s.message[3]}] = s.message[2];
        };
        for (std::uint8_t peer = 1; peer <= 8; ++peer)
            for (std::uint8_t i = 0; i < 2; ++i)
                r.channel.receive(peer, startMessage(XferChannel::kMaxSize, i).data(), 140, 0);
        collect();
        ASSERT_EQ(hostSlot.size(), 16u);
        std::uint32_t acceptedAt = 0;
        for (std::uint32_t frame = 1; frame <= 108000 && acceptedAt == 0; ++frame) {
            if (frame % c.everyFrames == 0)
                for (const auto& [key, slot] : hostSlot) {
                    const std::uint16_t number = ++next[key];
                    const Bytes m = dataMessage(slot, number, chunk);
                    r.channel.receive(key.first, m.data(), m.size(), frame);
                }
            if (frame % 1800 == 0) {
                r.channel.receive(9, startMessage(20000, 0).data(), 140, frame);
                for (const Sent& s : r.take())
                    if (s.peer == 9 && s.message.size() >= 4 && s.message[1] == 1) {
                        acceptedAt = frame;
                        const Bytes cancel{0xC2, 5, s.message[2], 0};
                        r.channel.receive(9, cancel.data(), cancel.size(), frame);
                    }
            }
            r.channel.tick(frame);
            r.take();
        }
        EXPECT_NE(acceptedAt, 0u);
        EXPECT_LE(acceptedAt, 5u * 60 * 30);
    }
}

TEST(XferChannel, BudgetIsBoundedPerAddress) {
    // Peers 1-4 speak from one address, peer 5 from another.
    std::vector<Sent> sent;
    XferChannel channel(
        [&](std::uint8_t peer, Bytes m, bool reliable) {
            sent.push_back({peer, std::move(m), reliable});
        },
        [](std::uint8_t peer) { return peer <= 4 ? 0x0A000002u : 0x0A000003u; });
    for (std::uint8_t peer = 1; peer <= 4; ++peer)
        for (std::uint8_t i = 0; i < 2; ++i)
            channel.receive(peer, startMessage(XferChannel::kMaxSize, i).data(), 140, 0);
    EXPECT_EQ(sent.size(), XferChannel::kMaxIncomingBytesPerAddress / XferChannel::kMaxSize);
    sent.clear();
    channel.receive(5, startMessage(XferChannel::kMaxSize, 0).data(), 140, 0);
    EXPECT_EQ(sent.size(), 1u);
}

TEST(XferChannel, SteadyUploadOutlivesTheGraceAndCompletes) {
    // One chunk every 20 frames is well above the minimum rate.
    Recorder r;
    const std::uint32_t size = 200 * XferChannel::kChunkSize;
    r.channel.receive(1, startMessage(size).data(), 140, 0);
    r.take();
    std::optional<XferChannel::Completed> done;
    for (std::uint32_t frame = 1, number = 1; frame <= 5000 && !done; ++frame) {
        if (frame % 20 == 0) {
            const Bytes m = dataMessage(0, static_cast<std::uint16_t>(number++), Bytes(XferChannel::kChunkSize, 1));
            done = r.channel.receive(1, m.data(), m.size(), frame);
        }
        r.channel.tick(frame);
    }
    ASSERT_TRUE(done);
    EXPECT_EQ(done->data.size(), size);
}

} // namespace
} // namespace qor::net
