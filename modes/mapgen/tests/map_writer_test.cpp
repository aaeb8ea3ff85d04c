// The map writer without a VM: its bounds and numbers, the object writers'
// records, the wall and floor stores, and the map's sections.
#include "modes/mapgen/map_writer.h"
#include "modes/mapgen/cell_map.h"
#include "modes/mapgen/map_sections.h"
#include "modes/mapgen/random.h"
#include "modes/mapgen/tests/map_fixture.h"

#include "qor/core/format_error.h"
#include "qor/map/ambient_data.h"
#include "qor/map/map_info.h"
#include "qor/map/map_writer.h"
#include "qor/map/script_object.h"
#include "qor/map/xfer_registry.h"
#include "script/object_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qor::mapgen {
namespace {

using testing::mapThings;

const things::ThingDb& db() {
    static const things::ThingDb made = mapThings();
    return made;
}

ThingSpec specNamed(std::string name) {
    ThingSpec spec;
    spec.name = std::move(name);
    return spec;
}

std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "passes";
}

// Object i of the writer parsed, with its kind data decoded by its type.
struct Parsed {
    map::ObjectXfer record;
    map::XferRecord kind;
};

Parsed parsed(const MapWriter& w, std::size_t i) {
    const map::ObjectRecord& entry = w.records().records.at(i);
    Parsed p{map::ObjectXfer(entry.data), {}};
    const std::string& type = w.typeTable().entries.at(entry.typeId - 1).name;
    const map::XferTypeInfo info = things::xferName(*db().find(type));
    p.kind = map::readXfer(info.kind, p.record.version, p.record.data.data(), p.record.data.size(), info.bits(),
                           p.record.headerSize());
    return p;
}

TEST(MapWriter, BoundsOfTheMap) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(failure([] { checkWorldPoint("Plain", 5888, 0); }), "passes");
    EXPECT_EQ(failure([] { checkWorldPoint("Plain", 5888.5f, 0); }),
              "mapgen: Plain at 5888.500000, 0.000000 is off the map (0 to 5888)");
    EXPECT_NE(failure([&] { checkWorldPoint("Plain", 1, nan); }), "passes");
    EXPECT_EQ(failure([] { checkCell("a wall", {255, 255}); }), "passes");
    EXPECT_EQ(failure([] {
                  checkCell("a wall", {256, 0});
              }),
              "mapgen: a wall at cell 256, 0 is off the map (0 to 255)");
    EXPECT_EQ(failure([] { checkCell("a wall", {-1, 0}); }), "mapgen: a wall at cell -1, 0 is off the map (0 to 255)");
}

TEST(MapWriter, ExtentsAndTypeIndicesRiseInWritingOrder) {
    MapWriter w(db());
    w.bare("Plain", 10, 10);
    w.object("Rock", std::nullopt, "", 20, 20);
    w.bare("Plain", 30, 30);
    w.sign("Sign", 40, 40);
    ASSERT_EQ(w.records().records.size(), 4u);
    EXPECT_EQ(w.nextExtent, 5u);
    const std::vector<std::uint16_t> ids{1, 2, 1, 3};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(w.records().records[i].typeId, ids[i]);
        EXPECT_EQ(parsed(w, i).record.header.extent, i + 1);
    }
    ASSERT_EQ(w.typeTable().entries.size(), 3u);
    EXPECT_EQ(w.typeTable().entries[2].name, "Sign");
    EXPECT_EQ(w.typeTable().entries[2].id, 3);

    // bare, sign and exit use an extent up for a type the database lacks;
    // object and thing do not.
    EXPECT_EQ(failure([&] { w.bare("Nothing", 1, 1); }), "mapgen: no thing named Nothing");
    EXPECT_EQ(w.nextExtent, 6u);
    EXPECT_EQ(failure([&] { w.object("Nothing", std::nullopt, "", 1, 1); }), "mapgen: no thing named Nothing");
    EXPECT_EQ(failure([&] { w.thing("Nothing", specNamed("n"), 1, 1); }), "mapgen: no thing named Nothing");
    EXPECT_EQ(w.nextExtent, 6u);
    EXPECT_EQ(failure([&] { w.exit("Exit", 5700, 5700); }),
              "mapgen: Exit's way out at 5890.000000, 5890.000000 is off the map (0 to 5888)");
    EXPECT_EQ(w.nextExtent, 6u);
}

