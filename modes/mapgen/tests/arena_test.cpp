// The arena builder: its parameters as Luau tables, the level builder's plain
// rooms and winding levels, and the map's files.
#include "modes/mapgen/arena.h"
#include "modes/mapgen/gen_vm.h"
#include "modes/mapgen/map_natives.h"
#include "modes/mapgen/tests/gen_test_util.h"

#include "luau/runtime.h"
#include "qor/core/format_error.h"
#include "qor/core/rounding.h"
#include "qor/map/ambient_data.h"
#include "qor/map/object_data.h"
#include "qor/map/object_toc.h"
#include "qor/map/object_xfer.h"
#include "qor/map/script_object.h"
#include "qor/map/wall_map.h"
#include "script/object_file.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cfenv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace qor::mapgen {
namespace {

using modes::script::GenVm;

const things::ThingDb& arenaThings() {
    static const things::ThingDb made = [] {
        testdata::ThingDbBuilder b;
        b.addType("PlayerStart", {"CLASS = IMMOBILE"});
        b.addType("RedPotion", {"CLASS = FOOD"});
        b.addType("CurePoisonPotion", {"CLASS = FOOD"});
        b.addType("GauntletExitA", {"CLASS = EXIT", "XFER = ExitXfer"});
        b.addType("GauntletExitB", {"CLASS = EXIT", "XFER = ExitXfer"});
        b.addType("Sign1", {"CLASS = READABLE", "XFER = ReadableXfer"});
        b.addType("Zombie", {"CLASS = MONSTER", "HEALTH = 30", "XFER = MonsterXfer"});
        b.addType("CryptChest1", {"CLASS = IMMOBILE"});
        b.addFloor("CobblestoneGrayLight");
        b.addFloor("DungeonStoneDark", 2, 2);
        b.addFloor("DungeonStoneMuddy");
        b.addFloor("GreenBrick");
        b.addEdge("BlendEdge");
        b.addWall("DungeonStone");
        return b.parsed();
    }();
    return made;
}

// Runs f(L) inside a fresh VM's protected call.
void withLua(const std::function<void(lua_State*)>& f) {
    auto vm = GenVm::create(testing::modules({{"t", "return {f = function(...) return ... end}"}}), {});
    vm->run(
        "t", "f",
        [&](lua_State* L) {
            f(L);
            lua_pushnil(L);
            return 1;
        },
        1, nullptr);
}

ArenaParams readFrom(const std::string& table, bool strict, ArenaParams start = {}) {
    withLua([&](lua_State* L) {
        ASSERT_EQ(luaL_loadstring(L, ("return " + table).c_str()), 0);
        lua_call(L, 0, 1);
        const int top = lua_gettop(L);
        readArenaParams(L, -1, start, kAllArenaFields, strict);
        EXPECT_EQ(lua_gettop(L), top);
        lua_pop(L, 1);
    });
    return start;
}

TEST(ArenaParams, StrictAndLooseReads) {
    const ArenaParams d;
    EXPECT_EQ(readFrom("{radius = 14}", true, d).radius, 14);
    EXPECT_EQ(readFrom("{radius = '14'}", true).radius, 14);
    EXPECT_EQ(readFrom("{radius = true}", true).radius, 12);
    EXPECT_EQ(readFrom("{radius = true}", false).radius, 1);
    EXPECT_EQ(readFrom("{questExit = 1}", true).questExit, false);
    EXPECT_EQ(readFrom("{questExit = true}", false).questExit, true);
    ArenaParams on;
    on.questExit = true;
    EXPECT_EQ(readFrom("{questExit = 0}", false, on).questExit, false);
    EXPECT_EQ(readFrom("{questExit = 'yes'}", false, on).questExit, false);
    EXPECT_EQ(readFrom("{title = 12}", true).title, "12");
    EXPECT_EQ(readFrom("{title = {}}", false).title, "");
    EXPECT_EQ(readFrom("{title = {}}", true).title, "Vadov");
    for (const bool strict : {true, false}) {
        EXPECT_EQ(readFrom("{seed = -1}", strict).seed, 4294967295u);
        EXPECT_EQ(readFrom("{minPlayers = 257}", strict).minPlayers, 1);
        EXPECT_EQ(readFrom("{items = {}}", strict).items, std::vector<std::string>{});
        EXPECT_EQ(readFrom("{items = {'A', 5, true}}", strict).items, (std::vector<std::string>{"A", "5", ""}));
        EXPECT_EQ(readFrom("{gates = {{type = 'GauntletExitB'}}}", strict).gates,
                  (std::vector<ArenaGate>{{"GauntletExitB", "", ""}}));
        EXPECT_EQ(readFrom("{gates = {5, {sign = 'Sign1'}}}", strict).gates,
                  (std::vector<ArenaGate>{{}, {"", "", "Sign1"}}));
        // Numbers a field can't hold: NaN reads 0, signed fields are held to
        // their range, unsigned ones keep the whole number's low bits.
        EXPECT_EQ(readFrom("{radius = 0/0}", strict).radius, 0);
        EXPECT_EQ(readFrom("{radius = 1e12}", strict).radius, 2147483647);
        EXPECT_EQ(readFrom("{radius = -1/0}", strict).radius, -2147483647 - 1);
        EXPECT_EQ(readFrom("{seed = 2^32 + 5}", strict).seed, 5u);
        EXPECT_EQ(readFrom("{seed = 2^70}", strict).seed, 0u);
        EXPECT_EQ(readFrom("{seed = 0/0}", strict).seed, 0u);
        EXPECT_EQ(readFrom("{minPlayers = -1}", strict).minPlayers, 255);
    }
    EXPECT_EQ(readFrom("{items = 5}", false).items, std::vector<std::string>{});
    EXPECT_EQ(readFrom("{items = 5}", true).items, d.items);
}

TEST(ArenaParams, MasksAndTheRoundTrip) {
    ArenaParams p;
    p.title = "T";
    p.segments = 8;
    p.biome = "Dungeon";
    p.gates = {{"GauntletExitA", "Crypt", "Sign1"}};
    p.seed = 4000000000u;
    p.questExit = true;
    p.monsters = {"Zombie", "Zombie"};
    p.minPlayers = 200;
    for (const bool strict : {true, false}) {
        withLua([&](lua_State* L) {
            pushArenaParams(L, p, kAllArenaFields);
            ArenaParams back;
            back.items.clear();
            readArenaParams(L, -1, back, kAllArenaFields, strict);
            EXPECT_EQ(back, p);
            lua_pop(L, 1);
            pushArenaParams(L, p, 0);
            lua_pushnil(L);
            EXPECT_EQ(lua_next(L, -2), 0);
            ArenaParams untouched;
            readArenaParams(L, -1, untouched, 0, strict);
            EXPECT_EQ(untouched, ArenaParams{});
            lua_pop(L, 1);
        });
    }
}

std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "passes";
}

