// The protocol client driven by bytes: payloads as a host would send them in,
// the messages it sends seen through its message tap.

#include "client/headless_client.h"
#include "client/utf8_to_utf16.h"

#include "qor/net/map_vote_message.h"
#include "qor/net/player_input.h"
#include "qor/player/host_sections.h"
#include "qor/player/player_file.h"
#include "testdata/player_file_builder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace qor::client {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Fixture {
    HeadlessClient client{PlayerProfile{}, nullptr, {}, {}};
    std::vector<Bytes> sent;
    Fixture() {
        client.messageTap = [this](bool outgoing, std::span<const std::uint8_t> bytes) {
            if (outgoing)
                sent.emplace_back(bytes.begin(), bytes.end());
        };
    }
    void feed(const Bytes& payload) { client.handlePayload(payload); }
    std::vector<ClientEvent> events() { return client.takeEvents(); }
};

Bytes timestamp(std::uint16_t low) {
    return {0x27, static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(low >> 8)};
}

TEST(Utf8ToUtf16, ReadsEachLeadAsFarAsItsBytesReach) {
    const struct {
        std::string in;
        std::u16string out;
    } cases[] = {
        {"\xF0\x9F\x98\x80", u"?"}, {"\xE2\x82\xAC", u"\x20AC"}, {"\xC3", u"\x00C3"},
        {"\x80", u"\x0080"},        {"a\xC3\xA9", u"a\x00E9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8ToUtf16(c.in), c.out) << c.in;
}

TEST(HeadlessClient, EventQueueDropsTheOldestHalfWhenFull) {
    Fixture f;
    for (int i = 0; i < 1024; ++i)
        f.client.note(ClientEvent::Log, std::to_string(i));
    EXPECT_EQ(f.client.events.size(), 1024u);
    f.client.note(ClientEvent::Log, "last");
    ASSERT_EQ(f.client.events.size(), 513u);
    EXPECT_EQ(f.client.events.front().text, "512");
    EXPECT_EQ(f.events().size(), 513u);
    EXPECT_TRUE(f.events().empty());
}

TEST(HeadlessClient, LobbyGivesTenSeconds) {
    for (const auto& [after, failed] : {std::pair{9999u, false}, std::pair{10000u, true}}) {
        HeadlessClient client(PlayerProfile{}, nullptr, {}, {});
        client.sendJoin(5000);
        client.step(5000 + after);
        EXPECT_EQ(client.state == ClientState::Failed, failed) << after;
    }
}

// The lobby's wait starts again at each datagram that moves the join on,
// up to a minute from the join request in all; other datagrams don't.
TEST(HeadlessClient, LobbyWaitStartsAgainAtEachAnswer) {
    const Bytes ping{0x00, 0x00, 0x10, 0x00, 1, 2, 3, 4};
    const Bytes junk{0x00, 0x00, 0x42};
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint32_t, Bytes>> arrivals; // ms after sendJoin
        std::uint32_t failsAt;                                 // ms after sendJoin
    };
    const Case cases[] = {
        {"no answer", {}, 10000},
        {"a ping at 8 s", {{8000, ping}}, 18000},
        {"pings every 9 s",
         {{9000, ping}, {18000, ping}, {27000, ping}, {36000, ping}, {45000, ping}, {54000, ping}},
         60000},
        {"a datagram of no use", {{8000, junk}}, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessClient client(PlayerProfile{}, nullptr, {}, {});
        const std::uint32_t start = 5000;
        client.sendJoin(start);
        std::uint32_t failedAt = 0;
        for (std::uint32_t t = 0; t <= 70000 && failedAt == 0; t += 10) {
            client.step(start + t);
            if (client.state == ClientState::Failed)
                failedAt = t;
            for (const auto& [at, datagram] : c.arrivals)
                if (at == t)
                    client.onLobbyDatagram(datagram.data(), datagram.size());
        }
        EXPECT_EQ(failedAt, c.failsAt);
        EXPECT_EQ(client.takeEvents().back().text, "no answer from the server's lobby");
    }
}

TEST(HeadlessClient, PasswordRequestWithoutPasswordFails) {
    HeadlessClient client(PlayerProfile{}, nullptr, {}, {});
    client.sendJoin(0);
    const Bytes request{0, 0, 0x0F};
    client.onLobbyDatagram(request.data(), request.size());
    EXPECT_TRUE(client.passwordRequired);
    EXPECT_EQ(client.state, ClientState::Failed);
    EXPECT_EQ(client.takeEvents().back().text, "the server wants a password");
}

TEST(HeadlessClient, TimestampsWidenToTheNearestFrame) {
    const struct {
        std::uint32_t host;
        std::uint16_t low;
        std::uint32_t frame, hostAfter;
    } cases[] = {
        {0x0001FFF0, 0x0005, 0x00020005, 0x00020005},
        {0x00021000, 0x1010, 0x00021010, 0x00021010},
        {0x00024000, 0x3000, 0x00023000, 0x00024000},
        // A late frame from before the wrap stays behind the clock.
        {0x00020005, 0xFFF0, 0x0001FFF0, 0x00020005},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.client.hostFrame = c.host;
        std::uint32_t stamp = 0;
        const Bytes m = timestamp(c.low);
        f.client.dispatch(m.data(), m.size(), stamp);
        EXPECT_EQ(stamp, c.frame) << std::hex << c.host;
        EXPECT_EQ(f.client.hostFrame, c.hostAfter) << std::hex << c.host;
    }
}

TEST(HeadlessClient, UnknownCodesLogAtPowersOfTwo) {
    Fixture f;
    std::vector<std::size_t> logged;
    for (int i = 1; i <= 4; ++i) {
        f.feed({0x90 - 0x20}); // 0x70 needs two bytes: cut short
        logged.push_back(f.events().size());
    }
    EXPECT_EQ(logged, (std::vector<std::size_t>{1, 1, 0, 1}));
    Fixture g;
    g.feed({0x24, 1, 2, 3, 4});
    EXPECT_TRUE(g.events().empty());
}

Bytes important(std::uint16_t seq, const Bytes& inner) {
    Bytes m(4 + inner.size());
    m[0] = 0xCC;
    m[1] = static_cast<std::uint8_t>(seq);
    m[2] = static_cast<std::uint8_t>(seq >> 8);
    m[3] = static_cast<std::uint8_t>(inner.size());
    std::copy(inner.begin(), inner.end(), m.begin() + 4);
    return m;
}

Bytes newPlayer(std::uint16_t id, std::u16string name) {
    Bytes m(129, 0);
    m[0] = 0x2D;
    m[1] = static_cast<std::uint8_t>(id);
    m[2] = static_cast<std::uint8_t>(id >> 8);
    for (std::size_t i = 0; i < name.size(); ++i)
        m[3 + 2 * i] = static_cast<std::uint8_t>(name[i]);
    return m;
}

TEST(HeadlessClient, OrderedMessagesArriveInSequence) {
    Fixture f;
    f.client.nextImportantSeq = 5;
    f.feed(important(5, newPlayer(1, u"a")));
    f.feed(important(7, newPlayer(3, u"c")));
    f.feed(important(6, newPlayer(2, u"b")));
    f.feed(important(6, newPlayer(9, u"z")));
    std::string order;
    for (const auto& e : f.events())
        order += e.name;
    EXPECT_EQ(order, "abc");
    EXPECT_EQ(f.client.nextImportantSeq, 8);

    Fixture gap;
    gap.client.nextImportantSeq = 5;
    gap.client.now = 1000;
    gap.feed(important(6, newPlayer(2, u"b")));
    gap.client.step(31001);
    EXPECT_EQ(gap.client.nextImportantSeq, 7);

    Fixture nested; // an ordered message inside another is not taken
    nested.feed(important(0, important(1, newPlayer(4, u"n"))));
    EXPECT_TRUE(nested.client.playerNames.empty());
}

TEST(HeadlessClient, AHostsOrderedMessageGapCostsLittleAndHoldsABoundedQueue) {
    // Number 0 never comes; every later one does. Each message costs an
    // ordered lookup, not a walk of what waits, and what waits is bounded.
    Fixture f;
    f.client.now = 1000;
    const auto start = std::chrono::steady_clock::now();
    for (std::uint32_t s = 1; s <= 55535; ++s)
        f.feed({0xCC, static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(s >> 8), 0x01, 0x36});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 0.5);
    EXPECT_EQ(f.client.importantQueue.size(), HeadlessClient::kMaxImportantQueue);
    EXPECT_EQ(f.client.importantArrivals.size(), f.client.importantQueue.size());
    EXPECT_EQ(f.client.nextImportantSeq, 0);

    // Past the gap rule, delivery goes on from the nearest waiting number
    // and takes every held one.
    f.client.step(31001);
    EXPECT_EQ(f.client.nextImportantSeq, HeadlessClient::kMaxImportantQueue + 1);
    EXPECT_TRUE(f.client.importantQueue.empty());
    EXPECT_TRUE(f.client.importantArrivals.empty());

    // Numbers below the next one wrap: the nearest after a high next number
    // is found past the wrap.
    Fixture w;
    w.client.nextImportantSeq = 0xFFF0;
    w.client.now = 1000;
    w.feed(important(3, newPlayer(1, u"a")));
    w.feed(important(0xFFF2, newPlayer(2, u"b")));
    w.client.step(31001);
    std::string order;
    for (const auto& e : w.events())
        order += e.name;
    EXPECT_EQ(order, "b");
    EXPECT_EQ(w.client.nextImportantSeq, 0xFFF3);
}

TEST(HeadlessClient, UseMapActsOnlyWhileJoined) {
    Bytes useMap(41, 0);
    useMap[0] = 0x2B;
    const std::string name = "a/b.map";
    std::copy(name.begin(), name.end(), useMap.begin() + 1);
    Fixture f;
    f.client.state = ClientState::AwaitingMap;
    f.feed(useMap);
    EXPECT_EQ(f.client.state, ClientState::Failed);
    EXPECT_EQ(f.events().back().text, "the server's map name isn't a file name: a/b.map");

    Fixture left;
    left.client.state = ClientState::Left;
    left.feed(useMap);
    EXPECT_EQ(left.client.state, ClientState::Left);
}

Bytes packet(std::uint16_t n, Bytes data) {
    Bytes m{0xB9, 0, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), 0, 0};
    m[4] = static_cast<std::uint8_t>(data.size());
    m.insert(m.end(), data.begin(), data.end());
    return m;
}

