// Merging and undoing in an edit session over the full map: the compact
// snapshot of a working copy 2,000 random changes away from its base, with
// the host's check (under 50 ms), and alone; the undo check of a 1,000-object step
// (under 1 ms); the merge of a polygon list of 500 (reported).
#include "full_map.h"
#include "mapedit/document/read_document.h"
#include "mapedit/edits/apply_edit.h"
#include "mapedit/session/change_tracking.h"
#include "mapedit/session/compact_snapshot.h"
#include "mapedit/session/section_merge.h"
#include "mapedit/session/session_document.h"
#include "mapedit/session/undo_check.h"

#include <benchmark/benchmark.h>

#include <iterator>
#include <random>

namespace {

using qor::bench::fullMap;
using qor::bench::FullMap;
using namespace qor::mapedit;
namespace map = qor::map;

const MapDocument& baseDocument() {
    static const MapDocument doc = [] {
        const FullMap& m = fullMap();
        return copyThroughSessionDocument(loadDocument(m.path, m.things, m.keys), m.things);
    }();
    return doc;
}

// 2,000 changes of objects, walls, tiles and waypoints, each applied as
// the editor would.
const MapDocument& changedDocument() {
    static const MapDocument doc = [] {
        MapDocument d = baseDocument();
        std::mt19937 rng(7);
        const auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
        int done = 0;
        while (done < 2000) {
            Edit e{"change", {}};
            auto object = d.objects.begin();
            std::advance(object, static_cast<std::ptrdiff_t>(below(d.objects.size())));
            switch (below(6)) {
                case 0:
                    e.ops.push_back(MoveObjectsOp{{{object->first, object->second.header.x + 23, 7}}});
                    break;
                case 1: {
                    DocObject o = object->second;
                    o.header.y += 5;
                    e.ops.push_back(ReplaceObjectsOp{{{object->first, o}}});
                    break;
                }
                case 2:
                    e.ops.push_back(RemoveObjectsOp{{object->first}});
                    break;
                case 3: {
                    auto wall = d.walls.begin();
                    std::advance(wall, static_cast<std::ptrdiff_t>(below(d.walls.size())));
                    WallChange c{wall->first, d.wallAt(wall->first), -1, -1, -1};
                    if (below(2) == 0)
                        c.state.reset();
                    else
                        c.state->wall.variant ^= 1;
                    e.ops.push_back(WallsOp{{c}});
                    break;
                }
                case 4: {
                    const int y = static_cast<int>(below(254));
                    const int x = static_cast<int>(below(127)) * 2 + (y % 2);
                    std::optional<map::FloorTile> t;
                    if (const map::FloorTile* now = d.tileAt(x, y)) {
                        t = *now;
                        t->variation ^= 1;
                    }
                    e.ops.push_back(TilesOp{{{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), t}}});
                    break;
                }
                default: {
                    DocObject o = object->second;
                    o.carrier = 0;
                    o.header.extent = d.nextExtent();
                    e.ops.push_back(AddObjectsOp{{{d.nextObjectId, o}}});
                }
            }
            try {
                apply(d, e);
                ++done;
            } catch (const std::exception&) {
            }
        }
        return d;
    }();
    return doc;
}

void BM_CompactSnapshotWithHostCheck(benchmark::State& state) {
    const FullMap& m = fullMap();
    const MapDocument& base = baseDocument();
    const MapDocument& working = changedDocument();
    std::size_t ops = 0;
    bool passed = false;
    for (auto _ : state) {
        const auto snapshot = compactSnapshot(base, working);
        MapDocument copy = base;
        apply(copy, *snapshot);
        copy.nextObjectId = working.nextObjectId;
        copy.nextPolygonId = working.nextPolygonId;
        copy.nextGroupId = working.nextGroupId;
        passed = sameDocument(copy, working, m.things);
        ops = snapshot->ops.size();
        benchmark::DoNotOptimize(passed);
    }
    if (!passed)
        state.SkipWithError("the snapshot failed the host's check");
    state.counters["ops"] = static_cast<double>(ops);
}
BENCHMARK(BM_CompactSnapshotWithHostCheck)->Unit(benchmark::kMillisecond);

// The snapshot alone, without the check's apply and map bytes.
void BM_CompactSnapshotAlone(benchmark::State& state) {
    const MapDocument& base = baseDocument();
    const MapDocument& working = changedDocument();
    for (auto _ : state)
        benchmark::DoNotOptimize(compactSnapshot(base, working));
}
BENCHMARK(BM_CompactSnapshotAlone)->Unit(benchmark::kMillisecond);

void BM_CheckUndoStepOf1000Objects(benchmark::State& state) {
    MapDocument doc = baseDocument();
    MoveObjectsOp move;
    for (const auto& [id, object] : doc.objects) {
        if (move.moves.size() == 1000)
            break;
        move.moves.push_back({id, object.header.x + 23, object.header.y});
    }
    const Edit step{"move", {move}};
    const Edit inverse = apply(doc, step);
    std::size_t kept = 0;
    for (auto _ : state) {
        std::vector<Conflict> conflicts;
        const Edit r = checkUndoStep(doc, inverse, step, conflicts);
        kept = std::get<MoveObjectsOp>(r.ops.at(0)).moves.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_CheckUndoStepOf1000Objects)->Unit(benchmark::kMicrosecond);

void BM_MergeSectionOpsOf500Polygons(benchmark::State& state) {
    MapDocument doc = MapDocument::blank();
    for (std::uint32_t i = 0; i < 500; ++i) {
        Polygon p;
        p.name = "area " + std::to_string(i);
        for (std::uint32_t k = 0; k < 4; ++k) {
            const std::uint32_t point = i * 4 + k + 1;
            doc.polygons.points.push_back({point, static_cast<float>(i * 10 + k), static_cast<float>(k)});
            p.corners.push_back(point);
        }
        doc.polygons.polygons.push_back(p);
        doc.polygonIds.push_back(i + 1);
    }
    doc.nextPolygonId = 501;
    // The author changed 100 polygons and added 10 against the list as it
    // was; others since changed 100 others.
    PolygonsOp op{4, doc.polygons.points, doc.polygons.polygons, doc.polygonIds, doc.polygons, doc.polygonIds};
    for (std::size_t i = 0; i < 100; ++i)
        op.polygons[i].ambient = {1, 2, 3};
    for (std::uint32_t i = 0; i < 10; ++i) {
        Polygon p;
        p.name = "new";
        p.corners = {1, 2};
        op.polygons.push_back(p);
        op.ids.push_back(501 + i);
    }
    for (std::size_t i = 200; i < 300; ++i)
        doc.polygons.polygons[i].minimapGroup = 3;
    const Edit edit{"polygons", {op}};
    for (auto _ : state) {
        Edit e = edit;
        benchmark::DoNotOptimize(mergeSectionOps(doc, e, MergeMode::Commit, nullptr));
    }
}
BENCHMARK(BM_MergeSectionOpsOf500Polygons)->Unit(benchmark::kMillisecond);

} // namespace
