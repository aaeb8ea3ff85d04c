#include "server/tests/map_change_fixture.h"

#include "server/script/world_script.h"
#include "server/world/mode_hooks.h"

#include "testdata/test_key_table.h"

#include "qor/core/format_error.h"
#include "qor/map/map_writer.h"
#include "qor/map/script_object.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>

namespace qor::server {
namespace {

using qor::testdata::MapBuilder;
using test::entryOptions;
using test::EntrySeams;

namespace fs = std::filesystem;

// Walls, waypoints, a chest with two potions, a creature, an exit and two
// player starts.
MapBuilder firstMap() {
    MapBuilder b;
    for (std::uint8_t x = 4; x < 12; x += 2)
        b.addWall(x, 4);
    b.addWaypoint(1, 300, 300).name = "Fountain";
    b.addWaypoint(2, 400, 300);
    b.linkWaypoints(1, 2);
    // Records of version 60, the newest the writer takes for these kinds.
    auto& chest = b.addObject("Chest", 1, 200, 200);
    chest.version = 60;
    b.addCarried(chest, "Potion", 2).version = 60;
    b.addCarried(chest, "Potion", 3).version = 60;
    b.addObject("Ghoul", 4, 600, 600).version = 60;
    b.addObject("Sword", 5, 250, 250).version = 60;
    auto& exit = b.addObject("TownExit", 6, 900, 900);
    exit.version = 60;
    exit.data = test::exitData(exit, "second.map", 120, 130);
    b.addObject("PlayerStart", 7, 100, 100).version = 60;
    b.addObject("PlayerStart", 8, 140, 100).version = 60;
    b.script = std::vector<std::uint8_t>{1, 2, 3};
    return b;
}

class MapEntryTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = test::makeEntryThings();
    EntrySeams seams;
};

TEST_F(MapEntryTest, AWrittenMapLoadsFromItsFile) {
    const fs::path dir = fs::temp_directory_path() / ("qor-map-entry-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    qor::map::writeMapFile(dir / "level1.map", firstMap().build(), things, testdata::testKeyTable());

    Simulation sim(things, entryOptions(&seams, world_flag::Solo));
    // As the host loads a map: the file read, then given to the world by name.
    sim.loadMap(qor::map::MapFile::load(dir / "level1.map", testdata::testKeyTable()), "level1.map");
    fs::remove_all(dir);
    World& w = *sim.world;

    EXPECT_EQ(w.mapName, "level1.map");
    ASSERT_NE(w.objectById(1), nullptr);
    EXPECT_EQ(w.objectById(1)->inventory.size(), 2u);
    ASSERT_NE(w.objectById(6), nullptr);
    EXPECT_EQ(atomName(w.objectById(6)->exitMap), "second.map");
    EXPECT_NE(w.wallCell(4, 4), nullptr);
    ASSERT_NE(w.waypointByName("Fountain"), nullptr);
    // A solo load: the autosave is due 30 frames on and the clock stops for them.
    EXPECT_EQ(w.saveName, "AUTOSAVE");
    EXPECT_EQ(w.pendingEvent.kind, 1);
    EXPECT_EQ(w.pendingEvent.arg, 0u);
    EXPECT_EQ(w.pendingEvent.delay, 30u);
    EXPECT_TRUE(w.flags & world_flag::Paused);
    EXPECT_EQ(w.pauseUntil, w.stepCount + 30);
    EXPECT_EQ(sim.clockRunning, 0);
    // The script came from the map; its start-up ran, its events wait.
    EXPECT_EQ(sim.scriptBytes, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_NE(seams.indexOf("script 3"), -1);
    EXPECT_LT(seams.indexOf("constants"), seams.indexOf("initialise"));
    EXPECT_EQ(seams.count("ai 4"), 1u);
    EXPECT_EQ(sim.runMapInitialize, 1);
    EXPECT_EQ(sim.runMapEntry, 1);
    EXPECT_EQ(w.mapScript, sim.scriptHost.get());
    // While the load ran, the world named the new host, never the one it replaced.
    ASSERT_FALSE(seams.hostsSeenByAi.empty());
    for (const ScriptHost* h : seams.hostsSeenByAi)
        EXPECT_EQ(h, sim.scriptHost.get());
}

TEST_F(MapEntryTest, StartEventsWaitForAReadyClientThenRunOnceInOrder) {
    Simulation sim(things, entryOptions(&seams, world_flag::Solo));
    sim.loadMap(firstMap().build(), "first.map");
    test::addPlayer(sim, 100, 100);
    // 30 paused frames, then 30 frames to the autosave.
    sim.run(80);
    EXPECT_EQ(seams.count("event MapInitialize"), 0u);
    EXPECT_EQ(seams.count("event MapEntry"), 0u);
    // The timed pause ran out and the autosave happened meanwhile.
    EXPECT_FALSE(sim.world->flags & world_flag::Paused);
    EXPECT_EQ(seams.count("event MapShutdown"), 1u);

    sim.clientReady = 1;
    sim.world->clientMessages.clear();
    sim.step();
    const auto init = seams.indexOf("event MapInitialize");
    ASSERT_NE(init, -1);
    EXPECT_EQ(seams.indexOf("event MapEntry"), init + 1);
    // A player is in the world: the clients start their fade.
    ASSERT_EQ(sim.world->clientMessages.size(), 1u);
    EXPECT_EQ(sim.world->clientMessages[0].bytes, (std::vector<std::uint8_t>{0xE4, 1, 1}));
    sim.run(5);
    EXPECT_EQ(seams.count("event MapInitialize"), 1u);
    EXPECT_EQ(seams.count("event MapEntry"), 1u);
}

TEST_F(MapEntryTest, APlainFirstLoadKeepsTheOptionsAndStartsItsScript) {
    Simulation sim(things, entryOptions(&seams, 0x100));
    MapBuilder b;
    b.addObject("Chest", 1, 200, 200);
    sim.loadMap(b.build(), "plain");
    World& w = *sim.world;
    EXPECT_EQ(w.flags, 0x100u);
    EXPECT_EQ(w.questIntro, "");
    EXPECT_EQ(w.mapFlags, 0u);
    EXPECT_TRUE(sim.scriptBytes.empty());
    EXPECT_EQ(seams.count("script 0"), 1u);
    EXPECT_EQ(seams.count("initialise"), 1u);
    EXPECT_EQ(w.pendingEvent.kind, 0);
    EXPECT_EQ(sim.clockRunning, 1);
    // Without an old world and without the host's player the settling waits.
    EXPECT_EQ(sim.settlePending, 1);
    EXPECT_TRUE(sim.idRemap.empty());
}

TEST_F(MapEntryTest, ARestoreRequestIsConsumedAndTheSavedScriptStateComesBack) {
    Simulation sim(things, entryOptions(&seams, world_flag::Solo));
    sim.restoreRequested = 1;
    sim.restoreName = "SAVE0001";
    MapBuilder b = firstMap();
    b.scriptData = qor::map::ScriptData{1, 1, std::vector<std::uint8_t>(12, 7)};
    sim.loadMap(b.build(), "first.map");
    World& w = *sim.world;
    EXPECT_EQ(sim.restoreRequested, 0);
    EXPECT_EQ(w.restoring, 1);
    EXPECT_EQ(w.restoredName, "SAVE0001");
    EXPECT_EQ(w.pendingEvent.kind, 0); // no autosave of a restored game
    EXPECT_EQ(w.skipAutosave, 0);
    EXPECT_EQ(sim.runMapInitialize, 0);
    EXPECT_EQ(sim.runMapEntry, 1);
    EXPECT_NE(seams.indexOf("restore 12"), -1);
    EXPECT_EQ(seams.count("initialise"), 0u);
}

TEST_F(MapEntryTest, ASoloMapInAPlainGameBecomesACooperativeSoloGame) {
    Simulation sim(things, entryOptions(&seams, world_flag::Deathmatch));
    MapBuilder b;
    b.info = qor::map::MapInfo{};
    b.info->version = 3;
    b.info->gameTypes = 0x1;
    b.info->questTitle = "The Keep";
    b.info->questPicture = "KeepPic";
    sim.loadMap(b.build(), "keep");
    World& w = *sim.world;
    // The mode bits are cleared; the co-operative bit among them is set again.
    EXPECT_EQ(w.flags & world_flag::ModeMask, world_flag::CoopTeams);
    EXPECT_TRUE(w.flags & world_flag::Solo);
    EXPECT_EQ(w.questIntro, "The Keep");
    EXPECT_EQ(w.questPicture, "KeepPic");
    EXPECT_EQ(seams.count("coop team"), 1u);
    // No player yet: the team set-up waits for the local player too.
    EXPECT_EQ(sim.settleSwitchedToSolo, 1);
    EXPECT_FALSE(sim.settleLocalPlayer());
    EXPECT_EQ(sim.settlePending, 1);
    ServerObject& player = test::addPlayer(sim, 10, 10);
    test::give(sim, player, "Potion");
    EXPECT_TRUE(sim.settleLocalPlayer());
    EXPECT_EQ(seams.count("coop team with player"), 1u);
    EXPECT_EQ(seams.count("settle 0 2"), 1u); // the player and what it carries
    EXPECT_FALSE(sim.settleLocalPlayer());
    EXPECT_EQ(seams.count("settle 0 2"), 1u);
}

TEST_F(MapEntryTest, TheImaginaryCasterTakesTheBaseScriptIdAndNoNumberOfTheSequence) {
    const auto withCaster = test::makeEntryThings(true);
    Simulation sim(withCaster, entryOptions(&seams));
    sim.loadMap(MapBuilder{}.build(), "empty");
    World& w = *sim.world;
    const ServerObject* caster = w.objectById(w.imaginaryCasterId);
    ASSERT_NE(caster, nullptr);
    EXPECT_EQ(caster->scriptId, 1000000000u);
    EXPECT_EQ(caster->x, 2944.0f);
    const ServerObject* next = w.spawnObject(withCaster, "Chest", 0, 10, 10);
    EXPECT_EQ(next->scriptId, 1000000001u);
    // Extents follow the same numbers: no two objects share one.
    EXPECT_EQ(caster->linkId, 1000000000u);
    EXPECT_EQ(next->linkId, 1000000001u);
}

// Mode hooks that refuse every pause and note the map-loaded call.
struct NoPauseHooks : ModeHooks {
    int loaded = 0;
    bool mayPause(std::uint32_t) override { return false; }
    void mapLoaded(Simulation&) override { ++loaded; }
};

TEST_F(MapEntryTest, AModeThatRefusesThePauseKeepsTheClockRunning) {
    Simulation sim(things, entryOptions(&seams, world_flag::Solo));
    NoPauseHooks hooks;
    sim.modeHooks = &hooks;
    sim.loadMap(firstMap().build(), "first.map");
    EXPECT_FALSE(sim.world->flags & world_flag::Paused);
    EXPECT_EQ(sim.world->pauseUntil, sim.world->stepCount + 30);
    EXPECT_EQ(sim.clockRunning, 1);
    EXPECT_EQ(hooks.loaded, 1);
}

TEST(MapEntryFaults, BadSectionsAndScriptsLeaveTheRunningGameAsItWas) {
    const auto things = test::makeEntryThings();
    struct Case {
        const char* what;
        std::function<void(qor::map::MapFile&)> spoil;
    };
    auto cut = [](const char* name) {
        return [name](qor::map::MapFile& m) {
            for (auto& s : m.sections)
                if (s.name == name)
                    s.data.resize(s.data.size() / 2);
        };
    };
    const Case cases[] = {
        {"objects cut short", cut("ObjectData")},
        {"map information cut short", cut("MapInfo")},
        {"script section cut short", cut("ScriptObject")},
        {"script bytes the reader refuses",
         [](qor::map::MapFile& m) {
             for (auto& s : m.sections)
                 if (s.name == "ScriptObject")
                     s.data = qor::map::writeScriptObject({1, {'S', 'C', 'R', 'I', 'P', 'T', '0', '3', 'X'}});
         }},
    };
    for (const Case& c : cases) {
        // The real script machine: the script reader itself refuses the bytes.
        Simulation sim(things, entryOptions(nullptr, world_flag::Solo));
        MapBuilder good = firstMap();
        good.script.reset();
        sim.loadMap(good.build(), "good");
        World* before = sim.world.get();
        ScriptHost* host = sim.scriptHost.get();
        const auto objects = before->objects.size();
        MapBuilder second = firstMap();
        second.info = qor::map::MapInfo{};
        second.script = std::vector<std::uint8_t>{};
        qor::map::MapFile bad = second.build();
        c.spoil(bad);
        EXPECT_THROW(sim.loadMap(bad, "bad"), qor::FormatError) << c.what;
        EXPECT_EQ(sim.world.get(), before) << c.what;
        EXPECT_EQ(sim.scriptHost.get(), host) << c.what;
        EXPECT_EQ(sim.world->objects.size(), objects) << c.what;
        EXPECT_EQ(sim.world->mapName, "good") << c.what;
        EXPECT_EQ(sim.world->mapScript, host) << c.what;
        sim.run(2);                                // the old world still steps
        EXPECT_EQ(sim.world->frame, 0u) << c.what; // paused for the autosave
    }
}

} // namespace
} // namespace qor::server

namespace qor::server {
namespace {

TEST(MapEntryRestore, ASavedScriptStateThatDoesNotFitIsReportedAndChangesNothing) {
    const auto things = test::makeEntryThings();
    Simulation sim(things, test::entryOptions(nullptr, world_flag::Solo));
    sim.restoreRequested = 1;
    qor::testdata::MapBuilder b;
    b.scriptData = qor::map::ScriptData{1, 1, {1, 2, 3}};
    sim.loadMap(b.build(), "saved");
    auto* script = dynamic_cast<WorldScript*>(sim.scriptHost.get());
    ASSERT_NE(script, nullptr);
    ASSERT_EQ(script->host().reports.size(), 1u);
    EXPECT_NE(script->host().reports[0].find("does not fit"), std::string::npos);
    EXPECT_EQ(sim.world->restoring, 1);
}

} // namespace
} // namespace qor::server