TEST(Arena, TheDefaultPlainRoom) {
    ArenaSpots spots;
    spots.features = {"old"};
    const map::MapFile file = buildArena(arenaThings(), ArenaParams{}, &spots);
    EXPECT_EQ(spots.end, (SpotPoint{2725.5f, 2725.5f}));
    EXPECT_TRUE(spots.centre.empty());
    EXPECT_TRUE(spots.gates.empty());
    EXPECT_TRUE(spots.features.empty());
    EXPECT_EQ(file.ambientData().red, 150u);
    EXPECT_FALSE(file.wallMap().walls.empty());
    for (const map::Wall& wall : file.wallMap().walls)
        EXPECT_EQ(wall.material, 0);
    const map::ObjectToc toc = file.objectToc();
    ASSERT_FALSE(toc.entries.empty());
    EXPECT_EQ(toc.entries[0].name, "PlayerStart");
    // The same map with or without spots, and on a truncating thread.
    EXPECT_EQ(buildArena(arenaThings(), ArenaParams{}).bytes(), file.bytes());
    {
        const RoundingScope truncating(true);
        EXPECT_EQ(buildArena(arenaThings(), ArenaParams{}).bytes(), file.bytes());
    }

    ArenaParams odd;
    odd.radius = 11;
    EXPECT_EQ(failure([&] { buildArena(arenaThings(), odd, &spots); }),
              "mapgen: centre must sit on the even checkerboard, the radius even and at least 10");
    odd.radius = 12;
    odd.centerY = 119;
    EXPECT_EQ(failure([&] { buildArena(arenaThings(), odd); }),
              "mapgen: centre must sit on the even checkerboard, the radius even and at least 10");
    ArenaParams edge;
    edge.centerX = 12;
    EXPECT_EQ(failure([&] { buildArena(arenaThings(), edge); }), "mapgen: the room must fit the map grid");
    ArenaParams biome;
    biome.biome = "Nowhere";
    EXPECT_EQ(failure([&] { buildArena(arenaThings(), biome); }), "mapgen: no biome named Nowhere");
    EXPECT_EQ(spots.end, (SpotPoint{2725.5f, 2725.5f})); // refused builds leave the spots
    {
        const RoundingScope truncating(true);
        const int mode = std::fegetround();
        EXPECT_NE(failure([&] { buildArena(arenaThings(), biome); }), "passes");
        EXPECT_EQ(std::fegetround(), mode); // and the thread's rounding
    }
}