TEST(MapWriter, WaypointsLinksGroupsAndSecretWalls) {
    MapWriter w(db());
    EXPECT_EQ(w.waypoint("a", 10, 20), 1u);
    EXPECT_EQ(w.waypoint("b", 30, 40), 2u);
    w.link(1, 2);
    w.link(2, 2);
    const auto& points = w.waypoints().waypoints;
    EXPECT_EQ(points[0].links, (std::vector<map::WaypointLink>{{2, 2}}));
    EXPECT_EQ(points[1].links, (std::vector<map::WaypointLink>{{1, 2}, {2, 2}, {2, 2}}));
    EXPECT_EQ(points[0].flags, 1u);
    EXPECT_EQ(failure([&] { w.link(0, 1); }), "mapgen: no waypoint 0");
    EXPECT_EQ(failure([&] { w.link(1, 99); }), "mapgen: no waypoint 99");
    EXPECT_EQ(failure([&] { w.waypoint("far", 6000, 1); }),
              "mapgen: waypoint far at 6000.000000, 1.000000 is off the map (0 to 5888)");

    w.objectGroup("things", {3, 4});
    EXPECT_EQ(failure([&] {
                  w.wallGroup("walls", {{1, 1}, {2, 2}, {300, 2}});
              }),
              "mapgen: a wall group's wall at cell 300, 2 is off the map (0 to 255)");
    w.wallGroup("walls", {{1, 1}, {2, 2}});
    ASSERT_EQ(w.groups().groups.size(), 2u);
    EXPECT_EQ(w.groups().groups[0].id, 1u); // from 1: the host's scripts take 0 for no group
    EXPECT_EQ(w.groups().groups[1].id, 2u);
    EXPECT_EQ(w.groups().groups[1].kind, map::groupOfWalls);
    EXPECT_EQ(w.groups().groups[1].wallMembers, (std::vector<map::GroupWall>{{1, 1}, {2, 2}}));

    w.secretWall({5, 6}, false);
    w.secretWall({7, 8}, true);
    EXPECT_EQ(failure([&] {
                  w.secretWall({256, 1}, true);
              }),
              "mapgen: a secret wall at cell 256, 1 is off the map (0 to 255)");
    EXPECT_EQ(w.secretWalls().walls,
              (std::vector<map::SecretWall>{{5, 6, 3, 0, 1, 0, 0, 0}, {7, 8, 3, 8, 3, 23, 0, 0xFFFFFFFFu}}));
}

