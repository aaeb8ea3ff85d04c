// Map downloads: the package a client is sent, its pacing for stock clients
// and for fast ones, and every way a download ends.

#include "server/host/tests/host_fixture.h"

#include "qor/compress/compressed_map_codec.h"
#include "qor/core/endian.h"
#include "qor/core/files.h"
#include "qor/net/extension_blocks.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <random>

namespace qor::server::test {
namespace {

class MapDownloadTest : public HostTest {
protected:
    std::vector<std::string> log;

    Bytes pattern(std::size_t n, std::uint8_t seed) {
        Bytes b(n);
        for (std::size_t i = 0; i < n; ++i)
            b[i] = static_cast<std::uint8_t>(i * 7 + seed);
        return b;
    }
    void writePackage(const Bytes& bytes) {
        std::filesystem::create_directories(folder / "arena");
        std::ofstream out(folder / "arena" / "arena.qxz", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    GameHost::Options options() {
        GameHost::Options o = baseOptions();
        o.logSink = [this](const std::string& line) { log.push_back(line); };
        return o;
    }
    std::uint8_t peerOf(const TestClient& c) { return c.connection.channel.peerId; }
    // One download tick after the clients acknowledged what they have, and
    // what it sent reaches them.
    void tick(bool even) {
        now += 34;
        for (auto& c : clients)
            if (c->pumping) {
                c->sendNow({0xBE});
                c->connection.tick(static_cast<std::int32_t>(now));
            }
        route();
        host->mapDownloadTick(even);
        route();
    }
    static Bytes received(const TestClient& c) {
        Bytes out;
        for (const Bytes& m : c.messagesWithCode(0xB9))
            out.insert(out.end(), m.begin() + 6, m.end());
        return out;
    }
    static std::vector<std::size_t> packetSizes(const TestClient& c) {
        std::vector<std::size_t> out;
        for (const Bytes& m : c.messagesWithCode(0xB9))
            out.push_back(static_cast<std::size_t>(m[4] | m[5] << 8));
        return out;
    }
    std::size_t logged(std::string_view key) const {
        return static_cast<std::size_t>(
            std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(key) == 0; }));
    }
};

TEST_F(MapDownloadTest, AStockClientGetsOnePacketOnEveryEvenFrame) {
    const Bytes package = pattern(1300, 3);
    writePackage(package);
    start(options());
    TestClient& c = join(u"Slow");
    host->startMapDownload(peerOf(c));
    route();
    EXPECT_EQ(c.count(0xB8), 0u);

    tick(false);
    EXPECT_EQ(c.count(0xB9), 0u);
    tick(true);
    ASSERT_EQ(c.count(0xB8), 1u);
    const Bytes startMessage = c.messagesWithCode(0xB8)[0];
    ASSERT_EQ(startMessage.size(), 88u);
    EXPECT_EQ(startMessage[4] | startMessage[5] << 8, 1300);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&startMessage[8])), "arena.map");
    EXPECT_EQ(packetSizes(c), std::vector<std::size_t>{512});
    tick(false);
    EXPECT_EQ(c.count(0xB9), 1u);
    tick(true);
    tick(false);
    tick(true);
    EXPECT_EQ(packetSizes(c), (std::vector<std::size_t>{512, 512, 276}));
    const auto numbers = c.messagesWithCode(0xB9);
    for (std::size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i][2] | numbers[i][3] << 8, static_cast<int>(i + 1));
    EXPECT_EQ(received(c), package);
    EXPECT_EQ(host->downloadsSending, 0u);
    ASSERT_EQ(logged("MapSend.c:downloaddone"), 1u);
    const auto done =
        std::find_if(log.begin(), log.end(), [](auto& l) { return l.find("MapSend.c:downloaddone") == 0; });
    EXPECT_NE(done->find(" 1300 3 "), std::string::npos) << *done;
    EXPECT_EQ(logged("mapsend.c:InProgress"), 1u);

    // Nothing more goes once it is done.
    tick(true);
    EXPECT_EQ(c.count(0xB9), 3u);
}

TEST_F(MapDownloadTest, ASecondRequestDuringADownloadChangesNothing) {
    writePackage(pattern(1300, 1));
    start(options());
    TestClient& c = join(u"Twice");
    c.send({0xB6});
    turn();
    c.send({0xB6});
    turn();
    EXPECT_EQ(logged("mapsend.c:Sending"), 1u);
    EXPECT_EQ(host->downloadsSending, 1u);
    // A cancel ends it quietly for the client.
    c.send({0xB7});
    turn();
    EXPECT_EQ(host->downloadsSending, 0u);
    EXPECT_EQ(logged("MapSend.c:downloadcancelled"), 1u);
    EXPECT_EQ(c.count(0xBA), 0u);
}

