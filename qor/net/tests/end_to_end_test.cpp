#include "lossy_pipe.h"

#include "qor/net/message_table.h"
#include "qor/net/tests/split_messages.h"
#include "qor/net/xfer_channel.h"

#include <gtest/gtest.h>

#include <functional>

namespace qor::net {
namespace {

using namespace qor::net::testing;
using Bytes = std::vector<std::uint8_t>;
using State = ClientConnection::State;

HostTransport::Config config(std::string password = {}) {
    HostTransport::Config c;
    c.maxPeers = 8;
    c.password = std::move(password);
    c.seed = 99;
    return c;
}

TEST(EndToEnd, JoinWithPasswordAndTenPings) {
    LossyPipe pipe(config("key"), 1000, 1);
    pipe.host.maxPingOn = true;
    pipe.host.maxPing = 500;
    std::vector<HostTransport::Event> events;
    ASSERT_TRUE(joinThroughPipe(pipe, u"key", &events));
    EXPECT_EQ(pipe.client.state, State::Connected);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front().kind, HostTransport::EventKind::Connected);
    EXPECT_EQ(events.back().bytes.size(), 154u);
    EXPECT_NE(pipe.client.key, 0);
    EXPECT_EQ(pipe.client.channel.peerId, events.front().peer);
    EXPECT_EQ(pipe.joinPingsSeen, 11u); // the cookie's, then the ten measured
}

TEST(EndToEnd, EachRefusalReasonReachesTheClient) {
    struct Case {
        std::function<void(HostTransport&)> setUp;
        std::u16string password;
        std::int32_t reason;
    };
    const std::vector<Case> cases = {
        {[](HostTransport& h) {
             h.minPingOn = true;
             h.minPing = 500;
         },
         u"", 0},
        {[](HostTransport& h) {
             h.maxPingOn = true;
             h.maxPing = 0;
         },
         u"", 1},
        {[](HostTransport& h) { h.allowListOnly = true; }, u"", 4},
        {[](HostTransport& h) {
             h.banList.push_back({u"", "", 0});
         },
         u"", 5},
        {[](HostTransport& h) {
             h.widePasswordSet = true;
             h.widePassword = u"right";
         },
         u"wrong", 6},
        {[](HostTransport& h) { h.classMask = 1; }, u"", 7},
        {[](HostTransport& h) { h.packTypes = 5; }, u"", 13},
    };
    for (const Case& c : cases) {
        LossyPipe pipe(config(), 0, 2);
        c.setUp(pipe.host);
        EXPECT_FALSE(joinThroughPipe(pipe, c.password, nullptr));
        EXPECT_EQ(pipe.client.state, State::JoinRefused);
        EXPECT_EQ(pipe.client.failCode, c.reason);
    }
    LossyPipe full(HostTransport::Config{0, {}, 0, 3}, 0, 3);
    EXPECT_FALSE(joinThroughPipe(full, u"", nullptr));
    EXPECT_EQ(full.client.failCode, 11);
}

// The acceptance went out once and was lost; the client's repeated connect
// and the host's resend bring it across without waiting for the stale-peer sweep.
TEST(EndToEnd, LostAcceptanceDoesNotStallTheJoin) {
    LossyPipe pipe(config(), 0, 7);
    int dropped = 0;
    pipe.dropIf = [&](bool toHost, const Bytes& d) {
        const bool acceptance = !toHost && d.size() == 10 && d[0] == 0x80 && d[1] == 0 && d[4] == 0x01;
        return acceptance && dropped++ == 0;
    };
    std::vector<HostTransport::Event> events;
    ASSERT_TRUE(joinThroughPipe(pipe, u"", &events, 8000));
    EXPECT_GE(dropped, 2); // the first copy dropped, a resend let through
    EXPECT_EQ(pipe.host.peerCount(), 1);
}

TEST(EndToEnd, ConnectWithoutJoinIsRefused) {
    LossyPipe pipe(config(), 0, 4);
    pipe.client.connect(ClientAccept{}, pipe.now);
    pipe.fromClient();
    pipe.step(20);
    pipe.step(20);
    EXPECT_EQ(pipe.client.state, State::ConnectFailed);
    EXPECT_EQ(pipe.client.failCode, 2);
    EXPECT_EQ(pipe.host.peerCount(), 0);
}

// Host and client each queue numbered reliable messages in bursts of 200
// packets; the pipe drops, repeats, reorders and delays; the clock wraps.
TEST(EndToEnd, ReliableMessagesArriveOnceAndInOrderOverALossyPipe) {
    LossyPipe pipe(config(), -30000, 5); // the millisecond clock wraps through 0 mid-run
    std::vector<HostTransport::Event> events;
    pipe.faults = {0.1, 0.05, 0.1, 120};
    ASSERT_TRUE(joinThroughPipe(pipe, u"", &events));
    const std::uint8_t id = events.front().peer;

    // Host to client: 1000-byte extension envelopes, one packet each.
    auto bulk = [](std::uint32_t n) {
        Bytes m(1000, 0);
        m[0] = 0xF3;
        m[2] = static_cast<std::uint8_t>((1000 - 4) & 0xFF);
        m[3] = static_cast<std::uint8_t>((1000 - 4) >> 8);
        for (int i = 0; i < 4; ++i)
            m[4 + i] = static_cast<std::uint8_t>(n >> (8 * i));
        return m;
    };
    const std::uint32_t total = 600; // three bursts of 200: the sequence wraps
    std::uint32_t queuedDown = 0, gotDown = 0, queuedUp = 0, gotUp = 0;
    bool inOrder = true;
    for (int step = 0; step < 20000 && (gotDown < total || gotUp < total); ++step) {
        if (queuedDown < total && pipe.host.peer(id)->channel.packets.empty()) {
            for (int i = 0; i < 200; ++i) {
                Bytes m = bulk(queuedDown++);
                ASSERT_TRUE(pipe.host.sendReliable(id, m.data(), m.size()));
                pipe.host.tick(pipe.now); // one packet each
            }
            EXPECT_EQ(pipe.host.peer(id)->channel.packets.size(), 200u);
        }
        if (queuedUp < total && pipe.client.channel.packets.size() < 150) {
            const Bytes m{0xC1, static_cast<std::uint8_t>(queuedUp), static_cast<std::uint8_t>(queuedUp >> 8)};
            pipe.client.queueReliable(m.data(), m.size());
            ++queuedUp;
        }
        pipe.step(33);
        for (Bytes& payload : pipe.client.takeReceived()) {
            if (payload.empty() || payload[0] < 0x20)
                continue; // events
            auto split = splitMessages(payload.data(), payload.size(), Direction::ServerToClient);
            for (auto m : split.messages) {
                if (m.data[0] != 0xF3)
                    continue;
                const std::uint32_t n =
                    m.data[4] | (m.data[5] << 8) | (m.data[6] << 16) | (std::uint32_t(m.data[7]) << 24);
                inOrder = inOrder && n == gotDown;
                ++gotDown;
            }
        }
        for (HostTransport::Event& e : pipe.host.takeEvents()) {
            auto split = splitMessages(e.bytes.data(), e.bytes.size(), Direction::ClientToServer);
            for (auto m : split.messages) {
                if (m.data[0] != 0xC1)
                    continue;
                inOrder = inOrder && (m.data[1] | (m.data[2] << 8)) == static_cast<int>(gotUp & 0xFFFF);
                ++gotUp;
            }
        }
    }
    EXPECT_EQ(gotDown, total);
    EXPECT_EQ(gotUp, total);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(pipe.client.state, State::Connected);
}

TEST(EndToEnd, MegabyteTransferOverALossyPipe) {
    LossyPipe pipe(config(), 0x7FFF0000, 6);
    std::vector<HostTransport::Event> events;
    pipe.faults = {0.1, 0.02, 0.05, 60};
    ASSERT_TRUE(joinThroughPipe(pipe, u"", &events));
    const std::uint8_t id = events.front().peer;

    XferChannel hostXfer([&](std::uint8_t peer, Bytes m, bool reliable) {
        if (reliable) {
            pipe.host.sendReliable(peer, m.data(), m.size());
        } else {
            pipe.host.sendUnreliable(peer, m.data(), m.size());
            pipe.host.flushUnreliable(peer);
        }
    });
    XferChannel clientXfer([&](std::uint8_t, Bytes m, bool reliable) {
        if (reliable)
            pipe.client.queueReliable(m.data(), m.size());
        else
            pipe.client.sendUnreliableNow(m.data(), m.size());
    });
    Bytes data(1048576);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 31 + (i >> 9));
    ASSERT_TRUE(hostXfer.send(id, 2, "SAVEDATA", data));
    std::optional<XferChannel::Completed> done;
    std::uint32_t frames = 0;
    for (std::uint32_t frame = 1; frame < 200000 && !done; ++frame) {
        frames = frame;
        hostXfer.tick(frame);
        clientXfer.tick(frame);
        pipe.step(33);
        for (Bytes& payload : pipe.client.takeReceived()) {
            if (payload.empty() || payload[0] < 0x20)
                continue;
            for (auto m : splitMessages(payload.data(), payload.size(), Direction::ServerToClient).messages)
                if (m.data[0] == 0xC2)
                    if (auto got = clientXfer.receive(0, m.data, m.size, frame))
                        done = std::move(got);
        }
        for (HostTransport::Event& e : pipe.host.takeEvents())
            for (auto m : splitMessages(e.bytes.data(), e.bytes.size(), Direction::ClientToServer).messages)
                if (m.data[0] == 0xC2)
                    hostXfer.receive(e.peer, m.data, m.size, frame);
    }
    ASSERT_TRUE(done.has_value());
    EXPECT_GT(frames, 2048u / 2); // at most two chunks on the way at once
    EXPECT_EQ(done->name, "SAVEDATA");
    EXPECT_EQ(done->data, data);
}

} // namespace
} // namespace qor::net
