// The members' characters in a real game host on a session map of walls:
// standing aside and coming back, spots on and off the map, spots in walls
// with the way back to where the character stood, jumping in beside a
// player, and a play-test round that ends when the game does.
#include "director_fixture.h"

#include "server/edit_session/game_host_session.h"
#include "server/host/game_rules.h"
#include "server/host/tests/host_fixture.h"
#include "server/world/fight.h"
#include "server/world/player_data.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include <cmath>
#include <limits>
#include <set>

namespace qor::server::test {
namespace {

using testing::assemble;

float centre(int c) {
    return (static_cast<float>(c) + 0.5f) * 23.0f;
}

// The session's map: no floor tiles (every cell without a wall is one to
// stand in), two player starts, and walls: one in (20, 20), a column of
// three at the left edge round (1, 10), a solid block of 13 x 13 round
// (40, 40) and one in (25, 20) that the tests make a secret wall.
qor::testdata::MapBuilder sessionMap() {
    qor::testdata::MapBuilder m;
    m.addObject("PlayerStart", 1, 400, 400).version = 60;
    m.addObject("PlayerStart", 2, 460, 400).version = 60;
    m.addWall(20, 20, 1);
    m.addWall(25, 20, 1);
    for (std::uint8_t y = 9; y <= 11; ++y)
        m.addWall(1, y, 1);
    for (std::uint8_t x = 34; x <= 46; ++x)
        for (std::uint8_t y = 34; y <= 46; ++y)
            m.addWall(x, y, 2);
    return m;
}

// The real session over the game host, keeping what the director sends.
class RecordingSession final : public GameHostSession {
public:
    using GameHostSession::GameHostSession;
    std::map<std::uint8_t, std::vector<Bytes>> sent;
    // Members that take all they are sent at once; none of it reaches the
    // game host.
    std::set<std::uint8_t> takesAll;
    std::size_t backlog(std::uint8_t player) const override {
        return takesAll.contains(player) ? 0 : GameHostSession::backlog(player);
    }
    bool sendReliable(std::uint8_t player, std::span<const std::uint8_t> bytes) override {
        sent[player].emplace_back(bytes.begin(), bytes.end());
        return takesAll.contains(player) || GameHostSession::sendReliable(player, bytes);
    }
};

class PlayersTest : public HostTest {
protected:
    std::unique_ptr<EditSessionDirector> director;
    std::unique_ptr<RecordingSession> session;
    std::map<std::uint8_t, std::uint32_t> counters;