// A player in play has the map: his request changes nothing, so it can't
// take him out of the duel and the round's scores with him.
TEST_F(MapDownloadTest, AMapRequestInADuelChangesNothing) {
    writePackage(pattern(1300, 1));
    start(options());
    TestClient& a = join(u"Alice");
    TestClient& b = join(u"Bob");
    arrive(a);
    arrive(b);
    World& w = host->world();
    ServerObject* alice = w.objectById(hosted(a)->objectId);
    ServerObject* bob = w.objectById(hosted(b)->objectId);
    ASSERT_TRUE(alice && bob);
    alice->playerData->scores[0] = 5;
    bob->playerData->scores[0] = 3;
    for (int i = 0; i < 3; ++i) {
        b.send({0xB6});
        turns(4);
    }
    EXPECT_FALSE(bob->playerData->stateFlags & 0x1);
    EXPECT_EQ(alice->playerData->scores[0], 5u);
    EXPECT_EQ(bob->playerData->scores[0], 3u);
    EXPECT_EQ(host->downloadsSending, 0u);
    EXPECT_EQ(b.count(0xB8), 0u);
}

TEST_F(MapDownloadTest, AFastClientGetsLargePacketsAndAThirdDownloadIsSlow) {
    const Bytes package = pattern(1300, 9);
    writePackage(package);
    start(options());
    TestClient& c = joinSystem(u"Fast", 4);
    const std::uint8_t peer = peerOf(c);
    host->startMapDownload(peer);
    EXPECT_EQ(host->fastDownloads, 1u);
    tick(false); // fast downloads need no even frame
    EXPECT_EQ(packetSizes(c), (std::vector<std::size_t>{1018, 282}));
    EXPECT_EQ(received(c), package);
    EXPECT_EQ(host->fastDownloads, 0u);

    host->startMapDownload(peer);
    EXPECT_EQ(host->mapDownloads[peer].chunk, 1018);
    tick(false);
    host->startMapDownload(peer);
    EXPECT_EQ(host->mapDownloads[peer].chunk, 512);
    EXPECT_FALSE(host->mapDownloads[peer].fast);

    // Republishing the map grants fast downloads again.
    host->cancelMapDownload(peer);
    host->republishMap();
    host->startMapDownload(peer);
    EXPECT_TRUE(host->mapDownloads[peer].fast);
}

// On a link whose acknowledgements come back within a frame, each frame
// fills the window the last one's acknowledgements opened: slow start from
// 8 to the channel's 20, not a fixed few packets a frame.
TEST_F(MapDownloadTest, AFastDownloadFillsItsWindowEveryFrame) {
    const Bytes package = pattern(60000, 12);
    writePackage(package);
    start(options());
    TestClient& c = joinSystem(u"Prompt", 5);
    host->startMapDownload(peerOf(c));
    std::vector<std::size_t> perFrame;
    for (int frame = 0; frame < 10 && host->downloadsSending > 0; ++frame) {
        const std::size_t before = c.count(0xB9);
        tick(false);
        perFrame.push_back(c.count(0xB9) - before);
    }
    // The first frame's start message takes one place of the 8.
    EXPECT_EQ(perFrame, (std::vector<std::size_t>{7, 15, 20, 17}));
    EXPECT_EQ(received(c), package);
}

// A client that acknowledges every few milliseconds is not held to one
// window a world frame: the acknowledgements that come in between frames
// open the window again, within the frame's shared budget of 64 packets and
// never more than the window's 20 unacknowledged.
TEST_F(MapDownloadTest, AcknowledgementsBetweenWorldFramesKeepAFastDownloadGoing) {
    const Bytes package = pattern(200000, 13);
    writePackage(package);
    start(options());
    TestClient& c = joinSystem(u"Quick", 5);
    host->startMapDownload(peerOf(c));
    std::map<std::uint64_t, std::size_t> perWorldFrame;
    std::size_t mostWaiting = 0;
    for (int i = 0; i < 2000 && host->downloadsSending > 0; ++i) {
        const std::size_t before = c.count(0xB9);
        turn(2);
        perWorldFrame[host->world().frame] += c.count(0xB9) - before;
        if (const auto* p = host->transport.peer(peerOf(c)))
            mostWaiting = std::max(mostWaiting, p->channel.packets.size());
    }
    turns(5);
    EXPECT_EQ(received(c), package);
    // 197 packets, at most 64 a world frame: the frame it started in and
    // three or four after, where one window a frame took ten.
    EXPECT_LE(perWorldFrame.size(), 5u);
    for (const auto& [frame, n] : perWorldFrame)
        EXPECT_LE(n, 64u) << "world frame " << frame;
    EXPECT_LE(mostWaiting, 20u);
}

