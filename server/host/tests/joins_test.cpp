// Joins, the client messages, arrival and departure, seen from the clients:
// what each is sent, in which order, and what the host's tables hold after.

#include "server/host/tests/host_fixture.h"

#include "server/world/monster_data.h"
#include "server/world/world.h"

#include <algorithm>
#include <string_view>

namespace qor::server::test {
namespace {

std::vector<std::uint8_t> codes(const std::vector<Bytes>& messages) {
    std::vector<std::uint8_t> out;
    for (const Bytes& m : messages)
        out.push_back(m[0]);
    return out;
}

TEST_F(HostTest, AcceptedClientGetsTheJoinBatchInOrderAndTheMap) {
    start();
    TestClient& a = join(u"Alice");
    ASSERT_NE(hosted(a), nullptr);
    const std::vector<std::uint8_t> got = codes(a.messages());
    const std::vector<std::uint8_t> batch{0x28, 0x2C, 0xAF, 0xB0, 0x2D, 0x2B};
    ASSERT_GE(got.size(), batch.size());
    EXPECT_TRUE(std::equal(batch.begin(), batch.end(), got.begin()));
    const Bytes use = a.messagesWithCode(0x2B).at(0);
    qor::ByteReader r(use.data() + 1, use.size() - 1, "USE_MAP");
    const auto m = qor::net::decode<qor::net::UseMap>(r);
    EXPECT_EQ(qor::net::textOf(m.mapName), "arena.map");
    EXPECT_EQ(m.crc, host->mapCrc);
    const Bytes joinData = a.messagesWithCode(0x2C).at(0);
    EXPECT_EQ(joinData[1] | joinData[2] << 8, static_cast<int>(hosted(a)->objectId & 0xFFFF));
    EXPECT_EQ(joinData[3] | joinData[4] << 8 | joinData[5] << 16 | joinData[6] << 24, 0x11223344);
    // Until the client is ready it gets a timestamp each frame and no update stream.
    EXPECT_EQ(a.count(0xA4), 0u);
    EXPECT_GT(a.count(0x27), 0u);
}

TEST_F(HostTest, PasswordIsAskedAndChecked) {
    GameHost::Options o = baseOptions();
    o.password = "secret";
    start(o);
    TestClient& wrong = join(u"Mallory", 0, false, u"guess");
    EXPECT_EQ(hosted(wrong), nullptr);
    TestClient& right = join(u"Alice", 0, false, u"secret");
    EXPECT_NE(hosted(right), nullptr);
}

TEST_F(HostTest, ReadyClientGetsRateChangeAndAFrameEachFrame) {
    start();
    TestClient& a = join(u"Alice");
    arrive(a);
    ASSERT_TRUE(hosted(a)->inGame);
    EXPECT_EQ(a.count(0xEC), 1u);
    a.payloads.clear();
    turns(30);
    std::size_t frames = 0;
    for (const Bytes& p : a.payloads) {
        if (p.empty() || p[0] != 0x27)
            continue;
        ++frames;
        EXPECT_LE(p.size(), 1000u);
    }
    EXPECT_GE(frames, 25u);
    const auto streams = a.messagesWithCode(0xA4);
    ASSERT_FALSE(streams.empty());
}

// A player joining a map with player starts appears at one of them, and
// stays there once it has arrived.
TEST_F(HostTest, JoiningPlayerAppearsAtAPlayerStart) {
    start();
    TestClient& a = join(u"Alice");
    ServerObject* unit = host->playerObject(hosted(a)->peer);
    ASSERT_NE(unit, nullptr);
    auto atStart = [&] { return unit->y == 400.0f && (unit->x == 400.0f || unit->x == 460.0f); };
    EXPECT_TRUE(atStart()) << unit->x << "," << unit->y;
    arrive(a);
    EXPECT_TRUE(atStart()) << unit->x << "," << unit->y;
}

TEST_F(HostTest, MouseAndInputMoveTheUnit) {
    start();
    TestClient& a = join(u"Alice");
    arrive(a);
    ServerObject* unit = host->playerObject(hosted(a)->peer);
    ASSERT_NE(unit, nullptr);
    const float x0 = unit->x, y0 = unit->y;
    for (int i = 0; i < 30; ++i) {
        const std::uint16_t cx = static_cast<std::uint16_t>(unit->x + 200);
        const std::uint16_t cy = static_cast<std::uint16_t>(unit->y);
        a.sendNow({0xAC, static_cast<std::uint8_t>(cx), static_cast<std::uint8_t>(cx >> 8),
                   static_cast<std::uint8_t>(cy), static_cast<std::uint8_t>(cy >> 8)});
        // Move, held.
        const Bytes entries = qor::net::encodePlayerInput({{2, 0}});
        Bytes input{0x3F, static_cast<std::uint8_t>(entries.size())};
        input.insert(input.end(), entries.begin(), entries.end());
        a.sendNow(input);
        turn();
    }
    EXPECT_GT(unit->x - x0 + std::abs(unit->y - y0), 20.0f);
}

TEST_F(HostTest, OthersHearOfArrivalAndDeparture) {
    start();
    TestClient& a = join(u"Alice");
    arrive(a);
    TestClient& b = join(u"Bob");
    const std::uint32_t bobId = hosted(b)->objectId;
    turns(2);
    const auto announced = a.messagesWithCode(0x2D);
    ASSERT_FALSE(announced.empty());
    EXPECT_EQ(announced.back()[1] | announced.back()[2] << 8, static_cast<int>(bobId & 0xFFFF));
    arrive(b);
    b.connection.close();
    turns(5);
    EXPECT_EQ(hosted(b), nullptr);
    const auto quit = a.messagesWithCode(0x2E);
    ASSERT_EQ(quit.size(), 1u);
    EXPECT_EQ(quit[0][1] | quit[0][2] << 8, static_cast<int>(bobId & 0xFFFF));
    EXPECT_EQ(a.count(0xAE), 1u);
    turns(2);
    EXPECT_EQ(host->world().objectById(bobId), nullptr);
}

// What a leaving player summoned goes with him; another's stays.
TEST_F(HostTest, ALeavingConjurersSummonedCreaturesGoWithHim) {
    start();
    TestClient& a = join(u"Alice", 2);
    TestClient& b = join(u"Bob", 2);
    arrive(a);
    arrive(b);
    World& w = host->world();
    const auto summon = [&](TestClient& owner) {
        ServerObject* ghoul = w.spawnObject(things, "Ghoul", w.frame, 600, 600);
        EXPECT_NE(ghoul, nullptr);
        EXPECT_TRUE(ghoul->monsterData);
        ghoul->monsterData->status |= monster_status::SUMMONED;
        ghoul->ownerId = hosted(owner)->objectId;
        return ghoul->id;
    };
    const std::uint32_t hers = summon(a), his = summon(b);
    b.connection.close();
    turns(5);
    ASSERT_EQ(hosted(b), nullptr);
    const ServerObject* gone = w.objectById(his);
    EXPECT_TRUE(gone == nullptr || gone->destroyed());
    const ServerObject* kept = w.objectById(hers);
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->destroyed());
}

// Under the internet rules a departure rebuilds the settings block from
// the host's state; otherwise the block waits for its next rebuild.
TEST_F(HostTest, ADepartureRebuildsTheSettingsBlockUnderTheInternetRules) {
    for (const bool internet : {true, false}) {
        SCOPED_TRACE(internet ? "internet rules" : "no internet rules");
        clients.clear();
        start();
        TestClient& a = join(u"Alice");
        TestClient& b = join(u"Bob");
        arrive(a);
        arrive(b);
        host->world().internetGame = internet ? 1 : 0;
        host->options.gameName = "Renamed";
        b.connection.close();
        turns(5);
        ASSERT_EQ(hosted(b), nullptr);
        const std::string name(reinterpret_cast<const char*>(host->settingsBlock.data()) + 9);
        EXPECT_EQ(name, internet ? "Renamed" : "Test game");
    }
}

// A newcomer hears of every player already in the game as they heard of
// it: the same record, the short profile text at its end included.
TEST_F(HostTest, ANewcomerHearsOfThePlayersBeforeItAsTheyWereAnnounced) {
    start();
    TestClient& a = join(u"Alice");
    arrive(a);
    TestClient& b = join(u"Bob");
    turns(2);
    arrive(b);
    turns(2);
    const std::uint16_t aliceId = static_cast<std::uint16_t>(hosted(a)->objectId);
    const std::uint16_t bobId = static_cast<std::uint16_t>(hosted(b)->objectId);
    auto record = [](const TestClient& c, std::uint16_t id) {
        for (const Bytes& m : c.messagesWithCode(0x2D))
            if ((m[1] | m[2] << 8) == id)
                return m;
        return Bytes{};
    };
    const Bytes aliceToBob = record(b, aliceId);
    ASSERT_EQ(aliceToBob.size(), 129u);
    EXPECT_EQ(aliceToBob, newPlayerMessage(*hosted(a)));
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(aliceToBob.data() + 119), 5), "Alice");
    const Bytes bobToAlice = record(a, bobId);
    ASSERT_EQ(bobToAlice.size(), 129u);
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(bobToAlice.data() + 119), 3), "Bob");
}