TEST(MapWriter, ObjectRecordsOfEachKind) {
    MapWriter w(db());
    w.object("RewardMarkerPlus", 0x7F, "", 10, 10);
    w.object("RewardMarkerPlus", std::nullopt, "", 10, 10);
    w.object("Zombie", std::nullopt, "ZombieDied", 20, 20);
    w.object("Bat", std::nullopt, "", 20, 20);
    w.object("Trader", std::nullopt, "", 20, 20);
    w.object("Obelisk", std::nullopt, "", 30, 30);
    w.object("Door", std::nullopt, "", 30, 30);
    w.sign("Sign", 40, 40);
    w.exit("Exit", 100, 200);
    // A sign's record on a type of another kind would be refused by the map's
    // encoder; the writer refuses it when it is written.
    EXPECT_EQ(
        failure([&] { w.sign("Plain", 40, 40); }),
        "mapgen: Plain: its record doesn't read as DefaultXfer (DefaultXfer: 4 unread trailing bytes at offset 0)");

    const auto marker = std::get<map::xfer::RewardMarker>(parsed(w, 0).kind);
    EXPECT_EQ(parsed(w, 0).record.version, 63);
    EXPECT_EQ(std::tie(marker.kinds, marker.flags), std::make_tuple(0x7Fu, std::uint8_t{1}));
    const auto anyMarker = std::get<map::xfer::RewardMarker>(parsed(w, 1).kind);
    EXPECT_EQ(std::tie(anyMarker.kinds, anyMarker.flags), std::make_tuple(127u, std::uint8_t{0}));

    const auto zombie = std::get<map::xfer::Monster>(parsed(w, 2).kind);
    EXPECT_EQ(parsed(w, 2).record.version, 64);
    EXPECT_EQ(zombie.health, 35); // the last HEALTH line, read up to its first non-digit
    EXPECT_EQ(zombie.action, "ACTION_IDLE");
    EXPECT_EQ(zombie.sight, 150.0f);
    EXPECT_EQ(zombie.handlers.onDeath.name, "ZombieDied");
    EXPECT_EQ(zombie.subclass, 0x100u); // MIGRATE kept, UNDEAD not
    EXPECT_EQ(zombie.delay, (std::array<std::uint16_t, 10>{0, 15, 90, 300, 90, 180, 0, 90, 0, 180}));
    EXPECT_EQ(zombie.polygon, 0xDEADFACEu);
    EXPECT_EQ(zombie.direction, (std::array<std::int32_t, 2>{-1, 0}));
    EXPECT_FALSE(zombie.shop);
    EXPECT_EQ(std::get<map::xfer::Monster>(parsed(w, 3).kind).health, 0);
    const auto trader = std::get<map::xfer::Monster>(parsed(w, 4).kind);
    EXPECT_EQ(trader.action, "ACTION_GUARD");
    EXPECT_EQ(trader.sight, 0.0f);
    ASSERT_TRUE(trader.shop);
    EXPECT_EQ(trader.shop->shopSell, 0.33333f);

    // Kinds the writers give no fields of get their kind's default record.
    EXPECT_TRUE(std::holds_alternative<map::xfer::Obelisk>(parsed(w, 5).kind));
    EXPECT_EQ(std::get<map::xfer::Door>(parsed(w, 6).kind), map::xfer::Door{});
    EXPECT_EQ(std::get<map::xfer::Readable>(parsed(w, 7).kind).text, "");
    const auto exitRecord = std::get<map::xfer::Exit>(parsed(w, 8).kind);
    EXPECT_EQ(std::tie(exitRecord.map, exitRecord.pointX, exitRecord.pointY), std::make_tuple("", 290.0f, 390.0f));

    EXPECT_EQ(failure([&] { w.object("Teleporter", std::nullopt, "", 1, 1); }),
              "mapgen: Teleporter needs its spec's transporter (its partner: { target = id }, 0 for none)");
    EXPECT_EQ(failure([&] { w.object("Light", std::nullopt, "", 1, 1); }),
              "mapgen: Light needs its spec's light ({ intensity, color, ... })");
}