TEST_F(MapDownloadTest, ALevelThreeClientIsSlow) {
    writePackage(pattern(1300, 9));
    start(options());
    TestClient& c = joinSystem(u"Old", 3);
    host->startMapDownload(peerOf(c));
    EXPECT_FALSE(host->mapDownloads[peerOf(c)].fast);
}

TEST_F(MapDownloadTest, AMapChangeAbortsEveryDownloadWithReasonZero) {
    writePackage(pattern(5000, 2));
    start(options());
    TestClient& a = join(u"One");
    TestClient& b = joinSystem(u"Two", 5);
    host->startMapDownload(peerOf(a));
    host->startMapDownload(peerOf(b));
    host->requestMapChange(std::nullopt);
    route();
    for (TestClient* c : {&a, &b}) {
        const auto aborts = c->messagesWithCode(0xBA);
        ASSERT_EQ(aborts.size(), 1u);
        EXPECT_EQ(aborts[0][1], 0);
    }
    EXPECT_EQ(logged("MapSend.c:downloadaborted"), 2u);
    EXPECT_EQ(host->downloadsSending, 0u);
    EXPECT_EQ(host->fastDownloads, 0u);
}

TEST_F(MapDownloadTest, APackageReplacedMidDownloadFinishesWithTheOldBytes) {
    const Bytes oldPackage = pattern(1300, 4), newPackage = pattern(700, 8);
    writePackage(oldPackage);
    start(options());
    TestClient& a = join(u"Early");
    host->startMapDownload(peerOf(a));
    tick(true);
    writePackage(newPackage);
    EXPECT_TRUE(host->loadMapPackage());
    EXPECT_EQ(logged("mapsend.c:ForceCopy"), 1u);
    for (int i = 0; i < 6; ++i)
        tick(true);
    EXPECT_EQ(received(a), oldPackage);

    TestClient& b = join(u"Late");
    host->startMapDownload(peerOf(b));
    for (int i = 0; i < 3; ++i)
        tick(true);
    EXPECT_EQ(received(b), newPackage);
}

// A plain ".map" with no package beside it (as a friend sends one): the
// host makes the package from the file it loaded, and the client gets the
// very file, the folder left as it was.
TEST_F(MapDownloadTest, AMapWithoutAPackageIsSentPackedFromTheMapFile) {
    start(options()); // no ".qxz" beside the map
    EXPECT_EQ(logged("mapsend.c:CompressFail"), 0u);
    ASSERT_FALSE(host->mapPackage.empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "arena" / "arena.qxz"));
    TestClient& c = join(u"Friend");
    host->startMapDownload(peerOf(c));
    for (int i = 0; i < 40 && host->downloadsSending != 0; ++i)
        tick(true);
    const Bytes got = received(c);
    ASSERT_GE(got.size(), 4u);
    const Bytes file = qor::readFile(folder / "arena" / "arena.map");
    EXPECT_EQ(qor::loadLe32(got.data()), file.size());
    EXPECT_EQ(qor::qxzDecompress(got.data() + 4, got.size() - 4, file.size()), file);
}

// With neither a package nor a readable map there is nothing to send: the
// download is aborted, no made-up bytes.
TEST_F(MapDownloadTest, ADownloadWithNothingToSendIsAbortedAndSendsNoMadeUpBytes) {
    start(options());
    std::filesystem::remove(folder / "arena" / "arena.map");
    host->mapPackage.clear();
    TestClient& c = join(u"Nothing");
    host->startMapDownload(peerOf(c));
    tick(true);
    EXPECT_GE(logged("mapsend.c:CompressFail"), 1u);
    EXPECT_EQ(c.count(0xB9), 0u);
    const auto aborts = c.messagesWithCode(0xBA);
    ASSERT_EQ(aborts.size(), 1u);
    EXPECT_EQ(aborts[0][1], 1);
    EXPECT_EQ(host->downloadsSending, 0u);
}