TEST(Arena, AWindingDungeonWithAGateWritesItsFiles) {
    ArenaParams p;
    p.seed = 7;
    p.segments = 8;
    p.biome = "Dungeon";
    p.gates = {{"GauntletExitA", "Crypt", "Sign1"}};
    p.writeGates = true;
    p.monsters.assign(8, "Zombie");
    p.chests = {"CryptChest1"};
    ArenaSpots spots;
    const map::MapFile file = buildArena(arenaThings(), p, &spots);
    ASSERT_EQ(spots.gates.size(), 1u);
    EXPECT_EQ(spots.gates[0].type, "GauntletExitA");
    EXPECT_NE(spots.gates[0].sign, SpotPoint{});
    EXPECT_EQ(file.ambientData().red, 120u);
    testdata::installTestKeyTable();
    testdata::TempFolder dir("qor-arena");
    const auto path = writeArena(dir.path(), "GenArena", file, arenaThings());
    EXPECT_EQ(path, dir.path() / "GenArena" / "GenArena.map");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "GenArena" / "GenArena.qxz"));
    // Byte for byte the same from another thread.
    std::vector<std::uint8_t> other;
    std::thread([&] { other = buildArena(arenaThings(), p).bytes(); }).join();
    EXPECT_EQ(other, file.bytes());
}

} // namespace
} // namespace qor::mapgen

namespace qor::mapgen {
namespace {

ArenaParams genArenaParams() {
    ArenaParams p;
    p.seed = 7;
    p.segments = 8;
    p.biome = "Dungeon";
    p.gates = {{"GauntletExitA", "Crypt", "Sign1"}};
    p.writeGates = true;
    p.traps = 4;
    p.puzzles = 2;
    p.ambushes = 1;
    p.doors = 1;
    p.obelisks = 2;
    p.depth = 4;
    p.monsters.assign(8, "Zombie");
    p.chests = {"CryptChest1"};
    return p;
}

TEST(Arena, FeaturesOfAWindingDungeon) {
    const things::ThingDb things = testdata::fixtureThingDb();
    ArenaSpots spots;
    const map::MapFile file = buildArena(things, genArenaParams(), &spots);
    // Two vaults with runes, the obelisks, the door, the ambush and its
    // lever, then the traps (drawn from every kind up to depth 4) and skulls.
    EXPECT_EQ(spots.features, (std::vector<std::string>{"runes", "runes", "obelisk", "obelisk", "door", "ambush lever",
                                                        "ambush", "glyph", "fist", "fist", "fist", "skulls"}));
    const script::Program program =
        script::readProgram(map::readScriptObject(file.section("ScriptObject")->data).bytes);
    for (const char* name : {"Vault1Rune", "Vault2Rune", "Ambush3Start", "Ambush3Death", "Ambush3Open", "Ambush3Lever",
                             "Fist4", "TrapRearm"})
        EXPECT_TRUE(program.findFunction(name)) << name;
    int rearms = 0;
    for (const auto& f : program.functions)
        rearms += f.name == "TrapRearm";
    EXPECT_EQ(rearms, 1);

    // The same bytes under truncation and on another thread.
    {
        const RoundingScope truncating(true);
        EXPECT_EQ(buildArena(things, genArenaParams()).bytes(), file.bytes());
    }
    std::vector<std::uint8_t> other;
    std::thread([&] { other = buildArena(things, genArenaParams()).bytes(); }).join();
    EXPECT_EQ(other, file.bytes());

    // At depth 1 the traps are spikes, glyphs and arrows only.
    ArenaParams shallow = genArenaParams();
    shallow.depth = 1;
    shallow.traps = 12;
    ArenaSpots few;
    buildArena(things, shallow, &few);
    int traps = 0;
    for (const std::string& kind : few.features) {
        EXPECT_TRUE(kind != "fist" && kind != "crumble" && kind != "crusher" && kind != "skulls") << kind;
        traps += kind == "spikes" || kind == "glyph" || kind == "arrows";
    }
    EXPECT_GT(traps, 0);
}

} // namespace
} // namespace qor::mapgen