TEST(HeadlessClient, MapPacketsAreTakenInOrder) {
    Fixture f;
    f.client.state = ClientState::Downloading;
    f.client.download.active = true;
    f.client.download.size = 100;
    for (std::uint16_t n : {1, 3, 2, 1}) {
        const Bytes p = packet(n, {static_cast<std::uint8_t>(n)});
        f.client.mapSendPacket(p.data(), p.size());
    }
    EXPECT_EQ(f.client.download.data, (Bytes{1, 2, 3}));
    EXPECT_TRUE(f.client.download.stash.empty());
}

TEST(HeadlessClient, KillFeedRaisesKillThenNotice) {
    Fixture f;
    f.feed({0xA9, 14, 0, 0, 0, 0, 7, 0, 3, 0, 2});
    const auto events = f.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, ClientEvent::Kill);
    EXPECT_EQ(events[0].text, "#7 died");
    EXPECT_EQ(events[0].id, 7);
    EXPECT_EQ(events[0].informType, 255);
    EXPECT_EQ(events[1].kind, ClientEvent::Notice);
    EXPECT_EQ(events[1].informType, 14);
}

TEST(HeadlessClient, MapVoteKeepsOneCountPerCandidate) {
    Fixture f;
    f.client.now = 500;
    const auto vote = [&](std::uint8_t kind, Bytes payload) {
        const Bytes m = qor::net::makeMapVoteMessage(kind, payload);
        f.client.onMapVote(m.data(), m.size());
    };
    vote(0, {0, 0x1E, 0x00, 2, 3, 'a', 'b', 'c', 2, 'd', 'e'});
    EXPECT_TRUE(f.client.mapVote.open);
    EXPECT_EQ(f.client.mapVote.endTime, 30500u);
    EXPECT_EQ(f.client.mapVote.maps, (std::vector<std::string>{"abc", "de"}));
    vote(1, {2, 1, 0, 4, 255});
    EXPECT_EQ(f.client.mapVote.counts, (std::vector<std::int32_t>{1, 0}));
    EXPECT_EQ(f.client.mapVote.playerCount, 4u);
    EXPECT_FALSE(f.client.mapVote.myVoteKnown);
    vote(1, {3, 5, 6, 7, 2, 9}); // an extra count and a vote past the candidates
    EXPECT_EQ(f.client.mapVote.counts, (std::vector<std::int32_t>{5, 6}));
    EXPECT_FALSE(f.client.mapVote.myVoteKnown);
    const std::uint32_t changes = f.client.mapVote.changes;
    vote(3, {1});
    EXPECT_EQ(f.client.mapVote.changes, changes);
    vote(9, {});
    EXPECT_EQ(f.client.mapVote.changes, changes + 1);
}