TEST(MapWriter, ThingSpecs) {
    MapWriter w(db());
    // The plain way: a reward marker named with its kinds.
    EXPECT_EQ(w.thing("RewardMarkerPlus@7F", {}, 10, 10), 1u);
    const auto marker = std::get<map::xfer::RewardMarker>(parsed(w, 0).kind);
    EXPECT_EQ(std::tie(marker.kinds, marker.flags), std::make_tuple(0x7Fu, std::uint8_t{1}));
    EXPECT_EQ(failure([&] { w.thing("RewardMarkerPlus@7F", specNamed("r"), 10, 10); }),
              "mapgen: no thing named RewardMarkerPlus@7F");
    EXPECT_EQ(failure([&] { w.thing("RewardMarkerPlus@zz", {}, 10, 10); }),
              "mapgen: kinds \"zz\" is no hexadecimal number");
    // Refused as the map's other bad input is, so a generator's callers catch it.
    EXPECT_THROW(w.thing("RewardMarkerPlus@", {}, 10, 10), qor::FormatError);
    // The same record as object writes.
    w.thing("Rock", {}, 5, 5);
    w.object("Rock", std::nullopt, "", 5, 5);
    EXPECT_EQ(parsed(w, 1).record.data, parsed(w, 2).record.data);

    ThingSpec plate;
    plate.trigger = map::xfer::Trigger{};
    plate.trigger->allowed = 4;
    plate.trigger->onPressed.name = "Pressed";
    const std::uint32_t e = w.thing("Plate", plate, 50, 50);
    EXPECT_EQ(w.nextExtent, e + 1);
    EXPECT_EQ(parsed(w, 3).record.version, 61);
    EXPECT_EQ(std::get<map::xfer::Trigger>(parsed(w, 3).kind).onPressed.name, "Pressed");

    ThingSpec hole;
    hole.enabled = false;
    hole.status = 2;
    hole.hole = map::xfer::Hole{};
    hole.hole->fallX = hole.hole->fallY = 100;
    w.thing("Pit", hole, 60, 60);
    const Parsed pit = parsed(w, 4);
    ASSERT_TRUE(pit.record.header.details);
    EXPECT_EQ(pit.record.header.details->xStatus, 2u);
    EXPECT_EQ(pit.record.header.details->flags & 0x01000000u, 0u);
    EXPECT_EQ(std::get<map::xfer::Hole>(pit.kind).fallX, 100);
    hole.hole->fallY = 6000;
    EXPECT_EQ(failure([&] { w.thing("Pit", hole, 60, 60); }),
              "mapgen: Pit's fall at 100.000000, 6000.000000 is off the map (0 to 5888)");

    ThingSpec named = specNamed("Lamp");
    named.light = map::xfer::InvisibleLight{};
    named.light->type = 2;
    w.thing("Light", named, 70, 70);
    const Parsed lamp = parsed(w, 5);
    EXPECT_EQ(lamp.record.header.version, 64);
    EXPECT_EQ(lamp.record.header.detailsFlag, 255);
    EXPECT_EQ(lamp.record.header.details->scriptName, "Lamp");

    // A part its type's kind can't read is refused before it is filed.
    const std::size_t count = w.records().records.size();
    EXPECT_EQ(failure([&] { w.thing("Rock", plate, 1, 1); }).substr(0, 48),
              "mapgen: Rock: its record doesn't read as Default");
    ThingSpec door;
    door.door = map::xfer::Door{.lock = 1, .direction = 8};
    EXPECT_NE(failure([&] { w.thing("Plate", door, 1, 1); }).find("doesn't read as TriggerXfer"), std::string::npos);
    EXPECT_EQ(w.records().records.size(), count);

    ThingSpec both = plate;
    both.transporter = map::xfer::Transporter{};
    EXPECT_EQ(failure([&] { w.thing("Plate", both, 1, 1); }),
              "mapgen: Plate: a thing takes one of trigger, glyph, hole, door, mover, transporter, light");
    EXPECT_EQ(failure([&] { w.thing("Plate", named, 1, 1); }), "mapgen: Plate isn't a InvisibleLightXfer thing");
    ThingSpec gate;
    gate.transporter = map::xfer::Transporter{0};
    EXPECT_EQ(failure([&] { w.thing("Rock", gate, 1, 1); }), "mapgen: Rock isn't a TransporterXfer thing");
    EXPECT_EQ(failure([&] { w.thing("Light", specNamed("x"), 1, 1); }),
              "mapgen: Light needs its spec's light ({ intensity, color, ... })");
    const std::uint32_t alone = w.thing("Teleporter", gate, 80, 80);
    EXPECT_EQ(w.teleporters().at(alone), 0u);
}

TEST(MapWriter, WallsSortedAndRefused) {
    MapWriter w(db());
    CellMap plan;
    plan.set(5, 9, 1);
    plan.set(7, 3, 0x10A);
    w.walls(plan, 1);
    ASSERT_EQ(w.wallStore().walls.size(), 2u);
    EXPECT_EQ(w.wallStore().walls[0], (map::Wall{7, 3, 0x0A, 1, 0, 1, 0}));
    EXPECT_EQ(w.wallStore().walls[1], (map::Wall{5, 9, 1, 1, 0, 1, 0}));
    EXPECT_EQ(std::tie(w.wallStore().baseX, w.wallStore().baseY, w.wallStore().width, w.wallStore().height),
              std::make_tuple(5u, 3u, 3u, 7u));
    EXPECT_EQ(failure([&] { w.walls(plan, 2); }), "mapgen: no wall set numbered 2");
    CellMap off = plan;
    off.set(-1, 4, 0);
    EXPECT_EQ(failure([&] { w.walls(off, 0); }), "mapgen: a wall at cell -1, 4 is off the map (0 to 255)");
    EXPECT_EQ(w.wallStore().walls.size(), 2u);
    EXPECT_EQ(w.wallStore().walls[0].material, 1);
    w.walls(CellMap(), 0);
    EXPECT_TRUE(w.wallStore().walls.empty());
    EXPECT_EQ(w.wallStore().width, 0u);
}

