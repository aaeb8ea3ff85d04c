// Kill scoring per mode, elimination's timing and sudden death.

#include "server/host/tests/host_fixture.h"

#include "server/host/crowns.h"
#include "server/host/game_rules.h"
#include "server/host/kills.h"
#include "server/host/teams.h"

#include "server/combat/damage.h"

namespace qor::server::test {
namespace {

constexpr const char* kModeNumbers = R"(
KotRKingKillsKingPoints = 5
KotRKingKillsPawnPoints = 3
KotRPawnKillsKingPoints = 2
SuddenDeathPlayerThreshold = 3
SuddenDeathLifeTime = 60
SuddenDeathCountdown = 10
)";

class KillsTest : public HostTest {
protected:
    KillsTest() { gameData = qor::things::GameData{std::string(kHostGameData) + kModeNumbers}; }
    World& w() { return host->world(); }
    Fight ctx() { return host->simulation().fight(w().frame); }
    ServerObject& unitOf(TestClient& c) { return *w().objectById(hosted(c)->objectId); }
    std::int32_t score(const ServerObject& o) { return static_cast<std::int32_t>(o.playerData->scores[0]); }
    // Three players in play, in the given mode.
    void threePlayers(std::uint32_t mode) {
        start();
        for (const char16_t* name : {u"Alice", u"Bob", u"Carol"})
            arrive(join(name));
        for (auto& c : clients)
            units.push_back(&unitOf(*c));
        w().flags = (w().flags & ~world_flag::ModeMask) | mode;
    }
    std::vector<ServerObject*> units;
};

// Who is on which team (0 none), who kills and who assists, and what comes of it.
struct DeathmatchCase {
    const char* what;
    std::array<std::uint8_t, 3> teams; // victim, killer, assistant
    int killer;                        // 0 victim, 1 the killer, -1 none
    bool assist;
    std::array<std::int32_t, 3> scores; // victim, killer, assistant
    std::uint32_t victimDeaths;
};

TEST_F(KillsTest, DeathmatchTable) {
    const DeathmatchCase cases[] = {
        {"a trap kills: a point lost, no death", {0, 0, 0}, -1, false, {-1, 0, 0}, 0},
        {"suicide", {0, 0, 0}, 0, false, {-1, 0, 0}, 0},
        {"a plain kill", {0, 0, 0}, 1, false, {0, 1, 0}, 1},
        {"a team kill costs the killer", {1, 1, 2}, 1, false, {0, -1, 0}, 1},
        {"an enemy kill", {1, 2, 0}, 1, false, {0, 1, 0}, 1},
        {"an assistant on no team earns a point", {1, 2, 0}, 1, true, {0, 1, 1}, 1},
        {"an assistant on the killer's team earns nothing", {1, 2, 2}, 1, true, {0, 1, 0}, 1},
        {"an assistant on the victim's team earns nothing", {1, 2, 1}, 1, true, {0, 1, 0}, 1},
        {"an assistant alone", {0, 0, 0}, -1, true, {0, 0, 1}, 1},
    };
    threePlayers(world_flag::Deathmatch);
    for (const DeathmatchCase& c : cases) {
        SCOPED_TRACE(c.what);
        removeAllTeams(w(), false);
        w().teamRules &= ~0x4u;
        Fight f = ctx();
        for (std::size_t i = 0; i < 3; ++i) {
            units[i]->playerData->scores[0] = 0;
            units[i]->playerData->deaths = 0;
            units[i]->team = 0;
        }
        for (std::uint8_t id : {1, 2})
            addTeam(w(), id);
        for (std::size_t i = 0; i < 3; ++i)
            if (c.teams[i])
                joinTeam(w(), c.teams[i], *units[i], false, false, f.rng, f.frame);
        if (std::any_of(c.teams.begin(), c.teams.end(), [](std::uint8_t t) { return t != 0; }))
            w().teamRules |= 0x4;
        else
            removeAllTeams(w(), false);
        std::array<std::int32_t, 2> before{};
        for (std::uint8_t id : {1, 2})
            if (Team* t = findTeam(w(), id))
                before[id - 1] = t->score;
        ServerObject* killer = c.killer < 0 ? nullptr : units[static_cast<std::size_t>(c.killer)];
        scoreKill(f, *units[0], killer, c.assist ? units[2] : nullptr);
        EXPECT_EQ((std::array<std::int32_t, 3>{score(*units[0]), score(*units[1]), score(*units[2])}), c.scores);
        EXPECT_EQ(units[0]->playerData->deaths, c.victimDeaths);
        // Each team follows the scores of its members.
        for (std::uint8_t id : {1, 2}) {
            Team* t = findTeam(w(), id);
            if (!t)
                continue;
            std::int32_t sum = 0;
            for (std::size_t i = 0; i < 3; ++i)
                if (c.teams[i] == id)
                    sum += c.scores[i];
            EXPECT_EQ(t->score - before[id - 1], sum) << "team " << int(id);
        }
    }
}

TEST_F(KillsTest, NothingCountsWithOneSideOrTheEditHold) {
    threePlayers(world_flag::Deathmatch);
    Fight f = ctx();
    w().editHold = 1;
    scoreKill(f, *units[0], units[1], nullptr);
    EXPECT_EQ(score(*units[1]), 0);
    w().editHold = 0;
    for (ServerObject* u : {units[1], units[2]})
        u->playerData->stateFlags |= 0x1;
    scoreKill(f, *units[0], units[1], nullptr);
    EXPECT_EQ(score(*units[1]), 0);
    EXPECT_EQ(units[0]->playerData->deaths, 0u);
}

TEST_F(KillsTest, KingOfTheRealmPointsAndTheCrownPassingToTheKiller) {
    things = [] {
        qor::testdata::ThingDbBuilder b;
        b.addTypeOfClass("NewPlayer", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 6"});
        b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
        b.addType("Crown", {"EXTENT = CIRCLE 6", "UPDATE = CrownUpdate", "COLLIDE = CrownCollide", "DROP = CrownDrop",
                            "PICKUP = CrownPickup"});
        b.addFloor("Plain");
        return b.parsed();
    }();
    threePlayers(world_flag::KingOfTheRealm);
    Fight f = ctx();
    ServerObject& alice = *units[0];
    ServerObject& bob = *units[1];
    ServerObject* crown = w().spawnObject(things, "Crown", f.frame, alice.x + 100, alice.y);
    ASSERT_NE(crown, nullptr);
    ASSERT_TRUE(giveCrown(f, alice, *crown));
    EXPECT_TRUE(isKing(w(), alice));
    EXPECT_TRUE(alice.enchantments & (1u << enchant::CROWN));

    // A teamless king killing a king earns the king-kills-pawn points.
    ServerObject* second = w().spawnObject(things, "Crown", f.frame, bob.x + 100, bob.y);
    ASSERT_TRUE(giveCrown(f, bob, *second));
    scoreKill(f, bob, &alice, nullptr);
    EXPECT_EQ(score(alice), 3);
    EXPECT_EQ(bob.playerData->deaths, 1u);
    // Without a player killer nothing counts, not even the death.
    scoreKill(f, alice, nullptr, nullptr);
    EXPECT_EQ(alice.playerData->deaths, 0u);
    // A pawn killing a king: the pawn points, and the crown is its next frame.
    ServerObject& carol = *units[2];
    scoreKill(f, alice, &carol, nullptr);
    EXPECT_EQ(score(carol), 2);
    EXPECT_FALSE(isKing(w(), alice));
    EXPECT_FALSE(alice.enchantments & (1u << enchant::CROWN));
    crownUpdate(f, *crown);
    EXPECT_TRUE(isKing(w(), carol));
    EXPECT_EQ(crown->holderId, carol.id);
}

TEST_F(KillsTest, EliminationCountsDeathsForTheTeamAndTheLowerScoreWins) {
    threePlayers(world_flag::Elimination);
    Fight f = ctx();
    Team* red = addTeam(w(), 1);
    Team* blue = addTeam(w(), 2);
    w().teamRules |= 0x4;
    joinTeam(w(), 1, *units[0], false, false, f.rng, f.frame);
    joinTeam(w(), 2, *units[1], false, false, f.rng, f.frame);
    joinTeam(w(), 2, *units[2], false, false, f.rng, f.frame);
    scoreKill(f, *units[1], units[0], nullptr);
    scoreKill(f, *units[2], nullptr, nullptr);
    scoreKill(f, *units[0], units[0], nullptr);
    EXPECT_EQ(blue->score, 2);
    EXPECT_EQ(red->score, 1);
    EXPECT_EQ(score(*units[0]), 0); // +1 for the kill, -1 for the suicide
    w().clientMessages.clear();
    endGameByScore(f);
    bool redWon = false;
    for (const OutgoingMessage& m : w().clientMessages)
        redWon = redWon || (m.bytes.size() >= 3 && m.bytes[0] == kDeathmatchTeamWinner && m.bytes[1] == 1);
    EXPECT_TRUE(redWon);
}

TEST_F(KillsTest, LateJoinersAreMarkedOnceTheGraceIsOverAndSomeoneDied) {
    threePlayers(world_flag::Elimination);
    Fight f = ctx();
    resetSuddenDeath(f);
    EXPECT_EQ(w().modeState.suddenDeathThreshold, 3);
    EXPECT_EQ(w().modeState.suddenDeathLifeTime, 60);
    units[2]->playerData->stateFlags |= 0x1; // watching
    EXPECT_TRUE(lateJoinAllowed(w(), f.frame + 601));
    units[0]->playerData->deaths = 1;
    EXPECT_TRUE(lateJoinAllowed(w(), f.frame + 600));
    EXPECT_FALSE(lateJoinAllowed(w(), f.frame + 601));
    f.frame += 601;
    eliminationFrame(f);
    EXPECT_TRUE(units[2]->playerData->stateFlags & 0x100);
    EXPECT_FALSE(units[0]->playerData->stateFlags & 0x100);
    // Two fighters are below the threshold of three: the countdown starts.
    EXPECT_EQ(w().countdownRunning, 1);
    EXPECT_EQ(w().timeLimitEnd, f.frame + 300);
    resetSuddenDeath(f);
    EXPECT_FALSE(units[2]->playerData->stateFlags & 0x100);
    EXPECT_EQ(w().countdownRunning, 0);
}

TEST_F(KillsTest, SuddenDeathDrainsAPointEveryTwelveFramesOnOneHundredFifty) {
    threePlayers(world_flag::Elimination);
    Fight f = ctx();
    resetSuddenDeath(f);
    ServerObject& alice = *units[0];
    alice.maxHealth = 150;
    alice.health = 150;
    alice.clearEnchantments(); // no arrival protection
    std::vector<std::uint32_t> drained;
    for (std::uint32_t frame = 1200; frame < 1260; ++frame) {
        f.frame = frame;
        const std::uint16_t before = alice.health;
        suddenDeathDrain(f, alice);
        if (alice.health != before)
            drained.push_back(frame);
    }
    EXPECT_EQ(drained, (std::vector<std::uint32_t>{1200, 1212, 1224, 1236, 1248}));
    // A life time shorter than the health drains nothing.
    w().modeState.suddenDeathLifeTime = 4;
    f.frame = 1320;
    const std::uint16_t before = alice.health;
    suddenDeathDrain(f, alice);
    EXPECT_EQ(alice.health, before);
}

TEST_F(KillsTest, TheKillAnnouncementByteForByte) {
    EXPECT_EQ(killMessage(0x1234, 0, 0x4321, 7, 1), (Bytes{0xA9, 14, 0x34, 0x12, 0, 0, 0x21, 0x43, 7, 0, 1}));
}

// Elimination as a running host plays it: a kill through the damage rules,
// the death counted, the player out of lives taken out of play by the
// player update, the last fighter standing the winner.
TEST_F(KillsTest, OnARunningHostAPlayerOutOfLivesIsEliminatedAndTheLastOneWins) {
    threePlayers(world_flag::Elimination);
    w().scoreLimits[1] = 1; // one life
    ServerObject& alice = *units[0];
    ServerObject& bob = *units[1];
    ServerObject& carol = *units[2];
    auto killedBy = [&](ServerObject& victim, ServerObject& killer) {
        victim.clearEnchantments(); // no arrival protection
        Fight f = ctx();
        w().damage(f, victim, &killer, 0, 10000, damage_type::BLADE);
        ASSERT_TRUE(victim.hasFlag(object_flag::DEAD));
        for (int i = 0; i < 90 && !(victim.playerData->stateFlags & 0x20); ++i)
            turn();
    };
    killedBy(alice, bob);
    EXPECT_EQ(alice.playerData->deaths, 1);
    EXPECT_EQ(alice.playerData->stateFlags & 0x21u, 0x21u); // an eliminated observer
    EXPECT_EQ(alice.playerData->watchedId, bob.id);
    EXPECT_FALSE(w().flags & world_flag::Intermission);
    // Her action does not bring her back while the others fight on.
    alice.playerData->inputs.push_back({6, 1, 1});
    turns(3);
    EXPECT_TRUE(alice.playerData->stateFlags & 0x1);
    // The round's grace over with a death: the host's frame marks the
    // observers and, two fighters being below the threshold of three,
    // counts down to sudden death.
    w().modeState.roundStart = w().frame - 700;
    turn();
    EXPECT_TRUE(alice.playerData->stateFlags & 0x100);
    EXPECT_FALSE(bob.playerData->stateFlags & 0x100);
    EXPECT_EQ(w().countdownRunning, 1);

    killedBy(carol, bob);
    EXPECT_TRUE(w().flags & world_flag::Intermission);
    turn();
    const Bytes winner{kDeathmatchWinner, static_cast<std::uint8_t>(bob.networkNumber()),
                       static_cast<std::uint8_t>(bob.networkNumber() >> 8), 0};
    for (auto& c : clients) {
        const std::vector<Bytes> won = c->messagesWithCode(kDeathmatchWinner);
        ASSERT_EQ(won.size(), 1u);
        EXPECT_EQ(Bytes(won[0].begin(), won[0].begin() + 4), winner);
    }
}

// The options window's first switch (new elimination) lets the dead come
// back by themselves on a running host; without it they stay down until
// they press Action.
TEST_F(KillsTest, TheFirstHostSwitchBringsTheDeadBackByThemselves) {
    threePlayers(world_flag::Deathmatch);
    ServerObject& alice = *units[0];
    ServerObject& bob = *units[1];
    auto fallsAndWaits = [&](std::uint8_t on) {
        HostSwitches s = host->hostSwitches();
        s.newElimination = on;
        host->applyHostSwitches(s);
        EXPECT_EQ(host->hostSwitches().newElimination, on);
        ServerObject& victim = *w().objectById(alice.id);
        victim.clearEnchantments(); // no arrival protection
        Fight f = ctx();
        w().damage(f, victim, &bob, 0, 10000, damage_type::BLADE);
        EXPECT_TRUE(victim.hasFlag(object_flag::DEAD));
        turns(90);
        return w().objectById(alice.id)->hasFlag(object_flag::DEAD);
    };
    EXPECT_TRUE(fallsAndWaits(0));
    // His press: a frame of his controls without Action, then one with it.
    alice.playerData->inputs.push_back({1, 0, 1});
    turn();
    alice.playerData->inputs.push_back({6, 1, 1});
    turns(3);
    ASSERT_FALSE(alice.hasFlag(object_flag::DEAD));
    EXPECT_FALSE(fallsAndWaits(1));
}

// A player who asks to watch while only eliminated players stand against
// one fighter leaves elimination one side: the game ends by score, that
// fighter the winner, with no lives limit to end it otherwise.
TEST_F(KillsTest, AnObserverRequestThatLeavesOneSideEndsTheElimination) {
    threePlayers(world_flag::Elimination);
    w().scoreLimits[1] = 1;
    ServerObject& bob = *units[1];
    ServerObject& carol = *units[2];
    carol.clearEnchantments();
    Fight f = ctx();
    w().damage(f, carol, &bob, 0, 10000, damage_type::BLADE);
    for (int i = 0; i < 90 && !(carol.playerData->stateFlags & 0x20); ++i)
        turn();
    ASSERT_EQ(carol.playerData->stateFlags & 0x21u, 0x21u);
    ASSERT_FALSE(w().flags & world_flag::Intermission);
    w().scoreLimits[1] = 0; // only the last side's check can end it now
    turns(3);
    ASSERT_FALSE(w().flags & world_flag::Intermission);

    clients[0]->send(serverCommand(0, u""));
    turns(3);
    EXPECT_TRUE(units[0]->playerData->stateFlags & 0x1) << "Alice watches";
    EXPECT_TRUE(units[0]->playerData->stateFlags & 0x100) << "and may not come back";
    EXPECT_TRUE(w().flags & world_flag::Intermission);
    const Bytes winner{kDeathmatchWinner, static_cast<std::uint8_t>(bob.networkNumber()),
                       static_cast<std::uint8_t>(bob.networkNumber() >> 8), 1};
    for (auto& c : clients) {
        const std::vector<Bytes> won = c->messagesWithCode(kDeathmatchWinner);
        ASSERT_EQ(won.size(), 1u);
        EXPECT_EQ(Bytes(won[0].begin(), won[0].begin() + 4), winner) << "decided by score";
    }
}

} // namespace
} // namespace qor::server::test