    void SetUp() override {
        writeMap(sessionMap(), "Workshop");
        EditSessionDirector::Config c;
        c.mapsFolder = folder.path();
        c.mapName = "Workshop";
        c.keys = qor::StockKeys(qor::testdata::testKeyTable());
        c.liveView = liveView();
        director = std::make_unique<EditSessionDirector>(things, std::move(c));
        GameHost::Options o = baseOptions();
        const auto path = setUpEditSession(*director, o, "Workshop");
        host = std::make_unique<GameHost>(things, path, std::move(o));
        session = std::make_unique<RecordingSession>(*host);
    }
    virtual bool liveView() const { return false; }
    World& w() { return host->world(); }
    // A host frame, then the director's step, as the in-process host runs them.
    void frame() {
        turn();
        director->step(*session, now);
    }
    // A client of this system in the game and joined to the session.
    std::uint8_t member(std::u16string name) {
        TestClient& c = joinSystem(std::move(name));
        arrive(c);
        const std::uint8_t id = c.connection.channel.peerId;
        frame();
        say(id, mapedit::SessionKind::Join, mapedit::encodeSessionJoin({0}));
        frame();
        EXPECT_TRUE(director->members().at(id).joined);
        session->sent[id].clear();
        return id;
    }
    void say(std::uint8_t id, mapedit::SessionKind kind, const Bytes& payload) {
        for (const Bytes& p :
             mapedit::sessionPackets(static_cast<std::uint8_t>(kind), payload.data(), payload.size(), counters[id]))
            director->queueIncoming(id, p);
    }
    ServerObject& character(std::uint8_t id) { return *w().objectById(host->clients.at(id).objectId); }
    // Sends a Park request and returns the texts of the Park replies.
    // Each at the pace a member's moves are answered.
    std::vector<std::string> park(std::uint8_t id, std::uint8_t bits, float x = 0, float y = 0) {
        now += 1000 / EditSessionDirector::movesPerSecond;
        say(id, mapedit::SessionKind::Park, mapedit::encodeSessionPark({bits, x, y, "unused"}));
        director->step(*session, now);
        return replies(id);
    }
    std::vector<std::string> jumpIn(std::uint8_t id, std::uint32_t target) {
        now += 1000 / EditSessionDirector::movesPerSecond;
        say(id, mapedit::SessionKind::JumpIn, mapedit::encodeSessionU32(target));
        director->step(*session, now);
        return replies(id);
    }
    std::vector<std::string> replies(std::uint8_t id) {
        std::vector<std::string> out;
        for (const auto& m : assemble(session->sent[id]))
            if (m.kind == static_cast<std::uint8_t>(mapedit::SessionKind::Park))
                out.push_back(mapedit::decodeSessionPark(m.payload.data(), m.payload.size()).text);
        session->sent[id].clear();
        return out;
    }
    bool parked(std::uint8_t id) const { return director->members().at(id).parked; }
    bool observing(std::uint8_t id) { return character(id).playerData->observing != 0; }
};

using Texts = std::vector<std::string>;

TEST_F(PlayersTest, SpotsOnAndOffTheMap) {
    const std::uint8_t ann = member(u"Ann");
    WallCell& secret = *w().wallCell(25, 20);
    secret.secret = 1;
    secret.openness = 12;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::string off = "That spot is off the map";
    const std::string offBack = off + ": back where you stood aside";
    enum To { At, Start, Stays };
    struct Case {
        const char* what;
        float x, y;
        std::string reply;
        To to;
        float toX = 0, toY = 0;
    };
    for (const Case& c : {
             Case{"the first column", 23, 300, "", At, 23, 300},
             Case{"left of it", 22.9f, 300, offBack, Start},
             Case{"above the first row", 300, 22.9f, offBack, Start},
             Case{"the last column", 5864.9f, 300, "", At, 5864.9f, 300},
             Case{"right of it", 5865, 300, offBack, Start},
             Case{"the last row", 300, 5864.9f, "", At, 300, 5864.9f},
             Case{"below it", 300, 5865, offBack, Start},
             Case{"not a number stays refused", nan, 300, off, Stays},
             Case{"nor is y", 300, nan, off, Stays},
             Case{"infinite", 300, -inf, offBack, Start},
             Case{"huge", 1e30f, 300, offBack, Start},
             Case{"a wall: the upper neighbour", centre(20), centre(20), "", At, centre(20), centre(19)},
             Case{"a secret wall open at 12 still walls its cell", centre(25), centre(20), "", At, centre(25),
                  centre(19)},
             Case{"by the edge: never column 0", centre(1), centre(10), "", At, centre(2), centre(10)},
             Case{"deep in a block: back to a start", centre(40), centre(40),
                  "That spot is inside a wall: back where you stood aside", Start},
         }) {
        SCOPED_TRACE(c.what);
        ServerObject& hero = character(ann);
        std::string reason;
        ASSERT_TRUE(director->placeCharacter(*session, ann, reason, 300, 300)) << reason; // a known place first
        ASSERT_FLOAT_EQ(hero.x, 300);
        EXPECT_EQ(park(ann, 2, c.x, c.y), Texts{c.reply});
        if (c.to == Stays) {
            EXPECT_FLOAT_EQ(hero.x, 300);
            EXPECT_FLOAT_EQ(hero.y, 300);
        } else if (c.to == Start) {
            EXPECT_TRUE((hero.x == 400 || hero.x == 460) && hero.y == 400) << hero.x << ", " << hero.y;
        } else {
            EXPECT_FLOAT_EQ(hero.x, c.toX);
            EXPECT_FLOAT_EQ(hero.y, c.toY);
        }
        EXPECT_FALSE(observing(ann));
    }
}

// A character stood aside watches through the camera; a come-back at a spot
// the game can't use brings it back where it stood aside, in play and no
// longer parked, as the People table and the game view then both say. A
// spot that is no number leaves it watching.
TEST_F(PlayersTest, AnObserverComingBackAtASpotOffTheMapReturnsWhereItStoodAside) {
    const std::uint8_t ann = member(u"Ann");
    ServerObject& hero = character(ann);
    std::string reason;
    ASSERT_TRUE(director->placeCharacter(*session, ann, reason, 600, 650));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(park(ann, 1), Texts{""});
    ASSERT_TRUE(observing(ann));
    EXPECT_EQ(park(ann, 2, nan, nan), Texts{"That spot is off the map"});
    EXPECT_TRUE(parked(ann));
    EXPECT_TRUE(observing(ann));
    for (const auto& [x, y] : {std::pair{10.0f, 10.0f}, std::pair{6000.0f, 300.0f}}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(park(ann, 2, x, y), Texts{"That spot is off the map: back where you stood aside"});
        EXPECT_FALSE(parked(ann));
        EXPECT_FALSE(observing(ann));
        EXPECT_FLOAT_EQ(hero.x, 600);
        EXPECT_FLOAT_EQ(hero.y, 650);
        EXPECT_EQ(park(ann, 1), Texts{""});
    }
    // Watching when the game made it an observer: no spot kept, so a start.
    EXPECT_EQ(park(ann, 0), Texts{""});
    ASSERT_FALSE(observing(ann));
    ASSERT_TRUE(session->makeObserver(hero.id));
    EXPECT_EQ(park(ann, 1), Texts{""});
    EXPECT_EQ(park(ann, 2, 10, 10), Texts{"That spot is off the map: back where you stood aside"});
    EXPECT_FALSE(observing(ann));
    EXPECT_TRUE((hero.x == 400 || hero.x == 460) && hero.y == 400) << hero.x << ", " << hero.y;
}

TEST_F(PlayersTest, StandingAsideAndComingBack) {
    const std::uint8_t ann = member(u"Ann");
    ServerObject& hero = character(ann);
    std::string reason;
    ASSERT_TRUE(director->placeCharacter(*session, ann, reason, 600, 650));

    EXPECT_EQ(park(ann, 1), Texts{""});
    EXPECT_TRUE(parked(ann));
    EXPECT_TRUE(observing(ann));
    // The camera wanders off; the way back is where it stood aside.
    EXPECT_EQ(park(ann, 2, centre(40), centre(40)), Texts{"That spot is inside a wall: back where you stood aside"});
    EXPECT_FALSE(parked(ann));
    EXPECT_FALSE(observing(ann));
    EXPECT_FLOAT_EQ(hero.x, 600);
    EXPECT_FLOAT_EQ(hero.y, 650);
    EXPECT_FLOAT_EQ(hero.playerData->viewX, 600);

    // Aside again, then back without a spot: where it stood.
    ASSERT_TRUE(director->placeCharacter(*session, ann, reason, 700, 700));
    EXPECT_EQ(park(ann, 1), Texts{""});
    EXPECT_EQ(park(ann, 0), Texts{""});
    EXPECT_FLOAT_EQ(hero.x, 700);
    EXPECT_FALSE(observing(ann));
    // In play, a come-back without a spot only clears the mark.
    EXPECT_EQ(park(ann, 0), Texts{""});
    EXPECT_FLOAT_EQ(hero.x, 700);

    // A running ability keeps the character in play: refused, nothing kept.
    w().runningAbilities.push_back({});
    w().runningAbilities.back().playerId = hero.id;
    EXPECT_EQ(park(ann, 1), Texts{"Your character can't stand aside now"});
    EXPECT_FALSE(parked(ann));
    EXPECT_FALSE(director->members().at(ann).stoodAside);
    w().runningAbilities.clear();
}

// The floor's lava as the contact pass hands it on, frame after frame: in
// the sandbox a character keeps its last point, also in the map the game
// changes to when the host publishes, and a play-test round that lets
// players die lets the floor kill it.
TEST_F(PlayersTest, TheSandboxKeepsACharacterOnLavaAlive) {
    const std::uint8_t ann = member(u"Ann");
    // The character has moved: what kept it from harm since it came in
    // has gone.
    const auto standOnLava = [&](int frames) {
        w().endEnchantment(character(ann), enchant::INVULNERABLE);
        for (int i = 0; i < frames; ++i) {
            frame();
            ServerObject& hero = character(ann);
            Fight fight = host->simulation().fight(w().frame);
            fight.runContacts({ContactEvent{hero.id, 0xFFFFFFFEu}});
        }
    };
    ASSERT_TRUE(director->config().playersCantDie);
    standOnLava(400);
    EXPECT_EQ(character(ann).health, 1);
    EXPECT_FALSE(character(ann).hasFlag(object_flag::DEAD));

    host->changeMap("Workshop", 0x100);
    frame();
    ASSERT_EQ(w().playersImmortal, 1);
    ASSERT_EQ(w().editHold, 1);
    standOnLava(400);
    EXPECT_EQ(character(ann).health, 1);
    EXPECT_FALSE(character(ann).hasFlag(object_flag::DEAD));

    ASSERT_TRUE(director->startPlayTest(*session, 0x100, true));
    frame();
    EXPECT_EQ(w().playersImmortal, 0);
    standOnLava(400);
    EXPECT_TRUE(character(ann).hasFlag(object_flag::DEAD));
}

// A member whose program was killed mid-edit says nothing more: the game
// host times its client out after its silence limit, and that frame's step
// takes its locks away and tells the others (the lock table, then a roster
// without it), so no ring or marker of it outlives its time-out.
TEST_F(PlayersTest, AKilledMembersLocksGoWithItsTimeOut) {
    const std::uint8_t ann = member(u"Ann");
    const std::uint8_t bob = member(u"Bob");
    director->grant(*session, ann, false);
    const mapedit::ElementKey wall = mapedit::elementKey(mapedit::ElementKind::Wall, 20, 20);
    say(ann, mapedit::SessionKind::LockRequest, mapedit::encodeSessionLock({1, {wall}}));
    frame();
    ASSERT_EQ(director->locks().holder(wall), std::optional<std::uint32_t>(ann));
    session->sent[bob].clear();

    TestClient* killed = nullptr;
    for (auto& c : clients)
        if (c->connection.channel.peerId == ann)
            killed = c.get();
    ASSERT_NE(killed, nullptr);
    killed->pumping = false;
    const std::uint32_t silentFrom = w().frame;
    while (host->clients.contains(ann)) {
        ASSERT_LT(w().frame - silentFrom, GameHost::kSilentReady + 10) << "never timed out";
        frame();
    }
    EXPECT_GE(w().frame - silentFrom, GameHost::kSilentReady);
    EXPECT_FALSE(director->members().contains(ann));
    EXPECT_FALSE(director->locks().holder(wall));
    std::vector<std::uint8_t> kinds;
    mapedit::LockTable told;
    std::vector<mapedit::SessionRosterEntry> roster;
    for (const auto& m : assemble(session->sent[bob])) {
        kinds.push_back(m.kind);
        if (m.kind == static_cast<std::uint8_t>(mapedit::SessionKind::LockList))
            told = mapedit::decodeLockTable(m.payload.data(), m.payload.size());
        if (m.kind == static_cast<std::uint8_t>(mapedit::SessionKind::Roster))
            roster = mapedit::decodeSessionRoster(m.payload.data(), m.payload.size());
    }
    const auto lockList = std::find(kinds.begin(), kinds.end(), std::uint8_t(mapedit::SessionKind::LockList));
    const auto rosterAt = std::find(kinds.begin(), kinds.end(), std::uint8_t(mapedit::SessionKind::Roster));
    ASSERT_NE(lockList, kinds.end());
    ASSERT_NE(rosterAt, kinds.end());
    EXPECT_LT(lockList, rosterAt);
    EXPECT_FALSE(told.holder(wall));
    ASSERT_EQ(roster.size(), 1u);
    EXPECT_EQ(roster[0].memberId, bob);
}

TEST_F(PlayersTest, WhatKeepsACharacterWhereItIs) {
    const std::uint8_t ann = member(u"Ann");
    ServerObject& hero = character(ann);
    std::string reason;
    ASSERT_TRUE(director->placeCharacter(*session, ann, reason, 600, 650));
    ASSERT_EQ(park(ann, 1), Texts{""});

    // Dead: no try at where it stood aside either.
    hero.flags |= object_flag::DEAD;
    EXPECT_EQ(park(ann, 2, centre(40), centre(40)), Texts{"Your character is dead: it comes back when it respawns"});
    EXPECT_EQ(park(ann, 2, std::numeric_limits<float>::quiet_NaN(), 5),
              Texts{"Your character is dead: it comes back when it respawns"});
    hero.flags &= ~object_flag::DEAD;
    hero.playerData->stateFlags |= 0x20;
    EXPECT_EQ(park(ann, 2, 300, 300), Texts{"Your character is out of this round"});
    hero.playerData->stateFlags &= ~0x20u;
    EXPECT_TRUE(observing(ann));
    EXPECT_TRUE(parked(ann));

    // A play-test round keeps every character in the game.
    ASSERT_TRUE(director->startPlayTest(*session, 0, true));
    EXPECT_EQ(park(ann, 0), Texts{"A play-test is running: your character stays in it"});
    EXPECT_EQ(park(ann, 1), Texts{"A play-test is running: your character stays in it"});
    EXPECT_EQ(jumpIn(ann, hero.id), Texts{"A play-test is running: jump in from the game"});
}

TEST_F(PlayersTest, JumpingInBesideAPlayer) {
    const std::uint8_t ann = member(u"Ann");
    const std::uint8_t bob = member(u"Bob");
    std::string reason;
    ASSERT_TRUE(director->placeCharacter(*session, bob, reason, 1200, 900));
    ASSERT_EQ(park(ann, 1), Texts{""});

    EXPECT_EQ(jumpIn(ann, character(bob).id), Texts{""});
    EXPECT_FALSE(observing(ann));
    EXPECT_FLOAT_EQ(character(ann).x, 1200);
    EXPECT_FLOAT_EQ(character(ann).y, 900);
    // Beside a player who stands by the wall block: the search starts there.
    ASSERT_TRUE(director->placeCharacter(*session, bob, reason, centre(47), centre(40)));
    character(bob).x = centre(46); // pushed into the wall's cell
    EXPECT_EQ(jumpIn(ann, character(bob).id), Texts{""});
    EXPECT_FLOAT_EQ(character(ann).x, centre(47));
    EXPECT_FLOAT_EQ(character(ann).y, centre(40));

    for (const std::uint32_t target : {character(ann).id, 0u, 0x3FFFu})
        EXPECT_EQ(jumpIn(ann, target), Texts{"That player isn't in the game now"}) << target;
    character(bob).flags |= object_flag::DEAD;
    EXPECT_EQ(jumpIn(ann, character(bob).id), Texts{"That player isn't in the game now"});
}

TEST_F(PlayersTest, ParkedUntilTheGameBringsTheCharacterBack) {
    const std::uint8_t ann = member(u"Ann");
    ASSERT_EQ(park(ann, 1), Texts{""});
    frame();
    EXPECT_TRUE(parked(ann));
    EXPECT_TRUE(replies(ann).empty());
    // The game puts it back into play itself (its player pressed a key).
    session->returnToPlay(character(ann).id);
    frame();
    EXPECT_FALSE(parked(ann));
    EXPECT_EQ(replies(ann), Texts{""});
}

TEST_F(PlayersTest, APlayTestRoundEndsWhenTheGameDoes) {
    const std::uint8_t ann = member(u"Ann");
    (void)ann;
    ASSERT_TRUE(director->startPlayTest(*session, 0x100, true));
    turns(5);
    director->step(*session, now);
    ASSERT_TRUE(director->playTest());
    EXPECT_FALSE(session->gameOver());

    // The round's end as the rules reach it: the wait after the game begins.
    Fight fight = host->simulation().fight(w().frame);
    endGameByScore(fight);
    ASSERT_TRUE(session->gameOver());
    frame();
    EXPECT_FALSE(director->playTest());
    EXPECT_FALSE(session->gameOver());
    EXPECT_EQ(host->simulation().intermissionArmed, 0);

    // The game goes back to the session's map, not on to the next of its cycle.
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_EQ(host->currentMapName(), "Workshop");
    EXPECT_FALSE(session->gameOver());
    EXPECT_FALSE(director->playTest());
}

// 300 pairs of moves a frame that each search round a spot in a wall,
// beside an editor moving an object every third frame: the moves are paced
// and every one answered, and the editor's moves are committed at once.
TEST_F(PlayersTest, AFloodOfMovesIsPacedBesideAnEditor) {
    const std::uint8_t ann = member(u"Ann");
    const std::uint8_t mal = member(u"Mal");
    session->takesAll.insert(mal);
    director->grant(*session, ann, false);
    session->sent[ann].clear();
    std::uint32_t object = 0;
    for (const auto& [id, o] : director->working().objects)
        if (o.carrier == 0) {
            object = id;
            break;
        }
    ASSERT_NE(object, 0u);
    const std::uint32_t annCharacter = character(ann).id;
    const std::uint32_t start = now;
    std::size_t asked = 0, answered = 0, refused = 0, ops = 0, committed = 0;
    for (int n = 0; n < 90; ++n) {
        for (int i = 0; i < 300; ++i) {
            say(mal, mapedit::SessionKind::Park, mapedit::encodeSessionPark({2, centre(40), centre(40), ""}));
            say(mal, mapedit::SessionKind::JumpIn, mapedit::encodeSessionU32(annCharacter));
            asked += 2;
        }
        if (n % 3 == 0) {
            const mapedit::Edit move{"Move", {mapedit::MoveObjectsOp{{{object, 100.0f + n, 300}}}}};
            ++ops;
            say(ann, mapedit::SessionKind::EditOp,
                mapedit::encodeSessionOp(
                    {static_cast<std::uint32_t>(ops), mapedit::encodeEdit(move, things), director->newestSequence()}));
        }
        frame();
        for (const auto& m : assemble(session->sent[ann]))
            if (m.kind == static_cast<std::uint8_t>(mapedit::SessionKind::Committed))
                ++committed;
        session->sent[ann].clear();
        ASSERT_EQ(committed, ops) << "frame " << n;
    }
    for (const std::string& text : replies(mal))
        ++(text == EditSessionDirector::movesRefused ? refused : answered);
    const std::uint32_t ms = now - start;
    EXPECT_GE(answered, ms * EditSessionDirector::movesPerSecond / 1000 / 2);
    EXPECT_LE(answered, EditSessionDirector::movesAtOnce + ms * EditSessionDirector::movesPerSecond / 1000 + 1);
    EXPECT_EQ(answered + refused, asked);
}

class PlayersLiveTest : public PlayersTest {
protected:
    bool liveView() const override { return true; }
};

TEST_F(PlayersLiveTest, TheLiveViewTellsStockClientsApart) {
    const std::uint8_t ann = member(u"Ann");
    TestClient& b = join(u"Bob");
    arrive(b);
    const std::uint8_t bob = b.connection.channel.peerId;
    std::string reason;
    ASSERT_TRUE(director->placeCharacter(*session, ann, reason, 700.9f, 800.2f));
    session->sent.clear();
    for (int i = 0; i < 10; ++i)
        frame();
    std::vector<mapedit::SessionLiveUnit> last;
    for (const auto& m : assemble(session->sent[ann]))
        if (m.kind == static_cast<std::uint8_t>(mapedit::SessionKind::Live))
            last = mapedit::decodeSessionLive(m.payload.data(), m.payload.size());
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0].objectId, character(ann).id);
    EXPECT_EQ(last[0].flags, 1);
    EXPECT_EQ(last[0].name, "Ann");
    EXPECT_EQ(last[0].x, 700);
    EXPECT_EQ(last[0].y, 800);
    EXPECT_EQ(last[1].objectId, character(bob).id);
    EXPECT_EQ(last[1].flags, 1 | 2);
    EXPECT_TRUE(session->sent[bob].empty()) << "a stock client is sent nothing";
}

