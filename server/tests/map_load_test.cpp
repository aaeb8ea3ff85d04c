#include "map_fixture.h"
#include "server/map_records.h"
#include "server/simulation.h"

#include "qor/core/format_error.h"
#include "qor/map/object_xfer.h"

#include <gtest/gtest.h>

namespace qor::server {
namespace {

using qor::testdata::MapBuilder;

struct Loaded {
    qor::things::ThingDb things = test::makeMapThings();
    World world;
    void load(const MapBuilder& b, std::uint32_t flags = 0x1800, std::uint32_t frame = 200,
              std::vector<std::uint32_t> reserved = {}) {
        world.readMapSections(b.build(), things, flags, nullptr, nullptr, nullptr, 0, frame, std::move(reserved));
    }
};

MapBuilder everySection() {
    MapBuilder b;
    b.addWall(10, 10, 1);
    b.addWall(12, 10, 0x81);
    b.addFloor(3, 4, 0);
    b.secretWalls.walls.push_back({10, 10, 5, 8, 0, 0, 0, 0});
    b.breakableWalls.walls.push_back({12, 10});
    b.breakableWalls.walls.push_back({11, 10}); // odd cell: ignored
    b.windowWalls.walls.push_back({12, 10});
    b.addWaypoint(1, 100, 100);
    b.addWaypoint(2, 200, 100);
    b.linkWaypoints(1, 2, 0x80);
    b.linkWaypoints(1, 99, 0x04);
    b.polygons.points = {{1, -3.7f, 8.9f}, {2, 50, 8}, {3, 50, 60}};
    qor::mapedit::Polygon poly;
    poly.corners = {1, 2, 3, 7};
    poly.playerEnter.name = "OnEnter";
    b.polygons.polygons.push_back(poly);
    qor::map::Group g;
    g.name = std::string("abcd\0xyz", 8);
    g.id = 4;
    g.members = {1, 2, 3};
    b.groups.groups.push_back(g);
    auto& door = b.addObject("Door", 3, 100, 100);
    door.data = test::doorData(0, 1);
    auto& chest = b.addObject("Chest", 5, 300, 300);
    b.addCarried(chest, "Potion", 6).scriptId = 1;
    b.addCarried(chest, "Potion", 7).scriptId = 2;
    b.addCarried(chest, "Potion", 8).scriptId = 3;
    b.addObject("Sword", 5, 320, 300); // the second extent 5
    b.addObject("Tree", 9, 50, 50);
    auto& ghoul = b.addObject("Ghoul", 10, 400, 400);
    ghoul.data = test::savedGhoulData(ghoul);
    return b;
}

TEST(MapLoad, EverySectionOfTheMapReachesTheWorld) {
    Loaded l;
    l.load(everySection());
    World& w = l.world;
    // Waypoints: a link's classes reach both ends; a missing target only its own.
    ASSERT_EQ(w.waypoints.size(), 2u);
    EXPECT_EQ(w.waypoints[0].roamClasses, 0x84);
    EXPECT_EQ(w.waypoints[1].roamClasses, 0x80);
    // Door facing 0 at (100, 100): cell (3, 3).
    const WallCell* doorCell = w.wallCell(3, 3);
    ASSERT_NE(doorCell, nullptr);
    EXPECT_EQ(doorCell->doorId, 3u);
    // Secret wall of state 0 with flag 8 starts open.
    const WallCell* secret = w.wallCell(10, 10);
    ASSERT_NE(secret, nullptr);
    EXPECT_EQ(secret->state, 3);
    EXPECT_EQ(secret->openness, 23);
    EXPECT_EQ(secret->seenBy, 0xFFFFFFFFu);
    const WallCell* breakable = w.wallCell(12, 10);
    EXPECT_EQ(breakable->breakable, 1);
    EXPECT_EQ(breakable->listIndex, 0);
    EXPECT_EQ(breakable->health, 20);
    EXPECT_EQ(breakable->window, 1);
    EXPECT_EQ(breakable->mapFlag, 1);
    EXPECT_EQ(breakable->facing, 1);
    EXPECT_EQ(w.breakableWallCells.size(), 1u);
    EXPECT_TRUE(w.hasFloor);
    EXPECT_EQ(w.floor[3 * 128 + 4].top.kind, 0);
    // Polygons: unknown corners skipped, points truncated.
    ASSERT_EQ(w.polygons.size(), 1u);
    EXPECT_EQ(w.polygons[0].points.size(), 3u);
    EXPECT_EQ(w.polygons[0].minX, -3);
    EXPECT_EQ(w.polygons[0].minY, 8);
    EXPECT_EQ(w.polygons[0].enterHandler, "OnEnter");
    // Groups: name cut at NUL, members reversed.
    ASSERT_EQ(w.groups.size(), 1u);
    EXPECT_EQ(w.groups[0].name, "abcd");
    EXPECT_EQ(w.groups[0].members, (std::vector<std::uint32_t>{3, 2, 1}));
}

TEST(MapLoad, ObjectsGetIdsInventoriesAndTheirRecords) {
    Loaded l;
    l.load(everySection());
    World& w = l.world;
    const ServerObject* chest = w.objectById(5);
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(atomName(chest->typeAtom), "Chest");
    EXPECT_EQ(chest->inventory, (std::vector<std::uint32_t>{8, 7, 6}));
    EXPECT_EQ(w.objectById(6)->holderId, 5u);
    // The second extent 5 gets a fresh id, found through the extent index.
    const ServerObject* sword = w.liveObject(5) ? nullptr : nullptr;
    (void)sword;
    ASSERT_EQ(w.linkedIds.count(5), 1u);
    const std::uint32_t swordId = w.linkedIds.at(5).front();
    EXPECT_GE(swordId, 16384u);
    EXPECT_EQ(atomName(w.objectById(swordId)->typeAtom), "Sword");
    // Static scenery is kept apart.
    EXPECT_EQ(w.objectById(9), nullptr);
    ASSERT_EQ(w.staticObjects.size(), 1u);
    EXPECT_EQ(w.staticObjects[0].typeName, "Tree");
    // The door's record.
    const ServerObject* door = w.objectById(3);
    EXPECT_EQ(door->doorLock, 1);
    // The saved AI state: saved at 5000, restored at 200.
    const ServerObject* ghoul = w.objectById(10);
    ASSERT_NE(ghoul, nullptr);
    ASSERT_TRUE(ghoul->monsterData);
    EXPECT_EQ(ghoul->monsterData->localPlanFrame, 190u);
    EXPECT_EQ(ghoul->monsterData->progressFrame, 1u);
    EXPECT_EQ(ghoul->monsterData->stack[0].kind, 42);
    EXPECT_EQ(ghoul->facing, 96);
    EXPECT_FLOAT_EQ(ghoul->monsterData->aggression, 0.7f);
    EXPECT_TRUE(ghoul->monsterData->pendingLinks.has_value());
}

TEST(MapLoad, AnEmptySavedStackRestoresIdle) {
    Loaded l;
    MapBuilder b;
    auto& ghoul = b.addObject("Ghoul", 10, 400, 400);
    qor::map::xfer::Monster m;
    m.actionData.version = 4;
    m.actionData.present = 1;
    m.actionData.body = qor::map::xfer::ActionData::Body{};
    m.actionData.body->extra = qor::map::xfer::ActionData::Extra{};
    ghoul.data = MapBuilder::kindData(m, ghoul.version, test::monsterClassBits(), 0x2, ghoul);
    l.load(b);
    const ServerObject* g = l.world.objectById(10);
    ASSERT_TRUE(g && g->monsterData);
    EXPECT_EQ(g->monsterData->top, 0);
    EXPECT_EQ(g->monsterData->stack[0].kind, ai::ACTION_IDLE);
}

TEST(MapLoad, FreshIdsStartPastTheExtentsAndNeverWrap) {
    struct Case {
        std::uint32_t extent;
        std::uint32_t firstFresh;
    };
    for (const Case c : {Case{20000, 20001}, Case{100, 16384}, Case{0xFFFFFFFFu, 16384}, Case{40000, 16384}}) {
        SCOPED_TRACE(c.extent);
        Loaded l;
        MapBuilder b;
        b.addObject("Chest", c.extent, 10, 10);
        b.addObject("Chest", 0, 20, 20);
        l.load(b);
        // The record with extent 0 took the first fresh id.
        const bool extentKept = c.extent <= 0x7FFF;
        EXPECT_EQ(l.world.objectById(c.extent) != nullptr, extentKept);
        std::uint32_t fresh = extentKept ? c.firstFresh : c.firstFresh + 1;
        EXPECT_NE(l.world.objectById(fresh), nullptr);
        EXPECT_LE(l.world.nextObjectId, 32768u);
        if (!extentKept) {
            // The extent still finds its object.
            ASSERT_EQ(l.world.linkedIds.count(c.extent), 1u);
            EXPECT_EQ(l.world.linkedIds.at(c.extent).front(), c.firstFresh);
        }
    }
}

TEST(MapLoad, GeneratorTemplatesAreNotWorldObjectsAndNestingIsCapped) {
    Loaded l;
    // A generator whose template is a generator ... 12 deep.
    MapBuilder::Object ghoul;
    ghoul.typeName = "Ghoul";
    ghoul.extent = 50;
    std::vector<std::uint8_t> inner = MapBuilder::recordBytes(ghoul);
    std::string innerType = "Ghoul";
    for (int depth = 0; depth < 12; ++depth) {
        MapBuilder::Object gen;
        gen.typeName = "Generator";
        gen.extent = static_cast<std::uint32_t>(60 + depth);
        qor::map::xfer::MonsterGenerator g;
        qor::map::xfer::MonsterGenerator::Template t;
        t.typeName = innerType;
        t.record.typeId = 1;
        t.record.data = inner;
        t.record.size = static_cast<std::uint32_t>(inner.size());
        g.groups = {{t}};
        gen.data = MapBuilder::kindData(g, gen.version, 1u << 17, 0, gen);
        inner = MapBuilder::recordBytes(gen);
        innerType = "Generator";
    }
    MapBuilder b;
    auto& top = b.addObject("Generator", 70, 10, 10);
    top.data = std::vector<std::uint8_t>(); // replaced below
    const qor::map::ObjectXfer parsed(inner);
    top.data = parsed.data;
    l.load(b);
    World& w = l.world;
    const ServerObject* gen = w.objectById(70);
    ASSERT_TRUE(gen && gen->generatorData);
    EXPECT_EQ(w.objects.size(), 1u); // templates get no store entries
    int depth = 0;
    for (const ServerObject* g = gen; g && g->generatorData && !g->generatorData->templates[0].empty();
         g = g->generatorData->templates[0][0].creature.get())
        ++depth;
    EXPECT_EQ(depth, maxTemplateNesting - 1);
}

TEST(MapLoad, ABadSectionLeavesTheRunningWorldAlone) {
    auto things = test::makeMapThings();
    Simulation sim(things, Simulation::Options{});
    MapBuilder good = everySection();
    sim.loadMap(good.build(), "good");
    const std::size_t before = sim.world->objects.size();
    ASSERT_GT(before, 0u);
    qor::map::MapFile bad = good.build();
    for (auto& s : bad.sections)
        if (s.name == "GroupData")
            s.data.resize(s.data.size() / 2);
    EXPECT_THROW(sim.loadMap(bad, "bad"), qor::FormatError);
    EXPECT_EQ(sim.world->objects.size(), before);
    EXPECT_EQ(sim.world->mapName, "good");
}

TEST(MapObjects, ArenaItemsDoNotCollideQuestItemsDo) {
    for (std::uint32_t flags : {0x2000u, 0x3000u}) {
        Loaded l;
        MapBuilder b;
        b.addObject("Sword", 4, 10, 10);
        auto& chest = b.addObject("Chest", 5, 40, 40);
        chest.details = qor::map::ObjectDetails{};
        chest.details->flags = 0x20; // DESTROYED: neither it nor what it carries is placed
        b.addCarried(chest, "Potion", 6);
        l.load(b, flags);
        const ServerObject* sword = l.world.objectById(4);
        ASSERT_NE(sword, nullptr);
        EXPECT_EQ((sword->flags & object_flag::NO_COLLIDE) != 0, flags == 0x2000u);
        EXPECT_EQ(l.world.objects.count(5), 0u);
        EXPECT_EQ(l.world.objects.count(6), 0u);
    }
}

} // namespace
} // namespace qor::server

