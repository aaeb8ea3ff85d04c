#include "server/tests/map_change_fixture.h"

#include <gtest/gtest.h>

namespace qor::server {
namespace {

using qor::testdata::MapBuilder;
using test::addPlayer;
using test::entryOptions;
using test::EntrySeams;

MapBuilder exitMap(std::string target = "second.map") {
    MapBuilder b;
    auto& exit = b.addObject("TownExit", 6, 900, 900);
    exit.version = 60;
    exit.data = test::exitData(exit, std::move(target), 120, 130);
    return b;
}

class FrameEndTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = test::makeEntryThings();
    EntrySeams seams;
    Simulation sim{things, entryOptions(&seams, world_flag::Solo)};
    std::vector<std::string> saves;
    bool saveAnswer = true;

    void load(MapBuilder b = exitMap()) {
        sim.loadMap(b.build(), "first.map");
        // Past the load's timed pause and its autosave.
        World& w = *sim.world;
        w.pauseUntil = 0;
        w.flags &= ~world_flag::Paused;
        w.setPendingEvent(0, 0, 0, 0);
        sim.clockRunning = 1;
        sim.saveHook = [this](const std::string& name, ServerObject* exit) {
            saves.push_back(name + (exit ? " exit " + std::to_string(exit->id) : " no exit"));
            return saveAnswer;
        };
    }
    World& w() { return *sim.world; }
};

TEST_F(FrameEndTest, LeavingThroughALevelExit) {
    struct Case {
        const char* what;
        bool dead, refuse;
        std::filesystem::path savePath;
        bool shutdown, leaves;
    };
    const Case cases[] = {
        {"a living player leaves", false, false, {}, true, true},
        {"a dead player waits", true, false, {}, false, false},
        {"a refused save keeps the player", false, true, {}, true, false},
        {"a working copy of the next map is restored", false, false, "saves", true, true},
    };
    for (const Case& c : cases) {
        seams.log.clear();
        saves.clear();
        load();
        saveAnswer = !c.refuse;
        sim.savePath = c.savePath;
        ServerObject& player = addPlayer(sim, 100, 100);
        if (c.dead)
            player.flags |= object_flag::DEAD;
        w().saveName = "WORKING";
        w().setPendingEvent(1, 6, 0, sim.stepDivider.frame);
        sim.step();
        // A dead player may not leave: the event waits, nothing is saved.
        EXPECT_EQ(w().pendingEvent.kind, c.dead ? 1 : 0) << c.what;
        EXPECT_EQ(seams.count("event MapShutdown"), c.shutdown ? 1u : 0u) << c.what;
        EXPECT_EQ(saves, c.dead ? std::vector<std::string>{} : std::vector<std::string>{"WORKING exit 6"}) << c.what;
        if (c.leaves) {
            EXPECT_EQ(w().nextMapName, std::optional<std::string>("second.map")) << c.what;
        } else {
            EXPECT_FALSE(w().nextMapName) << c.what;
            EXPECT_EQ(player.x, c.dead ? 100.0f : 120.0f) << c.what;
            EXPECT_EQ(player.y, c.dead ? 100.0f : 130.0f) << c.what;
        }
        const bool copy = !c.savePath.empty();
        EXPECT_EQ(seams.count("working copy second.map"), copy ? 1u : 0u) << c.what;
        EXPECT_EQ(w().restoring, copy ? 1 : 0) << c.what;
        if (copy) {
            EXPECT_EQ(w().restoredName, (c.savePath / "second.map").string()) << c.what;
        }
        // The event is not tried again.
        sim.step();
        EXPECT_EQ(seams.count("event MapShutdown"), c.shutdown ? 1u : 0u) << c.what;
    }
}

TEST_F(FrameEndTest, AnExitNamingAPathLooksForNoWorkingCopy) {
    load(exitMap("../../outside.map"));
    sim.savePath = "saves";
    addPlayer(sim, 100, 100);
    w().setPendingEvent(1, 6, 0, sim.stepDivider.frame);
    sim.step();
    EXPECT_EQ(seams.log.end(), std::find_if(seams.log.begin(), seams.log.end(),
                                            [](const std::string& l) { return l.rfind("working copy", 0) == 0; }));
    EXPECT_EQ(w().restoring, 0);
    EXPECT_EQ(w().pendingEvent.kind, 0);
}

TEST_F(FrameEndTest, TheAutosaveSavesWithoutAMapChangeAndWaitsForItsDelayAndAPlayer) {
    load();
    w().saveName = "AUTOSAVE";
    w().setPendingEvent(1, 0, 3, sim.stepDivider.frame + 1);
    sim.step(); // no local player: kept
    EXPECT_EQ(w().pendingEvent.kind, 1);
    ServerObject& player = addPlayer(sim, 100, 100);
    player.flags |= object_flag::NO_UPDATE;
    sim.run(5); // held still: may not leave
    EXPECT_EQ(w().pendingEvent.kind, 1);
    player.flags &= ~object_flag::NO_UPDATE;
    sim.step();
    EXPECT_EQ(w().pendingEvent.kind, 0);
    EXPECT_EQ(saves, std::vector<std::string>{"AUTOSAVE no exit"});
    EXPECT_EQ(seams.count("event MapShutdown"), 1u);
    EXPECT_FALSE(w().nextMapName);
}

TEST_F(FrameEndTest, ThePendingAbilityGoesToTheLowestSlotOnceLoadingEnds) {
    load();
    const std::uint32_t second = addPlayer(sim, 10, 10, 4).id;
    const std::uint32_t first = addPlayer(sim, 10, 10, 2).id;
    (void)second;
    w().pendingAbility = 3;
    w().flags |= world_flag::SoundsOff;
    sim.step();
    EXPECT_EQ(w().pendingAbility, 3u);
    w().flags &= ~world_flag::SoundsOff;
    sim.step();
    EXPECT_EQ(w().pendingAbility, 0u);
    EXPECT_EQ(seams.count("ability 3 for " + std::to_string(first)), 1u);
}

TEST_F(FrameEndTest, TheQuestRestartCountdown) {
    load();
    w().flags |= world_flag::Deathmatch;
    w().questRestartPending = 1;
    w().questRestartCountdown = 0;
    w().questLevel = 4;
    sim.step();
    EXPECT_EQ(seams.count("quest restart"), 0u);
    w().questRestartCountdown = 1;
    sim.step();
    EXPECT_EQ(seams.count("quest restart"), 1u);
    EXPECT_EQ(w().flags & world_flag::ModeMask, world_flag::Quest);
    EXPECT_EQ(w().nextMapName, std::optional<std::string>("again.map"));
    EXPECT_EQ(w().questLevel, 0);
    EXPECT_EQ(w().questRestartPending, 1);
    sim.run(3);
    EXPECT_EQ(seams.count("quest restart"), 1u);
}

TEST(FrameEndStart, ArenaPlayersOtherThanTheHostStartInvulnerable) {
    const auto things = test::makeEntryThings();
    EntrySeams seams;
    auto options = entryOptions(&seams, world_flag::Arena);
    options.startEventsWithoutClient = 1;
    Simulation sim(things, options);
    sim.loadMap(MapBuilder{}.build(), "arena");
    ServerObject& guest = addPlayer(sim, 10, 10, 2);
    ServerObject& host = addPlayer(sim, 10, 10, 31);
    sim.step();
    EXPECT_TRUE(guest.enchantments & (1u << enchant::INVULNERABLE));
    EXPECT_FALSE(host.enchantments & (1u << enchant::INVULNERABLE));
    EXPECT_EQ(seams.count("event MapInitialize"), 1u);

    // With no player at all the events run without the fade.
    EntrySeams quiet;
    auto empty = entryOptions(&quiet, 0);
    empty.startEventsWithoutClient = 1;
    Simulation alone(things, empty);
    alone.loadMap(MapBuilder{}.build(), "empty");
    alone.world->clientMessages.clear();
    alone.step();
    EXPECT_EQ(quiet.count("event MapInitialize"), 1u);
    EXPECT_EQ(quiet.count("event MapEntry"), 1u);
    EXPECT_TRUE(alone.world->clientMessages.empty());
}

TEST(FrameEndStart, WhilePausedTheFrameNumberStays) {
    const auto things = test::makeEntryThings();
    EntrySeams seams;
    Simulation sim(things, entryOptions(&seams, world_flag::Solo));
    sim.loadMap(MapBuilder{}.build(), "solo");
    // The load's timed pause: 30 steps without a new frame number.
    for (int i = 0; i < 29; ++i) {
        sim.step();
        EXPECT_EQ(sim.world->frame, 0u);
        EXPECT_EQ(sim.clockRunning, 0);
    }
    sim.step();
    EXPECT_EQ(sim.clockRunning, 1);
    EXPECT_EQ(sim.world->frame, 1u);
}

} // namespace
} // namespace qor::server
