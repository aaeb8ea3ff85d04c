#include "mapedit/differences/document_differences.h"

#include <bit>
#include <unordered_map>

namespace qor::mapedit {
namespace {

constexpr std::uint32_t immobileClass = 0x400000;
constexpr std::uint32_t clientPersistClass = 0x20000000;

bool staticType(const things::ThingDb& things, const std::string& name) {
    const things::ThingType* type = things.find(name);
    return type != nullptr && (type->classBits() & (immobileClass | clientPersistClass)) != 0;
}

// IEEE total order as a signed integer key.
std::int32_t totalOrderKey(float f) {
    const auto bits = std::bit_cast<std::int32_t>(f);
    return bits < 0 ? static_cast<std::int32_t>(bits ^ 0x7FFFFFFF) : bits;
}

bool sameForPlayers(const WallState& a, const WallState& b) {
    // The minimap group and the last byte are the editor's: players see no
    // difference there.
    if (a.wall.facing != b.wall.facing || a.wall.material != b.wall.material || a.wall.variant != b.wall.variant ||
        a.window != b.window || a.destructable != b.destructable || a.hasSecret != b.hasSecret)
        return false;
    return !a.hasSecret || a.secret == b.secret;
}

void diffTile(PendingDiff& out, int x, int y, const std::optional<map::FloorTile>& a,
              const std::optional<map::FloorTile>& b) {
    if (a == b)
        return;
    out.tiles.push_back(TileDifference{FloorCell{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)}, a, b});
}

void listExcess(PendingDiff& out, const StaticObjectCounts& more, const StaticObjectCounts& fewer, bool inFirst) {
    for (const auto& [key, count] : more) {
        const auto it = fewer.find(key);
        const std::size_t other = it == fewer.end() ? 0 : it->second;
        for (std::size_t i = other; i < count; ++i)
            out.objects.push_back(ObjectDifference{key.typeName, key.x, key.y, inFirst});
    }
}

} // namespace

bool StaticKeyLess::operator()(const StaticKey& a, const StaticKey& b) const {
    if (int c = a.typeName.compare(b.typeName); c != 0)
        return c < 0;
    if (totalOrderKey(a.x) != totalOrderKey(b.x))
        return totalOrderKey(a.x) < totalOrderKey(b.x);
    return totalOrderKey(a.y) < totalOrderKey(b.y);
}

StaticObjectCounts staticObjectCounts(const MapDocument& doc, const things::ThingDb& things) {
    StaticObjectCounts counts;
    std::unordered_map<std::string, bool> known;
    for (const auto& [id, object] : doc.objects) {
        if (object.carrier != 0)
            continue;
        auto [it, fresh] = known.try_emplace(object.typeName, false);
        if (fresh)
            it->second = staticType(things, object.typeName);
        if (it->second)
            ++counts[StaticKey{object.typeName, object.header.x, object.header.y}];
    }
    return counts;
}

bool isStaticObject(const MapDocument& doc, std::uint32_t id, const things::ThingDb& things) {
    for (int visited = 0; visited < 64; ++visited) {
        const auto it = doc.objects.find(id);
        if (it == doc.objects.end())
            return false;
        if (it->second.carrier == 0)
            return staticType(things, it->second.typeName);
        id = it->second.carrier;
    }
    return false;
}

bool isStaticInEither(const MapDocument& first, const MapDocument& second, std::uint32_t id,
                      const things::ThingDb& things) {
    return isStaticObject(first, id, things) || isStaticObject(second, id, things);
}

std::map<std::uint32_t, DocObject> publishedObjects(const MapDocument& published, const MapDocument& working,
                                                    const things::ThingDb& things) {
    std::map<std::uint32_t, DocObject> out;
    for (const auto& [id, object] : working.objects)
        if (!isStaticInEither(working, published, id, things))
            out.emplace(id, object);
    // Never replaces one of the above: their ids are static in neither.
    for (const auto& [id, object] : published.objects)
        if (isStaticInEither(working, published, id, things))
            out.emplace(id, object);
    return out;
}

PendingDiff diffDocuments(const MapDocument& first, const MapDocument& second, const things::ThingDb& things) {
    PendingDiff out;
    auto a = first.walls.begin();
    auto b = second.walls.begin();
    while (a != first.walls.end() || b != second.walls.end()) {
        Cell cell;
        if (b == second.walls.end() || (a != first.walls.end() && a->first < b->first))
            cell = (a++)->first;
        else if (a == first.walls.end() || b->first < a->first)
            cell = (b++)->first;
        else {
            cell = a->first;
            ++a;
            ++b;
        }
        std::optional<WallState> one = first.wallAt(cell);
        std::optional<WallState> two = second.wallAt(cell);
        if (one && two && sameForPlayers(*one, *two))
            continue;
        out.walls.push_back(WallDifference{cell, std::move(one), std::move(two)});
    }

    for (std::uint8_t row = 0; row < TileGrid::side; ++row) {
        for (std::uint8_t column = 0; column < TileGrid::side; ++column) {
            const TileCell& x = first.tiles.cell(column, row);
            const TileCell& y = second.tiles.cell(column, row);
            if (x == y)
                continue;
            diffTile(out, 2 * column + 1, 2 * row - 1, x.odd, y.odd);
            diffTile(out, 2 * column, 2 * row, x.even, y.even);
        }
    }

    const StaticObjectCounts one = staticObjectCounts(first, things);
    const StaticObjectCounts two = staticObjectCounts(second, things);
    listExcess(out, one, two, true);
    listExcess(out, two, one, false);
    return out;
}

} // namespace qor::mapedit