TEST_F(HostTest, SilentClientsTimeOutAndOthersAreTold) {
    start();
    TestClient& a = join(u"Alice");
    arrive(a);
    TestClient& b = join(u"Bob");
    arrive(b);
    const std::uint32_t bobId = hosted(b)->objectId;
    b.pumping = false;
    // 900 silent frames are allowed; the 901st ends it.
    const std::uint32_t heard = hosted(b)->lastHeardFrame;
    while (hosted(b) && host->world().frame - heard < 900)
        turn(500);
    ASSERT_NE(hosted(b), nullptr);
    turns(3, 100);
    EXPECT_EQ(hosted(b), nullptr);
    bool told = false;
    for (const Bytes& m : a.messagesWithCode(0xA9))
        told = told || (m.size() == 6 && m[1] == 3 && (m[2] | m[3] << 8) == static_cast<int>(bobId & 0xFFFF));
    EXPECT_TRUE(told);
    EXPECT_NE(hosted(a), nullptr);
}

TEST_F(HostTest, JoiningClientsHaveLongerToSpeak) {
    start();
    TestClient& a = join(u"Alice");
    a.pumping = false;
    const std::uint32_t heard = hosted(a)->lastHeardFrame;
    while (host->world().frame - heard < 2000)
        turn(1000);
    EXPECT_NE(hosted(a), nullptr);
    while (hosted(a) && host->world().frame - heard < 2710)
        turn(1000);
    EXPECT_EQ(hosted(a), nullptr);
}

