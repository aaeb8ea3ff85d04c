#include "server/maps/map_records.h"
#include "server/tests/map_fixture.h"
#include "server/world/simulation.h"

#include "testdata/thing_db_builder.h"

#include "qor/core/format_error.h"
#include "qor/map/object_xfer.h"
#include "qor/things/spells.h"

#include <algorithm>
#include <tuple>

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
    // The halves' kinds, indexed as loaded: the top half of (3, 4) and an
    // empty half.
    ASSERT_EQ(w.floorHalfKinds.size(), w.floor.size() * 2);
    EXPECT_EQ(w.floorHalfKinds[(3 * 128 + 4) * 2 + 1], 0);
    EXPECT_EQ(w.floorHalfKinds[(100 * 128 + 100) * 2], -1);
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

// A wall's key is its entry's place in its list, the ignored entries (an odd
// cell, a cell with no wall) counted: clients read the lists whole. A wall
// named twice takes its last place and stands once in the world's list; a
// wall in both lists keeps a key of each.
TEST(MapLoad, WallKeysArePlacesAmongEveryEntryOfTheirList) {
    Loaded l;
    MapBuilder b;
    for (std::uint8_t x : {10, 12, 14})
        b.addWall(x, 10, 0);
    for (std::uint32_t x : {11u, 30u, 10u, 14u, 10u})
        b.secretWalls.walls.push_back({x, 10, 5, 0, 1, 0, 0, 0});
    for (std::uint32_t x : {13u, 50u, 14u, 12u, 12u})
        b.breakableWalls.walls.push_back({x, 10});
    l.load(b);
    const World& w = l.world;
    const struct {
        std::int32_t x;
        std::int16_t listIndex, secretIndex;
        bool secret, breakable;
    } cases[] = {{10, 4, 4, true, false}, {12, 4, -1, false, true}, {14, 2, 3, true, true}};
    for (const auto& c : cases) {
        const WallCell* cell = w.wallCell(c.x, 10);
        ASSERT_NE(cell, nullptr) << c.x;
        EXPECT_EQ(cell->listIndex, c.listIndex) << c.x;
        EXPECT_EQ(cell->secretIndex, c.secretIndex) << c.x;
        EXPECT_EQ(cell->secret != 0, c.secret) << c.x;
        EXPECT_EQ(cell->breakable != 0, c.breakable) << c.x;
    }
    EXPECT_EQ(w.secretWallCells.size(), 2u);
    EXPECT_EQ(w.breakableWallCells.size(), 2u);
}

