// The gen.plot type: laying rooms and corridors, the nearness tests, and
// gen.room and carve, which turn rooms into cells.
#include "modes/mapgen/cell_natives.h"
#include "modes/mapgen/natives.h"
#include "modes/mapgen/plot.h"
#include "modes/mapgen/room.h"

#include "luau/runtime.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qor::mapgen {

namespace {

Plot& checkPlot(lua_State* L, int idx) {
    return checkNative<Plot>(L, idx, kPlotType);
}

// Every blob counts its bytes, however it is laid, before it is laid.
void countBlobs(lua_State* L, int idx, std::uint64_t blobs) {
    countMore<Plot>(L, idx, kPlotType, blobs * kBlobBytes);
}

double numberField(lua_State* L, int table, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, table);
    const double v = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : 0.0;
    lua_pop(L, 1);
    return v;
}

std::int64_t truncated(double v) {
    if (!std::isfinite(v) || std::fabs(v) >= 9.2e18)
        return 0;
    return static_cast<std::int64_t>(v);
}

// A room table's fields by name; a missing one reads 0.
Blob readRoom(lua_State* L, int idx) {
    luaL_checktype(L, idx, LUA_TTABLE);
    luau::pushTableContents(L, idx);
    const int t = lua_gettop(L);
    Blob b;
    b.x = static_cast<std::int32_t>(truncated(numberField(L, t, "x")));
    b.y = static_cast<std::int32_t>(truncated(numberField(L, t, "y")));
    b.radius = static_cast<std::int32_t>(truncated(numberField(L, t, "radius")));
    b.shape = static_cast<std::uint8_t>(truncated(numberField(L, t, "shape")));
    b.a = static_cast<std::int32_t>(truncated(numberField(L, t, "a")));
    b.b = static_cast<std::int32_t>(truncated(numberField(L, t, "b")));
    b.seed = static_cast<std::uint32_t>(truncated(numberField(L, t, "seed")));
    lua_pop(L, 1);
    return b;
}

void pushRoom(lua_State* L, const Blob& b) {
    lua_createtable(L, 0, 7);
    const std::array<std::pair<const char*, double>, 7> fields{{{"x", b.x},
                                                                {"y", b.y},
                                                                {"radius", b.radius},
                                                                {"shape", b.shape},
                                                                {"a", b.a},
                                                                {"b", b.b},
                                                                {"seed", static_cast<double>(b.seed)}}};
    for (const auto& [name, value] : fields) {
        lua_pushnumber(L, value);
        lua_setfield(L, -2, name);
    }
}

Blob cellBlob(Cell c, std::int64_t width) {
    Blob b;
    b.x = c.x;
    b.y = c.y;
    b.radius = static_cast<std::int32_t>(width);
    return b;
}

std::int64_t optTag(lua_State* L, int idx) {
    return lua_isnoneornil(L, idx) ? 0 : checkInt(L, idx);
}

int plotAdd(lua_State* L) {
    Plot& plot = checkPlot(L, 1);
    const Blob room = readRoom(L, 2);
    const auto tag = static_cast<std::int32_t>(optTag(L, 3));
    countBlobs(L, 1, 1);
    lua_pushinteger(L, static_cast<int>(plot.lay(room, tag) + 1));
    return 1;
}

int plotPoint(lua_State* L) {
    Plot& plot = checkPlot(L, 1);
    Blob b;
    b.x = static_cast<std::int32_t>(checkInt(L, 2));
    b.y = static_cast<std::int32_t>(checkInt(L, 3));
    const auto tag = static_cast<std::int32_t>(optTag(L, 4));
    countBlobs(L, 1, 1);
    lua_pushinteger(L, static_cast<int>(plot.lay(b, tag) + 1));
    return 1;
}

int plotCount(lua_State* L) {
    lua_pushinteger(L, static_cast<int>(checkPlot(L, 1).count()));
    return 1;
}