TEST_F(HostTest, ClientWithoutPlayerDataStillTimesOut) {
    start();
    TestClient& a = join(u"Alice");
    host->playerObject(hosted(a)->peer)->playerData.reset();
    a.pumping = false;
    for (int i = 0; i < 200 && hosted(a); ++i)
        turn(1000);
    EXPECT_EQ(hosted(a), nullptr);
}

TEST_F(HostTest, HeightReportEvery450FramesButNotToTheHostsOwnSlot) {
    start();
    TestClient& a = join(u"Alice");
    arrive(a);
    a.payloads.clear();
    turns(16, 1000);
    EXPECT_GE(a.count(0x5E), 1u);

    GameHost::Options solo = baseOptions();
    solo.solo = true;
    start(solo);
    clients.clear();
    TestClient& own = join(u"Host");
    ASSERT_NE(hosted(own), nullptr);
    EXPECT_EQ(hosted(own)->slot, 31);
    arrive(own);
    own.payloads.clear();
    turns(16, 1000);
    EXPECT_GT(own.count(0x27), 0u);
    EXPECT_EQ(own.count(0x5E), 0u);
}

TEST_F(HostTest, VotesAreAnnouncedOnceAndEndWithTheirLastVoter) {
    start();
    TestClient& a = join(u"Alice");
    arrive(a);
    TestClient& b = join(u"Bob");
    arrive(b);
    auto voteState = [](const TestClient& c, std::uint8_t value) {
        std::size_t n = 0;
        for (const Bytes& m : c.messagesWithCode(0xEE))
            n += m.size() == 3 && m[1] == 6 && m[2] == value;
        return n;
    };
    // Kick votes on Alice that the frame's settling leaves standing.
    const std::uint32_t alice = hosted(a)->objectId;
    host->addVote(0, alice, 5, 0);
    GameHost::PlayerVote& kick = host->addVote(1, alice, 5, 0);
    kick.voters = 1u << hosted(b)->slot;
    kick.count = 1;
    turns(3);
    EXPECT_EQ(voteState(a, 1), 1u);
    // A newcomer hears that a vote runs.
    TestClient& c = join(u"Carol");
    arrive(c);
    EXPECT_EQ(voteState(c, 1), 1u);
    // Bob's vote goes with him; the other, without voices, too.
    b.connection.close();
    turns(5);
    EXPECT_EQ(host->votes.size(), 1u);
    host->removeVote(0);
    turns(3);
    EXPECT_TRUE(host->votes.empty());
    EXPECT_EQ(voteState(a, 0), 1u);
}