TEST(HeadlessClient, TransfersAreBounded) {
    Fixture f;
    const auto start = [&](std::uint32_t size, std::uint8_t remote) {
        Bytes m(140, 0);
        m[0] = 0xC2;
        for (int i = 0; i < 4; ++i)
            m[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
        m[8] = 'X';
        m[136] = remote;
        f.client.onTransfer(m.data(), m.size());
    };
    start(1048577, 1);
    EXPECT_TRUE(f.client.incoming.empty());
    for (std::uint8_t i = 0; i < 17; ++i)
        start(1048576, i);
    EXPECT_EQ(f.client.incoming.size(), 16u);
}

// A host numbers a transfer's chunks from 1: the message of the day in two
// chunks completes (and one more chunk 1 is not taken twice).
TEST(HeadlessClient, ATransferNumberedFromOneCompletes) {
    Fixture f;
    Bytes start(140, 0);
    start[0] = 0xC2;
    start[4] = 6;
    std::copy_n("MOTD", 4, start.begin() + 8);
    start[136] = 3;
    f.client.onTransfer(start.data(), start.size());
    ASSERT_EQ(f.client.incoming.size(), 1u);
    const auto chunk = [&](std::uint8_t number, const char* text) {
        Bytes m{0xC2, 2, 0, 3, number, 0, 3, 0};
        m.insert(m.end(), text, text + 3);
        f.client.onTransfer(m.data(), m.size());
    };
    chunk(1, "Wel");
    chunk(1, "Wel");
    chunk(2, "come");
    std::vector<std::string> motds;
    for (const auto& e : f.client.takeEvents())
        if (e.kind == ClientEvent::Motd)
            motds.push_back(e.text);
    EXPECT_EQ(motds, std::vector<std::string>{"Welcom"});
}

TEST(HeadlessClient, SendTextPicksNarrowOrWide) {
    Fixture f;
    f.client.sendText(std::string(250, 'a'), 0);
    ASSERT_EQ(f.sent.size(), 1u);
    EXPECT_EQ(f.sent[0].size(), 11u + 200 + 1);
    EXPECT_EQ(f.sent[0][8], 201);
    EXPECT_EQ(f.sent[0][3], 2);
    f.client.sendText("\xC3\xA9", 0);
    EXPECT_EQ(f.sent[1], (Bytes{0xA8, 0, 0, 4, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0xE9, 0, 0, 0}));
}

// The console's empty command: the sender's id, no units, one zero unit.
TEST(HeadlessClient, SendServerCommandIsEmpty) {
    Fixture f;
    f.client.localPlayerId = 0x0304;
    f.client.sendServerCommand();
    ASSERT_EQ(f.sent.size(), 1u);
    EXPECT_EQ(f.sent[0], (Bytes{0xBB, 0, 0x04, 0x03, 0, 0, 0}));
}

TEST(HeadlessClient, InputTickOrdersEntries) {
    Fixture f;
    f.client.state = ClientState::InGame;
    f.client.pressJump();
    f.client.pressJump();
    f.client.pressRespawn();
    f.client.setMoveInput(256 + 64);
    f.client.tick(0);
    ASSERT_FALSE(f.sent.empty());
    ASSERT_GE(f.sent[0].size(), 2u);
    EXPECT_EQ(f.sent[0][0], 0x3F);
    EXPECT_EQ(f.sent[0][1], f.sent[0].size() - 2);
    // Action, Jump once, MoveForward, Orientation.
    const auto entries = qor::net::decodePlayerInput(f.sent[0].data() + 2, f.sent[0].size() - 2);
    EXPECT_EQ(entries, (std::vector<qor::net::ControlEntry>{{6, 0}, {7, 0}, {2, 1}, {1, 64}}));
}

TEST(HeadlessClient, SendCharacterReportsARefusal) {
    Fixture f;
    EXPECT_FALSE(f.client.sendCharacter());
}

// The upload carries the host's sections only: the host reads nothing of the
// front end's GUI, FileInfo and Music, and a stock host is sent no more.
TEST(HeadlessClient, TheCharacterUploadHoldsOnlyTheHostsSections) {
    qor::testdata::installTestKeyTable();
    Fixture f;
    const qor::player::PlayerFile file = qor::testdata::fullCharacterFile(
        qor::testdata::sampleFileInfo(u"Jack", 1, qor::player::multiplayerCharacter, {2026, 1, 4, 1, 12}));
    Bytes enciphered = file.encode();
    qor::player::encipherPlayerBytes(enciphered);
    f.client.characterFile = enciphered;
    ASSERT_TRUE(f.client.sendCharacter());
    ASSERT_FALSE(f.sent.empty());
    const Bytes start = f.sent.back();
    ASSERT_EQ(start.size(), 140u);
    ASSERT_EQ(start[0], 0xC2);
    ASSERT_EQ(start[1], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(start.data() + 8)), "SAVE_SERVER");
    const std::uint32_t size = start[4] | start[5] << 8 | start[6] << 16 | static_cast<std::uint32_t>(start[7]) << 24;
    f.sent.clear();
    f.feed({0xC2, 1, 0, start[136]});
    ASSERT_NE(f.client.xfer, nullptr);
    std::map<std::uint16_t, Bytes> chunks; // by number: a resent chunk counts once
    for (std::uint32_t frame = 1; frame < 40; ++frame) {
        f.client.xfer->tick(frame);
        for (const Bytes& m : f.sent)
            if (m.size() > 8 && m[0] == 0xC2 && m[1] == 2) {
                const auto number = static_cast<std::uint16_t>(m[4] | m[5] << 8);
                chunks[number] = Bytes(m.begin() + 8, m.end());
                f.feed({0xC2, 3, m[2], m[3], m[4], m[5]});
            }
        f.sent.clear();
    }
    Bytes uploaded;
    for (const auto& [number, bytes] : chunks)
        uploaded.insert(uploaded.end(), bytes.begin(), bytes.end());
    ASSERT_EQ(uploaded.size(), size);
    std::vector<std::uint32_t> ids;
    const auto end = qor::player::walkSections(uploaded.data(), uploaded.size(),
                                               [&](const qor::player::SectionSpan& s) { ids.push_back(s.id); });
    EXPECT_EQ(end, qor::player::WalkEnd::zeroId);
    std::vector<std::uint32_t> want;
    for (const auto& section : file.sections)
        if (qor::player::isHostSection(section.id))
            want.push_back(section.id);
    EXPECT_EQ(ids, want);
    EXPECT_EQ(want.size(), 8u); // no Inventory in the builder's file
}

