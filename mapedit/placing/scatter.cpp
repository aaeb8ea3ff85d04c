#include "mapedit/placing/scatter.h"

#include "mapedit/grid/grid_geometry.h"
#include "mapedit/placing/placement_edits.h"

#include <algorithm>
#include <cmath>

namespace qor::mapedit {

namespace {

constexpr float gamePi = 3.1415927f;
constexpr float tileArea = 1058.0f; // a floor tile's diamond, 46 by 46 units
constexpr float mapEnd = 5887.0f;

// The spacing index's buckets: squares of 32 units over the map; positions
// off the map go to the nearest edge bucket, which is still the nearest.
constexpr float bucketSize = 32.0f;
constexpr int bucketSide = 185;

int bucketOf(float v) {
    if (!(v >= 0)) // negative or not a number
        return 0;
    const float b = v / bucketSize;
    return b >= bucketSide - 1 ? bucketSide - 1 : static_cast<int>(b);
}

void fileUsed(ScatterStroke& s) {
    auto& index = s.usedIndex;
    if (index.buckets.empty() || index.filed > s.used.size()) {
        index.buckets.assign(std::size_t{bucketSide} * bucketSide, {});
        index.filed = 0;
    }
    for (; index.filed < s.used.size(); ++index.filed) {
        const auto& [x, y] = s.used[index.filed];
        index.buckets[static_cast<std::size_t>(bucketOf(y)) * bucketSide + static_cast<std::size_t>(bucketOf(x))]
            .push_back(static_cast<std::uint32_t>(index.filed));
    }
}

// Whether a used position lies closer to the point than the spacing.
bool tooClose(const ScatterStroke& s, float x, float y) {
    const float limit = s.spacing * s.spacing;
    if (!(limit > 0))
        return false;
    const float reach = std::fabs(s.spacing);
    const int x0 = bucketOf(x - reach), x1 = bucketOf(x + reach);
    const int y0 = bucketOf(y - reach), y1 = bucketOf(y + reach);
    for (int by = y0; by <= y1; ++by)
        for (int bx = x0; bx <= x1; ++bx)
            for (std::uint32_t i :
                 s.usedIndex.buckets[static_cast<std::size_t>(by) * bucketSide + static_cast<std::size_t>(bx)]) {
                const float dx = x - s.used[i].first, dy = y - s.used[i].second;
                if (limit > dx * dx + dy * dy)
                    return true;
            }
    return false;
}

float weightOf(const ScatterEntry& e) {
    return e.weight > 0 ? e.weight : 0.0f;
}

} // namespace

ScatterStroke beginScatter(const MapDocument& document, NewObjects& maker, ScatterSettings settings) {
    ScatterStroke s{document, maker};
    s.entries = std::move(settings.entries);
    s.radius = settings.radius;
    s.density = settings.density;
    s.spacing = settings.spacing;
    s.randomFacing = settings.randomFacing;
    s.avoidWalls = settings.avoidWalls;
    s.onlyOnFloor = settings.onlyOnFloor;
    s.seed = settings.seed;
    for (const auto& [id, o] : document.objects)
        if (o.carrier == 0)
            s.used.emplace_back(o.header.x, o.header.y);
    return s;
}

std::vector<DocObject> scatterDab(ScatterStroke& s, float cx, float cy) {
    std::vector<DocObject> made;
    float total = 0;
    for (const ScatterEntry& e : s.entries)
        total += weightOf(e);
    if (!(total > 0) || !(s.radius > 0) || !std::isfinite(s.radius) || !std::isfinite(s.density))
        return made;

    const float aim = std::round(gamePi * s.radius * s.radius * s.density / tileArea);
    const std::size_t count = aim >= static_cast<float>(maxDabObjects) ? maxDabObjects
                              : aim < 1                                ? 1
                                                                       : static_cast<std::size_t>(aim);
    fileUsed(s);

    for (std::size_t tries = 0; tries < 8 * count && made.size() < count; ++tries) {
        const std::uint64_t c = s.counter;
        s.counter += 4;
        const float u0 = placementHash(s.seed, c), u1 = placementHash(s.seed, c + 1);
        const float distance = std::sqrt(u1) * s.radius;
        const float angle = 2 * u0 * gamePi;
        const float x = cx + distance * std::cos(angle);
        const float y = cy + distance * std::sin(angle);
        // A centre that is not a number gives points that are not either.
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        if (x < 1 || y < 1 || x >= mapEnd || y >= mapEnd)
            continue;
        if (tooClose(s, x, y))
            continue;
        if (s.avoidWalls) {
            const std::optional<Cell> cell = wallCellAt({x, y});
            if (cell && s.document.walls.count(*cell))
                continue;
        }
        if (s.onlyOnFloor) {
            const std::optional<FloorCell> tile = tileAt(WorldPoint{x, y});
            if (!tile || !s.document.tileAt(tile->x, tile->y))
                continue;
        }

        const float v = placementHash(s.seed, c + 2) * total;
        const ScatterEntry* chosen = &s.entries.back();
        float sum = 0;
        for (const ScatterEntry& e : s.entries) {
            sum += weightOf(e);
            if (sum > v) {
                chosen = &e;
                break;
            }
        }
        DocObject o = s.maker.newObject(chosen->typeName, x, y);
        if (s.randomFacing)
            o.setFacing(static_cast<double>(placementHash(s.seed, c + 3)) * 360.0);
        s.used.emplace_back(x, y);
        fileUsed(s);
        s.placed.push_back(o);
        made.push_back(std::move(o));
    }
    return made;
}

Edit scatterEdit(const ScatterStroke& stroke, Selection* selection) {
    if (stroke.placed.empty())
        return {};
    return placeEdit(stroke.document, stroke.placed, selection,
                     "Scatter " + std::to_string(stroke.placed.size()) + " objects");
}

} // namespace qor::mapedit