TEST_F(HostTest, QuestCharacterIsRefusedFromADeathmatch) {
    start();
    TestClient& q = join(u"Quester", 0, true);
    EXPECT_EQ(hosted(q), nullptr);
    EXPECT_TRUE(host->clients.empty());
}

class AcceptanceTest : public HostTest {
protected:
    // An accept message straight into the host, as from peer `peer`.
    void accept(std::uint8_t peer, std::u16string name, std::uint8_t cls = 0, bool quest = false) {
        const Bytes bytes = qor::net::encodeToBytes(acceptFor(std::move(name), cls, quest));
        host->handleClientMessages(peer, bytes.data(), bytes.size());
    }
    std::size_t playerUnits() {
        std::size_t n = 0;
        for (auto& [id, o] : host->world().objects)
            n += o.playerData && !o.deleted ? 1 : 0;
        return n;
    }
};

TEST_F(AcceptanceTest, ASecondAcceptMakesNoSecondPlayer) {
    start();
    accept(1, u"Alice");
    accept(1, u"Alice");
    EXPECT_EQ(host->clients.size(), 1u);
    EXPECT_EQ(playerUnits(), 1u);
}

TEST_F(AcceptanceTest, UndecodableAcceptIsRefused) {
    start();
    const Bytes cut{0x20, 'A', 0, 'l'};
    host->handleClientMessages(1, cut.data(), cut.size());
    EXPECT_TRUE(host->clients.empty());
    EXPECT_EQ(playerUnits(), 0u);
}

TEST_F(AcceptanceTest, BansAllowListAndClassesHoldForTheAcceptedPlayer) {
    start();
    host->lastFrameMs = 10000;
    host->banList = {{u"mallory", -1}, {u"EVE", 10001}, {u"Trent", 9999}};
    accept(1, u"MALLORY");
    accept(2, u"eve");
    EXPECT_TRUE(host->clients.empty());
    // Letters outside A to Z keep their case.
    host->banList.push_back({u"\u00c9mile", -1});
    accept(3, u"\u00e9mile");
    EXPECT_EQ(host->clients.count(3), 1u);
    // An expired ban lets the player in and is forgotten.
    accept(4, u"trent");
    EXPECT_EQ(host->clients.count(4), 1u);
    EXPECT_EQ(host->banList.size(), 3u);
    host->access.allowListOnly = true;
    host->access.allowList = {"Walter"};
    accept(5, u"Victor");
    accept(6, u"WALTER");
    EXPECT_EQ(host->clients.count(5), 0u);
    EXPECT_EQ(host->clients.count(6), 1u);
    host->access.allowListOnly = false;
    host->access.refusedClasses = 0x2;
    accept(7, u"Wizard", 1);
    accept(8, u"Warrior", 0);
    EXPECT_EQ(host->clients.count(7), 0u);
    EXPECT_EQ(host->clients.count(8), 1u);
}

TEST_F(AcceptanceTest, LevelsFromExperience) {
    start();
    const World& w = host->world();
    EXPECT_EQ(levelForExperience(w, 0), 1);
    EXPECT_EQ(levelForExperience(w, -50), 1); // below the first entry
    EXPECT_EQ(levelForExperience(w, std::nanf("")), 1);
    EXPECT_EQ(levelForExperience(w, 100), 2); // exactly an entry: reached
    EXPECT_EQ(levelForExperience(w, 299), 2);
    EXPECT_EQ(levelForExperience(w, 1e9f), 10);
}