// The tile the store holds for cell (x, y).
const map::FloorTile* tileAt(const MapWriter& w, int x, int y) {
    const bool odd = x % 2 != 0;
    const int px = odd ? (x - 1) / 2 : x / 2, py = odd ? (y + 1) / 2 : y / 2;
    for (const map::TilePair& p : w.floorStore().pairs)
        if (p.x == px && p.y == py)
            return odd ? (p.first ? &*p.first : nullptr) : (p.second ? &*p.second : nullptr);
    return nullptr;
}

TEST(MapWriter, FloorVariationsAndRefusals) {
    MapWriter w(db());
    CellMap plan;
    const std::vector<std::array<int, 3>> cells{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3},
                                                {4, 4, 0}, {2, 0, 2}, {3, 1, 3}};
    for (const auto& [x, y, v] : cells)
        plan.set(x, y, 1);
    Minstd stream;
    stream.seed(5);
    w.floors(plan, CellMap(), std::nullopt, stream);
    for (const auto& [x, y, v] : cells) {
        const map::FloorTile* t = tileAt(w, x, y);
        ASSERT_TRUE(t) << x << "," << y;
        EXPECT_EQ(t->variation, v) << x << "," << y;
        EXPECT_EQ(t->tile, 1);
    }
    EXPECT_EQ(stream.x, 5u); // no edge, no draws
    const map::FloorMap before = w.floorStore();
    CellMap bad = plan;
    bad.set(6, 6, 3);
    EXPECT_EQ(failure([&] { w.floors(bad, CellMap(), std::nullopt, stream); }), "mapgen: no floor numbered 3");
    EXPECT_EQ(failure([&] { w.floors(plan, CellMap(), 1, stream); }), "mapgen: no edge numbered 1");
    bad.set(6, 6, 0);
    bad.set(6, 300, 0);
    EXPECT_EQ(failure([&] { w.floors(bad, CellMap(), std::nullopt, stream); }),
              "mapgen: a floor tile at cell 6, 300 is off the map (0 to 255)");
    EXPECT_EQ(w.floorStore(), before);
}

// The edge pieces of the base cell (10, 10) of floor 0 with overlay cells
// of floor 2 (layer 1) at the given steps.
std::vector<map::TileEdge> piecesWith(const std::vector<std::array<int, 3>>& overlays, std::uint64_t& draws) {
    MapWriter w(db());
    CellMap plan, layers;
    plan.set(10, 10, 0);
    for (const auto& [dx, dy, floor] : overlays) {
        plan.set(10 + dx, 10 + dy, static_cast<std::int16_t>(floor));
        layers.set(10 + dx, 10 + dy, 1);
    }
    Minstd stream;
    stream.seed(1);
    w.floors(plan, layers, 0, stream);
    draws = 0;
    for (Minstd counted; counted.x != stream.x; counted.next())
        ++draws;
    return tileAt(w, 10, 10)->edges;
}

TEST(MapWriter, EdgePieces) {
    std::uint64_t draws = 0;
    EXPECT_EQ(piecesWith({{1, 1, 2}, {-1, 1, 2}}, draws), (std::vector<map::TileEdge>{{2, 0, 0, 16}}));
    EXPECT_EQ(draws, 0u);
    EXPECT_EQ(piecesWith({{0, -2, 2}}, draws), (std::vector<map::TileEdge>{{2, 0, 0, 15}}));
    // With the overlay also to the NE, a NE side piece and no corner.
    const auto ne = piecesWith({{0, -2, 2}, {1, -1, 2}}, draws);
    ASSERT_EQ(ne.size(), 1u);
    EXPECT_EQ(draws, 1u);
    EXPECT_TRUE(ne[0].direction == 12 || ne[0].direction == 13 || ne[0].direction == 14);
    // Two overlay floors: the lower index first; the 2 x 2 floor's variation
    // at this cell, (2 * 10 - 10) mod 4.
    const auto two = piecesWith({{0, 2, 1}, {0, -2, 2}}, draws);
    EXPECT_EQ(two, (std::vector<map::TileEdge>{{1, 2, 0, 0}, {2, 0, 0, 15}}));

    // A neighbour on a lower or equal layer never makes a piece.
    MapWriter w(db());
    CellMap plan, layers;
    plan.set(10, 10, 0);
    layers.set(10, 10, 1);
    plan.set(11, 11, 2);
    layers.set(11, 11, 1);
    Minstd stream;
    w.floors(plan, layers, 0, stream);
    EXPECT_TRUE(tileAt(w, 10, 10)->edges.empty());
}

