// The free-spot search with 12 rings on a walled map: a grid of closed rooms
// (every wall cell of their sides walled), the point in a wall, players in
// another room. The target is under 1 ms a search.
#include "server/motion/free_spot.h"
#include "server/rules/seam_overrides.h"
#include "server/world/world.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using qor::server::World;

std::unique_ptr<World> walledWorld(qor::server::SeamOverrides& seams) {
    auto w = std::make_unique<World>();
    w->seams = &seams;
    // Rooms of 8 x 8 cells with walls of the cross shape along their sides.
    for (int i = 8; i < 248; ++i)
        for (int j = 8; j < 248; ++j)
            if (i % 8 == 0 || j % 8 == 0)
                w->makeWallCell(i, j).first->facing = 2;
    return w;
}

void BM_FindFreeSpotTwelveRings(benchmark::State& state) {
    qor::server::SeamOverrides seams;
    const auto world = walledWorld(seams);
    const std::vector<std::pair<float, float>> players{{60 * 23 + 11.5f, 60 * 23 + 11.5f}};
    const float x = 128 * 23 + 11.5f, y = 128 * 23 + 3.0f; // inside a wall cell
    for (auto _ : state) {
        const auto spot = qor::server::findFreeSpot(*world, 12, players, x, y);
        benchmark::DoNotOptimize(spot);
    }
}
BENCHMARK(BM_FindFreeSpotTwelveRings)->Unit(benchmark::kMicrosecond);

} // namespace
