// The gen.cellmap type: a cell map's methods and constructor.
#include "modes/mapgen/cell_natives.h"
#include "modes/mapgen/natives.h"
#include "modes/mapgen/random.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace qor::mapgen {

namespace {

constexpr const char* kValueText = "cellmap: a value from 0 to 32767";

std::int16_t checkValue(lua_State* L, int idx) {
    const double v = luaL_checknumber(L, idx);
    if (!(v >= 0 && v < 32768))
        luaL_argerror(L, idx, kValueText);
    return static_cast<std::int16_t>(v);
}

// What the native writers store: the number truncated to 16 bits.
std::int16_t to16(std::int64_t v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(v) & 0xFFFF));
}

int mapGet(lua_State* L) {
    const CellMap& map = checkCellMap(L, 1);
    const std::int16_t v = map.value(checkCell(L, 2));
    if (v < 0)
        lua_pushnil(L);
    else
        lua_pushinteger(L, v);
    return 1;
}

int mapSet(lua_State* L) {
    CellMap& map = checkCellMap(L, 1);
    const Cell c = checkCell(L, 2);
    if (lua_isnoneornil(L, 3)) {
        map.unset(c.x, c.y);
        return 0;
    }
    const std::int16_t v = checkValue(L, 3);
    raiseIf(L, tryNative([&] { map.set(c, v); }));
    return 0;
}

int mapCount(lua_State* L) {
    lua_pushinteger(L, checkCellMap(L, 1).valued().count());
    return 1;
}

int mapCells(lua_State* L) {
    pushCells(L, checkCellMap(L, 1).valued().cells());
    return 1;
}

int mapFill(lua_State* L) {
    CellMap& map = checkCellMap(L, 1);
    const CellSet* set = isNativeType(L, 2, kCellsType) ? &checkCells(L, 2) : nullptr;
    const CellMap* other = set ? nullptr : &checkCellMap(L, 2);
    const std::int16_t v = checkValue(L, 3);
    raiseIf(L, tryNative([&] {
                const CellSet& cells = set ? *set : other->valued();
                cells.forEach([&](Cell c) { map.set(c, v); });
            }));
    return 0;
}

std::uint64_t draw(Minstd& rng) {
    return rng.next();
}

int mapRoughBlobs(lua_State* L) {
    CellMap& map = checkCellMap(L, 1);
    CellMap& layer = checkCellMap(L, 2);
    auto& rng = *static_cast<Minstd*>(luaL_checkudata(L, 3, "gen.minstd"));
    const std::vector<Cell> cells = readCells(L, 4);
    const std::int64_t count = std::max<std::int64_t>(0, checkInt(L, 5));
    const std::vector<std::int32_t> floors = readNumbers(L, 6);
    const std::vector<bool> harms = readBools(L, 7);
    const CellSet& open = checkCells(L, 8);
    const CellSet& cool = checkCells(L, 9);
    const std::int16_t layerValue = to16(checkInt(L, 10));
    if (floors.size() != harms.size())
        luaL_argerror(L, 7, "roughBlobs: a harm for each floor");
    if (cells.empty() || floors.empty() || count == 0)
        return 0;
    LoopGuard guard(L);
    for (std::int64_t patch = 0; patch < count; ++patch) {
        raiseIf(L, tryNative([&] {
                    const Cell centre = cells[draw(rng) % cells.size()];
                    const std::size_t k = draw(rng) % floors.size();
                    const std::int16_t floor = to16(floors[k]);
                    const bool harming = harms[k];
                    const std::int64_t reach = 2 + static_cast<std::int64_t>(draw(rng) % 3);
                    for (std::int64_t dy = -reach; dy <= reach; ++dy)
                        for (std::int64_t dx = -reach; dx <= reach; ++dx) {
                            const std::int64_t x = centre.x + dx;
                            const std::int64_t y = centre.y + dy;
                            if (!open.deepIn(x, y))
                                continue;
                            const std::uint64_t t = draw(rng);
                            if (std::max(std::abs(dx), std::abs(dy)) <= reach - static_cast<std::int64_t>(t % 2) &&
                                (!harming || !cool.has(x, y))) {
                                map.set(x, y, floor);
                                layer.set(x, y, layerValue);
                            }
                        }
                }));
        guard.step();
    }
    return 0;
}