TEST_F(AcceptanceTest, SlotsAndViewFromTheAcceptedData) {
    start();
    accept(1, u"A");
    accept(33, u"B");
    EXPECT_EQ(host->clients.at(1).slot, 0);
    EXPECT_EQ(host->clients.at(33).slot, 0); // the transport never has more than 32 peers
    EXPECT_EQ(host->clients.at(1).viewHalfWidth, 320.0f);
    qor::net::ClientAccept a = acceptFor(u"C");
    a.profileLow = 1024;
    a.profileHigh = 768;
    Bytes bytes = qor::net::encodeToBytes(a);
    host->handleClientMessages(2, bytes.data(), bytes.size());
    EXPECT_EQ(host->clients.at(2).viewHalfWidth, 512.0f);
    EXPECT_EQ(host->clients.at(2).viewHalfHeight, 384.0f);
}

TEST_F(AcceptanceTest, DispatchSkipsAndStopsByTheMessageTable) {
    start();
    accept(1, u"A");
    HostedPlayer& c = host->clients.at(1);
    // Waypoint, new alias 255, keep-alive: skipped, stored, skipped.
    Bytes payload{0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    payload.resize(qor::net::messageInfo(0x40).sizeToServer, 0);
    payload.insert(payload.end(), {0xA5, 255, 1, 2, 3, 4, 9, 0, 0, 0});
    payload.push_back(0xBE);
    host->handleClientMessages(1, payload.data(), payload.size());
    EXPECT_EQ(c.aliases[255].id, 0x0201);
    EXPECT_EQ(c.aliases[255].type, 0x0403);
    EXPECT_EQ(c.aliases[255].expiry, 9u);
    // A code without a client form loses what follows it.
    Bytes lost{0x27, 0, 0, 0xA5, 7, 1, 0, 0, 0, 1, 0, 0, 0};
    host->handleClientMessages(1, lost.data(), lost.size());
    EXPECT_EQ(c.aliases[7].id, 0);
    // An empty payload only refreshes the time the client was heard.
    c.lastHeardFrame = 0;
    host->handleClientMessages(1, nullptr, 0);
    EXPECT_EQ(c.lastHeardFrame, host->world().frame);
}

TEST_F(AcceptanceTest, AFailingHandlerLosesOnlyItsPayload) {
    GameHost::Options o = baseOptions();
    int ready = 0;
    o.onClientReady = [&](GameHost&, std::uint8_t) {
        ++ready;
        throw std::runtime_error("mode failed");
    };
    start(o);
    accept(1, u"A");
    accept(2, u"B");
    const Bytes payload{0xC0, 0xA5, 3, 1, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_NO_THROW(host->handleClientMessages(1, payload.data(), payload.size()));
    EXPECT_EQ(host->clients.at(1).aliases[3].id, 0);
    EXPECT_NO_THROW(host->handleClientMessages(2, payload.data(), payload.size()));
    EXPECT_EQ(ready, 2);
    EXPECT_TRUE(host->clients.at(2).inGame);
}

TEST_F(AcceptanceTest, QuitAcknowledgementsCountOncePerPeer) {
    start();
    accept(1, u"A");
    accept(2, u"B");
    host->announceServerQuit();
    host->announceServerQuit();
    EXPECT_EQ(host->quitAcksPending, 2u);
    const Bytes ack{0xC8, 0xC8};
    host->handleClientMessages(1, ack.data(), ack.size());
    EXPECT_EQ(host->quitAcksPending, 1u);
    host->handleClientMessages(1, ack.data(), 1);
    EXPECT_EQ(host->quitAcksPending, 1u);
    host->handleClientMessages(2, ack.data(), 1);
    EXPECT_EQ(host->quitAcksPending, 0u);
}

TEST_F(AcceptanceTest, BacklogOfAClientNeverReadyIsCapped) {
    start();
    accept(1, u"A");
    const Bytes big(60000, 0xA8);
    for (int i = 0; i < 40; ++i)
        host->sendToPlayer(1, big, false);
    EXPECT_LE(host->clients.at(1).pendingBytes, GameHost::kMaxPendingBytes);
    host->dropPendingPlayers();
    EXPECT_EQ(host->clients.count(1), 0u);
}

TEST_F(AcceptanceTest, PendingMessagesFollowTheWelcomeRules) {
    start();
    accept(1, u"A");
    HostedPlayer& c = host->clients.at(1);
    const std::size_t before = c.pendingMessages.size();
    const Bytes m{0xC5};
    host->sendToPlayer(1, m, true); // queued whatever the welcome
    host->broadcast(m, false, 0);   // not welcomed: not queued
    EXPECT_EQ(c.pendingMessages.size(), before + 1);
    c.welcomed = true;
    host->broadcast(m, false, 256 + 1); // excluded
    host->broadcast(m, false, 0);
    EXPECT_EQ(c.pendingMessages.size(), before + 2);
}

// The client reads a record's state bytes by the type's class, so what the
// host writes must parse to the stream's end whether or not the thing
// database gives its player types COMPLEX; with COMPLEX (as the game's own
// data has it) another player near by is in the stream.
TEST_F(HostTest, AnotherPlayersRecordParsesWholeWhateverItsClass) {
    for (const char* playerClass : {"PLAYER + COMPLEX", "PLAYER"}) {
        SCOPED_TRACE(playerClass);
        qor::testdata::ThingDbBuilder b;
        b.addTypeOfClass("NewPlayer", playerClass, {"EXTENT = CIRCLE 10", "SPEED = 6"});
        b.addTypeOfClass("PlayerFemale", playerClass, {"EXTENT = CIRCLE 10", "SPEED = 6"});
        b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
        b.addFloor("Plain");
        b.addWall("Stone", 1, 20);
        things = b.parsed();
        clients.clear();
        start();
        TestClient& a = join(u"Alice");
        TestClient& bob = join(u"Bob");
        arrive(a);
        arrive(bob);
        a.payloads.clear();
        turns(10);
        const std::uint16_t bobId = static_cast<std::uint16_t>(hosted(bob)->objectId);
        qor::net::AliasTable aliases{};
        std::size_t sawBob = 0;
        for (const Bytes& stream : a.messagesWithCode(0xA4)) {
            const auto update =
                qor::net::readUpdateStream(stream.data(), stream.size(), aliases, 0,
                                           [&](std::uint16_t, std::uint16_t type) -> std::optional<std::uint32_t> {
                                               if (type == 0 || type > things.types.size())
                                                   return std::nullopt;
                                               return things.types[type - 1u].classBits();
                                           });
            EXPECT_FALSE(update.stopped);
            // The reader ends after the stream's three zero bytes, where the
            // payload's next message (if any) begins.
            ASSERT_GE(update.length, 3u);
            EXPECT_EQ(stream[update.length - 1] | stream[update.length - 2] | stream[update.length - 3], 0);
            if (update.length < stream.size()) {
                EXPECT_NE(qor::net::messageLength(stream.data() + update.length, stream.size() - update.length,
                                                  qor::net::Direction::ServerToClient),
                          0u);
            }
            for (const auto& record : update.records)
                sawBob += record.id == bobId;
        }
        if (std::string_view(playerClass).find("COMPLEX") != std::string_view::npos) {
            EXPECT_GT(sawBob, 0u);
        }
    }
}

// With the host's system-client extras on, a player on a client of this
// system may use every class's skills (a warrior gets a caster's mana); a
// stock client's player, or any player with the extras off, keeps his class.
TEST_F(HostTest, SystemClientExtrasGiveEveryClassOnlyToClientsOfThisSystem) {
    for (const bool extras : {true, false}) {
        SCOPED_TRACE(extras ? "extras on" : "extras off");
        clients.clear();
        GameHost::Options o = baseOptions();
        o.systemClientExtras = extras ? 1 : 0;
        start(std::move(o));
        TestClient& own = joinSystem(u"Own");
        TestClient& stock = join(u"Stock");
        const ServerObject* ownUnit = host->world().objectById(hosted(own)->objectId);
        const ServerObject* stockUnit = host->world().objectById(hosted(stock)->objectId);
        ASSERT_TRUE(ownUnit && stockUnit && ownUnit->playerData && stockUnit->playerData);
        EXPECT_EQ(ownUnit->playerData->allClasses, extras ? 1 : 0);
        EXPECT_EQ(ownUnit->playerData->maxMana > 0, extras) << "a warrior of every class casts";
        EXPECT_EQ(stockUnit->playerData->allClasses, 0);
        EXPECT_EQ(stockUnit->playerData->maxMana, 0);
    }
}

} // namespace
} // namespace qor::server::test