int plotClear(lua_State* L) {
    const Plot& plot = checkPlot(L, 1);
    const std::int64_t x = checkInt(L, 2), y = checkInt(L, 3), radius = checkInt(L, 4), gap = checkInt(L, 5);
    const std::int64_t upTo = checkInt(L, 6);
    lua_pushboolean(L, upTo <= 0 || plot.near(x, y, radius, gap, upTo) < 0);
    return 1;
}

// A straight line of length cells from one step past (x, y): its two ends
// are computed and tested before any cell is made, so that a huge length
// allocates nothing.
struct Line {
    std::int64_t x, y, dx, dy, length;
    Cell at(std::int64_t i) const {
        return {static_cast<std::int32_t>(x + (i + 1) * dx), static_cast<std::int32_t>(y + (i + 1) * dy)};
    }
    bool endsInBounds(std::int64_t margin) const {
        return inBounds(x + dx, y + dy, margin) && inBounds(x + length * dx, y + length * dy, margin);
    }
};

Line readLine(lua_State* L) {
    return {checkInt(L, 2), checkInt(L, 3), checkInt(L, 4), checkInt(L, 5), checkInt(L, 6)};
}

void layLine(lua_State* L, Plot& plot, const Line& line, std::int64_t width, std::int32_t tag) {
    LoopGuard guard(L);
    lua_createtable(L, static_cast<int>(line.length), 0);
    for (std::int64_t i = 0; i < line.length; ++i) {
        const Cell c = line.at(i);
        plot.lay(cellBlob(c, width), tag);
        lua_pushnumber(L, keyOf(c));
        lua_rawseti(L, -2, static_cast<int>(i + 1));
        guard.step();
    }
}

int plotRun(lua_State* L) {
    Plot& plot = checkPlot(L, 1);
    const Line line = readLine(L);
    const std::int64_t margin = checkInt(L, 7), width = checkInt(L, 8), gap = checkInt(L, 9);
    const std::int64_t upTo = std::max<std::int64_t>(0, checkInt(L, 10));
    const auto tag = static_cast<std::int32_t>(checkInt(L, 11));
    if (line.length <= 0 || !line.endsInBounds(margin)) {
        lua_pushnil(L);
        return 1;
    }
    LoopGuard guard(L);
    if (upTo > 0)
        for (std::int64_t i = 0; i < line.length; ++i) {
            const Cell c = line.at(i);
            if (plot.near(c.x, c.y, width, gap, upTo) >= 0) {
                lua_pushnil(L);
                return 1;
            }
            guard.step();
        }
    countBlobs(L, 1, static_cast<std::uint64_t>(line.length));
    layLine(L, plot, line, width, tag);
    return 1;
}

int plotSpur(lua_State* L) {
    Plot& plot = checkPlot(L, 1);
    const Line line = readLine(L);
    const std::int64_t margin = checkInt(L, 7), width = checkInt(L, 8), gap = checkInt(L, 9);
    Blob room = readRoom(L, 10);
    const std::int64_t skip = std::max<std::int64_t>(0, checkInt(L, 11));
    const NearFilter filter{checkInt(L, 12), checkInt(L, 13), checkInt(L, 14),
                            static_cast<std::int32_t>(checkInt(L, 15))};
    if (line.length <= 0 || !line.endsInBounds(margin)) {
        lua_pushnil(L);
        return 1;
    }
    const Cell last = line.at(line.length - 1);
    room.x = last.x;
    room.y = last.y;
    const std::span<const NearFilter> filters(&filter, 1);
    const auto all = static_cast<std::int64_t>(plot.count());
    LoopGuard guard(L);
    for (std::int64_t i = std::min(skip, line.length); i < line.length; ++i) {
        const Cell c = line.at(i);
        if (plot.near(c.x, c.y, width, gap, all, filters) >= 0) {
            lua_pushnil(L);
            return 1;
        }
        guard.step();
    }
    if (plot.near(room.x, room.y, room.radius, gap, all, filters) >= 0) {
        lua_pushnil(L);
        return 1;
    }
    countBlobs(L, 1, static_cast<std::uint64_t>(line.length) + 1);
    layLine(L, plot, line, width, 0);
    plot.lay(room, 0);
    lua_pushnumber(L, room.x);
    lua_setfield(L, 10, "x");
    lua_pushnumber(L, room.y);
    lua_setfield(L, 10, "y");
    return 1;
}