TEST(MapSections, AnEmptyWriterGivesSixteenSections) {
    MapWriter w(db());
    const map::MapFile file = mapSections(w, {"T", "A", 4, 1, 6});
    std::vector<std::string> names;
    for (const auto& s : file.sections)
        names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"MapInfo", "WallMap", "FloorMap", "SecretWalls", "DestructableWalls",
                                               "WayPoints", "DebugData", "WindowWalls", "GroupData", "ScriptObject",
                                               "AmbientData", "Polygons", "MapIntro", "ScriptData", "ObjectTOC",
                                               "ObjectData"}));
    EXPECT_EQ(std::tie(file.minWallX, file.minWallY), std::make_tuple(0u, 0u));
    EXPECT_TRUE(file.wallMap().walls.empty());
    EXPECT_TRUE(file.floorMap().pairs.empty());
    EXPECT_TRUE(map::readScriptObject(file.section("ScriptObject")->data).bytes.empty());
    const map::MapInfo info = file.mapInfo();
    EXPECT_EQ(std::string(info.date.data()), "generated");
    EXPECT_EQ(std::tie(info.gameTypes, info.minPlayers, info.maxPlayers),
              std::make_tuple(4u, std::uint8_t{1}, std::uint8_t{6}));
    EXPECT_NO_THROW(map::encodeMap(file, db()));
}

TEST(MapSections, TitlesAmbientScriptAndTeleporters) {
    MapWriter w(db());
    w.ambient = 150;
    w.script().global("g");
    const std::string title(70, 't');
    map::MapFile file = mapSections(w, {title, std::string(63, 'a'), 0, 0, 0});
    EXPECT_EQ(std::string(file.mapInfo().title.data()), std::string(63, 't'));
    EXPECT_EQ(std::string(file.mapInfo().author.data()), std::string(63, 'a'));
    const map::AmbientData ambient = file.ambientData();
    EXPECT_EQ(std::tie(ambient.red, ambient.green, ambient.blue), std::make_tuple(150u, 150u, 150u));
    const auto program = script::readProgram(map::readScriptObject(file.section("ScriptObject")->data).bytes);
    ASSERT_EQ(program.functions.size(), 2u);
    EXPECT_EQ(program.functions[1].symbolSizes.size(), 5u);

    ThingSpec to;
    to.transporter = map::xfer::Transporter{2};
    w.thing("Teleporter", to, 10, 10);
    to.transporter->target = 1;
    w.thing("Teleporter", to, 20, 20);
    EXPECT_NO_THROW(mapSections(w, {}));
    to.transporter->target = 4;
    w.thing("Teleporter", to, 30, 30);
    w.bare("Plain", 40, 40);
    EXPECT_EQ(failure([&] { mapSections(w, {}); }),
              "mapgen: the teleporter 3 leads to 4, which isn't a teleporter written here");
}

TEST(MapSections, SectionWritersRefuseAtConversion) {
    MapWriter w(db());
    CellMap plan;
    plan.set(255, 3, 0);
    w.walls(plan, 0);
    EXPECT_EQ(failure([&] { mapSections(w, {}); }), "WallMap: wall x of 0xFF would end the list");
    MapWriter f(db());
    CellMap floor;
    floor.set(1, 255, 0);
    Minstd stream;
    f.floors(floor, CellMap(), std::nullopt, stream);
    EXPECT_NE(failure([&] { mapSections(f, {}); }).find("FloorMap: tile pair coordinates must be below 0x80"),
              std::string::npos);
}

} // namespace
} // namespace qor::mapgen