TEST_F(MapDownloadTest, AMapHostedFromOutsideTheMapsFolderSendsThePackageBesideIt) {
    const Bytes package = pattern(900, 6);
    writePackage(package); // beside folder/arena/arena.map
    GameHost::Options o = options();
    o.mapsFolder = folder / "elsewhere" / "maps";
    start(o);
    EXPECT_EQ(host->mapPackage, package);
    EXPECT_EQ(logged("mapsend.c:CompressFail"), 0u);
    TestClient& c = join(u"Fetcher");
    host->startMapDownload(peerOf(c));
    for (int i = 0; i < 4; ++i)
        tick(true);
    EXPECT_EQ(received(c), package);
}

TEST_F(MapDownloadTest, ALeavingPeersSlowDownloadEndsWithIt) {
    writePackage(pattern(5000, 5));
    start(options());
    TestClient& c = join(u"Leaver");
    const std::uint8_t peer = peerOf(c);
    host->startMapDownload(peer);
    tick(true);
    host->disconnectClient(peer, 1);
    EXPECT_EQ(host->downloadsSending, 0u);
    EXPECT_EQ(host->mapDownloads[peer].status, 0);
    // The next peer given the id starts its own download.
    host->startMapDownload(peer);
    EXPECT_EQ(logged("mapsend.c:Sending"), 0u);
    EXPECT_EQ(host->mapDownloads[peer].sent, 0u);
}

TEST_F(MapDownloadTest, ALongNameIsCutTo79Bytes) {
    writePackage(pattern(10, 1));
    start(options());
    host->mapPackageName = std::string(100, 'n');
    TestClient& c = join(u"Name");
    host->startMapDownload(peerOf(c));
    tick(true);
    const auto s = c.messagesWithCode(0xB8);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&s[0][8])).size(), 79u);
}

TEST_F(MapDownloadTest, AnUnansweredFastBurstHalvesTheWindow) {
    writePackage(pattern(60000, 6));
    start(options());
    TestClient& c = joinSystem(u"Lossy", 6);
    const std::uint8_t peer = peerOf(c);
    c.pumping = false; // no acknowledgement comes back
    host->startMapDownload(peer);
    host->mapDownloadTick(false);
    EXPECT_EQ(host->mapDownloads[peer].window, 8u);
    host->lastFrameMs += 1001;
    host->mapDownloadTick(false);
    EXPECT_TRUE(host->mapDownloads[peer].avoidance);
    EXPECT_EQ(host->mapDownloads[peer].window, 4u);
    host->lastFrameMs += 1001;
    host->mapDownloadTick(false);
    EXPECT_EQ(host->mapDownloads[peer].window, 4u); // no burst went out in between
}

// Datagrams both ways lose one in ten; the reliable channel resends.
TEST_F(MapDownloadTest, AtTenPercentLossTheCopyIsStillExact) {
    const Bytes package = pattern(30000, 11);
    writePackage(package);
    start(options());
    TestClient& slow = join(u"Stock");
    TestClient& fast = joinSystem(u"System", 5);
    std::mt19937 random(1234);
    std::bernoulli_distribution lose(0.1);
    host->startMapDownload(peerOf(slow));
    host->startMapDownload(peerOf(fast));
    for (int i = 0; i < 4000 && host->downloadsSending > 0; ++i) {
        now += 34;
        for (auto& c : clients) {
            c->sendNow({0xBE});
            c->connection.tick(static_cast<std::int32_t>(now));
            for (auto& d : c->connection.takeOutgoing())
                if (!lose(random))
                    host->receiveDatagram(c->endpoint, d.bytes.data(), d.bytes.size(), now);
        }
        host->frame(now);
        for (auto& o : host->takeOutgoing())
            for (auto& c : clients)
                if (c->endpoint == o.endpoint && !lose(random)) {
                    c->connection.onDatagram(o.bytes.data(), o.bytes.size(), static_cast<std::int32_t>(now));
                    for (auto& p : c->connection.takeReceived())
                        c->payloads.push_back(std::move(p));
                }
    }
    // What is still on its way arrives.
    for (int i = 0; i < 400; ++i)
        turn();
    EXPECT_EQ(host->downloadsSending, 0u);
    EXPECT_EQ(received(slow), package);
    EXPECT_EQ(received(fast), package);
}

} // namespace
} // namespace qor::server::test