TEST(MapLoad, TheWallKindsAreTheThingDatabasesByIndexAndName) {
    Loaded l;
    qor::testdata::ThingDbBuilder b;
    b.addWall("Stone", 1, 20).extraByte1 = 7;
    b.addWall("MagicWallSystemUseOnly", 2, 50).randomVariations = 3;
    l.things = b.parsed();
    l.load(MapBuilder{});
    const World& w = l.world;
    EXPECT_EQ(w.wallMaterialFlags, (std::vector<std::uint32_t>{1, 2}));
    struct Case {
        std::int32_t kind;
        std::uint8_t health, variants;
    };
    // Kinds the map does not have answer 0.
    for (Case c : {Case{0, 20, 0}, Case{1, 50, 3}, Case{2, 0, 0}, Case{-1, 0, 0}}) {
        EXPECT_EQ(w.wallKindByteA(c.kind), c.health) << c.kind;
        EXPECT_EQ(w.wallKindByteB(c.kind), c.variants) << c.kind;
        if (c.kind >= 0) {
            EXPECT_EQ(w.wallMaterialHealth(static_cast<std::uint32_t>(c.kind)), c.health) << c.kind;
            EXPECT_EQ(w.wallMaterialByte(static_cast<std::uint32_t>(c.kind)), c.variants) << c.kind;
        }
    }
    // Names match exactly, letter case included.
    EXPECT_EQ(w.wallKindByName("MagicWallSystemUseOnly"), 1);
    EXPECT_EQ(w.wallMaterialIndex("Stone"), 0);
    EXPECT_EQ(w.wallKindByName("stone"), -1);
    EXPECT_EQ(w.wallKindByName(""), -1);
    EXPECT_EQ(w.wallMaterialName(1), "MagicWallSystemUseOnly");
    EXPECT_EQ(w.wallMaterialName(2), "");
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

// Elevators and shafts pair by the extent an elevator's record names. Two
// elevators naming one shaft: the shaft answers to the one placed first,
// whichever order the shafts came in.
TEST(MapObjects, AShaftNamedByTwoElevatorsAnswersToTheFirstPlaced) {
    qor::testdata::ThingDbBuilder tb;
    tb.addTypeOfClass("Lift", "ELEVATOR", {"EXTENT = BOX 40 40"});
    tb.addTypeOfClass("LiftShaft", "ELEVATOR_SHAFT", {"EXTENT = BOX 40 40"});
    const qor::things::ThingDb things = tb.parsed();
    auto linkTo = [](std::uint32_t extent) {
        std::vector<std::uint8_t> d(4, 0);
        d[0] = static_cast<std::uint8_t>(extent);
        return d;
    };
    for (const bool shaftFirst : {false, true}) {
        MapBuilder b;
        if (shaftFirst)
            b.addObject("LiftShaft", 30, 500, 500);
        b.addObject("Lift", 20, 100, 100).data = linkTo(30);
        b.addObject("Lift", 21, 200, 100).data = linkTo(30);
        b.addObject("Lift", 22, 300, 100).data = linkTo(31);
        if (!shaftFirst)
            b.addObject("LiftShaft", 30, 500, 500);
        b.addObject("LiftShaft", 31, 600, 500);
        World w;
        w.readMapSections(b.build(), things, 0x1800, nullptr, nullptr, nullptr, 0, 200, {});
        const ServerObject* first = w.objectById(20);
        const ServerObject* second = w.objectById(21);
        const ServerObject* shaft = w.objectById(30);
        ASSERT_TRUE(first && second && shaft);
        EXPECT_EQ(shaft->partnerId, 20u) << "shaft placed first: " << shaftFirst;
        EXPECT_EQ(first->partnerId, 30u);
        EXPECT_EQ(second->partnerId, 30u);
        // A pair of its own is untouched by the others.
        EXPECT_EQ(w.objectById(22)->partnerId, 31u);
        EXPECT_EQ(w.objectById(31)->partnerId, 22u);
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

TEST(MapRecords, RewardMarkersTriggersAndGeneratorFields) {
    qor::testdata::ThingDbBuilder tb;
    tb.addTypeOfClass("Marker", "IMMOBILE", {"CREATE = RewardMarkerCreate"});
    tb.addTypeOfClass("Plate", "TRIGGER", {"EXTENT = BOX 10 10"});
    tb.addTypeOfClass("Generator", "MONSTERGENERATOR", {"XFER = MonsterGeneratorXfer", "EXTENT = CIRCLE 10"});
    const auto db = tb.parsed();
    World world;
    auto make = [&](const std::string& type, const qor::map::XferRecord& rec, std::uint32_t classBits,
                    ServerObject& out, std::uint16_t version = 63) {
        MapBuilder::Object o;
        o.typeName = type;
        o.extent = 3;
        o.version = version;
        o.data = MapBuilder::kindData(rec, o.version, classBits, 0, o);
        objectFromRecord(out, qor::map::ObjectXfer(MapBuilder::recordBytes(o)), type, world, db, nullptr, 0x1800, {},
                         0);
    };
    // Reward marker: known names set their flags, unknown ones are passed over.
    qor::map::xfer::RewardMarker rm;
    rm.kinds = 0x6;
    rm.lists = 0x2;
    rm.spells = {"SPELL_FIREBALL", "SPELL_NOTHING"};
    rm.abilities = {"ABILITY_WARCRY", "ABILITY_EYE_OF_THE_WOLF", "WARCRY", "ABILITY_INVALID"};
    rm.guides = {std::string(qor::things::guideNames[4]), "Nobody"};
    rm.chance = 3;
    rm.flags = 0x1;
    ServerObject marker;
    make("Marker", rm, 0, marker);
    ASSERT_TRUE(marker.rewardData);
    const RewardData& r = *marker.rewardData;
    EXPECT_EQ(r.kinds, 0x6u);
    EXPECT_EQ(r.listChoice, 0x2u);
    EXPECT_EQ(r.chance, 3u);
    EXPECT_EQ(r.flags, 0x1);
    EXPECT_EQ(std::count(r.spells.begin(), r.spells.end(), 1), 1);
    EXPECT_EQ(r.spells[qor::things::spellId("SPELL_FIREBALL").value()], 1);
    // By ability id, "ABILITY_INVALID" (0) among them.
    EXPECT_EQ(r.abilities, (std::array<std::uint8_t, 6>{1, 0, 1, 0, 0, 1}));
    EXPECT_EQ(std::count(r.guides.begin(), r.guides.end(), 1), 1);
    EXPECT_EQ(r.guides[4], 1);
    // Trigger: its extent from the record, each side at most 60.
    qor::map::xfer::Trigger tr;
    tr.sizeX = 25;
    tr.sizeY = 400;
    tr.flags = 0x2;
    tr.onCollided.name = "Touch";
    tr.onPressed.name = "Press";
    tr.anim = 1;
    ServerObject plate;
    make("Plate", tr, object_class::TRIGGER, plate, 61);
    ASSERT_TRUE(plate.triggerData);
    EXPECT_FLOAT_EQ(plate.shapeWidth, 25.0f);
    EXPECT_FLOAT_EQ(plate.shapeHeight, 60.0f);
    EXPECT_EQ(plate.triggerData->flags, 0x2u);
    EXPECT_EQ(atomName(plate.triggerData->touch.atom), "Touch");
    EXPECT_EQ(atomName(plate.triggerData->press.atom), "Press");
    EXPECT_EQ(plate.triggerValue, 1u);
    EXPECT_EQ(plate.animState, 1u);
    EXPECT_EQ(plate.triggerValue2, 0xFFFFFFFFu);
    // Generator: its byte lists, values, handlers and mode.
    qor::map::xfer::MonsterGenerator g;
    g.rates = {1, 2, 3};
    g.alive = 4;
    g.most = 5;
    g.lastSpawn = 77;
    g.onSpawn.name = "Spawned";
    g.groups.resize(3);
    g.limits = {6, 7, 8};
    g.mode = 4;
    ServerObject gen;
    make("Generator", g, object_class::MONSTERGENERATOR, gen);
    ASSERT_TRUE(gen.generatorData);
    EXPECT_EQ(gen.generatorData->rateSlots, (std::array<std::uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(gen.generatorData->limitSlots, (std::array<std::uint8_t, 3>{6, 7, 8}));
    EXPECT_EQ(gen.generatorData->aliveCount, 4);
    EXPECT_EQ(gen.generatorData->mostAlive, 5);
    EXPECT_EQ(gen.generatorData->lastSpawnFrame, 77u);
    EXPECT_EQ(atomName(gen.generatorData->handlers[3].atom), "Spawned");
    EXPECT_EQ(gen.generatorData->spawnMode, 4u);
}

TEST(MapObjects, SessionObjectsJoinTheRunningWorld) {
    qor::testdata::ThingDbBuilder tb;
    tb.addTypeOfClass("Door", "DOOR", {"EXTENT = BOX 10 40"});
    tb.addTypeOfClass("Lift", "ELEVATOR", {"EXTENT = BOX 20 20"});
    tb.addTypeOfClass("Shaft", "ELEVATOR_SHAFT", {"EXTENT = BOX 20 20"});
    tb.addTypeOfClass("Chest", "OBSTACLE", {"EXTENT = BOX 20 20"});
    const auto things = tb.parsed();
    auto liftData = [](std::uint32_t shaftExtent) {
        std::vector<std::uint8_t> d(12, 0);
        d[0] = static_cast<std::uint8_t>(shaftExtent);
        return d;
    };
    World world;
    MapBuilder first;
    auto& shaft = first.addObject("Shaft", 20, 500, 500);
    shaft.data = liftData(0);
    first.addObject("Shaft", 21, 600, 600).data = liftData(0);
    first.addObject("Chest", 22, 700, 700);
    world.readMapSections(first.build(), things, 0x1800, nullptr, nullptr, nullptr, 0, 100, {});
    ASSERT_NE(world.objectById(20), nullptr);
    EXPECT_EQ(world.objectById(20)->partnerId, 0u);
    const auto mapPlaced = world.mapPlacedIds;

    MapBuilder session;
    session.addObject("Door", 30, 100, 100).data = test::doorData(0, 0);
    session.addObject("Lift", 31, 500, 500).data = liftData(20);
    session.addObject("Lift", 32, 520, 520).data = liftData(99); // names no shaft
    session.addObject("Chest", 22, 710, 710);                    // extent taken: a fresh id
    const auto ids = world.placeSessionObjects(session.build(), things, 300);
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids[0], 30u);
    EXPECT_NE(ids[3], 22u);
    const WallCell* cell = world.wallCell(3, 3);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->doorId, 30u);
    EXPECT_EQ(world.objectById(31)->partnerId, 20u);
    EXPECT_EQ(world.objectById(20)->partnerId, 31u);
    EXPECT_EQ(world.objectById(32)->partnerId, 0u);
    EXPECT_EQ(world.objectById(21)->partnerId, 0u);
    // The session's objects are not the map's own.
    EXPECT_EQ(world.mapPlacedIds, mapPlaced);
    EXPECT_EQ(world.objectById(31)->createdFrame, 300u);
}

// The id index covers ids up to 0xFFFF only: a running world whose id
// counter went far past that takes a map's objects without growing it
// further than their extents.
TEST(MapObjects, TheIdIndexGrowsOnlyForTheIdsItHolds) {
    const auto things = test::makeMapThings();
    World world;
    world.nextObjectId = 5'000'000;
    MapBuilder b;
    b.addObject("Chest", 22, 700, 700);
    b.addObject("Chest", 0, 720, 700); // a fresh id from the counter
    const auto ids = world.placeSessionObjects(b.build(), things, 100);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], 22u);
    EXPECT_GE(ids[1], 5'000'000u);
    EXPECT_LE(world.objectIndex.size(), 0x8000u);
    EXPECT_EQ(world.objectById(22), &world.objects.at(22));
    EXPECT_EQ(world.objectById(ids[1]), &world.objects.at(ids[1]));
}

// What a map object's type and record decide, for comparing two loads.
auto objectFacts(const ServerObject& o) {
    return std::tuple(o.id, o.scriptId, o.linkId, o.holderId, o.typeId, o.typeAtom, o.classes, o.subclasses, o.flags,
                      o.x, o.y, o.targetX, o.health, o.maxHealth, o.facing, o.stateBits, o.mass, o.speed, o.baseSpeed,
                      o.damping, o.subStepMotion, o.shapeKind, o.shapeRadius, o.createdFrame, o.timer, o.doorLock,
                      o.inventory, o.mapLinks ? o.mapLinks->header.extent : 0xFFFFFFFFu, bool(o.monsterData),
                      bool(o.playerData), bool(o.sentryData), bool(o.listedKindData));
}

// Map objects are made in their store entries as copies of their types'
// prototypes; with the prototypes off each type is set up afresh for every
// object. Both loads give the same objects, ids, index and list generations,
// and a copy owns its records apart from the prototype and its siblings.
TEST(MapObjects, PrototypeCopiesInTheStoreMatchAFreshSetUpPerObject) {
    qor::testdata::ThingDbBuilder tb;
    tb.addTypeOfClass("Chest", "OBSTACLE", {"EXTENT = BOX 20 20", "INIT = ChestInit"});
    tb.addTypeOfClass("Potion", "FOOD", {"EXTENT = CIRCLE 4"});
    tb.addTypeOfClass("Turner", "OBSTACLE", {"EXTENT = CIRCLE 6", "INIT = DirectionInit 1 1"});
    tb.addTypeOfClass("Arrow", "MISSILE", {"EXTENT = CIRCLE 2", "SPEED = 8"});
    tb.addTypeOfClass(
        "Ghoul", "MONSTER",
        {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8", "SPEED = 3", "CREATE = MonsterCreate"});
    tb.addTypeOfClass("Door", "DOOR", {"EXTENT = BOX 10 40"});
    tb.addFloor("Plain");
    const auto things = tb.parsed();
    MapBuilder b;
    auto& chest = b.addObject("Chest", 5, 300, 300);
    b.addCarried(chest, "Potion", 6);
    b.addCarried(chest, "Potion", 7).scriptId = 40;
    b.addObject("Chest", 8, 340, 300);
    b.addObject("Chest", 8, 360, 300); // extent taken: a fresh id
    b.addObject("Turner", 9, 50, 50);
    b.addObject("Arrow", 0, 60, 60); // no extent: a fresh id
    b.addObject("Arrow", 11, 70, 60);
    for (std::uint32_t extent : {12u, 13u}) {
        auto& ghoul = b.addObject("Ghoul", extent, 400.0f + extent, 400);
        ghoul.data = test::savedGhoulData(ghoul);
        b.addCarried(ghoul, "Potion", extent + 20);
    }
    b.addObject("Door", 15, 100, 100).data = test::doorData(0, 1);
    b.addObject("Unknown", 16, 10, 10); // a type the database lacks
    const auto map = b.build();

    World copied, fresh;
    fresh.prototypes.enabled = false;
    for (World* w : {&copied, &fresh})
        w->readMapSections(map, things, 0x1800, nullptr, nullptr, nullptr, 0, 200, {});
    EXPECT_GT(copied.prototypes.setUps, 0u);
    EXPECT_EQ(fresh.prototypes.setUps, 0u);
    ASSERT_EQ(copied.objects.size(), fresh.objects.size());
    ASSERT_GE(copied.objects.size(), 14u);
    for (auto c = copied.objects.begin(), f = fresh.objects.begin(); c != copied.objects.end(); ++c, ++f) {
        SCOPED_TRACE(c->first);
        EXPECT_EQ(c->first, f->first);
        EXPECT_EQ(c->first, c->second.id);
        EXPECT_EQ(objectFacts(c->second), objectFacts(f->second));
        EXPECT_EQ(copied.objectById(c->first), &c->second); // the index points at the store entry
    }
    EXPECT_EQ(copied.nextScriptId, fresh.nextScriptId);
    EXPECT_EQ(copied.nextObjectId, fresh.nextObjectId);
    EXPECT_EQ(copied.newObjectIds, fresh.newObjectIds);
    EXPECT_EQ(copied.mapPlacedIds, fresh.mapPlacedIds);
    EXPECT_EQ(copied.linkedIds, fresh.linkedIds);
    EXPECT_EQ(copied.playerListRevision, fresh.playerListRevision);
    EXPECT_EQ(copied.sentryListRevision, fresh.sentryListRevision);
    EXPECT_EQ(copied.kindListRevision, fresh.kindListRevision);
    EXPECT_EQ(copied.deletionCount, fresh.deletionCount);

    // What the type's text gives reached the copies.
    EXPECT_EQ(copied.objectById(5)->stateBits & 0x2u, 0x2u);
    EXPECT_EQ(copied.objectById(9)->facing, 32);
    EXPECT_FLOAT_EQ(copied.objectById(11)->speed, 2 * 8 * 0.03125f);
    EXPECT_FLOAT_EQ(copied.objectById(11)->damping, 1.0f);
    // The two ghouls' records are their own: one changed leaves the other
    // and the next copy alone.
    ServerObject& first = *copied.objectById(12);
    ServerObject& second = *copied.objectById(13);
    ASSERT_TRUE(first.monsterData && second.monsterData);
    EXPECT_NE(first.monsterData.get(), second.monsterData.get());
    EXPECT_FLOAT_EQ(first.monsterData->aggression, 0.7f);
    first.monsterData->aggression = 0.1f;
    EXPECT_FLOAT_EQ(second.monsterData->aggression, 0.7f);
    const ServerObject* later = copied.createObject(things, "Ghoul", 500, 500);
    ASSERT_TRUE(later && later->monsterData);
    EXPECT_NE(later->monsterData->aggression, 0.1f);
}

} // namespace
} // namespace qor::server