namespace qor::mapgen {
namespace {

struct Placed {
    std::string type;
    float x, y;
};

std::vector<Placed> objectsOf(const map::MapFile& file) {
    const map::ObjectToc toc = file.objectToc();
    std::vector<Placed> out;
    for (const map::ObjectRecord& r : file.objectData().records) {
        const map::ObjectXfer x(r.data);
        std::string type;
        for (const auto& e : toc.entries)
            if (e.id == r.typeId)
                type = e.name;
        out.push_back({type, x.header.x, x.header.y});
    }
    return out;
}

std::vector<std::pair<int, int>> cellsOf(const std::vector<Placed>& objects, const std::string& type) {
    std::vector<std::pair<int, int>> out;
    for (const Placed& o : objects)
        if (o.type == type)
            out.emplace_back(static_cast<int>(std::floor(o.x / 23)), static_cast<int>(std::floor(o.y / 23)));
    return out;
}

// A built biome's walls carry its lights: on the fixture's things a
// Dungeon and a Castle hang torches, each a light of its own, and a Mine
// its torch poles.
TEST(Arena, TheFixturesBuiltBiomesHangTheirLights) {
    const things::ThingDb things = testdata::fixtureThingDb();
    for (const auto& [biome, light] : std::vector<std::pair<const char*, const char*>>{
             {"Dungeon", "Torch"}, {"Castle", "Torch"}, {"Mines", "TorchPole"}}) {
        SCOPED_TRACE(biome);
        ArenaParams p;
        p.seed = 7;
        p.segments = 8;
        p.biome = biome;
        EXPECT_FALSE(cellsOf(objectsOf(buildArena(things, p)), light).empty());
        const things::ThingType* type = things.find(light);
        ASSERT_NE(type, nullptr);
        const auto cls = type->field("CLASS");
        ASSERT_TRUE(cls);
        EXPECT_NE(std::string(*cls).find("LIGHT"), std::string::npos);
    }
}

TEST(Arena, APlainRoomsStartsSignsCentreAndGates) {
    ArenaParams p;
    p.signs = {"Sign1", "Sign1", "Sign1"};
    p.centre = {"CryptChest1", "RedPotion"};
    p.gates = {{"GauntletExitA", "", "Sign1"}};
    ArenaSpots spots;
    const auto objects = objectsOf(buildArena(arenaThings(), p, &spots));
    using Cells = std::vector<std::pair<int, int>>;
    EXPECT_EQ(cellsOf(objects, "PlayerStart"), (Cells{{116, 116}, {120, 120}, {114, 116}, {122, 120}}));
    const Cells signs = cellsOf(objects, "Sign1");
    ASSERT_EQ(signs.size(), 4u); // the gate's, then the room's three
    EXPECT_EQ(Cells(signs.begin() + 1, signs.end()), (Cells{{112, 121}, {117, 126}, {122, 123}}));
    EXPECT_EQ(cellsOf(objects, "CryptChest1"), (Cells{{118, 118}}));
    const Cells second = cellsOf(objects, "RedPotion");
    ASSERT_EQ(second.size(), 3u); // the centre's, then the two items
    EXPECT_EQ(std::abs(second[0].first - 118) + std::abs(second[0].second - 118), 2);
    ASSERT_EQ(spots.centre.size(), 2u);
    EXPECT_EQ(spots.centre[0], (SpotPoint{2725.5f, 2725.5f}));
    // writeGates false: the gate is reported and signed, not written.
    ASSERT_EQ(spots.gates.size(), 1u);
    EXPECT_NE(spots.gates[0].sign, SpotPoint{});
    EXPECT_TRUE(cellsOf(objects, "GauntletExitA").empty());
    p.writeGates = true;
    EXPECT_EQ(cellsOf(objectsOf(buildArena(arenaThings(), p)), "GauntletExitA").size(), 1u);
}

} // namespace
} // namespace qor::mapgen

