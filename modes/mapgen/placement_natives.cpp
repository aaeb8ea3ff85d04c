// The placement natives: roomy cells and the gen.list type, free cells,
// scatters of pieces, and the tests of free floor round a cell.
#include "modes/mapgen/biomes.h"
#include "modes/mapgen/cell_natives.h"
#include "modes/mapgen/natives.h"
#include "modes/mapgen/plot.h"
#include "modes/mapgen/random.h"

#include "luau/runtime.h"

#include <algorithm>
#include <string_view>

namespace qor::mapgen {

namespace {

using CellList = std::vector<Cell>;

CellList& checkList(lua_State* L, int idx) {
    return checkNative<CellList>(L, idx, kListType);
}

Minstd& checkMinstd(lua_State* L, int idx) {
    return *static_cast<Minstd*>(luaL_checkudata(L, idx, "gen.minstd"));
}

const CellSet* optCells(lua_State* L, int idx) {
    return lua_isnoneornil(L, idx) ? nullptr : &checkCells(L, idx);
}

int listCount(lua_State* L) {
    lua_pushinteger(L, static_cast<int>(checkList(L, 1).size()));
    return 1;
}

int listAt(lua_State* L) {
    const CellList& list = checkList(L, 1);
    const std::int64_t i = checkInt(L, 2);
    if (i < 1 || i > static_cast<std::int64_t>(list.size()))
        luaL_argerror(L, 2, "list: no such cell");
    lua_pushnumber(L, keyOf(list[static_cast<std::size_t>(i - 1)]));
    return 1;
}

Cell pick(Minstd& rng, const CellList& list) {
    return list[rng.next() % list.size()];
}

struct Mark {
    CellSet* set;
    std::int64_t reach;
};

// The flat pairs {set, reach, ...} at positions 1, 3, ... below the length.
std::vector<Mark> readMarks(lua_State* L, int idx) {
    std::vector<Mark> marks;
    if (lua_isnoneornil(L, idx))
        return marks;
    luaL_checktype(L, idx, LUA_TTABLE);
    luau::pushTableContents(L, idx);
    const int t = lua_gettop(L);
    const auto n = static_cast<int>(lua_objlen(L, t));
    for (int p = 1; p < n; p += 2) {
        lua_rawgeti(L, t, p);
        CellSet& set = checkCells(L, -1);
        lua_rawgeti(L, t, p + 1);
        const double r = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : 0.0;
        lua_pop(L, 2);
        marks.push_back({&set, static_cast<std::int64_t>(std::clamp(r, -2147483648.0, 2147483647.0))});
    }
    lua_pop(L, 1);
    return marks;
}

} // namespace

const luaL_Reg kListMethods[] = {{"count", listCount}, {"at", listAt}, {nullptr, nullptr}};

int genRoomy(lua_State* L) {
    const CellSet& open = checkCells(L, 1);
    CellList roomy;
    raiseIf(L, tryNative([&] {
                open.forEach([&](Cell c) {
                    if (open.sidesIn(c.x, c.y))
                        roomy.push_back(c);
                });
            }));
    const std::uint64_t bytes = roomy.capacity() * kListCellBytes;
    newNative<CellList>(L, kListType, kListBytes, [&](void* at) { new (at) CellList(std::move(roomy)); });
    countMore<CellList>(L, -1, kListType, bytes);
    return 1;
}

int genFreeCell(lua_State* L) {
    Minstd& rng = checkMinstd(L, 1);
    const CellList& cells = checkList(L, 2);
    CellSet& used = checkCells(L, 3);
    const Cell start = checkCell(L, 4);
    const std::int64_t nearest = checkInt(L, 5);
    const bool hasNear = !lua_isnoneornil(L, 6);
    const Cell near = hasNear ? checkCell(L, 6) : Cell{};
    const std::int64_t farthest = checkInt(L, 7);
    const std::int64_t tries = checkInt(L, 8);
    if (cells.empty())
        luaL_argerror(L, 2, "freeCell: no cells");
    LoopGuard guard(L);
    for (std::int64_t i = 0; i < tries; ++i) {
        const Cell c = pick(rng, cells);
        if (!used.has(c) && chebyshev(c.x, c.y, start.x, start.y) >= nearest &&
            (!hasNear || chebyshev(c.x, c.y, near.x, near.y) <= farthest)) {
            raiseIf(L, tryNative([&] { used.add(c); }));
            lua_pushnumber(L, keyOf(c));
            return 1;
        }
        guard.step();
    }
    lua_pushnil(L);
    return 1;
}

int genScatter(lua_State* L) {
    Minstd& rng = checkMinstd(L, 1);
    const CellList& cells = checkList(L, 2);
    const std::int64_t count = checkInt(L, 3);
    const std::int64_t kinds = std::max<std::int64_t>(0, checkInt(L, 4));
    const std::int64_t tries = checkInt(L, 5);
    CellSet& used = checkCells(L, 6);
    const CellSet& clear = checkCells(L, 7);
    const CellSet* nearSet = optCells(L, 8);
    const CellSet* deep = optCells(L, 9);
    const Cell start = checkCell(L, 10);
    const std::int64_t fromStart = checkInt(L, 11);
    const std::vector<Mark> marks = readMarks(L, 12);
    if (cells.empty() && count > 0)
        luaL_argerror(L, 2, "scatter: no cells");
    lua_newtable(L);
    if (kinds == 0 || count <= 0 || tries <= 0)
        return 1;
    LoopGuard guard(L);
    int placed = 0;
    for (std::int64_t piece = 0; piece < count; ++piece) {
        for (std::int64_t t = 0; t < tries; ++t) {
            guard.step();
            const Cell c = pick(rng, cells);
            if (used.has(c) || clear.has(c) || chebyshev(c.x, c.y, start.x, start.y) < fromStart ||
                (deep && !deep->deepIn(c.x, c.y)) || (nearSet && nearSet->has(c)))
                continue;
            const auto kind = static_cast<std::int64_t>(rng.next() % static_cast<std::uint64_t>(kinds));
            lua_createtable(L, 2, 0);
            lua_pushnumber(L, keyOf(c));
            lua_rawseti(L, -2, 1);
            lua_pushinteger(L, static_cast<int>(kind + 1));
            lua_rawseti(L, -2, 2);
            lua_rawseti(L, -2, ++placed);
            raiseIf(L, tryNative([&] { used.add(c); }));
            for (const Mark& m : marks) {
                for (std::int64_t i = -m.reach; i <= m.reach; ++i) {
                    raiseIf(L, tryNative([&] {
                                for (std::int64_t j = -m.reach; j <= m.reach; ++j)
                                    m.set->add(std::int64_t{c.x} + i, std::int64_t{c.y} + j);
                            }));
                    guard.step();
                }
            }
            break;
        }
    }
    return 1;
}

int genUnusedAround(lua_State* L) {
    const CellSet& open = checkCells(L, 1);
    const CellSet& used = checkCells(L, 2);
    const Cell c = checkCell(L, 3);
    lua_pushboolean(L, unusedAround(open, used, c.x, c.y));
    return 1;
}

int genSpotsNear(lua_State* L) {
    const std::vector<Cell> path = readCells(L, 1);
    const Cell near = checkCell(L, 2);
    const std::int64_t from = checkInt(L, 3), to = checkInt(L, 4);
    const CellSet& open = checkCells(L, 5);
    const CellSet& used = checkCells(L, 6);
    const Cell start = checkCell(L, 7);
    const std::int64_t fromStart = checkInt(L, 8);
    std::vector<Cell> spots;
    for (const Cell c : path) {
        const std::int64_t d = chebyshev(c.x, c.y, near.x, near.y);
        if (d >= from && d <= to && unusedAround(open, used, c.x, c.y) &&
            chebyshev(c.x, c.y, start.x, start.y) >= fromStart)
            spots.push_back(c);
    }
    pushCells(L, spots);
    return 1;
}

// Squares of growing reach round the centre, floor cells only (x + y even);
// each reach past the first looks only at its ring, the inner cells having
// failed, and the search ends once a square holds the whole grid.
int genFirstAround(lua_State* L) {
    const Cell centre = checkCell(L, 1);
    const std::int64_t from = checkInt(L, 2), to = checkInt(L, 3);
    const CellSet& open = checkCells(L, 4);
    const CellSet& used = checkCells(L, 5);
    const bool strict = lua_toboolean(L, 6) != 0;
    const std::int64_t cx = centre.x, cy = centre.y;
    auto takes = [&](std::int64_t x, std::int64_t y) {
        return strict ? unusedAround(open, used, x, y) : open.has(x, y) && !used.has(x, y);
    };
    LoopGuard guard(L);
    // A centre off the grid: the squares short of the grid's nearest side
    // hold no cell, so the search starts at the first that reaches it (its
    // ring is all of it on the grid) rather than counting up to it.
    const std::int64_t offGrid =
        std::max({kGridMin - cx, cx - kGridMax, kGridMin - cy, cy - kGridMax, std::int64_t{0}});
    for (std::int64_t r = std::max({from, offGrid, std::int64_t{0}}); r <= to; ++r) {
        const bool ringOnly = r > from;
        const std::int64_t y0 = std::max(cy - r, kGridMin), y1 = std::min(cy + r, kGridMax);
        const std::int64_t x0 = std::max(cx - r, kGridMin), x1 = std::min(cx + r, kGridMax);
        for (std::int64_t y = y0; y <= y1; ++y) {
            const bool edgeRow = y == cy - r || y == cy + r;
            for (std::int64_t x = x0; x <= x1; ++x) {
                if (ringOnly && !edgeRow && x != cx - r && x != cx + r) {
                    if (x < cx + r)
                        x = std::min(cx + r, x1 + 1) - 1; // on to the ring's right side
                    continue;
                }
                if ((x + y) % 2 == 0 && takes(x, y)) {
                    lua_pushnumber(L, keyOf(x, y));
                    return 1;
                }
            }
            guard.step();
        }
        if (cx - r <= kGridMin && cx + r >= kGridMax && cy - r <= kGridMin && cy + r >= kGridMax)
            break;
    }
    lua_pushnil(L);
    return 1;
}

int genHarmingFloor(lua_State* L) {
    std::size_t length = 0;
    const char* name = luaL_checklstring(L, 1, &length);
    bool harming = false;
    raiseIf(L, tryNative([&] { harming = isHarmingFloor(std::string_view(name, length)); }));
    lua_pushboolean(L, harming);
    return 1;
}

} // namespace qor::mapgen