// A member timed out leaves the live view with its player: the next Live
// the others get lists only those still in the game, also for a member
// whose channel has had everything acknowledged meanwhile.
TEST_F(PlayersLiveTest, ATimedOutMembersCharacterLeavesTheLiveView) {
    const std::uint8_t ann = member(u"Ann");
    const std::uint8_t bee = member(u"Bee");
    for (auto& c : clients)
        if (c->connection.channel.peerId == bee)
            c->pumping = false;
    for (std::uint32_t i = 0; host->clients.contains(bee) && i < GameHost::kSilentReady + 10; ++i)
        frame();
    ASSERT_FALSE(host->clients.contains(bee));
    session->sent.clear();
    for (int i = 0; i < 10; ++i)
        frame();
    // All the member was sent is acknowledged: nothing stands between it
    // and the next Live.
    EXPECT_EQ(session->sequenceGap(ann), 0u);
    std::vector<mapedit::SessionLiveUnit> last;
    bool any = false;
    for (const auto& m : assemble(session->sent[ann]))
        if (m.kind == static_cast<std::uint8_t>(mapedit::SessionKind::Live)) {
            last = mapedit::decodeSessionLive(m.payload.data(), m.payload.size());
            any = true;
        }
    ASSERT_TRUE(any);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].name, "Ann");
}

} // namespace
} // namespace qor::server::test