namespace qor::mapgen {
namespace {

// floors.build on a diamond room whose end chamber is said to be of radius 3.
std::string gateInSmallEnd(int roomRadius) {
    const std::string source =
        "local layout, floors = require('layout'), require('floors')\n"
        "return {f = function(w)\n"
        "  local lay = layout.diamond(118, 118, " +
        std::to_string(roomRadius) +
        ")\n"
        "  lay.finish = {x = 118, y = 118, radius = 3}\n"
        "  local walls = gen.wallsAround(lay.open)\n"
        "  local backs = gen.backWalls(walls, lay.open, gen.cells())\n"
        "  floors.build({layout = lay, walls = walls, backs = backs, biome = '', gates = {{type = "
        "'GauntletExitA', toBiome = '', sign = 'Sign1'}}, base = 0, wallSet = 0, seed = 1,\n"
        "    floor = gen.cellmap(), layer = gen.cellmap()}, w)\n"
        "  return 'built'\n"
        "end}\n";
    auto vm = GenVm::create(testing::modules({{"t", source}}), {});
    MapWriter w(arenaThings());
    std::string out;
    try {
        vm->run(
            "t", "f",
            [&](lua_State* L) {
                pushMapWriter(L, w);
                return 1;
            },
            1, [&](lua_State* L) { out = lua_tostring(L, -1); });
    } catch (const std::exception& e) {
        return e.what();
    }
    return out;
}

TEST(Arena, AGateTooFarFromASmallEndChamberIsRefused) {
    std::string found;
    for (int r = 6; r <= 12 && found.empty(); r += 2) {
        const std::string text = gateInSmallEnd(r);
        if (text.find("nearest 8 ") != std::string::npos)
            found = text;
    }
    EXPECT_EQ(found,
              "mapgen: no straight back wall for a gate in the end chamber (GauntletExitA, nearest 8 from its "
              "centre, radius 3)");
}

} // namespace
} // namespace qor::mapgen

namespace qor::mapgen {
namespace {

TEST(Arena, TheFourthMonsterGuardsTheFirstSideRoom) {
    // The layout the build lays for these parameters, seen from a module.
    const std::string source =
        "local layout, util = require('layout'), require('util')\n"
        "return {f = function()\n"
        "  local lay = layout.winding({segments = 8, corridor = 3, endRadius = 7, style = "
        "'Built', seed = 7})\n"
        "  local r = lay.sideRooms[1]\n"
        "  return #lay.sideRooms .. ' ' .. r.x .. ' ' .. r.y .. ' ' .. r.radius .. ' ' .. "
        "lay.start.x .. ' ' .. lay.start.y\n"
        "end}\n";
    auto vm = GenVm::create(testing::modules({{"t", source}}), {});
    const std::string seen = testing::call(*vm, "t", "f");
    int rooms = 0, rx = 0, ry = 0, radius = 0, sx = 0, sy = 0;
    ASSERT_EQ(std::sscanf(seen.c_str(), "%d %d %d %d %d %d", &rooms, &rx, &ry, &radius, &sx, &sy), 6) << seen;
    ASSERT_GE(rooms, 2);

    ArenaParams p;
    p.seed = 7;
    p.segments = 8;
    p.biome = "Dungeon";
    p.monsters = {"Zombie", "Zombie", "Zombie", "Zombie", "Zombie"};
    p.items.clear();
    const auto zombies = cellsOf(objectsOf(buildArena(arenaThings(), p)), "Zombie");
    ASSERT_EQ(zombies.size(), 5u);
    const auto [zx, zy] = zombies[3];
    EXPECT_LE(std::max(std::abs(zx - rx), std::abs(zy - ry)), radius);
    EXPECT_GE(std::max(std::abs(zx - sx), std::abs(zy - sy)), 8);
}

} // namespace
} // namespace qor::mapgen

namespace qor::mapgen {
namespace {

TEST(Arena, FeaturePlansNeedTheirRoom) {
    // A route under 40 cells gets no door, fewer than 3 chambers no ambush,
    // and a level without side rooms no vault; the floor is left whole.
    const std::string source =
        "local layout, features = require('layout'), require('features')\n"
        "return {f = function()\n"
        "  local lay = layout.diamond(118, 118, 12)\n"
        "  local before = lay.open:count()\n"
        "  local plan = features.plan(lay, {winding = true, puzzles = 3, doors = 3, ambushes = "
        "3, seed = 1})\n"
        "  return #plan.vaults .. #plan.doors .. #plan.ambushes .. #plan.secret .. ' ' .. "
        "tostring(lay.open:count() == before)\n"
        "end}\n";
    auto vm = GenVm::create(testing::modules({{"t", source}}), {});
    EXPECT_EQ(testing::call(*vm, "t", "f"), "0000 true");
}

} // namespace
} // namespace qor::mapgen
