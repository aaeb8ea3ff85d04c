// The map check's passes over waypoints, polygons, map information,
// DebugData, groups and objects.

#include "check_fixture.h"

#include "mapedit/document/unseen_objects.h"
#include "mapedit/grid/grid_geometry.h"
#include "qor/map/object_xfer.h"

#include <algorithm>
#include <optional>

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::checktest;
using Issues = std::vector<Issue>;
namespace xfer = qor::map::xfer;

qor::map::Waypoint waypoint(std::uint32_t id, std::vector<std::uint32_t> links = {}, std::uint32_t flags = 1) {
    qor::map::Waypoint w;
    w.id = id;
    w.flags = flags;
    for (std::uint32_t t : links)
        w.links.push_back({t, 0x80});
    return w;
}

qor::map::Group group(std::string name, std::uint8_t kind, std::uint32_t id, std::vector<std::uint32_t> members = {},
                      bool nul = true) {
    qor::map::Group g;
    g.name = std::move(name);
    g.kind = kind;
    g.id = id;
    g.members = std::move(members);
    g.nameHasNul = nul;
    return g;
}

TEST(MarkerChecks, Waypoints) {
    MapDocument doc = cleanDocument();
    doc.wayPoints.waypoints = {waypoint(5, {5}), waypoint(5), waypoint(5, {9}), waypoint(6, {}, 3)};
    std::vector<std::uint32_t> many(256, 6);
    many.back() = 10;
    doc.wayPoints.waypoints.push_back(waypoint(7, many));
    EXPECT_EQ(check(doc), (Issues{
                              error("WayPoints #5", "two waypoints share the id"),
                              error("WayPoints #5", "two waypoints share the id"),
                              error("WayPoints #5", "link to missing waypoint 9"),
                              warning("WayPoints #6",
                                      "flag bit 1 is set: the game never files it in the map grid "
                                      "(searches miss it)"),
                              error("WayPoints #7", "more than 255 links"),
                              error("WayPoints #7", "link to missing waypoint 10"),
                          }));
}

TEST(MarkerChecks, PolygonsMapInfoAndDebugData) {
    MapDocument doc = cleanDocument();
    doc.polygons.points = {{1, 0, 0}, {2, 10, 0}};
    doc.polygons.polygons.resize(1);
    doc.polygons.polygons[0].name = "Hall";
    doc.polygons.polygons[0].corners = {1, 2, 4};
    doc.info.questTitle = std::string(40, 't');
    doc.info.questPicture = std::string(31, 'p');
    doc.debugData.pairs = {{std::string(80, 'k'), std::string(300, 'v')}, {"ok", std::string(255, 'v')}};
    doc.sections.push_back("Unknown"); // the errors keep the trial write away
    EXPECT_EQ(check(doc), (Issues{
                              warning("polygon Hall", "corner 4 is not a point"),
                              error("MapInfo", "the quest intro's title is longer than 31 bytes"),
                              error("DebugData " + std::string(80, 'k'), "key longer than 79 bytes"),
                              error("DebugData " + std::string(80, 'k'), "value longer than 255 bytes"),
                          }));
    // Version 2 stores no quest intro.
    doc.info.version = 2;
    doc.debugData.pairs.clear();
    EXPECT_EQ(check(doc), (Issues{warning("polygon Hall", "corner 4 is not a point"),
                                  error("map", "can't be written: map editor: unknown section Unknown")}));
}

