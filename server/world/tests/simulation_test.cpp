#include "server/tests/world_fixture.h"

#include "server/world/world_services.h"

#include "qor/core/rounding.h"
#include "qor/core/tests/rounding_mode.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qor::server {
namespace {

using test::makeThings;
using test::RecordingSeams;
using test::testOptions;

class SimulationTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = makeThings();
};

TEST_F(SimulationTest, StepsPerFrameClampedAndFreshWorld) {
    struct Case {
        std::uint32_t asked;
        std::int32_t expected;
    };
    for (Case c : {Case{0, 1}, Case{static_cast<std::uint32_t>(-3), 1}, Case{3, 3}, Case{7, 4}}) {
        Simulation sim(things, testOptions(c.asked));
        EXPECT_EQ(sim.stepDivider.period, c.expected) << c.asked;
    }
    Simulation sim(things, testOptions());
    EXPECT_TRUE(sim.world->objects.empty());
    EXPECT_EQ(sim.world->frame, 0u);
    EXPECT_EQ(sim.world->nextObjectId, 0x4000u);
    EXPECT_EQ(sim.world->flags,
              0u); // the options' flags replace the constructor's 0x2100
    EXPECT_EQ(sim.world->rng, &sim.rng);
}

TEST_F(SimulationTest, SeedZeroAndModulusSeedOne) {
    auto o = testOptions();
    o.seed = 0;
    Simulation a(things, o);
    o.seed = 2147483647u;
    Simulation b(things, o);
    EXPECT_EQ(a.rng, std::minstd_rand(1));
    EXPECT_EQ(b.rng, std::minstd_rand(1));
}

