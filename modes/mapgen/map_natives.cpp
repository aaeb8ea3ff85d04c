#include "modes/mapgen/map_natives.h"

#include "modes/mapgen/cell_natives.h"
#include "modes/mapgen/natives.h"
#include "modes/mapgen/numbers.h"
#include "modes/mapgen/random.h"

#include "luau/runtime.h"
#include "qor/things/thing_db.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <optional>

namespace qor::mapgen {

namespace {

constexpr const char* kMinstdType = "gen.minstd";

MapWriter& checkWriter(lua_State* L) {
    return **static_cast<MapWriter**>(luaL_checkudata(L, 1, kMapType));
}

// Runs the writer's work in the native failure channel, counting what the
// writer grew by against the memory guard.
template <class F>
void writing(lua_State* L, MapWriter& w, F&& work) {
    const std::uint64_t before = w.grownBytes();
    const std::exception_ptr failure = tryNative(std::forward<F>(work));
    const std::uint64_t after = w.grownBytes();
    modes::script::GenVm::holdNativeBytes(L, static_cast<std::int64_t>(after) - static_cast<std::int64_t>(before));
    raiseIf(L, failure);
}

float checkF32(lua_State* L, int idx) {
    return toF32(luaL_checknumber(L, idx));
}

std::uint32_t u32Field(lua_State* L, int t, const char* key, std::uint32_t fallback, const char* label) {
    return static_cast<std::uint32_t>(wholeField(L, t, key, fallback, 0, 4294967295.0, label));
}

std::int32_t i32Field(lua_State* L, int t, const char* key, const char* label) {
    return static_cast<std::int32_t>(wholeField(L, t, key, 0, -2147483648.0, 2147483647.0, label));
}

double anyNumberField(lua_State* L, int t, const char* key) {
    luau::lua_rawgetfield(L, t, key);
    const double v = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.0;
    lua_pop(L, 1);
    return v;
}

// The part table under key, or none; pushes nothing.
template <class Part, class Read>
std::optional<Part> readPart(lua_State* L, int spec, const char* key, Read&& read) {
    luau::lua_rawgetfield(L, spec, key);
    std::optional<Part> part;
    if (lua_istable(L, -1))
        part = read(lua_gettop(L));
    lua_pop(L, 1);
    return part;
}

map::ScriptHandler handler(std::string name) {
    map::ScriptHandler h;
    h.name = std::move(name);
    return h;
}

int mapFloorIndex(lua_State* L) {
    MapWriter& w = checkWriter(L);
    const std::string name = stringArg(L, 2);
    std::uint32_t index = 0;
    raiseIf(L, tryNative([&] { index = w.floorIndex(name); }));
    lua_pushinteger(L, index);
    return 1;
}

int mapWallIndex(lua_State* L) {
    MapWriter& w = checkWriter(L);
    const std::string name = stringArg(L, 2);
    std::uint32_t index = 0;
    raiseIf(L, tryNative([&] { index = w.wallIndex(name); }));
    lua_pushinteger(L, index);
    return 1;
}

int mapEdgeIndex(lua_State* L) {
    MapWriter& w = checkWriter(L);
    const std::string name = stringArg(L, 2);
    std::uint32_t index = 0;
    raiseIf(L, tryNative([&] { index = w.edgeIndex(name); }));
    lua_pushinteger(L, index);
    return 1;
}

int mapFloorName(lua_State* L) {
    MapWriter& w = checkWriter(L);
    const std::int64_t index = checkInt(L, 2);
    if (index < 0 || static_cast<std::uint64_t>(index) >= w.things().floors.size())
        luaL_argerror(L, 2, "floorName: no floor with that index");
    const std::string& name = w.things().floors[static_cast<std::size_t>(index)].name;
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

int mapIsPlain(lua_State* L) {
    MapWriter& w = checkWriter(L);
    lua_pushboolean(L, w.isPlain(stringArg(L, 2)) ? 1 : 0);
    return 1;
}

int mapObject(lua_State* L) {
    MapWriter& w = checkWriter(L);
    const std::string type = stringArg(L, 2);
    const float x = checkF32(L, 3), y = checkF32(L, 4);
    std::optional<std::string> kindsText;
    if (!lua_isnoneornil(L, 5)) {
        luaL_checktype(L, 5, LUA_TSTRING);
        kindsText = stringArg(L, 5);
    }
    const std::string onDeath = lua_isnoneornil(L, 6) ? std::string() : stringArg(L, 6);
    writing(L, w, [&] {
        std::optional<std::uint32_t> kinds;
        if (kindsText)
            kinds = hexKinds(*kindsText);
        w.object(type, kinds, onDeath, x, y);
    });
    return 0;
}

template <void (MapWriter::*Write)(const std::string&, float, float)>
int mapSimple(lua_State* L) {
    MapWriter& w = checkWriter(L);
    const std::string type = stringArg(L, 2);
    const float x = checkF32(L, 3), y = checkF32(L, 4);
    writing(L, w, [&] { (w.*Write)(type, x, y); });
    return 0;
}

int mapThing(lua_State* L) {
    MapWriter& w = checkWriter(L);
    const std::string type = stringArg(L, 2);
    const float x = checkF32(L, 3), y = checkF32(L, 4);
    luaL_checktype(L, 5, LUA_TTABLE);
    const ThingSpec spec = readThingSpec(L, 5);
    std::uint32_t extent = 0;
    writing(L, w, [&] { extent = w.thing(type, spec, x, y); });
    lua_pushnumber(L, extent);
    return 1;
}

int mapObjectGroup(lua_State* L) {
    MapWriter& w = checkWriter(L);
    const std::string name = stringArg(L, 2);
    luaL_checktype(L, 3, LUA_TTABLE);
    luau::pushTableContents(L, 3);
    const int list = lua_gettop(L);
    const std::size_t n = lua_objlen(L, list);
    std::vector<std::uint32_t> extents;
    LoopGuard guard(L);
    for (std::size_t i = 1; i <= n; ++i) {
        guard.step();
        lua_rawgeti(L, list, static_cast<int>(i));
        const double v = lua_tonumber(L, -1);
        extents.push_back(static_cast<std::uint32_t>(checkWhole(L, v, 0, 4294967295.0, "objectGroup: an extent")));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    writing(L, w, [&] { w.objectGroup(name, extents); });
    return 0;
}

int mapWallGroup(lua_State* L) {
    MapWriter& w = checkWriter(L);
    const std::string name = stringArg(L, 2);
    luaL_checktype(L, 3, LUA_TTABLE);
    const std::vector<Cell> cells = readCells(L, 3);
    writing(L, w, [&] { w.wallGroup(name, cells); });
    return 0;
}

int mapSecretWall(lua_State* L) {
    MapWriter& w = checkWriter(L);
    const Cell cell = checkCell(L, 2);
    const bool open = lua_toboolean(L, 3) != 0;
    writing(L, w, [&] { w.secretWall(cell, open); });
    return 0;
}

int mapWaypoint(lua_State* L) {
    MapWriter& w = checkWriter(L);
    const std::string name = stringArg(L, 2);
    const float x = checkF32(L, 3), y = checkF32(L, 4);
    std::uint32_t number = 0;
    writing(L, w, [&] { number = w.waypoint(name, x, y); });
    lua_pushnumber(L, number);
    return 1;
}

int mapLink(lua_State* L) {
    MapWriter& w = checkWriter(L);
    const std::int64_t a = checkInt(L, 2), b = checkInt(L, 3);
    const auto count = static_cast<std::int64_t>(w.waypoints().waypoints.size());
    if (a < 1 || a > count)
        luaL_argerror(L, 2, "link: no waypoint with that id");
    if (b < 1 || b > count)
        luaL_argerror(L, 3, "link: no waypoint with that id");
    writing(L, w, [&] { w.link(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)); });
    return 0;
}

int mapAmbient(lua_State* L) {
    MapWriter& w = checkWriter(L);
    w.ambient = static_cast<std::uint32_t>(checkWhole(L, luaL_checknumber(L, 2), 0, 4294967295.0, "ambient"));
    return 0;
}

int mapScript(lua_State* L) {
    pushScript(L, checkWriter(L).script());
    return 1;
}

int mapWalls(lua_State* L) {
    MapWriter& w = checkWriter(L);
    const CellMap& plan = checkCellMap(L, 2);
    const std::int64_t set = checkInt(L, 3);
    writing(L, w, [&] { w.walls(plan, set); });
    return 0;
}

int mapFloors(lua_State* L) {
    MapWriter& w = checkWriter(L);
    const CellMap& plan = checkCellMap(L, 2);
    const CellMap& layers = checkCellMap(L, 3);
    std::optional<std::int64_t> edge;
    if (lua_type(L, 4) == LUA_TNUMBER)
        edge = static_cast<std::int64_t>(checkWhole(L, lua_tonumber(L, 4), 0, 255, "floors: the edge mask"));
    Minstd& stream = *static_cast<Minstd*>(luaL_checkudata(L, 5, kMinstdType));
    writing(L, w, [&] { w.floors(plan, layers, edge, stream); });
    return 0;
}

int mapNextExtent(lua_State* L) {
    lua_pushnumber(L, checkWriter(L).nextExtent);
    return 1;
}

const luaL_Reg kMapMethods[] = {{"floorIndex", mapFloorIndex},
                                {"wallIndex", mapWallIndex},
                                {"edgeIndex", mapEdgeIndex},
                                {"floorName", mapFloorName},
                                {"isPlain", mapIsPlain},
                                {"object", mapObject},
                                {"bare", mapSimple<&MapWriter::bare>},
                                {"sign", mapSimple<&MapWriter::sign>},
                                {"exit", mapSimple<&MapWriter::exit>},
                                {"thing", mapThing},
                                {"objectGroup", mapObjectGroup},
                                {"wallGroup", mapWallGroup},
                                {"secretWall", mapSecretWall},
                                {"waypoint", mapWaypoint},
                                {"link", mapLink},
                                {"ambient", mapAmbient},
                                {"script", mapScript},
                                {"walls", mapWalls},
                                {"floors", mapFloors},
                                {"nextExtent", mapNextExtent},
                                {nullptr, nullptr}};

} // namespace

// A whole-number field read raw; a value that is no number takes fallback.
double wholeField(lua_State* L, int t, const char* key, double fallback, double min, double max, const char* label) {
    luau::lua_rawgetfield(L, t, key);
    double v = fallback;
    if (lua_isnumber(L, -1))
        v = checkWhole(L, lua_tonumber(L, -1), min, max, label);
    lua_pop(L, 1);
    return v;
}

void defineMethods(lua_State* L, const char* typeName, const luaL_Reg* methods) {
    if (luaL_newmetatable(L, typeName) == 0) {
        lua_pop(L, 1);
        return;
    }
    int count = 0;
    for (const luaL_Reg* m = methods; m->name; ++m)
        ++count;
    lua_createtable(L, 0, count);
    setNatives(L, -1, methods);
    luau::lua_setreadonly(L, -1, 1);
    lua_setfield(L, -2, "__index");
    lua_pushstring(L, typeName);
    lua_setfield(L, -2, "__type");
    // Kept from scripts (getmetatable gives false), which is how a metatable
    // stays read-only here: a read-only table's fields live in its contents,
    // where the VM's own metatable lookups wouldn't see them.
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_pop(L, 1);
}

void pushMapWriter(lua_State* L, MapWriter& writer) {
    defineMethods(L, kMapType, kMapMethods);
    defineMethods(L, kScriptType, kScriptMethods);
    defineMethods(L, kScriptFnType, kScriptFnMethods);
    auto* slot = static_cast<MapWriter**>(lua_newuserdata(L, sizeof(MapWriter*)));
    *slot = &writer;
    luaL_getmetatable(L, kMapType);
    lua_setmetatable(L, -2);
}

double checkWhole(lua_State* L, double v, double min, double max, const char* label) {
    if (isWhole(v) && v >= min && v <= max)
        return v;
    const std::string text = fmt::format("{}: {:f} isn't a whole number from {:.0f} to {:.0f}", label, v, min, max);
    luau::luaL_error(L, "%s", text.c_str());
}

std::uint32_t readColour(lua_State* L, const char* label) {
    const int at = lua_gettop(L);
    luaL_checktype(L, at, LUA_TTABLE);
    luau::pushTableContents(L, at);
    const int t = lua_gettop(L);
    if (lua_objlen(L, t) != 3)
        luau::luaL_error(L, "%s: a colour is {r, g, b}", label);
    std::uint32_t colour = 0;
    for (int i = 1; i <= 3; ++i) {
        lua_rawgeti(L, t, i);
        const double v = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : 0.0;
        lua_pop(L, 1);
        colour |= static_cast<std::uint32_t>(checkWhole(L, v, 0, 255, label)) << (8 * (i - 1));
    }
    lua_pop(L, 1);
    return colour;
}

std::string stringArg(lua_State* L, int idx) {
    std::size_t size = 0;
    const char* text = luaL_checklstring(L, idx, &size);
    return std::string(text, size);
}

std::string optStringField(lua_State* L, int idx, const char* key) {
    luau::lua_rawgetfield(L, idx, key);
    std::string out;
    if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
        std::size_t size = 0;
        const char* text = lua_tolstring(L, -1, &size);
        out.assign(text, size);
    }
    lua_pop(L, 1);
    return out;
}

float toF32(double v) {
    constexpr double kMax = std::numeric_limits<float>::max();
    if (v > kMax)
        return std::numeric_limits<float>::infinity();
    if (v < -kMax)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

ThingSpec readThingSpec(lua_State* L, int idx) {
    idx = idx < 0 ? lua_gettop(L) + idx + 1 : idx;
    ThingSpec spec;
    spec.name = optStringField(L, idx, "name");
    luau::lua_rawgetfield(L, idx, "enabled");
    spec.enabled = lua_isnil(L, -1) || lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    spec.status = u32Field(L, idx, "status", 0, "thing: status");
    spec.onDeath = optStringField(L, idx, "onDeath");
    spec.trigger = readPart<map::xfer::Trigger>(L, idx, "trigger", [&](int t) {
        map::xfer::Trigger r;
        const std::int32_t size = i32Field(L, t, "size", "thing: trigger size");
        r.sizeX = r.sizeY = static_cast<std::uint32_t>(size);
        r.edge = {90, 90, 90};
        r.back = {10, 10, 10};
        r.onPressed = handler(optStringField(L, t, "pressed"));
        r.onReleased = handler(optStringField(L, t, "released"));
        r.onCollided = handler({});
        r.allowed = u32Field(L, t, "allowed", 4, "thing: trigger allowed");
        return r;
    });
    spec.glyph = readPart<map::xfer::Glyph>(L, idx, "glyph", [&](int t) {
        map::xfer::Glyph r;
        r.targetX = toF32(anyNumberField(L, t, "x"));
        r.targetY = toF32(anyNumberField(L, t, "y"));
        r.spells.push_back(optStringField(L, t, "spell"));
        return r;
    });
    spec.hole = readPart<map::xfer::Hole>(L, idx, "hole", [&](int t) {
        map::xfer::Hole r;
        r.onStepped = handler({});
        r.fallX = i32Field(L, t, "fallX", "thing: hole fallX");
        r.fallY = i32Field(L, t, "fallY", "thing: hole fallY");
        r.timeout = static_cast<std::uint16_t>(wholeField(L, t, "timeout", 0, 0, 65535, "thing: hole timeout"));
        return r;
    });
    spec.door = readPart<map::xfer::Door>(L, idx, "door", [&](int t) {
        map::xfer::Door r;
        r.direction = u32Field(L, t, "direction", 0, "thing: door direction");
        r.lock = u32Field(L, t, "lock", 0, "thing: door lock");
        r.current = r.direction;
        return r;
    });
    spec.mover = readPart<map::xfer::Mover>(L, idx, "mover", [&](int t) {
        map::xfer::Mover r;
        r.speed = u32Field(L, t, "speed", 0, "thing: mover speed");
        r.carries = u32Field(L, t, "extent", 0, "thing: mover extent");
        r.speedBase = r.speedCurrent = toF32(anyNumberField(L, t, "base"));
        return r;
    });
    spec.transporter = readPart<map::xfer::Transporter>(L, idx, "transporter", [&](int t) {
        map::xfer::Transporter r;
        r.target = u32Field(L, t, "target", 0, "thing: transporter target");
        return r;
    });
    spec.light = readPart<map::xfer::InvisibleLight>(L, idx, "light", [&](int t) { return readLightSpec(L, t); });
    return spec;
}

} // namespace qor::mapgen
