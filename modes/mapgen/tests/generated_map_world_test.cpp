// A map written by a generator module through every writer method, turned
// into sections, encoded, read back, and loaded into the host's world, whose
// script host runs the map's script.
#include "modes/mapgen/map_natives.h"
#include "modes/mapgen/map_sections.h"
#include "modes/mapgen/tests/gen_test_util.h"
#include "modes/mapgen/tests/map_fixture.h"

#include "modes/mapgen/arena.h"
#include "qor/map/group_data.h"
#include "qor/map/map_writer.h"
#include "qor/map/script_object.h"
#include "script/object_file.h"
#include "server/rules/shipped_seams.h"
#include "server/script/world_script.h"
#include "server/world/simulation.h"
#include "server/world/world.h"
#include "testdata/fixture_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace qor::mapgen {
namespace {

constexpr const char* kModule = R"(
local M = {}
local function key(x, y) return x * 4096 + y + 2048 end
function M.build(w)
  local walls = gen.cellmap()
  for x = 10, 20 do walls:set(key(x, 10), 1) walls:set(key(x, 30), 1) end
  w:walls(walls, w:wallIndex('Brick'))
  local floor, layers = gen.cellmap(), gen.cellmap()
  for x = 12, 18 do for y = 12, 28 do
    if (x + y) % 2 == 0 then
      floor:set(key(x, y), if x >= 16 then w:floorIndex('Mosaic') else w:floorIndex('Stone'))
      layers:set(key(x, y), if x >= 16 then 1 else 0)
    end
  end end
  w:floors(floor, layers, w:edgeIndex('Border'), gen.minstd(9))
  w:ambient(150)
  w:bare('Plain', 300, 300)
  w:object('Zombie', 320, 320, nil, 'ZombieDied')
  w:object('RewardMarkerPlus', 330, 330, '7F')
  w:sign('Sign', 340, 340)
  w:exit('Exit', 350, 350)
  local plate = w:thing('Plate', 360, 360, {name = 'Plate1', trigger = {size = 20, pressed = 'Bump'}})
  w:thing('Glyph', 370, 370, {glyph = {x = 400, y = 400, spell = 'SPELL_FIREBALL'}})
  w:thing('Pit', 380, 380, {enabled = false, hole = {fallX = 390, fallY = 390, timeout = 30}})
  w:thing('Door', 400, 300, {name = 'VaultDoor', door = {direction = 8, lock = 1}})
  w:thing('Mover', 410, 300, {mover = {speed = 10, extent = plate, base = 1.5}})
  local a = w:thing('Teleporter', 420, 300, {transporter = {target = w:nextExtent() + 1}})
  w:thing('Teleporter', 430, 300, {transporter = {target = a}})
  w:thing('Light', 440, 300, {light = {intensity = 20, color = {255, 128, 0}}})
  local p = w:waypoint('p', 300, 400)
  local q = w:waypoint('q', 350, 400)
  w:link(p, q)
  w:objectGroup('Things', {1, 2})
  w:wallGroup('Walls', {key(10, 10), key(11, 10)})
  w:secretWall(key(20, 10), false)
  w:secretWall(key(20, 30), true)
  local s = w:script()
  local loaded, bumps = s:global('loaded'), s:global('bumps')
  s:setGlobalAtLoad(loaded, 7)
  s:fn('MapInitialize'):callScript('Bump'):pushInt(1):pushFunction('Bump'):call('FrameTimer')
  s:fn('Bump'):storeGlobal(bumps):loadGlobal(bumps):pushInt(1):op('IntAdd'):endStore()
  s:fn('ZombieDied')
  return 0
end
return M
)";

