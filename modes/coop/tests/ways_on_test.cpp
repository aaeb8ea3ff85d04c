// Ways on: the gathering at an exit, its countdown and the go; the map exit
// with its saves and hand-over.

#include "modes/coop/tests/coop_director_test_access.h"
#include "modes/coop/tests/coop_fixture.h"

#include "server/world/fight.h"
#include "server/world/handler_atom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace qor::coop::test {
namespace {

using qor::server::ServerObject;
namespace object_flag = qor::server::object_flag;

constexpr const char* kAtWayOn =
    "4:Ann is at the way to War02A. Everyone there, or the party goes in 30 seconds (the host: ?go).";

class WaysOnTest : public CoopTest {
protected:
    TestClient* h = nullptr;
    TestClient* a = nullptr;

    void party() {
        startCoop();
        h = &joinHost(1);
        a = &joinCoop(u"Ann", 1);
        arrive(*a);
        coopTurns(2);
    }
    ServerObject& exitTo(const char* destination) {
        qor::server::World& w = host->world();
        ServerObject* e = w.spawnObject(things, "TownExit", w.frame, 900, 900);
        EXPECT_TRUE(e);
        e->exitMap = qor::server::handlerAtom(destination);
        return *e;
    }
    bool touch(ServerObject& exit, TestClient& who) {
        qor::server::Fight ctx = host->simulation().fight(host->world().frame);
        return director->mayExit(ctx, exit, *unitOf(who));
    }
    std::uint64_t& frame() { return host->world().stepCount; }
};

TEST_F(WaysOnTest, AMemberWaitsForThePartyAtTheWayOn) {
    party();
    ServerObject& exit = exitTo("War02A.map");
    ServerObject& other = exitTo("Con01a");
    ServerObject& same = exitTo("war02a:Start");
    const std::uint64_t f = frame();
    EXPECT_FALSE(touch(exit, *a));
    ASSERT_TRUE(director->wayOn());
    EXPECT_EQ(director->wayOn()->map, "war02a");
    // Another way on holds without a word.
    EXPECT_FALSE(touch(other, *h));
    // The next frame, Ann's touch a frame old, the host's finds both there.
    frame() = f + 1;
    EXPECT_TRUE(touch(same, *h));
    EXPECT_FALSE(director->wayOn());
    // Ann steps off: two frames later she is missing again.
    EXPECT_FALSE(touch(same, *a));
    frame() = f + 3;
    EXPECT_FALSE(touch(same, *h));
    frame() = f + 4;
    EXPECT_TRUE(touch(exit, *a));
    coopTurns(1);
    for (TestClient* c : {h, a}) {
        const auto n = noticesOf(*c);
        EXPECT_EQ(std::count(n.begin(), n.end(), kAtWayOn), 1) << (c == h ? "host" : "Ann");
        // The name as the exit spells it.
        EXPECT_EQ(std::count(n.begin(), n.end(), std::string(kAtWayOn).replace(23, 6, "war02a")), 1);
    }
}

TEST_F(WaysOnTest, ALonePlayerGoesAtOnceAndTheGoComesAt900Frames) {
    party();
    ServerObject& exit = exitTo("Wiz05A.map:Start");
    unitOf(*h)->flags |= object_flag::DEAD;
    EXPECT_TRUE(touch(exit, *a));
    unitOf(*h)->flags &= ~object_flag::DEAD;
    EXPECT_FALSE(touch(exit, *a));
    const std::uint64_t opened = frame();
    frame() = opened + 899;
    EXPECT_FALSE(touch(exit, *a));
    frame() = opened + 900;
    EXPECT_TRUE(touch(exit, *a));
}

TEST_F(WaysOnTest, TheHostsGoAndATalkClosed) {
    party();
    ServerObject& exit = exitTo("War02A");
    EXPECT_FALSE(touch(exit, *a));
    unitOf(*a)->playerData->talkingTo = unitOf(*h)->id;
    EXPECT_TRUE(director->onChat(*host, peerOf(*h), u"?go"));
    EXPECT_TRUE(qor::coop::CoopDirectorTestAccess::goNow(*director));
    EXPECT_TRUE(touch(exit, *a));
    EXPECT_FALSE(qor::coop::CoopDirectorTestAccess::goNow(*director));
    EXPECT_EQ(unitOf(*a)->playerData->talkingTo, 0u);
    coopTurns(2);
    const auto dialogs = a->messagesWithCode(0xD0);
    EXPECT_TRUE(std::any_of(dialogs.begin(), dialogs.end(), [](const Bytes& m) { return m == Bytes{0xD0, 0x04}; }));
}

TEST_F(WaysOnTest, TheCountdownWarnsOnceAndClosesAnIdleGathering) {
    party();
    director->wayOn() = WayOn{"war02a", 1000, 1590, {}, false};
    frame() = 1599;
    director->checkWayOnWait();
    ASSERT_TRUE(director->wayOn());
    EXPECT_FALSE(director->wayOn()->warned);
    director->wayOn()->lastTouchAt = 1599;
    frame() = 1600;
    director->checkWayOnWait();
    frame() = 1601;
    director->wayOn()->lastTouchAt = 1601;
    director->checkWayOnWait();
    frame() = 1661; // 60 frames since the last touch: still open
    director->checkWayOnWait();
    ASSERT_TRUE(director->wayOn());
    frame() = 1662;
    director->checkWayOnWait();
    EXPECT_FALSE(director->wayOn());
    coopTurns(1);
    const auto n = noticesOf(*a);
    EXPECT_EQ(std::count(n.begin(), n.end(), "4:The party goes on in 10 seconds."), 1);
    EXPECT_EQ(std::count(n.begin(), n.end(), "4:Nobody's at the way on: the party stays."), 1);
}

TEST_F(WaysOnTest, TheMapExitSavesTheGuestsAtStockHealthAndHandsThemOver) {
    party();
    host->options.saveFolder = folder / "saves";
    qor::coop::CoopDirectorTestAccess::partyMembers(*director)[1].caughtUp = true; // a co-op member, caught up: trusted
    ServerObject* ghoul = host->world().spawnObject(things, "Ghoul", host->world().frame, 300, 300);
    ASSERT_TRUE(ghoul);
    ghoul->maxHealth = ghoul->health = 100;
    director->applyHealthScale(1.3f);
    std::uint16_t seenMax = 0;
    bool answer = true;
    // The host's own exit handling, as the director found it.
    host->simulation().saveHook = nullptr;
    director->stop(*host);
    host->simulation().saveHook = [&](const std::string&, ServerObject*) {
        seenMax = ghoul->maxHealth;
        return answer;
    };
    director->start(*host);
    director->applyHealthScale(1.3f);
    unitOf(*a)->flags |= object_flag::DEAD;
    const std::uint16_t deadHealth = unitOf(*a)->health = 1;
    ServerObject& exit = exitTo("War02A");
    EXPECT_TRUE(host->simulation().saveHook("WORKING", &exit));
    EXPECT_EQ(seenMax, 100);
    EXPECT_EQ(ghoul->maxHealth, 130);
    EXPECT_EQ(unitOf(*a)->health, deadHealth);
    EXPECT_TRUE(logged("the party goes on to War02A (1 characters saved)"));
    const auto party = folder / "saves" / "Save" / "WORKING" / "Party";
    const std::string key = director->party()[1].key;
    EXPECT_TRUE(std::filesystem::exists(party / (characterStem(key) + ".plr")));
    std::ifstream in(party / "party.txt");
    std::string line, rest;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_FALSE(std::getline(in, rest));
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 6);
    coopTurns(2);
    EXPECT_FALSE(coopOf(*a, kCharacterChunk).empty());

    // A refusing hook: saved, but nobody is handed anything.
    answer = false;
    const std::size_t chunks = coopOf(*a, kCharacterChunk).size();
    EXPECT_FALSE(host->simulation().saveHook("WORKING", &exit));
    coopTurns(2);
    EXPECT_EQ(coopOf(*a, kCharacterChunk).size(), chunks);

    // A save without an exit (a map's autosave) that succeeds hands the
    // guest the character it saved, as a way on does.
    answer = true;
    EXPECT_TRUE(host->simulation().saveHook("AUTOSAVE", nullptr));
    coopTurns(2);
    EXPECT_GT(coopOf(*a, kCharacterChunk).size(), chunks);
}

} // namespace
} // namespace qor::coop::test