TEST(MarkerChecks, Groups) {
    const std::string noNul =
        "name stored without its NUL (an old editor's group): the game reads whatever follows it in its buffer; "
        "renaming the group stores it properly";
    const std::string tooLong = "name longer than 75 bytes";
    MapDocument doc = cleanDocument();
    doc.walls[{2, 2}] = {2, 2, 0, 0};
    doc.wayPoints.waypoints = {waypoint(3)};
    const std::string n75(75, 'a'), n76(76, 'b'), n77(77, 'c');
    qor::map::Group walls = group("walls", qor::map::groupOfWalls, 9);
    walls.wallMembers = {{2, 2}, {300, 2}, {-1, 2}};
    doc.groupData.groups = {
        group(n75, 0, 1),
        group(n76, 0, 2),
        group(n76, 0, 3, {}, false),
        group(n77, 0, 0x80000000u, {}, false),
        group("twinA", 1, 4, {3, 8}),
        group("twinB", 3, 4, {1, 77}),
        group("none", 3, 5),
        group("objects", 0, 6, {1, 2}),
        group("empty", 1, 7),
        walls,
    };
    EXPECT_EQ(check(doc), (Issues{
                              error("group " + n76, tooLong),
                              warning("group " + n76, noNul),
                              error("group " + n77, tooLong),
                              warning("group " + n77, noNul),
                              warning("group twinA", "its id 4 is another group's too: scripts reach only one of them"),
                              warning("group twinA", "member 8 is no waypoint"),
                              warning("group twinB", "its id 4 is another group's too: scripts reach only one of them"),
                              warning("group twinB", "member group id 77 is no group"),
                              warning("group none", "an empty group of groups: the game's for-each on it crashes"),
                              warning("group objects", "member extent 2 is no object"),
                              warning("group walls", "member wall 300,2 has no wall"),
                              warning("group walls", "member wall -1,2 has no wall"),
                          }));
}

TEST(MarkerChecks, GroupIdsAndMembersPrintSigned) {
    MapDocument doc = cleanDocument();
    doc.groupData.groups = {group("a", 3, 0xFFFFFFFEu, {0xFFFFFFFFu}), group("b", 0, 0xFFFFFFFEu, {0x80000000u})};
    EXPECT_EQ(check(doc), (Issues{
                              warning("group a", "its id -2 is another group's too: scripts reach only one of them"),
                              warning("group a", "member group id -1 is no group"),
                              warning("group b", "its id -2 is another group's too: scripts reach only one of them"),
                              warning("group b", "member extent -2147483648 is no object"),
                          }));
}

// An object whose record version is its kind's newest.
DocObject object(std::string type, std::uint32_t extent, qor::map::XferRecord record = xfer::Default{},
                 std::uint16_t version = 60) {
    DocObject o;
    o.typeName = std::move(type);
    o.header.details = qor::map::ObjectDetails{};
    o.header.details->onPickup = qor::map::ScriptHandler{};
    o.header.details->decay = 0;
    o.header.extent = extent;
    o.recordVersion = version;
    o.xfer = std::move(record);
    return o;
}

TEST(ObjectChecks, HeadersOwnersAndTypes) {
    MapDocument doc = cleanDocument();
    DocObject old = object("Crate", 2);
    old.header.version = 60;
    doc.addObject(old);
    DocObject named = object("Crate", 3);
    named.header.details->scriptName = std::string(256, 's');
    doc.addObject(named);
    doc.objects[doc.nextObjectId++] = object("Nothing", 0); // kept at extent 0
    DocObject orphan = object("Crate", 0);
    orphan.carrier = 99;
    doc.objects[doc.nextObjectId++] = orphan;
    const Issues issues = check(doc);
    EXPECT_EQ(
        issues,
        (Issues{
            error("object 2 (Crate)", "header version 60"),
            error("object 2 (Crate)", "type data: ObjectHeader: unsupported version 60"),
            error("object 3 (Crate)", "script name longer than 255 bytes"),
            error("object 3 (Crate)", "type data: string too long for a u8 length: " + std::string(32, 's') + "..."),
            error("object 0 (Nothing)", "map editor: object type Nothing is not in thing.bin"),
            error("object 0 (Crate)", "inventory owner is gone"),
            warning("extent 0", "2 objects share it (links and groups name extents)"),
        }));
}