// The longest leg an L can have with every cell inside the wall grid.
constexpr std::int64_t kLongestLeg = 234;

int plotLRun(lua_State* L) {
    Plot& plot = checkPlot(L, 1);
    const std::int64_t x1 = checkInt(L, 2), y1 = checkInt(L, 3), x2 = checkInt(L, 4), y2 = checkInt(L, 5);
    const bool uFirst = lua_toboolean(L, 6) != 0;
    const std::int64_t width = checkInt(L, 7), margin = checkInt(L, 8), gap = checkInt(L, 9);
    const std::int64_t endRadius = checkInt(L, 10);
    const Plot& route = checkPlot(L, 11);
    const std::int64_t routeRadius = checkInt(L, 12), endSkip = checkInt(L, 13);
    const std::int64_t dx = x2 - x1, dy = y2 - y1;
    const std::int64_t legA = std::abs((dx + dy) / 2), legB = std::abs((dx - dy) / 2);
    const std::int64_t s = dx + dy >= 2 ? 1 : -1, t = dx - dy >= 2 ? 1 : -1;
    const std::int64_t steps = legA + legB;
    if (steps == 0) {
        if (dx == 0 && dy == 0)
            lua_newtable(L);
        else
            lua_pushnil(L);
        return 1;
    }
    // The end is where the steps lead, the first cell one step from the start.
    const std::int64_t fx = uFirst && legA > 0 ? x1 + s : (legB > 0 ? x1 + t : x1 + s);
    const std::int64_t fy = uFirst && legA > 0 ? y1 + s : (legB > 0 ? y1 - t : y1 + s);
    if (x1 + s * legA + t * legB != x2 || y1 + s * legA - t * legB != y2 || legA > kLongestLeg || legB > kLongestLeg ||
        !inBounds(fx, fy, margin) || !inBounds(x2, y2, margin)) {
        lua_pushnil(L);
        return 1;
    }
    std::vector<Cell> cells;
    cells.reserve(static_cast<std::size_t>(steps));
    std::int64_t x = x1, y = y1;
    auto leg = [&](std::int64_t n, std::int64_t sx, std::int64_t sy) {
        for (std::int64_t i = 0; i < n; ++i) {
            x += sx;
            y += sy;
            cells.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
        }
    };
    if (uFirst) {
        leg(legA, s, s);
        leg(legB, t, -t);
    } else {
        leg(legB, t, -t);
        leg(legA, s, s);
    }
    const std::array<NearFilter, 2> ends{{{x1, y1, endRadius, -1}, {x2, y2, endRadius, -1}}};
    const auto n = static_cast<std::int64_t>(cells.size());
    const auto all = static_cast<std::int64_t>(plot.count());
    const auto routeAll = static_cast<std::int64_t>(route.count());
    for (std::int64_t i = 0; i < n; ++i) {
        const Cell c = cells[static_cast<std::size_t>(i)];
        if (!inBounds(c.x, c.y, margin) || plot.near(c.x, c.y, width, gap, all, ends) >= 0 ||
            (endSkip <= i && i + endSkip < n && route.near(c.x, c.y, routeRadius, gap, routeAll) >= 0)) {
            lua_pushnil(L);
            return 1;
        }
    }
    countBlobs(L, 1, static_cast<std::uint64_t>(n));
    for (const Cell c : cells)
        plot.lay(cellBlob(c, width), 0);
    pushCells(L, cells);
    return 1;
}