namespace qor::server {
namespace {

TEST(MapRecords, DoorRecordsByVersion) {
    struct Case {
        std::uint16_t version;
        std::vector<std::uint8_t> data;
        std::uint8_t hang, swing, lock;
    };
    const std::vector<Case> cases = {
        {40, {5, 0, 0, 0, 2, 0, 0, 0, 9, 0, 0, 0}, 5, 5, 2}, // version 40: no swing stored
        {61, {5, 0, 0, 0, 2, 0, 0, 0, 9, 0, 0, 0}, 5, 9, 2}, // later: the swing
        {61, {37, 0, 0, 0, 1, 0, 0, 0}, 5, 5, 1},            // 37 & 31; no swing word
        {61, {5, 0, 0}, 0, 0, 0},                            // too short: nothing read
    };
    auto things = test::makeMapThings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data.size());
        World world;
        MapBuilder::Object o;
        o.typeName = "Door";
        o.extent = 3;
        o.version = c.version;
        o.data = c.data;
        ServerObject door;
        objectFromRecord(door, qor::map::ObjectXfer(MapBuilder::recordBytes(o)), "Door", world, things, nullptr, 0x1800,
                         {}, 0);
        EXPECT_EQ(door.doorSwing, c.hang);
        EXPECT_EQ(door.doorCurrentSwing, c.swing);
        EXPECT_EQ(door.doorLock, c.lock);
        EXPECT_EQ(door.doorAngle, c.hang * 8);
    }
}

TEST(MapRecords, AScriptIdOfZeroGetsAFreshOneUnlessTheFlagsKeepIt) {
    auto things = test::makeMapThings();
    for (std::uint32_t flags : {0x1800u, 0x201800u, 0x401800u}) {
        World world;
        MapBuilder::Object o;
        o.typeName = "Chest";
        o.extent = 3;
        ServerObject chest;
        objectFromRecord(chest, qor::map::ObjectXfer(MapBuilder::recordBytes(o)), "Chest", world, things, nullptr,
                         flags, {}, 0);
        EXPECT_EQ(chest.scriptId != 0, flags == 0x1800u);
    }
}

} // namespace
} // namespace qor::server
