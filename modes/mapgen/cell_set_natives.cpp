// The gen.cells type: a cell set's methods and constructor.
#include "modes/mapgen/cell_natives.h"
#include "modes/mapgen/natives.h"

#include "luau/runtime.h"

#include <algorithm>

namespace qor::mapgen {

namespace {

bool has(const CellSet* set, std::int64_t x, std::int64_t y) {
    return set && set->has(x, y);
}

int cellsHas(lua_State* L) {
    CellSet& set = checkCells(L, 1);
    lua_pushboolean(L, set.has(checkCell(L, 2)));
    return 1;
}

int cellsAdd(lua_State* L) {
    CellSet& set = checkCells(L, 1);
    const Cell c = checkCell(L, 2);
    bool added = false;
    raiseIf(L, tryNative([&] { added = set.add(c); }));
    lua_pushboolean(L, added);
    return 1;
}

int cellsRemove(lua_State* L) {
    CellSet& set = checkCells(L, 1);
    lua_pushboolean(L, set.remove(checkCell(L, 2)));
    return 1;
}

int cellsRemoveAll(lua_State* L) {
    CellSet& set = checkCells(L, 1);
    for (const Cell c : readCells(L, 2))
        set.remove(c);
    return 0;
}

int cellsCount(lua_State* L) {
    lua_pushinteger(L, checkCells(L, 1).count());
    return 1;
}

int cellsList(lua_State* L) {
    pushCells(L, checkCells(L, 1).cells());
    return 1;
}

int cellsClone(lua_State* L) {
    CellSet& set = checkCells(L, 1);
    newCells(L, &set);
    return 1;
}

// The 4-connected part of the set holding from, less the blocked cells.
int cellsReach(lua_State* L) {
    CellSet& set = checkCells(L, 1);
    const Cell from = checkCell(L, 2);
    const std::vector<Cell> blockedList = readCells(L, 3);
    CellSet& result = newCells(L);
    if (!set.has(from))
        return 1;
    const std::exception_ptr failure = tryNative([&] {
        CellSet blocked;
        for (const Cell c : blockedList)
            if (inGrid(c))
                blocked.add(c);
        if (blocked.has(from))
            return;
        std::vector<Cell> stack{from};
        result.add(from);
        while (!stack.empty()) {
            const Cell c = stack.back();
            stack.pop_back();
            for (const Step& s : kSides) {
                const std::int64_t x = std::int64_t{c.x} + s.dx;
                const std::int64_t y = std::int64_t{c.y} + s.dy;
                if (set.has(x, y) && !blocked.has(x, y) && result.add(x, y))
                    stack.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
            }
        }
    });
    raiseIf(L, failure);
    return 1;
}

// Every (x + i, y + j), -r <= i, j <= r, i outer; each row in one try so that
// a safepoint can come between rows.
void addSquare(lua_State* L, CellSet& set, Cell c, std::int64_t r, LoopGuard& guard) {
    for (std::int64_t i = -r; i <= r; ++i) {
        raiseIf(L, tryNative([&] {
                    for (std::int64_t j = -r; j <= r; ++j)
                        set.add(std::int64_t{c.x} + i, std::int64_t{c.y} + j);
                }));
        guard.step();
    }
}

int cellsAddSquare(lua_State* L) {
    CellSet& set = checkCells(L, 1);
    const Cell c = checkCell(L, 2);
    const std::int64_t r = checkInt(L, 3);
    LoopGuard guard(L);
    addSquare(L, set, c, r, guard);
    return 0;
}

int cellsLineAcross(lua_State* L) {
    CellSet& set = checkCells(L, 1);
    const Cell at = checkCell(L, 2);
    const double stepKey = luaL_checknumber(L, 3);
    const std::int64_t n = checkInt(L, 4);
    const CellSet* gone = lua_isnoneornil(L, 5) ? nullptr : &checkCells(L, 5);
    const Cell step = cellOf(keyOf(0, 0) + stepKey);
    lua_newtable(L);
    if (!set.has(at) || has(gone, at.x, at.y))
        return 1;
    int count = 0;
    lua_pushnumber(L, keyOf(at));
    lua_rawseti(L, -2, ++count);
    LoopGuard guard(L);
    for (const int sign : {1, -1}) {
        const std::int64_t dx = sign * std::int64_t{step.x};
        const std::int64_t dy = -sign * std::int64_t{step.y};
        for (std::int64_t k = 1; k <= n; ++k) {
            const std::int64_t x = at.x + k * dx;
            const std::int64_t y = at.y + k * dy;
            if (!set.has(x, y) || has(gone, x, y))
                break;
            lua_pushnumber(L, keyOf(x, y));
            lua_rawseti(L, -2, ++count);
            guard.step();
        }
    }
    return 1;
}

int cellsAddAll(lua_State* L) {
    CellSet& set = checkCells(L, 1);
    const std::vector<Cell> cells = readCells(L, 2);
    raiseIf(L, tryNative([&] {
                for (const Cell c : cells)
                    set.add(c);
            }));
    return 0;
}

int cellsAddAroundFloors(lua_State* L) {
    CellSet& set = checkCells(L, 1);
    const CellMap& map = checkCellMap(L, 2);
    const std::vector<std::int32_t> floors = readNumbers(L, 3);
    const std::int64_t r = checkInt(L, 4);
    if (r < 0)
        return 0;
    const std::vector<Cell> valued = map.valued().cells();
    LoopGuard guard(L);
    for (const Cell c : valued)
        if (std::find(floors.begin(), floors.end(), map.value(c)) != floors.end())
            addSquare(L, set, c, r, guard);
    return 0;
}

int cellsNew(lua_State* L) {
    const std::vector<Cell> cells = readCells(L, 1);
    CellSet& set = newCells(L);
    raiseIf(L, tryNative([&] {
                for (const Cell c : cells)
                    set.add(c);
            }));
    return 1;
}

} // namespace

const luaL_Reg kCellSetMethods[] = {{"has", cellsHas},
                                    {"add", cellsAdd},
                                    {"remove", cellsRemove},
                                    {"removeAll", cellsRemoveAll},
                                    {"count", cellsCount},
                                    {"list", cellsList},
                                    {"clone", cellsClone},
                                    {"reach", cellsReach},
                                    {"addSquare", cellsAddSquare},
                                    {"lineAcross", cellsLineAcross},
                                    {"addAll", cellsAddAll},
                                    {"addAroundFloors", cellsAddAroundFloors},
                                    {nullptr, nullptr}};

int genCells(lua_State* L) {
    return cellsNew(L);
}

} // namespace qor::mapgen
