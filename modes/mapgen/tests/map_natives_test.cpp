// The map writer's Luau methods: their argument rules, the spec and light
// tables, the script builder, and the writer's growth under the memory guard.
#include "modes/mapgen/map_natives.h"
#include "modes/mapgen/tests/gen_test_util.h"
#include "modes/mapgen/tests/map_fixture.h"

#include "qor/map/xfer_registry.h"

#include <gtest/gtest.h>

#include <string>

namespace qor::mapgen {
namespace {

using modes::script::GenVm;
using testing::call;
using testing::modules;

const things::ThingDb& db() {
    static const things::ThingDb made = testing::mapThings();
    return made;
}

// The body as the function f(w) of a module, run with the writer pushed
// (twice when twice: f(w, w2)); its result as text.
std::string run(MapWriter& w, const std::string& body, GenVm::Limits limits = {}, bool twice = false) {
    const std::string source = "local M = {}\nfunction M.f(w, w2)\n" + body + "\nend\nreturn M\n";
    auto vm = GenVm::create(modules({{"t", source}}), limits);
    std::string out;
    try {
        vm->run(
            "t", "f",
            [&](lua_State* L) {
                pushMapWriter(L, w);
                if (twice)
                    pushMapWriter(L, w);
                return twice ? 2 : 1;
            },
            1,
            [&](lua_State* L) {
                if (lua_type(L, -1) == LUA_TNUMBER) {
                    char buf[64];
                    std::snprintf(buf, sizeof buf, "%.17g", lua_tonumber(L, -1));
                    out = buf;
                } else if (lua_isstring(L, -1)) {
                    out = lua_tostring(L, -1);
                } else if (lua_isboolean(L, -1)) {
                    out = lua_toboolean(L, -1) ? "true" : "false";
                } else {
                    out = luaL_typename(L, -1);
                }
            });
    } catch (const std::exception& e) {
        return std::string("throws: ") + e.what();
    }
    return out;
}

// The result of the body on a fresh writer.
std::string fresh(const std::string& body) {
    MapWriter w(db());
    return run(w, body);
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

map::XferRecord kindOf(const MapWriter& w, std::size_t i) {
    const map::ObjectRecord& entry = w.records().records.at(i);
    const map::ObjectXfer record(entry.data);
    const std::string& type = w.typeTable().entries.at(entry.typeId - 1).name;
    const map::XferTypeInfo info = things::xferName(*db().find(type));
    return map::readXfer(info.kind, record.version, record.data.data(), record.data.size(), info.bits(),
                         record.headerSize());
}

TEST(MapNatives, ArgumentRules) {
    struct Case {
        const char* body;
        const char* expected; // a part of the result
    };
    const Case cases[] = {
        {"w:ambient(150) return 'ok'", "ok"},
        {"w:ambient(150.5)", "t.luau:3: ambient: 150.500000 isn't a whole number from 0 to 4294967295"},
        {"w:ambient(-1)", "ambient: -1.000000 isn't a whole number from 0 to 4294967295"},
        {"w:link(0, 1)", "invalid argument #2 to 'link' (link: no waypoint with that id)"},
        {"w:waypoint('a', 1, 1) w:waypoint('b', 2, 2) w:link(1, 99)",
         "invalid argument #3 to 'link' (link: no waypoint with that id)"},
        {"w:waypoint('a', 1, 1) w:waypoint('b', 2, 2) w:link(1, 2) return 'ok'", "ok"},
        {"w:object('RewardMarkerPlus', 10, 10, 'zz')", "throws: mapgen: kinds \"zz\" is no hexadecimal number"},
        {"w:object('RewardMarkerPlus', 10, 10, '1FFFFFFFFFFFFFFFF')",
         "throws: mapgen: kinds \"1FFFFFFFFFFFFFFFF\" is no hexadecimal number"},
        {"w:object('RewardMarkerPlus', 10, 10, 5)", "invalid argument #5 to 'object' (string expected, got number)"},
        {"w:object('Nope', 10, 10)", "throws: mapgen: no thing named Nope"},
        {"return w:thing('Plain', 1, 1, {}) .. ' ' .. w:nextExtent()", "1 2"},
        {"w:thing('Plain', 1, 1)", "missing argument #5 to 'thing' (table expected)"},
        {"return w:floorIndex('Mosaic') .. w:wallIndex('Glass') .. w:edgeIndex('Border') .. w:floorName(2)", "110Moss"},
        {"w:floorIndex('mosaic')", "throws: mapgen: no floor named mosaic"},
        {"w:floorName(3)", "invalid argument #2 to 'floorName' (floorName: no floor with that index)"},
        {"w:floors(gen.cellmap(), gen.cellmap(), 256, gen.minstd(1))",
         "floors: the edge mask: 256.000000 isn't a whole number from 0 to 255"},
        {"w:floors(gen.cellmap(), gen.cellmap(), nil, 5)", "invalid argument #5 to 'floors'"},
        {"local m = gen.cellmap() m:set(4096 * 3 + 2048 + 3, 7) w:floors(m, m, 'none', gen.minstd(1))",
         "throws: mapgen: no floor numbered 7"},
        {"w:walls(gen.cellmap(), 9)", "throws: mapgen: no wall set numbered 9"},
        {"w:thing('Light', 1, 1, {light = {intensity = 63.5}})", "light: intensity 63.500000 isn't from 0 to 63"},
        {"w:thing('Light', 1, 1, {light = {intensity = 63, radius = 180}})",
         "thing: light radius 180 isn't 181 (the intensity's) or 182"},
        {"w:thing('Light', 1, 1, {light = {intensity = 1, radius = 2}})",
         "thing: light radius 2 isn't 0 (the intensity's) or 1"},
        {"w:thing('Light', 1, 1, {light = {rotationSpeed = -32769}})",
         "light: rotationSpeed: -32769.000000 isn't a whole number from -32768 to 32767"},
        {"local k = {} for i = 1, 17 do k[i] = {1, 2, 3} end w:thing('Light', 1, 1, {light = {colorKeys = k}})",
         "light: colorKeys: at most 16"},
        {"w:thing('Light', 1, 1, {light = {color = {1, 2}}})", "light: color: a colour is {r, g, b}"},
        {"w:thing('Light', 1, 1, {light = {color = {1, 2, 256}}})",
         "light: color: 256.000000 isn't a whole number from 0 to 255"},
        {"w:thing('Pit', 1, 1, {hole = {timeout = 70000}})",
         "thing: hole timeout: 70000.000000 isn't a whole number from 0 to 65535"},
        {"w:thing('Plain', 1, 1, {status = -1})", "thing: status: -1.000000 isn't a whole number from 0 to 4294967295"},
        {"w:objectGroup('g', {1, -2})", "objectGroup: an extent: -2.000000 isn't a whole number from 0 to 4294967295"},
        {"w:wallGroup('g', {4096 * 3 + 2048 + 3, 4096 * 300 + 2048})",
         "throws: mapgen: a wall group's wall at cell 300, 0 is off the map (0 to 255)"},
        {"w:secretWall(4096 * -1 + 2048 + 3)", "throws: mapgen: a secret wall at cell -1, 3 is off the map (0 to 255)"},
        {"return tostring(w:isPlain('Plain')) .. tostring(w:isPlain('Rock')) .. tostring(w:isPlain('Door'))",
         "truetruefalse"},
        {"w.ambient = 1", "attempt to"},
        {"w:script():fn('F'):call('Nope')", "throws: script: no builtin Nope"},
        {"w:script():fn('F'):label('x'):label('x')", "throws: script: label x twice"},
        {"w:script():fn('GLOBAL')", "throws: script: a function can't be named GLOBAL"},
        {"return typeof(w) .. typeof(w:script()) .. typeof(w:script():fn('F'))", "gen.mapgen.scriptgen.scriptfn"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(contains(fresh(c.body), c.expected)) << c.body << "\n got: " << fresh(c.body);
}

TEST(MapNatives, WritesThroughTheMethods) {
    MapWriter w(db());
    EXPECT_EQ(run(w,
                  "w:ambient(150)\n"
                  "w:objectGroup('a', {3, '4'}) w:objectGroup('b', {3, true})\n"
                  "w:object('RewardMarkerPlus', 10, 10, '7F')\n"
                  "w:object('Zombie', 20, 20, nil, 'Died')\n"
                  "local e = w:thing('Plate', 30, 30, {trigger = {pressed = 'P'}})\n"
                  "w:thing('Mover', 40, 40, {mover = {speed = 10, extent = 7, base = 1.875}})\n"
                  "w:thing('Light', 50, 50, {light = {intensity = 20, color = {255, 128, 0}}})\n"
                  "w:thing('Light', 50, 50, {light = {intensity = 12.5, omni = false, colorKeys = {}}})\n"
                  "w:thing('Light', 50, 50, {light = {intensity = 63, radius = 182, omni = 0}})\n"
                  "w:secretWall(4096 * 5 + 2048 + 6) w:secretWall(4096 * 7 + 2048 + 8, 1)\n"
                  "return e"),
              "3");
    EXPECT_EQ(w.ambient, 150u);
    EXPECT_EQ(w.groups().groups[0].members, (std::vector<std::uint32_t>{3, 4}));
    EXPECT_EQ(w.groups().groups[1].members, (std::vector<std::uint32_t>{3, 0}));
    const auto marker = std::get<map::xfer::RewardMarker>(kindOf(w, 0));
    EXPECT_EQ(marker.kinds, 0x7Fu);
    EXPECT_EQ(std::get<map::xfer::Monster>(kindOf(w, 1)).handlers.onDeath.name, "Died");
    const auto plate = std::get<map::xfer::Trigger>(kindOf(w, 2));
    EXPECT_EQ(std::tie(plate.sizeX, plate.sizeY, plate.allowed), std::make_tuple(0u, 0u, 4u));
    EXPECT_EQ(plate.onPressed.name, "P");
    EXPECT_EQ(plate.onReleased.name, "");
    EXPECT_EQ(plate.edge, (map::xfer::Colour{90, 90, 90}));
    const auto mover = std::get<map::xfer::Mover>(kindOf(w, 3));
    EXPECT_EQ(std::tie(mover.speed, mover.carries, mover.speedBase, mover.speedCurrent),
              std::make_tuple(10u, 7u, 1.875f, 1.875f));
    const auto light = std::get<map::xfer::InvisibleLight>(kindOf(w, 4));
    EXPECT_EQ(std::tie(light.type, light.radius, light.intensityFixed, light.omni, light.anim, light.unused),
              std::make_tuple(2u, 49u, 1310720, 0xFFFFu, std::uint16_t{21}, std::uint8_t{128}));
    EXPECT_EQ(std::tie(light.red, light.green, light.blue), std::make_tuple(255u, 128u, 0u));
    EXPECT_EQ(light.colorKeys[0], (map::xfer::Colour{255, 128, 0}));
    EXPECT_EQ(light.intensityKeys[0], 20);
    const auto half = std::get<map::xfer::InvisibleLight>(kindOf(w, 5));
    EXPECT_EQ(half.intensityKeys[0], 12);
    EXPECT_EQ(half.omni, 0u);
    EXPECT_EQ(half.colorKeys[0], (map::xfer::Colour{}));
    const auto bright = std::get<map::xfer::InvisibleLight>(kindOf(w, 6));
    EXPECT_EQ(std::tie(bright.radius, bright.omni), std::make_tuple(182u, 0xFFFFu));
    EXPECT_EQ(w.secretWalls().walls.size(), 2u);
    EXPECT_EQ(w.secretWalls().walls[1].state, 3);
}

TEST(MapNatives, TwoValuesOfOneWriterAndTheScriptBuilder) {
    MapWriter w(db());
    EXPECT_EQ(run(w,
                  "w:bare('Plain', 1, 1) w2:bare('Plain', 2, 2)\n"
                  "local s, s2 = w:script(), w2:script()\n"
                  "local f = s:fn('F', 1)\n"
                  "local same = f:pushInt(2.9):pushInt(-2.9):loadLocal(0):op('IntAdd'):label('x'):jumpIf('x')\n"
                  "local g = s:global('g')\n"
                  "assert(s:setGlobalAtLoad(g, 3) == nil)\n"
                  "s2:fn('F', 5, 5):callScript('G'):setGlobal(g, 1):storeGlobal(g):loadGlobal(g):endStore()\n"
                  "s:fn('G'):pushFunction('F'):call('SecondTimer'):object('Door'):pushString('t')\n"
                  "local ok, e = pcall(function() f:op('Nope') end)\n"
                  "local ok2, e2 = pcall(function() f:call('Nope') end)\n"
                  "local ok3, e3 = pcall(function() s:fn('GLOBAL') end)\n"
                  "return tostring(same == f) .. ' ' .. tostring(s2:has('G')) .. ' ' .. e .. ' |' "
                  ".. ' ' .. tostring(ok2) .. tostring(ok3)",
                  {}, true),
              "true true fixture/gen/t.luau:11: script: no op Nope | falsefalse");
    EXPECT_EQ(w.records().records.size(), 2u);
    ASSERT_EQ(w.script().entries().size(), 2u);
    const auto& f = w.script().entries()[0];
    EXPECT_EQ(f.variables, 1u);
    EXPECT_EQ(std::vector<std::uint32_t>(f.fn->code().begin(), f.fn->code().begin() + 4),
              (std::vector<std::uint32_t>{4, 2, 4, static_cast<std::uint32_t>(-2)}));
    EXPECT_NO_THROW(assembleScript(w.script()));
    EXPECT_TRUE(contains(fresh("w:script():fn('H', -1)"), "script: a function can't have 4294967295 variables"));
}

TEST(MapNatives, TheWritersGrowthMeetsTheMemoryGuard) {
    GenVm::Limits small;
    small.memory = 16u << 20;
    MapWriter w(db());
    EXPECT_TRUE(contains(run(w, "local f = w:script():fn('F') for i = 1, 1e8 do f:pushInt(i) end", small),
                         "its memory guard was reached"));
    EXPECT_EQ(GenVm::nativeBytesLeftAtClose(), 0u);
    MapWriter o(db());
    EXPECT_TRUE(contains(run(o, "for i = 1, 1e8 do w:bare('Plain', 1, 1) end", small), "its memory guard was reached"));
    EXPECT_EQ(GenVm::nativeBytesLeftAtClose(), 0u);
}

} // namespace
} // namespace qor::mapgen