TEST(HeadlessClient, StallWatchAsksOnceAfterTwentySecondsOfStall) {
    for (const bool watch : {true, false}) {
        Fixture f;
        f.client.state = ClientState::InGame;
        f.client.setStallWatch(watch);
        f.client.dataSeen = true;
        f.client.lastDataTime = f.client.now = 1000;
        f.client.nextTickTime = 0x7FFFFFFF; // no input ticks in the way
        std::uint32_t stalledAt = 0;
        std::vector<std::uint32_t> askedAt;
        for (std::uint32_t t = 1001; t <= 1000 + 60000; ++t) {
            const std::size_t before = f.sent.size();
            f.client.step(t);
            if (f.client.stalled && stalledAt == 0)
                stalledAt = t;
            for (std::size_t i = before; i < f.sent.size(); ++i)
                if (f.sent[i] == Bytes{0x29})
                    askedAt.push_back(t);
        }
        if (!watch) {
            EXPECT_EQ(stalledAt, 0u);
            EXPECT_TRUE(askedAt.empty());
            continue;
        }
        EXPECT_EQ(stalledAt, 1000u + 2001);
        EXPECT_EQ(f.client.stallMarkTime, 1000u + 2001);
        EXPECT_EQ(askedAt, (std::vector<std::uint32_t>{1000 + 22002}));
        const auto events = f.events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().text, "the server has stopped answering (22 s)");
    }
}

