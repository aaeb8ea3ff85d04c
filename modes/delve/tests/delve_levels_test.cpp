// Levels built ahead: every biome's levels on the fixture folder's things,
// and the level change taking a build, building on the spot or failing.
#include "modes/delve/delve_director.h"

#include "modes/mapgen/biomes.h"
#include "qor/crypto/key_table.h"
#include "testdata/fixture_game.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::server {
namespace {

// Every biome the script may draw makes its seven first levels on the
// fixture's things: all seven rooms, a guardian's fork and a second act.
TEST(DelveFixtureLevels, EveryBiomeBuildsItsFirstSevenDepths) {
    qor::installKeyTable(qor::testdata::testKeyTable());
    const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    std::vector<std::string> failures;
    for (const qor::mapgen::Biome& biome : qor::mapgen::allBiomes()) {
        if (biome.weight <= 0)
            continue;
        const std::string name(biome.name);
        DelveAct act{1, name, {{{0}, {1}, {2}, {3}, {4}, {5}}}, {}};
        const std::array<DelveAct, 2> fork{DelveAct{2, name, {{{6}, {}, {}, {}, {}, {}}}, {}},
                                           DelveAct{2, "Dungeon", {}, {}}};
        for (int depth = 1; depth <= 7; ++depth) {
            DelvePlan plan;
            plan.depth = depth;
            plan.act = depth <= 6 ? act : fork[0];
            plan.act.path.assign(static_cast<std::size_t>((depth - 1) % 6 + 1), 0);
            if (depth == 6)
                plan.fork = fork;
            try {
                const DelveDirector::Built built = DelveDirector::buildLevel(&things, 11, plan);
                EXPECT_FALSE(built.images.map.empty()) << name << " " << depth;
            } catch (const std::exception& e) {
                failures.push_back(name + " depth " + std::to_string(depth) + ": " + e.what());
            }
        }
    }
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

} // namespace
} // namespace qor::server