TEST_F(SimulationTest, RunAtThreeStepsAdvancesFrameEveryThirdStep) {
    RecordingSeams seams;
    Simulation sim(things, testOptions(3, &seams));
    std::vector<std::uint32_t> frames;
    std::vector<std::uint8_t> full;
    for (int i = 0; i < 7; ++i) {
        sim.step();
        frames.push_back(sim.world->frame);
        full.push_back(sim.fullFrame);
    }
    EXPECT_EQ(frames, (std::vector<std::uint32_t>{1, 1, 1, 2, 2, 2, 3}));
    EXPECT_EQ(full, (std::vector<std::uint8_t>{1, 0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(seams.count("subStep"), 4u);
    EXPECT_EQ(seams.count("endFrame"), 3u);

    Simulation runner(things, testOptions(3, &seams));
    runner.run(4);
    EXPECT_EQ(runner.world->frame, 4u);
    EXPECT_EQ(runner.stepDivider.phase, 0);
    EXPECT_EQ(runner.world->stepCount, 4u);
}

TEST_F(SimulationTest, RunZeroAndRunOneWithTwoSteps) {
    RecordingSeams seams;
    Simulation sim(things, testOptions(2, &seams));
    sim.run(0);
    EXPECT_TRUE(seams.calls.empty());
    sim.run(1);
    EXPECT_EQ(seams.count("endFrame"), 1u);
    EXPECT_EQ(seams.count("subStep"), 1u);
}

TEST_F(SimulationTest, PhasesOfAFrameInOrder) {
    RecordingSeams seams;
    auto o = testOptions(1, &seams);
    o.flags = world_flag::Quest;
    Simulation sim(things, o);
    ServerObject* hero = sim.world->createObject(things, "Hero", 100, 100);
    hero->playerData.make();
    ServerObject* ghoul = sim.world->createObject(things, "Ghoul", 200, 200);
    ghoul->updating = 1;
    ghoul->monsterData.make();
    ServerObject* door = sim.world->createObject(things, "Door", 300, 300);
    ServerObject* barrel = sim.world->createObject(things, "Barrel", 400, 400);
    barrel->updateAtom = handlerAtom("ToggleUpdate");
    barrel->updating = 1;
    hero->updating = 1;
    sim.world->updateGrid(); // the player, ghoul and barrel join the update list
                             // (the door never does)
    sim.world->objectGrid.enterUpdateList(*door);
    sim.clientWork = [&] { seams.note("clientWork"); };
    sim.periodicWork = [&] { seams.note("periodicWork"); };
    seams.calls.clear();
    sim.step();
    const std::vector<std::string> expected = {
        "checkGameEnd", "eliminationChecks", "periodicWork", "questFrame", "clientWork",
        // the objects pass: pre-pass, then the update list from its head
        // (the refresh files the newest first, each at the head)
        "itemModifierEffects", "doorFrame", "verticalStep", "updatePlayer", "verticalStep", "aiUpdate", "verticalStep",
        "runUpdateHandler", "verticalStep", "projectileFrame", "contactStep", "runContacts", "updateSecretWalls",
        "modeRulesFrame", "respawnFrame", "spellsFrame", "abilitiesFrame", "removeDeleted", "endFrame"};
    EXPECT_EQ(seams.calls, expected);
    EXPECT_EQ(sim.rulesRan, 1);
    EXPECT_EQ(sim.objectsPassRan, 1);
}

TEST_F(SimulationTest, PausedWorldKeepsFrameAndSkipsObjectsPass) {
    RecordingSeams seams;
    Simulation sim(things, testOptions(1, &seams));
    sim.step();
    sim.world->flags |= world_flag::Paused;
    sim.clockRunning = 0;
    seams.calls.clear();
    sim.step();
    sim.step();
    EXPECT_EQ(sim.world->frame, 1u);
    EXPECT_EQ(seams.count("endFrame"), 2u);
    EXPECT_EQ(seams.count("removeDeleted"), 0u);
    EXPECT_EQ(sim.objectsPassRan, 0);
}

TEST_F(SimulationTest, IntermissionResetsPlayersAfterItsEnd) {
    for (std::uint32_t minEnd : {0u, 2000u}) {
        RecordingSeams seams;
        Simulation sim(things, testOptions(1, &seams));
        sim.stepDivider.frame = 999; // the next step is frame 1000
        ServerObject* hero = sim.world->createObject(things, "Hero", 100, 100);
        hero->playerData.make();
        sim.world->flags |= world_flag::Intermission;
        sim.intermissionMinEnd = minEnd;
        sim.step();
        EXPECT_EQ(sim.intermissionEnd, std::max(minEnd, 1300u));
        const std::uint32_t lastWaiting = std::max(minEnd, 1300u);
        while (sim.world->frame < lastWaiting)
            sim.step();
        EXPECT_EQ(sim.intermissionOver, 0) << minEnd;
        EXPECT_EQ(seams.count("dropAll"), 0u);
        sim.step();
        EXPECT_EQ(sim.world->frame, lastWaiting + 1);
        EXPECT_EQ(sim.intermissionOver, 1) << minEnd;
        EXPECT_EQ(seams.count("dropAll"), 1u);
        EXPECT_EQ(seams.count("giveStartingOutfit"), 1u);
        EXPECT_FALSE(sim.world->flags & world_flag::Intermission);
    }
}

TEST_F(SimulationTest, SoundQueueGuard) {
    Simulation sim(things, testOptions());
    sim.world->soundEvents.resize(4096);
    sim.step();
    EXPECT_EQ(sim.world->soundEvents.size(), 4096u);
    sim.world->soundEvents.resize(4097);
    sim.step();
    EXPECT_TRUE(sim.world->soundEvents.empty());
}

TEST_F(SimulationTest, ResetRunsOnceWithAfterReset) {
    RecordingSeams seams;
    Simulation sim(things, testOptions(1, &seams));
    bool flagSeen = false;
    sim.afterReset = [&] { flagSeen = (sim.world->flags & world_flag::InHostWork) != 0; };
    sim.resetRequested = 1;
    sim.step();
    sim.step();
    EXPECT_EQ(seams.count("resetRound"), 1u);
    EXPECT_TRUE(flagSeen);
    EXPECT_FALSE(sim.world->flags & world_flag::InHostWork);
    EXPECT_EQ(seams.count("checkGameEnd"), 1u);
}

TEST_F(SimulationTest, StepRestoresRoundingAlsoWhenASeamThrows) {
    struct Throwing : RecordingSeams {
        void endFrame(Simulation&) override { throw std::runtime_error("boom"); }
    } seams;
    Simulation sim(things, testOptions(1, &seams));
    ASSERT_FALSE(qor::truncationOn());
    EXPECT_THROW(sim.step(), std::runtime_error);
    EXPECT_FALSE(qor::truncationOn());
}

// Two simulations of one seed step and draw alike; another seed differs.
TEST_F(SimulationTest, SameSeedSameDraws) {
    auto drawRun = [&](std::uint32_t seed) {
        auto o = testOptions(2);
        o.seed = seed;
        Simulation sim(things, o);
        std::vector<std::uint32_t> seen;
        for (int i = 0; i < 10; ++i) {
            ServerObject* gold = sim.world->spawnObject(things, "Gold", sim.world->frame, 50.0f * i, 50);
            seen.push_back(gold->goldAmount);
            seen.push_back(static_cast<std::uint32_t>(randomFloat(sim.rng, 0, 1000)));
            sim.step();
            seen.push_back(sim.world->frame);
        }
        return seen;
    };
    EXPECT_EQ(drawRun(7), drawRun(7));
    EXPECT_NE(drawRun(7), drawRun(8));
}

TEST(RandomFloat, EndsAndDegenerateRange) {
    std::minstd_rand s(5), copy(5);
    EXPECT_EQ(randomFloat(s, 5, 5), 5.0f);
    EXPECT_EQ(s, copy);
    // The answer takes 32768 values from lo to hi: state 1 gives lo, the
    // largest accepted state gives hi.
    bool low = false, high = false;
    std::minstd_rand r(1);
    for (int i = 0; i < 2000000 && !(low && high); ++i) {
        const float v = randomFloat(r, 0, 1);
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        low |= v == 0.0f;
        high |= v == 1.0f;
    }
    EXPECT_TRUE(low);
    EXPECT_TRUE(high);
}

TEST(StepClock, Cases) {
    StepClock c;
    c.start(0);
    EXPECT_EQ(c.period, 1);
    EXPECT_EQ(c.tick(true), 0);
    EXPECT_EQ(c.tick(true), 0);
    EXPECT_EQ(c.frame, 2u);

    c.start(3);
    std::vector<int> phases;
    for (int i = 0; i < 4; ++i)
        phases.push_back(c.tick(true));
    EXPECT_EQ(phases, (std::vector<int>{0, 1, 2, 0}));
    EXPECT_EQ(c.frame, 2u);

    c.start(2);
    c.tick(true);   // phase 1 now
    c.setPeriod(4); // mid-frame: waits for phase 0
    EXPECT_EQ(c.period, 2);
    c.tick(true);
    EXPECT_EQ(c.tick(true), 0);
    EXPECT_EQ(c.period, 4);
    c.start(2);
    c.setPeriod(4); // at phase 0: at once
    EXPECT_EQ(c.period, 4);

    c.start(2);
    c.tick(false);
    c.tick(false);
    c.tick(false);
    EXPECT_EQ(c.frame, 0u);
    EXPECT_EQ(c.phase, 1);
}

TEST(WorldServices, EdgeDistanceAndEmptyPath) {
    ServerObject a, b;
    a.shapeKind = b.shapeKind = 2;
    a.shapeRadius = b.shapeRadius = 5;
    b.x = 10;
    EXPECT_EQ(edgeDistance(a, b), 0.01f);
    b.x = 30;
    EXPECT_FLOAT_EQ(edgeDistance(a, b), 20.0f);
    b.shapeKind = 3;
    b.shapeWidth = 8;
    b.shapeHeight = 20;
    EXPECT_FLOAT_EQ(edgeDistance(a, b), 15.0f);
}

} // namespace
} // namespace qor::server