TEST(ObjectChecks, RecordKindsTheGameMishandles) {
    MapDocument doc = cleanDocument();
    xfer::Exit exit;
    exit.map = std::string("abc") + '\0' + std::string(100, 'x');
    doc.addObject(object("Exit", 2, exit));
    exit.map = std::string(80, 'm');
    doc.addObject(object("Exit", 3, exit));
    exit.map = std::string(79, 'm');
    doc.addObject(object("Exit", 11, exit));
    xfer::Glyph glyph;
    glyph.spells.assign(5, "SPELL_BLINK");
    doc.addObject(object("Glyph", 4, glyph));
    glyph.spells.push_back("SPELL_BLINK");
    doc.addObject(object("Glyph", 5, glyph));
    xfer::MonsterGenerator gen;
    gen.rates = {1, 7, 9};
    gen.mode = 0;
    doc.addObject(object("Gen", 6, gen, 63));
    gen.rates = {1};
    doc.addObject(object("Gen", 7, gen, 62)); // no spawn mode stored
    xfer::Trigger trigger;
    trigger.sizeX = 60;
    trigger.sizeY = 60;
    doc.addObject(object("Plate", 8, trigger, 61));
    trigger.sizeX = 61;
    doc.addObject(object("Plate", 9, trigger, 61));
    trigger.sizeX = 0;
    trigger.sizeY = 0xFFFFFFFFu;
    doc.addObject(object("Plate", 10, trigger, 61));
    const std::string rate = "a spawn rate past 4: the game takes an address as the interval and never spawns (OB-206)";
    const std::string size = "a size past 60 (the server takes 60; the client draws it as stored) or below 0";
    // The bytes after the name's NUL don't count against the game's limit.
    EXPECT_EQ(check(doc),
              (Issues{
                  error("object 3 (Exit)",
                        "the map name is longer than the game's 79 bytes (it runs over the exit's point: OB-207)"),
                  warning("object 5 (Glyph)",
                          "more than 5 glyph spells: the game's glyph holds 5 and the rest run over its data (OB-024)"),
                  warning("object 6 (Gen)", rate),
                  warning("object 6 (Gen)", rate),
                  warning("object 6 (Gen)", "its spawn mode is 0: it never spawns"),
                  warning("object 9 (Plate)", size),
                  warning("object 10 (Plate)", size),
              }));
}

// A door put on a wall's cell lies across the wall, which stays under it:
// the check says so. One in the wall's gap, or carried, is fine.
TEST(ObjectChecks, ADoorOnAWallIsSaid) {
    MapDocument doc = cleanDocument();
    doc.setWall({10, 12, 0, 0, 0, 100, 0});
    const auto doorAt = [&](std::uint32_t extent, Cell cell) {
        DocObject door = object("WoodenDoor", extent, xfer::Door{});
        const WorldPoint p = wallCellCentre(cell);
        door.header.x = p.x;
        door.header.y = p.y;
        return doc.addObject(door);
    };
    doorAt(2, {10, 12});
    doorAt(3, {12, 12});
    const std::uint32_t chest = doorAt(4, {30, 30});
    DocObject carried = object("WoodenDoor", 5, xfer::Door{});
    carried.carrier = chest;
    const WorldPoint onWall = wallCellCentre({10, 12});
    carried.header.x = onWall.x;
    carried.header.y = onWall.y;
    doc.addObject(carried);
    Issues doors;
    for (const Issue& issue : check(doc))
        if (issue.text.rfind("stands on the wall", 0) == 0)
            doors.push_back(issue);
    EXPECT_EQ(doors, (Issues{warning("object 2 (WoodenDoor)",
                                     "stands on the wall at 10,12: the wall stays under it and blocks the way (take "
                                     "the wall out where the door goes)")}));
}