int plotLEnds(lua_State* L) {
    const Plot& plot = checkPlot(L, 1);
    const std::int64_t i = checkInt(L, 2);
    const std::int64_t minAlong = std::max<std::int64_t>(0, checkInt(L, 3));
    const std::int64_t endKeep = std::max<std::int64_t>(0, checkInt(L, 4));
    const std::int64_t minLen = checkInt(L, 5), maxLen = checkInt(L, 6), minLeg = checkInt(L, 7);
    const auto n = static_cast<std::int64_t>(plot.count());
    if (i < 1 || i > n)
        luaL_argerror(L, 2, "lEnds: no such point");
    const Blob& from = plot.blobs()[static_cast<std::size_t>(i - 1)];
    lua_newtable(L);
    int listed = 0;
    for (std::int64_t j = i - 1 + minAlong; j + endKeep < n; ++j) {
        const Blob& to = plot.blobs()[static_cast<std::size_t>(j)];
        const std::int64_t dx = std::int64_t{to.x} - from.x, dy = std::int64_t{to.y} - from.y;
        const std::int64_t a = std::abs((dx + dy) / 2), b = std::abs((dx - dy) / 2);
        if (a + b >= minLen && a + b <= maxLen && std::min(a, b) >= minLeg) {
            lua_pushinteger(L, static_cast<int>(j + 1));
            lua_rawseti(L, -2, ++listed);
        }
    }
    return 1;
}

int plotCarve(lua_State* L) {
    const Plot& plot = checkPlot(L, 1);
    CarveArgs args;
    args.ways = readCells(L, 2);
    args.wayReach = checkInt(L, 3);
    args.keep = checkCell(L, 4);
    args.keepRadius = checkInt(L, 5);
    args.pinholes = lua_gettop(L) < 6 || lua_toboolean(L, 6) != 0;
    CellSet& floor = newCells(L);
    LoopGuard guard(L);
    std::vector<Hole> holes;
    for (const Blob& b : plot.blobs()) {
        raiseIf(L, tryNative([&] { paintBlob(b, floor, holes); }));
        guard.step();
    }
    // The ways' squares, a way at a time, then the holes and the pinholes;
    // the safepoints come between the tries. A negative reach makes no
    // square, so only the kept area spares a hole then.
    if (!holes.empty()) {
        CellSet nearWays;
        for (const Cell w : args.ways) {
            raiseIf(L, tryNative([&] {
                        for (std::int64_t i = -args.wayReach; i <= args.wayReach; ++i)
                            for (std::int64_t j = -args.wayReach; j <= args.wayReach; ++j)
                                nearWays.add(std::int64_t{w.x} + j, std::int64_t{w.y} + i);
                    }));
            guard.step();
        }
        closeHoles(floor, holes, nearWays, args.keep, args.keepRadius);
    }
    if (args.pinholes) {
        bool added = true;
        while (added) {
            raiseIf(L, tryNative([&] { added = fillPinholes(floor); }));
            guard.step();
        }
    }
    return 1;
}

int plotNew(lua_State* L) {
    newNative<Plot>(L, kPlotType, kPlotBytes, [](void* at) { new (at) Plot(); });
    return 1;
}

int roomNew(lua_State* L) {
    auto& rng = *static_cast<Mt19937*>(luaL_checkudata(L, 1, "gen.mt19937"));
    const std::int64_t x = checkInt(L, 2), y = checkInt(L, 3), radius = checkInt(L, 4), shape = checkInt(L, 5);
    if (shape < 0 || shape > 5)
        luaL_argerror(L, 5, "room: no such shape");
    pushRoom(L, makeRoom(rng, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                         static_cast<std::int32_t>(radius), static_cast<std::uint8_t>(shape)));
    return 1;
}

} // namespace

const luaL_Reg kPlotMethods[] = {{"add", plotAdd},     {"point", plotPoint}, {"count", plotCount}, {"clear", plotClear},
                                 {"run", plotRun},     {"spur", plotSpur},   {"lRun", plotLRun},   {"lEnds", plotLEnds},
                                 {"carve", plotCarve}, {nullptr, nullptr}};

int genPlot(lua_State* L) {
    return plotNew(L);
}

int genRoom(lua_State* L) {
    return roomNew(L);
}

} // namespace qor::mapgen