TEST(GeneratedMap, EveryWriterReachesTheWorldAndItsScriptRuns) {
    const things::ThingDb things = testing::mapThings();
    MapWriter w(things);
    auto vm = modes::script::GenVm::create(testing::modules({{"demo", kModule}}), {});
    vm->run(
        "demo", "build",
        [&](lua_State* L) {
            pushMapWriter(L, w);
            return 1;
        },
        1, nullptr);
    EXPECT_EQ(w.records().records.size(), 13u);
    const map::MapFile file = mapSections(w, {"Demo", "Tests", 4, 1, 6});
    const std::vector<std::uint8_t> bytes = map::encodeMap(file, things);
    const map::MapFile back(bytes.data(), bytes.size());
    ASSERT_EQ(back.sections.size(), file.sections.size());
    for (std::size_t i = 0; i < file.sections.size(); ++i) {
        EXPECT_EQ(back.sections[i].name, file.sections[i].name);
        EXPECT_EQ(back.sections[i].data, file.sections[i].data) << file.sections[i].name;
    }
    EXPECT_EQ(back.wallMap().walls.size(), 22u);
    EXPECT_FALSE(back.floorMap().pairs.empty());
    bool edged = false;
    for (const map::TilePair& p : back.floorMap().pairs)
        for (const auto* t : {&p.first, &p.second})
            edged = edged || (*t && !(*t)->edges.empty());
    EXPECT_TRUE(edged);

    server::installShippedSeams();
    server::Simulation::Options o;
    o.startEventsWithoutClient = 1;
    o.seed = 1;
    o.flags = 0x2100;
    server::Simulation sim(things, o);
    sim.loadMap(back, "demo.map");
    sim.run(3);
    server::World& world = *sim.world;
    // Every object is in the world: as an object, or as static scenery (the
    // plain, uncollidable immobile ones).
    const auto isStatic = [&](std::uint32_t extent) {
        return std::any_of(world.staticObjects.begin(), world.staticObjects.end(),
                           [&](const auto& s) { return s.record->header.extent == extent; });
    };
    for (std::uint32_t extent = 1; extent < w.nextExtent; ++extent)
        EXPECT_TRUE(world.objectById(extent) || isStatic(extent)) << extent;
    ASSERT_NE(world.objectById(9), nullptr);
    EXPECT_NE(world.objectById(6), nullptr); // the plate
    EXPECT_NE(world.objectById(2), nullptr); // the zombie
    ASSERT_NE(world.waypointByName("q"), nullptr);
    auto* script = dynamic_cast<server::WorldScript*>(sim.scriptHost.get());
    ASSERT_NE(script, nullptr);
    const auto& globals = script->host().vm.globals();
    EXPECT_EQ(globals[4], 7);
    EXPECT_EQ(globals[5], 2); // once called, once by the frame timer
}

// The fixture's generated arena with every feature, in the host's world: its
// script loads and verifies, a vault's third rune opens the vault, and the
// ambush shuts when sprung and opens once.
TEST(GeneratedMap, TheFeaturesScriptsRunInTheWorld) {
    const things::ThingDb things = testdata::fixtureThingDb();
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
    ArenaSpots spots;
    const map::MapFile built = buildArena(things, p, &spots);
    const std::vector<std::uint8_t> bytes = map::encodeMap(built, things);
    const map::MapFile file(bytes.data(), bytes.size());
    const script::Program program =
        script::readProgram(map::readScriptObject(file.section("ScriptObject")->data).bytes);
    const map::GroupData groups = file.groupData();
    const auto wallsOf = [&](const std::string& name) {
        for (const map::Group& g : groups.groups)
            if (g.name == name)
                return g.wallMembers;
        return std::vector<map::GroupWall>{};
    };
    ASSERT_TRUE(program.findFunction("Vault1Rune"));
    ASSERT_TRUE(program.findFunction("Ambush3Start"));

    server::installShippedSeams();
    server::Simulation::Options o;
    o.startEventsWithoutClient = 1;
    o.seed = 1;
    o.flags = 0x2100;
    server::Simulation sim(things, o);
    sim.loadMap(file, "GenArena.map");
    sim.run(3);
    auto* world = dynamic_cast<server::WorldScript*>(sim.scriptHost.get());
    ASSERT_NE(world, nullptr);
    script::ScriptHost& host = world->host();
    ASSERT_FALSE(host.refused);
    const auto stateOf = [&](const std::vector<map::GroupWall>& cells) {
        std::vector<int> states;
        for (const auto& c : cells) {
            const server::WallCell* cell = sim.world->wallCell(c.x, c.y);
            states.push_back(cell ? cell->state : -1);
        }
        return states;
    };
    const auto vault = wallsOf("Vault1");
    ASSERT_FALSE(vault.empty());
    const std::vector<int> shut(vault.size(), 1);
    EXPECT_EQ(stateOf(vault), shut);
    const auto rune = static_cast<std::uint32_t>(*program.findFunction("Vault1Rune"));
    for (int i = 0; i < 2; ++i)
        host.callFunction(rune, 0, 0);
    sim.run(2);
    EXPECT_EQ(stateOf(vault), shut);
    host.callFunction(rune, 0, 0);
    sim.run(2);
    EXPECT_NE(stateOf(vault), shut); // the third rune opens it

    const auto ambush = wallsOf("Ambush3");
    ASSERT_FALSE(ambush.empty());
    const std::vector<int> open(ambush.size(), 3);
    EXPECT_EQ(stateOf(ambush), open);
    host.callFunction(static_cast<std::uint32_t>(*program.findFunction("Ambush3Start")), 0, 0);
    sim.run(60);
    EXPECT_EQ(stateOf(ambush), std::vector<int>(ambush.size(), 1)); // sprung: shut
    const auto openFn = static_cast<std::uint32_t>(*program.findFunction("Ambush3Open"));
    host.callFunction(openFn, 0, 0);
    sim.run(60);
    EXPECT_EQ(stateOf(ambush), open);
    const auto done = host.vm.globals();
    host.callFunction(static_cast<std::uint32_t>(*program.findFunction("Ambush3Start")), 0, 0);
    sim.run(60);
    EXPECT_EQ(stateOf(ambush), open); // once over, it never shuts again
    (void)done;
}

} // namespace
} // namespace qor::mapgen