TEST(ObjectChecks, TemplateItemsMustNameATypeAndRecordsReadBack) {
    MapDocument doc = cleanDocument();
    xfer::MonsterGenerator gen;
    gen.mode = 2;
    xfer::MonsterGenerator::Template imp;
    imp.typeName = "Imp";
    auto record = [](std::uint16_t code, std::uint8_t carries) {
        qor::map::ObjectXfer body;
        body.header.detailsFlag = 1;
        body.header.details = qor::map::ObjectDetails{};
        body.header.details->inventoryCount = carries;
        qor::map::ObjectRecord r;
        r.typeId = code;
        r.data = body.bytes();
        r.size = static_cast<std::uint32_t>(r.data.size());
        return r;
    };
    imp.record = record(0x8000, 3);
    qor::map::ObjectRecord item = record(0, 0);
    item.typeId = 0x8000 + 2; // Crate
    imp.inventory = {item};
    item.typeId = 0x8000 + 500; // past the table
    imp.inventory.push_back(item);
    item.typeId = 12; // no ObjectTOC was read
    imp.inventory.push_back(item);
    gen.groups = {{imp}};
    doc.addObject(object("Gen", 2, gen, 63));
    // A record the per-kind codec can't write: the round trip reports it.
    xfer::Glyph glyph;
    glyph.spells.assign(300, "SPELL_BLINK");
    doc.addObject(object("Glyph", 3, glyph));
    const Issues issues = check(doc);
    ASSERT_EQ(issues.size(), 4u);
    EXPECT_EQ(issues[0], error("object 2 (Gen)", "Imp (a monster it makes) carries an item whose type id " +
                                                     std::to_string(0x8000 + 500) + " names no type"));
    EXPECT_EQ(issues[1], error("object 2 (Gen)",
                               "Imp (a monster it makes) carries an item whose type id 12 names no "
                               "type"));
    EXPECT_EQ(issues[2].where, "object 3 (Glyph)");
    EXPECT_EQ(issues[3].where, "object 3 (Glyph)");
    EXPECT_EQ(issues[3].text.rfind("type data: ", 0), 0u) << issues[3].text;
}

TEST(ObjectChecks, PlayerStartOrASoloOrQuestMap) {
    MapDocument doc = MapDocument::blank();
    doc.addObject(object("Nothing", 1)); // unknown types still count
    const Issue none = warning("ObjectData", "no PlayerStart: nobody can join");
    doc.info.gameTypes = 0x4 | 0x8; // Arena and Capture the Flag
    EXPECT_EQ(check(doc).back(), none);
    for (std::uint32_t bits : {0x1u, 0x2u}) {
        doc.info.gameTypes = 0xC | bits;
        EXPECT_NE(check(doc).back(), none);
    }
    doc.info.gameTypes = 0;
    doc.objects.begin()->second.typeName = "playerstart"; // letter case counts
    EXPECT_EQ(check(doc).back(), none);
}

TEST(ObjectChecks, WhatTheGameLeavesOutIsListed) {
    const std::string neverSent =
        "its type Imp is a creature that is neither COMPLEX nor SIMPLE in thing.bin, so the "
        "host never sends it to the players: nobody sees it";
    const std::string destroyed = "it is stored as DESTROYED, so the map's load doesn't place it";
    const std::string active = "it is stored as ACTIVE (already in the world), so the map's load doesn't place it";
    struct Case {
        const char* type;
        std::uint32_t flags;
        bool carried;
        std::optional<std::string> why;
    };
    const Case cases[] = {
        {"Imp", 0, false, neverSent},        {"Imp", 0, true, std::nullopt},     // carried: it goes with its holder
        {"Wolf", 0, false, std::nullopt},    {"Statue", 0, false, std::nullopt}, // drawn from the map itself
        {"Crate", 0x20, false, destroyed},   {"Wolf", 0x4, false, active},
        {"Imp", 0x24, false, destroyed},                                          // the load's reason comes first
        {"Crate", 0x20, true, std::nullopt}, {"Nothing", 0, false, std::nullopt}, // the type error says it
    };
    for (const Case& c : cases) {
        MapDocument doc = cleanDocument();
        const std::uint32_t chest = doc.addObject(object("Crate", 5));
        DocObject o = object(c.type, 2);
        o.header.details->flags = c.flags;
        if (c.carried)
            o.carrier = chest;
        EXPECT_EQ(unseenInGame(o, things()), c.why) << c.type << " " << c.flags << " " << c.carried;
        doc.addObject(o);
        const Issue listed =
            warning("object 2 (" + std::string(c.type) + ")", "never shows in the game: " + c.why.value_or(""));
        const Issues issues = check(doc);
        EXPECT_EQ(std::count(issues.begin(), issues.end(), listed), c.why ? 1 : 0) << c.type << " " << c.flags;
    }
}

} // namespace