TEST(HeadlessClient, OutsideTheGameNoStallIsWatched) {
    Fixture f;
    f.client.state = ClientState::AwaitingMap;
    f.client.dataSeen = true;
    f.client.nextTickTime = 0x7FFFFFFF;
    f.client.step(30000);
    EXPECT_FALSE(f.client.stalled);
    EXPECT_TRUE(f.sent.empty());
}

TEST(HeadlessClient, LeaveWaitsForTheHostOrItsDeadline) {
    Fixture f;
    f.client.state = ClientState::InGame;
    f.client.now = 100;
    f.client.leave();
    EXPECT_EQ(f.client.state, ClientState::Leaving);
    EXPECT_EQ(f.sent.back(), Bytes{0xAE});
    f.client.step(100 + 19999);
    EXPECT_EQ(f.client.state, ClientState::Leaving);
    f.client.step(100 + 20000);
    EXPECT_EQ(f.client.state, ClientState::Left);
    EXPECT_EQ(f.events().back().text, "left (no answer)");

    Fixture downloading; // leaves at once, telling no one
    downloading.client.state = ClientState::Downloading;
    downloading.client.leave();
    EXPECT_EQ(downloading.client.state, ClientState::Left);
    EXPECT_TRUE(downloading.sent.empty());
    EXPECT_TRUE(downloading.events().empty());
}

