#include "server/tests/map_change_fixture.h"

#include "server/maps/play_test_placement.h"
#include "server/world/host_client.h"
#include "server/world/mode_hooks.h"

#include <gtest/gtest.h>

namespace qor::server {
namespace {

using test::addPlayer;
using test::entryOptions;
using test::EntrySeams;

struct BusyFrontEnd : HostClient {
    bool save = false, pause = false, stay = false;
    bool saveMustWait() override { return save; }
    bool holdsPause() override { return pause; }
    bool playerMustStay() override { return stay; }
};

struct RefusingHooks : ModeHooks {
    bool pauseOk = true, resumeOk = true;
    std::vector<std::uint32_t> reasons;
    bool mayPause(std::uint32_t r) override {
        reasons.push_back(r);
        return pauseOk;
    }
    bool mayResume(std::uint32_t r) override {
        reasons.push_back(100 + r);
        return resumeOk;
    }
};

TEST(Pause, TimedPausesHoldAgainstResumesUntilDue) {
    World w;
    w.flags = world_flag::Solo;
    w.pauseFor(5);
    EXPECT_TRUE(w.flags & world_flag::Paused);
    w.setPaused(false, 4);
    EXPECT_TRUE(w.flags & world_flag::Paused); // held by the timed pause
    // Cancelling the timed pause does not resume; a later resume does.
    w.pauseFor(0);
    EXPECT_EQ(w.pauseUntil, 0u);
    EXPECT_TRUE(w.flags & world_flag::Paused);
    w.setPaused(false, 4);
    EXPECT_FALSE(w.flags & world_flag::Paused);

    w.pauseFor(2);
    w.stepCount += 1;
    w.pauseTick();
    EXPECT_TRUE(w.flags & world_flag::Paused);
    w.stepCount += 1;
    w.pauseTick();
    EXPECT_FALSE(w.flags & world_flag::Paused);
    EXPECT_EQ(w.pauseUntil, 0u);

    // A front end holding the pause keeps it past the timed pause's end.
    BusyFrontEnd front;
    front.pause = true;
    w.hostClient = &front;
    w.pauseFor(1);
    w.stepCount += 1;
    w.pauseTick();
    EXPECT_EQ(w.pauseUntil, 0u);
    EXPECT_TRUE(w.flags & world_flag::Paused);
}

TEST(Pause, OnlySoloGamesPauseAndModesMayRefuse) {
    World arena;
    arena.flags = world_flag::Arena;
    arena.setPaused(true, 4);
    EXPECT_EQ(arena.flags, world_flag::Arena);
    arena.pauseFor(10); // sets the end even where nothing pauses
    EXPECT_EQ(arena.pauseUntil, 10u);

    World w;
    w.flags = world_flag::Solo;
    RefusingHooks hooks;
    hooks.pauseOk = false;
    w.modeHooks = &hooks;
    w.pauseFor(30);
    EXPECT_FALSE(w.flags & world_flag::Paused);
    EXPECT_EQ(w.pauseUntil, 30u); // a refused timed pause still blocks saves
    hooks.pauseOk = true;
    hooks.resumeOk = false;
    w.setPaused(true, 7);
    w.pauseFor(0);
    w.setPaused(false, 7);
    EXPECT_TRUE(w.flags & world_flag::Paused);
    EXPECT_EQ(hooks.reasons, (std::vector<std::uint32_t>{1, 7, 107}));
}

TEST(Pause, PendingEventKind) {
    World w;
    struct Case {
        std::uint8_t kind;
        std::uint32_t arg, delay;
        std::uint8_t answer, hasArg;
    };
    for (Case c : {Case{0, 0, 0, 0, 0}, Case{0, 0, 30, 1, 0}, Case{1, 6, 0, 1, 1}, Case{3, 0, 0, 3, 0}}) {
        w.setPendingEvent(c.kind, c.arg, c.delay, 5);
        EXPECT_EQ(w.pendingEventKind(), c.answer);
        EXPECT_EQ(w.pendingEventHasArg, c.hasArg);
        EXPECT_EQ(w.pendingEvent.startFrame, 5u);
    }
}

class PauseWorldTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = test::makeEntryThings();
    EntrySeams seams;
    Simulation sim{things, entryOptions(&seams, world_flag::Solo)};
    World& w() { return *sim.world; }
};

TEST_F(PauseWorldTest, MaySave) {
    BusyFrontEnd front;
    w().hostClient = &front;
    EXPECT_FALSE(w().maySave(100)); // no local player
    ServerObject& player = addPlayer(sim, 10, 10);
    w().lastSaveFrame = 71;
    EXPECT_FALSE(w().maySave(100)); // 29 frames after the last save
    EXPECT_TRUE(w().maySave(101));
    struct Case {
        const char* what;
        std::function<void()> set, undo;
    };
    const Case cases[] = {
        {"pending event", [&] { w().setPendingEvent(1, 0, 0, 0); }, [&] { w().setPendingEvent(0, 0, 0, 0); }},
        {"timed pause", [&] { w().pauseUntil = 500; }, [&] { w().pauseUntil = 0; }},
        {"front end busy", [&] { front.save = true; }, [&] { front.save = false; }},
        {"player must stay", [&] { front.stay = true; }, [&] { front.stay = false; }},
        {"airborne", [&] { player.flags |= object_flag::AIRBORNE; }, [&] { player.flags &= ~object_flag::AIRBORNE; }},
        {"held", [&] { player.flags |= object_flag::NO_UPDATE; }, [&] { player.flags &= ~object_flag::NO_UPDATE; }},
        {"in a dialog", [&] { player.playerData->talkingTo = 9; }, [&] { player.playerData->talkingTo = 0; }},
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_FALSE(w().maySave(200)) << c.what;
        c.undo();
        EXPECT_TRUE(w().maySave(200)) << c.what;
    }
    w().flags &= ~world_flag::Solo;
    front.save = true;
    EXPECT_TRUE(w().maySave(0)); // outside solo games always
}

TEST_F(PauseWorldTest, TheLocalPlayerIsTheHostsSlotAndNotDestroyed) {
    addPlayer(sim, 10, 10, 3);
    EXPECT_EQ(w().localPlayer(), nullptr);
    ServerObject& host = addPlayer(sim, 10, 10, 31);
    EXPECT_EQ(w().localPlayer(), &host);
    host.flags |= object_flag::DESTROYED;
    ++w().playerListRevision;
    EXPECT_EQ(w().localPlayer(), nullptr);
}

TEST_F(PauseWorldTest, TheLevelUpShowPausesAndEndsAfter151Steps) {
    w().flags &= ~world_flag::Paused;
    ServerObject& player = addPlayer(sim, 40, 50);
    Fight ctx = sim.fight(7);
    ctx.levelUpShow(&player, 0);
    EXPECT_TRUE(w().flags & world_flag::Paused);
    EXPECT_EQ(w().levelUpShowing, 1);
    const ServerObject* effect = w().objectById(w().levelUpEffectId);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(atomName(effect->typeAtom), "LevelUp");
    ASSERT_FALSE(w().clientMessages.empty());
    EXPECT_EQ(w().clientMessages[0].bytes[0], 154);
    // The fanfare is for the risen player's ears alone.
    ASSERT_EQ(w().soundEvents.size(), 1u);
    EXPECT_EQ(w().soundEvents[0].sound, 902u);
    EXPECT_EQ(w().soundEvents[0].mode, 2);
    EXPECT_EQ(w().soundEvents[0].value, player.networkNumber());
    // A second show while one runs is dropped.
    ctx.levelUpShow(&player, 1);
    EXPECT_EQ(w().levelUpKind, 0u);
    const std::uint64_t start = w().stepCount;
    w().stepCount = start + 150;
    ctx.levelUpTick();
    EXPECT_EQ(w().levelUpShowing, 1);
    w().stepCount = start + 151;
    ctx.levelUpTick();
    EXPECT_EQ(w().levelUpShowing, 0);
    EXPECT_FALSE(w().flags & world_flag::Paused);
    EXPECT_EQ(w().objects.at(effect->id).deleted, 1);
    EXPECT_EQ(w().levelUpPlayerId, 0u);
}

TEST_F(PauseWorldTest, AShowWithoutAPlayerWaitsForItsEnd) {
    w().flags &= ~world_flag::Paused;
    RefusingHooks hooks;
    w().modeHooks = &hooks;
    Fight ctx = sim.fight(1);
    ctx.levelUpShow(nullptr, 5);
    EXPECT_TRUE(w().flags & world_flag::Paused);
    EXPECT_EQ(hooks.reasons, std::vector<std::uint32_t>{3});
    EXPECT_TRUE(w().clientMessages.empty());
    w().stepCount += 1000;
    ctx.levelUpTick();
    EXPECT_EQ(w().levelUpShowing, 1); // untimed
    ctx.levelUpEnd();
    EXPECT_FALSE(w().flags & world_flag::Paused);
    EXPECT_EQ(hooks.reasons, (std::vector<std::uint32_t>{3, 103}));
}

TEST_F(PauseWorldTest, BookFlightOnlyInSoloGames) {
    w().flags &= ~world_flag::Paused;
    sim.flightBegins(7);
    EXPECT_TRUE(w().flags & world_flag::Paused);
    sim.flightLands();
    EXPECT_FALSE(w().flags & world_flag::Paused);
    EXPECT_EQ(w().levelUpShowing, 0);
    w().flags = world_flag::Arena;
    sim.flightBegins(7);
    EXPECT_EQ(w().flags, world_flag::Arena);
    EXPECT_EQ(w().levelUpShowing, 0);
}

TEST_F(PauseWorldTest, TheHostClientPassesTheModesFilter) {
    EXPECT_EQ(sim.effectiveHostClient(), nullptr);
    BusyFrontEnd front, other;
    sim.hostClient = &front;
    ModeHooks plain;
    sim.modeHooks = &plain;
    EXPECT_EQ(sim.effectiveHostClient(), &front);
    struct Swap : ModeHooks {
        HostClient* to = nullptr;
        HostClient* hostClient(HostClient*) override { return to; }
    } swap;
    swap.to = &other;
    sim.modeHooks = &swap;
    EXPECT_EQ(sim.effectiveHostClient(), &other);
}

TEST_F(PauseWorldTest, MigratingCreaturesOutsideTheArena) {
    ServerObject& wolf = *w().createObject(things, "Wolf", 1, 1);
    ServerObject& ghoul = *w().createObject(things, "Ghoul", 1, 1);
    EXPECT_EQ(w().migrates(wolf), std::optional<bool>(true));
    EXPECT_EQ(w().migrates(ghoul), std::optional<bool>(false));
    w().flags = world_flag::Arena;
    EXPECT_EQ(w().migrates(wolf), std::nullopt);
}

// The play-test host: one client with the local player, the map's named objects.
struct TestHost : PlayTestHost {
    Simulation& sim;
    std::string map = "arena.map";
    std::uint32_t player = 0;
    std::vector<NamedObject> named;
    explicit TestHost(Simulation& s) : sim(s) {}
    std::string_view currentMapName() const override { return map; }
    Simulation& simulation() override { return sim; }
    std::vector<ClientPlayer> clientPlayers() const override { return {{player, true}}; }
    std::vector<NamedObject> namedMapObjects() const override { return named; }
};

TEST_F(PauseWorldTest, PlayTestPlacementHoldsThePlayerFor90Frames) {
    ServerObject& player = addPlayer(sim, 10, 10);
    TestHost host(sim);
    host.player = player.id;
    host.named = {{"PlayerStart", 500, 500}, {"Other", 800, 800}};

    PlayTestPlacement other{300, 300, "other.map"};
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(other.step(host));
    EXPECT_EQ(other.placed, 0);

    PlayTestPlacement req{300, 320, "ARENA.map"};
    EXPECT_FALSE(req.step(host));
    EXPECT_EQ(req.placed, 1);
    EXPECT_EQ(player.x, 300.0f);
    EXPECT_EQ(player.playerData->viewY, 320.0f);
    const std::uint32_t placedAt = req.placedFrame;
    struct Move {
        float x, y;
        bool putBack;
    };
    // Moves of 46 or less, or away from every start, are left alone.
    for (Move m : {Move{330, 320, false}, Move{800, 800, false}, Move{540, 455, true}, Move{300, 366, false}}) {
        player.x = m.x;
        player.y = m.y;
        EXPECT_FALSE(req.step(host));
        EXPECT_EQ(player.x, m.putBack ? 300.0f : m.x) << m.x;
    }
    EXPECT_EQ(req.resets, 1u);
    sim.stepDivider.frame = placedAt + 90;
    EXPECT_FALSE(req.step(host));
    sim.stepDivider.frame = placedAt + 91;
    EXPECT_TRUE(req.step(host));
}

TEST_F(PauseWorldTest, PlayTestPlacementStepsOutOfAWall) {
    ServerObject& player = addPlayer(sim, 10, 10);
    TestHost host(sim);
    host.player = player.id;
    // The asked point lies in a walled cell: the nearest free cell's centre.
    w().makeWallCell(13, 13).first->facing = 1;
    PlayTestPlacement req{300, 320, "arena.map"};
    EXPECT_FALSE(req.step(host));
    ASSERT_EQ(req.placed, 1);
    EXPECT_FLOAT_EQ(req.placedX, 287.5f);
    EXPECT_FLOAT_EQ(req.placedY, 310.5f);
    EXPECT_FLOAT_EQ(player.x, 287.5f);
}

} // namespace
} // namespace qor::server
