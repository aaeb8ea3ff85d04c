#include "server/saves/tests/save_fixture.h"

#include "server/maps/object_sections.h"
#include "server/rules/seam_overrides.h"
#include "server/world/script_host.h"

#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include "qor/core/files.h"
#include "qor/core/format_error.h"
#include "qor/map/ambient_data.h"
#include "qor/map/debug_data.h"
#include "qor/map/map_intro.h"
#include "qor/map/map_writer.h"
#include "qor/map/object_data.h"
#include "qor/map/object_toc.h"
#include "qor/map/script_object.h"
#include "qor/map/xfer_record.h"
#include "script/object_file.h"
#include "script/program.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace qor::server {
namespace {

using test::SaveFixture;

// A compiled script whose own functions have these names.
std::vector<std::uint8_t> scriptWith(std::vector<std::string> names) {
    qor::script::Program p;
    qor::script::ScriptFunction objects, globals;
    objects.name = globals.name = "GLOBAL";
    objects.symbolSizes = {0};
    p.functions = {objects, globals};
    for (auto& name : names) {
        qor::script::ScriptFunction f;
        f.name = std::move(name);
        p.functions.push_back(std::move(f));
    }
    return qor::script::writeProgram(p);
}

template <std::size_t N>
void setText(std::array<char, N>& field, std::string_view text) {
    field.fill(0);
    std::memcpy(field.data(), text.data(), std::min(text.size(), N));
}

// Everything a wall record of the world says about a standing wall.
using WallFacts = std::tuple<int, int, int, int, int, int, int, int, int, int, std::uint32_t, std::uint32_t>;
std::map<std::pair<std::int32_t, std::int32_t>, WallFacts> standingWalls(const World& w) {
    std::map<std::pair<std::int32_t, std::int32_t>, WallFacts> out;
    for (const auto& [cell, c] : w.wallRecords)
        if (!c.broken && c.doorId == 0)
            out[cell] = {c.material,  c.facing, c.variation, c.mapFlag,  c.seventh, c.secret,
                         c.breakable, c.window, c.state,     c.openness, c.wait,    c.timer};
    return out;
}

// A map of every section kind: walls of three kinds with a secret, a
// breakable and a window wall, floor, waypoints, a polygon with handlers, a
// group of objects and one of walls, map texts, a script and objects.
SaveFixture everything() {
    SaveFixture f;
    auto& m = f.map;
    m.info = qor::map::MapInfo{};
    m.info->version = 3;
    setText(m.info->title, "The Keep");
    setText(m.info->description, "A small keep.");
    m.info->gameTypes = 0x1;
    m.info->questTitle = "Intro";
    m.info->questPicture = "KeepPicture";
    m.addWall(10, 10, 1);
    m.addWall(12, 10, 0x81);
    m.addWall(14, 10, 11, test::glass);
    m.addWall(20, 20, 0);
    m.walls.walls.back().extra = 5;
    m.walls.walls.back().variant = 2;
    m.addFloor(3, 4, 0);
    m.addFloor(5, 2, 0);
    m.secretWalls.walls.push_back({10, 10, 5, 0x2, 1, 0, 0, 0});
    m.breakableWalls.walls.push_back({12, 10});
    m.windowWalls.walls.push_back({14, 10});
    m.addWaypoint(1, 100, 100);
    m.addWaypoint(2, 200, 120, 0);
    m.linkWaypoints(1, 2, 0x80);
    m.linkWaypoints(2, 1, 0x04);
    test::addBoxPolygon(m, 1, 3, 7, 400, 405, 7);
    m.polygons.polygons[0].playerEnter.name = "OnEnter";
    m.polygons.polygons[0].playerEnter.flags = 3;
    m.polygons.polygons[0].monsterEnter.name = "OnMonster";
    m.polygons.polygons[0].flags = 1;
    qor::map::Group objects;
    objects.name = "chests";
    objects.id = 4;
    objects.members = {5, 9};
    qor::map::Group walls;
    walls.name = "gate";
    walls.kind = qor::map::groupOfWalls;
    walls.id = 5;
    walls.wallMembers = {{10, 10}, {12, 10}};
    m.groups.groups = {objects, walls};
    m.script = scriptWith({"OnEnter", "OnMonster"});
    auto& chest = m.addObject("Chest", 5, 300, 300);
    m.addCarried(chest, "Potion", 6);
    m.addCarried(chest, "Potion", 7);
    m.addObject("Potion", 9, 320, 300);
    auto& door = m.addObject("Door", 3, 100, 100);
    door.data = qor::testdata::MapBuilder::kindData(qor::map::xfer::Door{0, 1, 0}, 60, 0x80, 0, door);
    return f;
}

// Map objects are made as copies of their types' prototypes; a world that
// sets every type up afresh per object saves the same bytes.
TEST(SavedMap, ObjectsCopiedFromPrototypesSaveAsOnesSetUpAfresh) {
    SaveFixture copied = everything();
    copied.load();
    SaveFixture fresh = everything();
    fresh.loaded = fresh.map.build();
    fresh.world = std::make_unique<World>();
    fresh.world->prototypes.enabled = false;
    fresh.world->readMapSections(fresh.loaded, fresh.things, 0x1800, nullptr, nullptr, nullptr, 0, 100, {});
    EXPECT_GT(copied.world->prototypes.setUps, 0u);
    EXPECT_EQ(fresh.world->prototypes.setUps, 0u);
    EXPECT_EQ(copied.save().bytes(), fresh.save().bytes());
    const ObjectSections a = objectSections(*copied.world, copied.things, nullptr, copied.world->frame);
    const ObjectSections b = objectSections(*fresh.world, fresh.things, nullptr, fresh.world->frame);
    ASSERT_GE(a.data.records.size(), 5u);
    EXPECT_EQ(qor::map::writeObjectToc(a.toc), qor::map::writeObjectToc(b.toc));
    EXPECT_EQ(qor::map::writeObjectData(a.data), qor::map::writeObjectData(b.data));
}

TEST(SavedMap, WrittenByTheMapWriterItReadsBackAndLoadsIntoTheSameWorld) {
    SaveFixture f = everything();
    World& w = f.load();
    ASSERT_EQ(
        std::count_if(w.wallRecords.begin(), w.wallRecords.end(), [](const auto& r) { return r.second.doorId != 0; }),
        1); // the door's cell
    qor::map::MapFile saved = f.save();
    const ObjectSections objects = objectSections(w, f.things, nullptr, w.frame);
    ASSERT_TRUE(objects.leftOut.empty());
    saved.sections.push_back({"ObjectTOC", qor::map::writeObjectToc(objects.toc), 0});
    saved.sections.push_back({"ObjectData", qor::map::writeObjectData(objects.data), 0});

    qor::testdata::TempFolder dir("qor-saves");
    qor::map::writeMapFile(dir / "save.map", saved, f.things, qor::testdata::testKeyTable());
    const qor::map::MapFile back = qor::map::MapFile::load(dir / "save.map", qor::testdata::testKeyTable());

    // Read by the map reader: the walls row by row with their minimap groups,
    // the door's cell left out.
    EXPECT_EQ(back.minWallX, 10u);
    EXPECT_EQ(back.minWallY, 10u);
    const auto wallMap = back.wallMap();
    EXPECT_EQ(wallMap.version, 7);
    EXPECT_EQ(std::tie(wallMap.baseX, wallMap.baseY, wallMap.width, wallMap.height),
              std::make_tuple(10u, 10u, 11u, 11u));
    ASSERT_EQ(wallMap.walls.size(), 4u);
    EXPECT_EQ(wallMap.walls[0], (qor::map::Wall{10, 10, 1, test::stone, 0, 7, 0}));
    EXPECT_EQ(wallMap.walls[1], (qor::map::Wall{12, 10, 0x81, test::stone, 0, 7, 0}));
    EXPECT_EQ(wallMap.walls[2], (qor::map::Wall{14, 10, 11, test::glass, 0, 7, 0}));
    EXPECT_EQ(wallMap.walls[3], (qor::map::Wall{20, 20, 0, test::stone, 2, 100, 5}));
    EXPECT_EQ(back.secretWalls().walls, (std::vector<qor::map::SecretWall>{{10, 10, 5, 0x2, 1, 0, 0, 0}}));
    EXPECT_EQ(back.destructableWalls().walls, (std::vector<qor::map::WallCell>{{12, 10}}));
    EXPECT_EQ(back.windowWalls().walls, (std::vector<qor::map::WallCell>{{14, 10}}));
    const auto floor = back.floorMap();
    EXPECT_EQ(std::tie(floor.baseX, floor.baseY, floor.width, floor.height), std::make_tuple(3u, 2u, 3u, 3u));
    ASSERT_EQ(floor.pairs.size(), 2u);
    EXPECT_EQ(std::tie(floor.pairs[0].x, floor.pairs[0].y), std::make_tuple(std::uint8_t{5}, std::uint8_t{2}));
    const auto info = back.mapInfo();
    EXPECT_EQ(info.version, 3);
    EXPECT_EQ(info.title, f.map.info->title);
    EXPECT_EQ(info.questTitle, "Intro");
    EXPECT_EQ(back.objectData().records.size(), 5u);

    // Loaded again, the world holds what it held.
    World again;
    again.readMapSections(back, f.things, 0x1800, nullptr, nullptr, nullptr, 0, 100, {});
    EXPECT_EQ(standingWalls(again), standingWalls(w));
    ASSERT_EQ(again.waypoints.size(), w.waypoints.size());
    for (std::size_t i = 0; i < w.waypoints.size(); ++i) {
        const Waypoint &a = again.waypoints[i], &b = w.waypoints[i];
        EXPECT_EQ(std::tie(a.id, a.name, a.x, a.y, a.enabled, a.links, a.linkClasses),
                  std::tie(b.id, b.name, b.x, b.y, b.enabled, b.links, b.linkClasses));
    }
    ASSERT_EQ(again.polygons.size(), 1u);
    const MapPolygon &p = again.polygons[0], &q = w.polygons[0];
    EXPECT_EQ(std::tie(p.minX, p.minY, p.maxX, p.maxY, p.minimapGroup, p.flags),
              std::tie(q.minX, q.minY, q.maxX, q.maxY, q.minimapGroup, q.flags));
    EXPECT_EQ(std::tie(p.enterHandler, p.enterNumber, p.exitHandler, p.exitNumber),
              std::tie(q.enterHandler, q.enterNumber, q.exitHandler, q.exitNumber));
    // Groups are stored last first and a load reverses each member list, so a
    // save and a load give the groups and their members in reverse.
    ASSERT_EQ(again.groups.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const ObjectGroup& a = again.groups[i];
        const ObjectGroup& b = w.groups[1 - i];
        EXPECT_EQ(std::tie(a.id, a.name, a.kind), std::tie(b.id, b.name, b.kind));
        EXPECT_TRUE(std::equal(a.members.begin(), a.members.end(), b.members.rbegin(), b.members.rend()));
        ASSERT_EQ(a.wallMembers.size(), b.wallMembers.size());
        for (std::size_t k = 0; k < a.wallMembers.size(); ++k)
            EXPECT_EQ(a.wallMembers[k].x, b.wallMembers[b.wallMembers.size() - 1 - k].x);
    }
    EXPECT_EQ(again.objects.size(), w.objects.size());
}

TEST(SavedMap, SectionsStandInTheirOrderAtTheirVersions) {
    SaveFixture f = everything();
    f.load();
    const qor::map::MapFile saved = f.save();
    EXPECT_EQ(saved.magic, 0xFADEFACEu);
    EXPECT_EQ(saved.crc, 0u);
    const std::vector<std::pair<std::string, std::uint16_t>> expected = {
        {"MapInfo", 3},     {"WallMap", 7},   {"FloorMap", 4},    {"SecretWalls", 2}, {"DestructableWalls", 1},
        {"WayPoints", 4},   {"DebugData", 1}, {"WindowWalls", 2}, {"GroupData", 3},   {"ScriptObject", 1},
        {"AmbientData", 1}, {"Polygons", 4},  {"MapIntro", 1},
    };
    ASSERT_EQ(saved.sections.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& s = saved.sections[i];
        EXPECT_EQ(s.name, expected[i].first);
        ASSERT_GE(s.data.size(), 2u);
        EXPECT_EQ(s.data[0] | (s.data[1] << 8), expected[i].second) << s.name;
    }
    EXPECT_EQ(qor::map::readScriptObject(saved.section("ScriptObject")->data).bytes, *f.map.script);
}

TEST(SavedMap, AWorldWithoutKeptWallsStoresTheEmptyBox) {
    SaveFixture f;
    f.map.addWall(10, 10);
    f.map.addWall(12, 12);
    World& w = f.load();
    w.wallCell(10, 10)->broken = 1;
    w.wallCell(12, 12)->doorId = 77;
    const qor::map::MapFile saved = f.save();
    EXPECT_EQ(std::tie(saved.minWallX, saved.minWallY), std::make_tuple(256u, 256u));
    const std::vector<std::uint8_t> emptyBox = {7, 0,    0,    1,    0, 0,    0,    1,    0,   0,
                                                1, 0xFF, 0xFF, 0xFF, 1, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(saved.section("WallMap")->data, emptyBox);
    EXPECT_TRUE(saved.secretWalls().walls.empty());
    EXPECT_TRUE(saved.destructableWalls().walls.empty());
    EXPECT_TRUE(saved.windowWalls().walls.empty());
}

TEST(SavedMap, BrokenAndExcludedWallsAppearNowhereNotEvenInTheBounds) {
    SaveFixture f;
    f.map.addWall(2, 2);  // broken below
    f.map.addWall(4, 30); // a door's cell below
    f.map.addWall(10, 10);
    f.map.addWall(12, 12);
    f.map.breakableWalls.walls = {{2, 2}, {10, 10}};
    f.map.secretWalls.walls.push_back({4, 30, 1, 0, 1, 0, 0, 0});
    World& w = f.load();
    w.wallCell(2, 2)->broken = 1;
    w.wallCell(4, 30)->doorId = 9;
    const qor::map::MapFile saved = f.save();
    EXPECT_EQ(std::tie(saved.minWallX, saved.minWallY), std::make_tuple(10u, 10u));
    const auto walls = saved.wallMap();
    EXPECT_EQ(std::tie(walls.baseX, walls.baseY, walls.width, walls.height), std::make_tuple(10u, 10u, 3u, 3u));
    EXPECT_EQ(walls.walls.size(), 2u);
    EXPECT_EQ(saved.destructableWalls().walls, (std::vector<qor::map::WallCell>{{10, 10}}));
    EXPECT_TRUE(saved.secretWalls().walls.empty());
}

TEST(SavedMap, MagicMaterialAndOddCellsCountInTheBoundsAndListsButNotInWallMap) {
    SaveFixture f;
    f.map.addWall(10, 10);
    f.map.addWall(30, 40, 0, test::magicWall);
    f.map.addWall(5, 8); // x + y odd
    f.map.windowWalls.walls = {{30, 40}};
    World& w = f.load();
    // The load keeps only even cells in the lists; the Wall spell's cells and
    // scripts may still mark others.
    w.wallCell(5, 8)->breakable = 1;
    const qor::map::MapFile saved = f.save();
    EXPECT_EQ(std::tie(saved.minWallX, saved.minWallY), std::make_tuple(5u, 8u));
    const auto walls = saved.wallMap();
    EXPECT_EQ(std::tie(walls.baseX, walls.baseY, walls.width, walls.height), std::make_tuple(5u, 8u, 26u, 33u));
    ASSERT_EQ(walls.walls.size(), 1u);
    EXPECT_EQ(std::tie(walls.walls[0].x, walls.walls[0].y), std::make_tuple(std::uint8_t{10}, std::uint8_t{10}));
    EXPECT_EQ(saved.windowWalls().walls, (std::vector<qor::map::WallCell>{{30, 40}}));
    EXPECT_EQ(saved.destructableWalls().walls, (std::vector<qor::map::WallCell>{{5, 8}}));
}

TEST(SavedMap, SeenMarksFollowTheFlagTheHostPlayerAndTheWallsOwnByte) {
    struct Case {
        const char* what;
        std::uint32_t flags;
        bool hostClient;
        std::vector<std::uint8_t> extras; // of walls (10,10) seen, (12,10) not seen
    };
    const Case cases[] = {
        {"objects flag: every mark 0", 0x1800 | world_flag::StaticAsObjects, true, {0, 0}},
        {"seen gets 1, unseen keeps its byte", 0x1800, true, {1, 3}},
        {"no host player: each keeps its byte", 0x1800, false, {0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveFixture f;
        f.map.addWall(10, 10);
        f.map.addWall(12, 10);
        f.map.walls.walls[1].extra = 3;
        World& w = f.load(c.flags);
        test::SeenWalls seen;
        seen.seen = {{10, 10}};
        if (c.hostClient)
            w.hostClient = &seen;
        const auto walls = f.save().wallMap().walls;
        ASSERT_EQ(walls.size(), 2u);
        EXPECT_EQ((std::vector<std::uint8_t>{walls[0].extra, walls[1].extra}), c.extras);
    }
}

TEST(SavedMap, AWallTakesTheMinimapGroupOfThePolygonRoundItOrOfAnEdgeNearBy) {
    SaveFixture f;
    // Polygon 1 covers x 3 to 230 and y 7 to 229 (cells 0 to 9; no corner on
    // the diagonal the point test's ray runs along); polygon 2 is a line of
    // no area along y = 700 from x = 0 to 460.
    test::addBoxPolygon(f.map, 1, 3, 7, 230, 229, 7);
    f.map.polygons.points.push_back({11, 0, 700});
    f.map.polygons.points.push_back({12, 460, 700});
    qor::mapedit::Polygon line;
    line.minimapGroup = 9;
    line.corners = {11, 12};
    f.map.polygons.polygons.push_back(line);
    f.map.addWall(4, 4);   // centre (103, 103): inside polygon 1
    f.map.addWall(10, 0);  // centre (241, 11): 11 beyond polygon 1's edge x = 230
    f.map.addWall(10, 30); // centre (241, 701): 1 from the line
    f.map.addWall(12, 30); // centre (287, 701)
    f.map.addWall(21, 31); // centre (494, 724): past the line's end
    f.map.addWall(9, 9);   // centre (218, 218): inside
    World& w = f.load();
    const std::uint32_t rayTurn = w.polygonRayTurn;
    std::map<std::pair<int, int>, int> groups;
    for (const auto& wall : f.save().wallMap().walls)
        groups[{wall.x, wall.y}] = wall.minimapGroup;
    EXPECT_EQ(groups, (std::map<std::pair<int, int>, int>{
                          {{4, 4}, 7}, {{10, 0}, 100}, {{10, 30}, 9}, {{12, 30}, 9}, {{21, 31}, 100}, {{9, 9}, 7}}));
    EXPECT_EQ(w.polygonRayTurn, rayTurn);
}

TEST(SavedMap, MapInfoIsVersion3WithTheQuestTextsOfAVersion3MapCut) {
    struct Case {
        std::uint16_t loadedVersion;
        std::string title;
        std::string expected;
    };
    const Case cases[] = {
        {2, "", ""},
        {3, std::string("Intro\0more", 10), "Intro"},
        {3, "Chapter", "Chapter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loadedVersion);
        SaveFixture f;
        f.map.info = qor::map::MapInfo{};
        f.map.info->version = c.loadedVersion;
        f.map.info->gameTypes = 0x6;
        setText(f.map.info->author, "someone");
        f.map.info->questTitle = c.title;
        f.map.info->questPicture = std::string("Pic\0x", 5);
        f.load();
        const auto info = f.save().mapInfo();
        EXPECT_EQ(info.version, 3);
        EXPECT_EQ(info.gameTypes, 0x6u);
        EXPECT_EQ(info.author, f.map.info->author);
        EXPECT_EQ(info.questTitle, c.expected);
        EXPECT_EQ(info.questPicture, c.loadedVersion > 2 ? "Pic" : "");
    }
    SaveFixture none;
    none.load();
    const auto info = none.save().mapInfo();
    qor::map::MapInfo empty;
    empty.version = 3;
    EXPECT_EQ(info, empty);
}

TEST(SavedMap, LightDebugPairsScriptAndIntroComeFromTheLoadedMap) {
    SaveFixture f;
    f.load();
    qor::map::MapFile saved = f.save();
    EXPECT_EQ(saved.ambientData(), (qor::map::AmbientData{1, 25, 25, 25}));
    EXPECT_TRUE(saved.debugData().pairs.empty());
    EXPECT_TRUE(qor::map::readScriptObject(saved.section("ScriptObject")->data).bytes.empty());
    EXPECT_EQ(saved.mapIntro(), (qor::map::MapIntro{1, "", 0}));

    for (std::uint32_t flags : {0x1800u, 0x1800u | world_flag::StaticAsObjects}) {
        SCOPED_TRACE(flags);
        SaveFixture g;
        g.load(flags);
        g.loaded.sections.push_back({"AmbientData", qor::map::writeAmbientData({1, 1, 2, 300}), 0});
        qor::map::DebugData debug;
        debug.version = 9;
        debug.pairs = {{"a", "1"}, {std::string("b\0c", 3), "2"}};
        g.loaded.sections.push_back({"DebugData", qor::map::writeDebugData(debug), 0});
        g.loaded.sections.push_back({"MapIntro", qor::map::writeMapIntro({1, "Welcome.", 0}), 0});
        g.loaded.sections.push_back({"ScriptObject", qor::map::writeScriptObject({5, {1, 2, 3}}), 0});
        saved = g.save();
        EXPECT_EQ(saved.ambientData(), (qor::map::AmbientData{1, 1, 2, 300}));
        const auto pairs = saved.debugData();
        EXPECT_EQ(pairs.version, 1);
        EXPECT_EQ(pairs.pairs, (std::vector<std::pair<std::string, std::string>>{{"b", "2"}, {"a", "1"}}));
        EXPECT_EQ(qor::map::readScriptObject(saved.section("ScriptObject")->data),
                  (qor::map::ScriptObject{1, {1, 2, 3}}));
        EXPECT_EQ(saved.mapIntro().text, (flags & world_flag::StaticAsObjects) ? "Welcome." : "");
    }
}

TEST(SavedMap, AFloorWithoutTilesIsWrittenSoThatTheReaderTakesItBack) {
    for (bool hasSection : {false, true}) {
        SCOPED_TRACE(hasSection);
        SaveFixture f;
        f.map.writeEmptySections = hasSection;
        f.load();
        const qor::map::MapFile saved = f.save();
        const auto floor = saved.floorMap();
        EXPECT_EQ(floor.version, 4);
        EXPECT_TRUE(floor.pairs.empty());
        EXPECT_EQ(std::tie(floor.baseX, floor.baseY, floor.width, floor.height), std::make_tuple(0u, 0u, 0u, 0u));
    }
}

TEST(SavedMap, FloorPairsAreMergedByPositionAndWrittenRowByRow) {
    SaveFixture f;
    f.map.addFloor(7, 3, 0);
    f.map.addFloor(2, 5, 0);
    qor::map::TilePair second;
    second.x = 7;
    second.y = 3;
    second.second = qor::map::FloorTile{};
    second.second->variation = 4;
    f.map.floor.pairs.push_back(second);
    f.map.addFloor(1, 3, 0);
    f.load();
    const auto floor = f.save().floorMap();
    EXPECT_EQ(std::tie(floor.baseX, floor.baseY, floor.width, floor.height), std::make_tuple(1u, 3u, 7u, 3u));
    ASSERT_EQ(floor.pairs.size(), 3u);
    EXPECT_EQ(std::tie(floor.pairs[0].x, floor.pairs[0].y), std::make_tuple(std::uint8_t{1}, std::uint8_t{3}));
    EXPECT_EQ(std::tie(floor.pairs[1].x, floor.pairs[1].y), std::make_tuple(std::uint8_t{7}, std::uint8_t{3}));
    EXPECT_TRUE(floor.pairs[1].first && floor.pairs[1].second);
    EXPECT_EQ(std::tie(floor.pairs[2].x, floor.pairs[2].y), std::make_tuple(std::uint8_t{2}, std::uint8_t{5}));
}

TEST(SavedMap, WaypointsAndGroupsAreTheWorldsAsTheyStandNow) {
    SaveFixture f;
    f.map.addWaypoint(3, 10, 20);
    f.map.addWaypoint(8, 30, 40);
    f.map.linkWaypoints(3, 8, 0x80);
    f.map.linkWaypoints(3, 99, 0x04);
    qor::map::Group g;
    g.name = "first";
    g.id = 1;
    g.members = {1, 2};
    f.map.groups.groups.push_back(g);
    World& w = f.load();
    // The game moves, renames and disables waypoints and adds links whose
    // class list it does not extend.
    w.waypoints[0].name = std::string("moved\0old", 9);
    w.waypoints[0].x = 55;
    w.waypoints[0].links.push_back(8);
    w.waypoints[1].enabled = 0;
    ObjectGroup added;
    added.id = 2;
    added.name = std::string(80, 'g');
    added.kind = qor::map::groupOfGroups;
    added.members = {1};
    w.groups.push_back(added);
    const qor::map::MapFile saved = f.save();
    const auto points = saved.wayPoints().waypoints;
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].name, "moved");
    EXPECT_EQ(points[0].x, 55);
    EXPECT_EQ(points[0].flags, 1u);
    EXPECT_EQ(points[0].links, (std::vector<qor::map::WaypointLink>{{8, 0x80}, {99, 0x04}, {8, 0}}));
    EXPECT_EQ(points[1].flags, 0u);
    const auto groups = saved.groupData().groups;
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, std::string(75, 'g'));
    EXPECT_TRUE(groups[0].nameHasNul);
    EXPECT_EQ(groups[0].kind, qor::map::groupOfGroups);
    EXPECT_EQ(groups[1].name, "first");
    EXPECT_EQ(groups[1].members, (std::vector<std::uint32_t>{2, 1})); // as the world holds them
}

TEST(SavedMap, PolygonPointsAreRenumberedAndCornersFollowTheLastPointOfTheirId) {
    SaveFixture f;
    f.map.polygons.points = {{10, 0, 0}, {20, 100, 0}, {10, 100, 100}};
    qor::mapedit::Polygon p;
    p.name = std::string("hall\0x", 6);
    p.ambient = {1, 2, 3};
    p.minimapGroup = 4;
    p.corners = {10, 20, 99, 0};
    f.map.polygons.polygons.push_back(p);
    World& w = f.load();
    w.polygons[0].minimapGroup = 12;
    w.polygons[0].flags = 0x1;
    const auto saved = f.save().polygons();
    EXPECT_EQ(saved.version, 4);
    EXPECT_EQ(saved.points, (std::vector<qor::map::PolygonPoint>{{1, 0, 0}, {2, 100, 0}, {3, 100, 100}}));
    ASSERT_EQ(saved.polygons.size(), 1u);
    EXPECT_EQ(saved.polygons[0].corners, (std::vector<std::uint32_t>{3, 2, 99, 0}));
    EXPECT_EQ(saved.polygons[0].name, "hall");
    EXPECT_EQ(saved.polygons[0].ambient, (std::array<std::uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(saved.polygons[0].minimapGroup, 12);
    EXPECT_EQ(saved.polygons[0].flags, 1u);
}

TEST(SavedMap, PolygonsWithoutALoadedSectionOrWithoutWorldPolygons) {
    SaveFixture none;
    none.load();
    EXPECT_EQ(none.save().polygons(), (qor::map::Polygons{4, {}, {}}));

    // Points kept, no polygons: a world that holds none while the loaded
    // section lists no polygon either.
    SaveFixture points;
    points.map.polygons.points = {{5, 1, 2}};
    points.map.writeEmptySections = true;
    points.load();
    EXPECT_EQ(points.save().polygons(), (qor::map::Polygons{4, {{1, 1, 2}}, {}}));
}

// A script host that runs nothing: what the world needs to count as running one.
class IdleScript : public ScriptHost {
public:
    void setFrame(std::uint32_t) override {}
    void resetBudget() override {}
    void runTimers(std::uint32_t) override {}
    void forgetObject(std::uint32_t) override {}
};

// Answers the world's script question from a list of names.
class KnownFunctions : public SeamOverrides {
public:
    std::vector<std::string> names;
    bool scriptHasFunction(World&, std::string_view name) override {
        return std::find(names.begin(), names.end(), name) != names.end();
    }
};

TEST(SavedMap, HandlersKeepOnlyNamesTheScriptHasAndAlwaysTheirFlags) {
    struct Case {
        const char* what;
        std::optional<std::vector<std::uint8_t>> loadedScript;
        bool running; // the world runs a script that has "OnMonster" only
        std::string player, monster;
    };
    const Case cases[] = {
        {"the loaded map's script", scriptWith({"OnEnter"}), false, "OnEnter", ""},
        {"a loaded script that does not parse", std::vector<std::uint8_t>{1, 2, 3}, false, "", ""},
        {"no script at all", std::nullopt, false, "", ""},
        {"the running script over the loaded one", scriptWith({"OnEnter"}), true, "", "OnMonster"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveFixture f;
        test::addBoxPolygon(f.map, 1, 0, 0, 100, 100, 1);
        f.map.polygons.polygons[0].playerEnter = {1, "OnEnter", 6};
        f.map.polygons.polygons[0].monsterEnter = {1, "OnMonster", 2};
        f.map.script = c.loadedScript;
        World& w = f.load();
        IdleScript script;
        KnownFunctions known;
        known.names = {"OnMonster"};
        if (c.running) {
            w.mapScript = &script;
            w.seams = &known;
        }
        const auto saved = f.save().polygons();
        ASSERT_EQ(saved.polygons.size(), 1u);
        EXPECT_EQ(saved.polygons[0].playerEnter, (qor::map::ScriptHandler{1, c.player, 6}));
        EXPECT_EQ(saved.polygons[0].monsterEnter, (qor::map::ScriptHandler{1, c.monster, 2}));
    }
}

TEST(SavedMap, AReshapedWallIsSavedWithItsOldFacingAndKeepsItsFacingInPlay) {
    SaveFixture f;
    f.map.addWall(10, 10, 4);
    f.map.addWall(12, 12, 7);
    World& w = f.load();
    w.magicWalls.push_back({1, 10, 10, 1, test::stone, 1, 0, 4, 0});
    w.magicWalls.push_back({1, 12, 12, 0, test::stone, 2, 0, 7, 0}); // not covering: no override
    w.magicWalls.push_back({1, 40, 40, 1, test::stone, 3, 0, 5, 0}); // no wall there
    const auto walls = f.save().wallMap().walls;
    ASSERT_EQ(walls.size(), 2u);
    EXPECT_EQ(walls[0].facing, 1);
    EXPECT_EQ(walls[1].facing, 7);
    EXPECT_EQ(w.wallCell(10, 10)->facing, 4);
    EXPECT_EQ(w.wallCell(12, 12)->facing, 7);
    EXPECT_EQ(w.wallCell(40, 40), nullptr);
}

TEST(SavedMap, AFailedSaveThrowsAndLeavesTheWorldAndTheSavedFileAsTheyWere) {
    qor::testdata::MapBuilder base;
    base.addWall(10, 10, 4);
    test::addBoxPolygon(base, 1, 0, 0, 100, 100, 1);
    test::addBoxPolygon(base, 5, 200, 200, 300, 300, 2);

    qor::testdata::TempFolder dir("qor-saves");
    const auto path = dir / "save.map";
    {
        SaveFixture f;
        f.map = base;
        f.load();
        qor::map::writeMapFile(path, f.save(), f.things, qor::testdata::testKeyTable());
    }
    const std::vector<std::uint8_t> before = qor::readFile(path);

    struct Case {
        const char* what;
        std::function<void(SaveFixture&)> spoil;
        std::string error; // a part of the text
        bool logicError = false;
    };
    const Case cases[] = {
        {"three world polygons, two loaded", [](SaveFixture& f) { f.world->polygons.push_back(f.world->polygons[0]); },
         "saveMapSections: the world's polygons aren't the loaded map's", true},
        {"world polygons, none loaded",
         [](SaveFixture& f) { std::erase_if(f.loaded.sections, [](const auto& s) { return s.name == "Polygons"; }); },
         "the world's polygons aren't the loaded map's", true},
        {"a damaged loaded MapInfo",
         [](SaveFixture& f) {
             f.loaded.sections.push_back({"MapInfo", {3, 0, 1}, 0});
         },
         "MapInfo"},
        {"a loaded FloorMap of another version",
         [](SaveFixture& f) {
             qor::map::FloorMap other;
             other.version = 5;
             f.loaded.sections.push_back({"FloorMap", qor::map::writeFloorMap(other), 0});
         },
         "unsupported version 5"},
        {"a waypoint name the format cannot hold",
         [](SaveFixture& f) {
             Waypoint p;
             p.name = std::string(300, 'w');
             f.world->waypoints.push_back(p);
         },
         ""},
        {"a wall off the stored grid",
         [](SaveFixture& f) { f.world->makeWallCell(300, 10).first->material = test::stone; }, "off the grid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveFixture f;
        f.map = base;
        World& w = f.load();
        w.magicWalls.push_back({1, 10, 10, 1, test::stone, 1, 0, 4, 0});
        const std::uint32_t rayTurn = w.polygonRayTurn;
        c.spoil(f);
        try {
            qor::map::writeMapFile(path, f.save(), f.things, qor::testdata::testKeyTable());
            ADD_FAILURE() << "the save went through";
        } catch (const std::logic_error& e) {
            EXPECT_TRUE(c.logicError);
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        } catch (const qor::FormatError& e) {
            EXPECT_FALSE(c.logicError);
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
        EXPECT_EQ(w.wallCell(10, 10)->facing, 4);
        EXPECT_EQ(w.polygonRayTurn, rayTurn);
        EXPECT_EQ(qor::readFile(path), before);
    }
}

} // namespace
} // namespace qor::server