// A diamond of Manhattan radius round the centre, visiting only cells of the
// grid however large the radius.
int mapPaintWithin(lua_State* L) {
    CellMap& map = checkCellMap(L, 1);
    CellMap& layer = checkCellMap(L, 2);
    const Cell centre = checkCell(L, 3);
    const std::int64_t radius = checkInt(L, 4);
    const CellSet& within = checkCells(L, 5);
    const std::int16_t value = to16(checkInt(L, 6));
    const std::int16_t layerValue = to16(checkInt(L, 7));
    const std::int64_t dyFrom = std::max(-radius, kGridMin - centre.y);
    const std::int64_t dyTo = std::min(radius, kGridMax - centre.y);
    LoopGuard guard(L);
    for (std::int64_t dy = dyFrom; dy <= dyTo; ++dy) {
        const std::int64_t span = radius - std::abs(dy);
        const std::int64_t dxFrom = std::max(-span, kGridMin - centre.x);
        const std::int64_t dxTo = std::min(span, kGridMax - centre.x);
        raiseIf(L, tryNative([&] {
                    for (std::int64_t dx = dxFrom; dx <= dxTo; ++dx) {
                        const std::int64_t x = centre.x + dx;
                        const std::int64_t y = centre.y + dy;
                        if (within.has(x, y)) {
                            map.set(x, y, value);
                            layer.set(x, y, layerValue);
                        }
                    }
                }));
        guard.step();
    }
    return 0;
}

int mapPaintAround(lua_State* L) {
    CellMap& map = checkCellMap(L, 1);
    CellMap& layer = checkCellMap(L, 2);
    const std::vector<Cell> ways = readCells(L, 3);
    const CellSet& open = checkCells(L, 4);
    const std::int16_t value = to16(checkInt(L, 5));
    const std::int16_t layerValue = to16(checkInt(L, 6));
    raiseIf(L, tryNative([&] {
                for (const Cell w : ways) {
                    const std::array<Step, 5> around{{{0, 0}, kSides[0], kSides[1], kSides[2], kSides[3]}};
                    for (const Step& s : around) {
                        const std::int64_t x = std::int64_t{w.x} + s.dx;
                        const std::int64_t y = std::int64_t{w.y} + s.dy;
                        if (open.deepIn(x, y)) {
                            map.set(x, y, value);
                            layer.set(x, y, layerValue);
                        }
                    }
                }
            }));
    return 0;
}

// One cell of a pass of absorb: a base cell three or four of whose sides hold
// one other floor takes that floor and the largest layer among them.
void absorbCell(CellMap& map, CellMap& layer, Cell p, std::int16_t base, const std::vector<std::int32_t>& harming) {
    if (map.value(p) != base)
        return;
    std::array<std::int16_t, 4> seen{};
    std::array<int, 4> counts{};
    int kinds = 0;
    for (const Step& s : kSides) {
        const std::int64_t x = std::int64_t{p.x} + s.dx;
        const std::int64_t y = std::int64_t{p.y} + s.dy;
        if (!inGrid(x, y))
            continue;
        const std::int16_t v = map.value(x, y);
        if (v < 0 || v == base)
            continue;
        int i = 0;
        while (i < kinds && seen[i] != v)
            ++i;
        if (i == kinds)
            seen[kinds++] = v;
        ++counts[i];
    }
    int candidate = -1;
    for (int i = 0; i < kinds; ++i)
        if (counts[i] >= 3)
            candidate = seen[i];
    if (candidate < 0 || std::find(harming.begin(), harming.end(), candidate) != harming.end())
        return;
    map.set(p, static_cast<std::int16_t>(candidate));
    std::int16_t best = std::max<std::int16_t>(0, layer.value(p));
    for (const Step& s : kSides) {
        const std::int64_t x = std::int64_t{p.x} + s.dx;
        const std::int64_t y = std::int64_t{p.y} + s.dy;
        if (map.value(x, y) == candidate)
            best = std::max(best, std::max<std::int16_t>(0, layer.value(x, y)));
    }
    layer.set(p, best);
}

int mapAbsorb(lua_State* L) {
    CellMap& map = checkCellMap(L, 1);
    CellMap& layer = checkCellMap(L, 2);
    const std::int16_t base = to16(checkInt(L, 3));
    const std::vector<std::int32_t> harming = readNumbers(L, 4);
    const std::int64_t passes = checkInt(L, 5);
    if (passes <= 0)
        return 0;
    const std::vector<Cell> cells = map.valued().cells();
    LoopGuard guard(L);
    for (std::int64_t pass = 0; pass < passes; ++pass) {
        for (const Cell p : cells) {
            raiseIf(L, tryNative([&] { absorbCell(map, layer, p, base, harming); }));
            guard.step();
        }
        guard.step();
    }
    return 0;
}

int mapNew(lua_State* L) {
    newCellMap(L);
    return 1;
}

} // namespace

const luaL_Reg kCellMapMethods[] = {{"get", mapGet},
                                    {"set", mapSet},
                                    {"count", mapCount},
                                    {"cells", mapCells},
                                    {"fill", mapFill},
                                    {"roughBlobs", mapRoughBlobs},
                                    {"paintWithin", mapPaintWithin},
                                    {"paintAround", mapPaintAround},
                                    {"absorb", mapAbsorb},
                                    {nullptr, nullptr}};

int genCellMap(lua_State* L) {
    return mapNew(L);
}

} // namespace qor::mapgen