TEST(HeadlessClient, ServerQuitActsOnlyWhileJoined) {
    const struct {
        ClientState before, after;
    } cases[] = {
        {ClientState::Joining, ClientState::Joining},
        {ClientState::AwaitingMap, ClientState::Leaving},
        {ClientState::Downloading, ClientState::Left},
        {ClientState::InGame, ClientState::Leaving},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.client.state = c.before;
        f.feed({0xC7});
        EXPECT_EQ(f.client.state, c.after) << int(c.before);
        EXPECT_EQ(f.client.leaveReason, c.before == ClientState::Joining ? LeaveReason::None : LeaveReason::HostEnded);
    }
}

TEST(HeadlessClient, ChatNamesItsSender) {
    const auto chat = [](std::uint16_t from, std::uint8_t flags, const std::u16string& text, bool wide) {
        Bytes m{0xA8,
                static_cast<std::uint8_t>(from),
                static_cast<std::uint8_t>(from >> 8),
                flags,
                0,
                0,
                0,
                0,
                static_cast<std::uint8_t>(text.size() + 1),
                0,
                0};
        for (const char16_t u : text) {
            m.push_back(static_cast<std::uint8_t>(u));
            if (wide)
                m.push_back(static_cast<std::uint8_t>(u >> 8));
        }
        m.push_back(0);
        if (wide)
            m.push_back(0);
        return m;
    };
    const struct {
        std::uint8_t flags;
        bool wide;
        std::string text, name;
        bool team;
    } cases[] = {
        {0x08, false, "[hello]", "", false},
        {0x00, true, "hi", "Someone", false},
        {0x01, true, "hi", "Someone", true},
        {0x09, false, "[hello]", "", false},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.feed(chat(77, c.flags, c.text == "hi" ? u"hi" : u"hello", c.wide));
        const auto events = f.events();
        ASSERT_EQ(events.size(), 1u) << int(c.flags);
        EXPECT_EQ(events[0].kind, ClientEvent::Chat);
        EXPECT_EQ(events[0].text, c.text) << int(c.flags);
        EXPECT_EQ(events[0].name, c.name) << int(c.flags);
        EXPECT_EQ(events[0].team, c.team) << int(c.flags);
        EXPECT_EQ(events[0].chatFlags, c.flags);
        // Only the host's own line (flag 0x10) is kept as what it said last.
        EXPECT_TRUE(f.client.lastHostLine.empty()) << int(c.flags);
    }
    Fixture f;
    f.client.now = 4242;
    f.feed(chat(0, 0x10, u"The host refused your character: it is too weak.", true));
    EXPECT_EQ(f.client.lastHostLine, "The host refused your character: it is too weak.");
    EXPECT_EQ(f.client.lastHostLineAt, 4242u);
}

TEST(HeadlessClient, KeepAliveFillsQuietTicks) {
    const struct {
        ClientState state;
        std::uint32_t hostFrame, at;
        std::size_t keepAlives;
    } cases[] = {
        {ClientState::AwaitingMap, 0, 250, 1},
        {ClientState::AwaitingMap, 0, 249, 0},
        {ClientState::Downloading, 60, 1000, 0},
        {ClientState::Downloading, 61, 1000, 1},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.client.state = c.state;
        f.client.hostFrame = c.hostFrame;
        f.client.tick(c.at);
        EXPECT_EQ(std::count(f.sent.begin(), f.sent.end(), Bytes{0xBE}), static_cast<std::ptrdiff_t>(c.keepAlives))
            << c.hostFrame << " " << c.at;
    }
    // In game, standing still: each tick one input with one Orientation, and
    // nothing between ticks.
    Fixture still;
    still.client.state = ClientState::InGame;
    for (std::uint32_t t : {0u, 33u}) {
        still.client.tick(t);
        still.client.pumpInput();
    }
    EXPECT_EQ(still.sent, (std::vector<Bytes>(2, Bytes{0x3F, 5, 1, 0, 0, 0, 0}))); // the code is 32 bits
}

} // namespace
} // namespace qor::client
