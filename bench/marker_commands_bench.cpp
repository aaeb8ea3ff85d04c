// The marker queries: the Polygon tool's hit test over 500 polygons of 20
// corners at each pointer move (under 1 ms), the classes a waypoint offers
// among 2,000 linked waypoints and the checks of a 5,000-member group,
// reported.
#include "mapedit/commands/group_checks.h"
#include "mapedit/commands/marker_ids.h"
#include "mapedit/commands/polygon_queries.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace qor::mapedit;

// 500 twenty-cornered rings on a 25 x 20 grid of 230-unit cells.
const MapDocument& polygonMap() {
    static const MapDocument doc = [] {
        MapDocument d = MapDocument::blank();
        std::uint32_t point = 1;
        for (int k = 0; k < 500; ++k) {
            const float cx = 115 + 230.0f * static_cast<float>(k % 25), cy = 115 + 230.0f * static_cast<float>(k / 25);
            Polygon p;
            for (int c = 0; c < 20; ++c) {
                const double a = 2 * 3.14159265358979 * c / 20;
                d.polygons.points.push_back(
                    {point, cx + 100 * static_cast<float>(std::cos(a)), cy + 100 * static_cast<float>(std::sin(a))});
                p.corners.push_back(point++);
            }
            d.polygons.polygons.push_back(std::move(p));
        }
        return d;
    }();
    return doc;
}

void BM_PolygonAt(benchmark::State& state) {
    const MapDocument& doc = polygonMap();
    float x = 0;
    for (auto _ : state) {
        // Points across the map, most in no polygon's ring or in a late one.
        x = std::fmod(x + 337.0f, 5750.0f);
        benchmark::DoNotOptimize(polygonAt(doc, x, 4500));
    }
}
BENCHMARK(BM_PolygonAt)->Unit(benchmark::kMicrosecond);

void BM_OfferedClasses(benchmark::State& state) {
    static const MapDocument doc = [] {
        MapDocument d = MapDocument::blank();
        for (std::uint32_t i = 1; i <= 2000; ++i) {
            qor::map::Waypoint w;
            w.id = i;
            for (std::uint32_t l = 1; l <= 3; ++l)
                w.links.push_back({(i + l * 17) % 2000 + 1, static_cast<std::uint8_t>(1u << (l % 8))});
            d.wayPoints.waypoints.push_back(std::move(w));
        }
        return d;
    }();
    std::uint32_t id = 0;
    for (auto _ : state) {
        id = id % 2000 + 1;
        benchmark::DoNotOptimize(offeredClasses(doc, id));
    }
}
BENCHMARK(BM_OfferedClasses)->Unit(benchmark::kMicrosecond);

// A group of 5,000 objects' extents among 5,000 objects, and a group of
// 5,000 groups of groups each leading on to the next.
void BM_CheckGroup(benchmark::State& state) {
    static const MapDocument doc = [] {
        MapDocument d = MapDocument::blank();
        qor::map::Group objects;
        objects.name = "crates";
        objects.kind = qor::map::groupOfObjects;
        objects.id = 1;
        for (std::uint32_t i = 1; i <= 5000; ++i) {
            DocObject o;
            o.header.extent = i;
            d.objects.emplace(i, o);
            objects.members.push_back(i);
        }
        d.groupData.groups.push_back(objects);
        qor::map::Group all;
        all.name = "chain";
        all.kind = qor::map::groupOfGroups;
        all.id = 2;
        for (std::uint32_t i = 0; i < 5000; ++i) {
            qor::map::Group link;
            link.name = "link";
            link.kind = qor::map::groupOfGroups;
            link.id = 100 + i;
            link.members = {101 + i};
            d.groupData.groups.push_back(link);
            all.members.push_back(100 + i);
        }
        d.groupData.groups.push_back(all);
        return d;
    }();
    const std::size_t position = state.range(0) == 0 ? 0 : doc.groupData.groups.size() - 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(checkGroup(doc, position));
}
BENCHMARK(BM_CheckGroup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
