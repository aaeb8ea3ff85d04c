// The stock rules, the order, overrides and the fallbacks of a pair's edge
// set.
#include "mapedit/commands/edge_rules.h"
#include "mapedit/commands/tests/edge_rules_test_access.h"

#include "mapedit/commands/tests/floor_fixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace qor::mapedit {
namespace {

using testing::floorThings;

constexpr std::int32_t grass = 0, dirt = 1, water = 2, lava = 3, checker = 4;
constexpr std::int32_t blend = 0;

TEST(EdgeRules, TheStockTablesAreWhole) {
    EXPECT_EQ(stockFloorOrder().size(), 129u);
    EXPECT_EQ(stockFloorEdgeTable().size(), 121u);
    EXPECT_EQ(stockPairTable().size(), 5u);
}

TEST(EdgeRules, AFloorLaterInTheStockOrderLapsOverAnEarlierOne) {
    const EdgeRules rules(floorThings());
    EXPECT_EQ(EdgeRulesTestAccess::defaultOrder(rules), (std::vector<std::int32_t>{grass, dirt, water, lava}));
    EXPECT_TRUE(rules.isDefault());
    for (std::int32_t low : {grass, dirt, water, lava})
        for (std::int32_t high : {grass, dirt, water, lava}) {
            const bool lower = rules.rankOf(low) < rules.rankOf(high);
            EXPECT_EQ(rules.laps(high, low).second, lower) << high << " over " << low;
        }
    // Floors missing from the order lap over nothing; every ranked floor
    // laps over them.
    EXPECT_FALSE(rules.laps(checker, grass).second);
    EXPECT_TRUE(rules.laps(grass, checker).second);
    EXPECT_EQ(rules.laps(dirt, grass).first, (LapStyle{LapKind::Blend, blend}));
    EXPECT_FALSE(rules.laps(lava, lava).second);
}

TEST(EdgeRules, MovingAFloorToTheTopAndBack) {
    EdgeRules rules(floorThings());
    rules.setOrder({dirt, water, lava, grass});
    EXPECT_FALSE(rules.isDefault());
    for (std::int32_t f : {dirt, water, lava})
        EXPECT_TRUE(rules.laps(grass, f).second) << f;
    rules.setOrder(EdgeRulesTestAccess::defaultOrder(rules));
    EXPECT_TRUE(rules.isDefault());
    EXPECT_FALSE(rules.laps(grass, dirt).second);
}

TEST(EdgeRules, OrderElementsThatNameNoFloorStayUnranked) {
    EdgeRules rules(floorThings());
    const std::int32_t huge = std::numeric_limits<std::int32_t>::max();
    rules.setOrder({grass, huge, -5, dirt});
    EXPECT_EQ(rules.order(), (std::vector<std::int32_t>{grass, huge, -5, dirt}));
    EXPECT_EQ(rules.rankOf(huge), -1);
    EXPECT_EQ(rules.rankOf(dirt), 3);
    EXPECT_TRUE(rules.laps(dirt, grass).second);
    rules.setOrder({});
    EXPECT_FALSE(rules.laps(lava, grass).second);
}

TEST(EdgeRules, OverridesDecideAPairWhateverTheOrder) {
    EdgeRules rules(floorThings());
    rules.setOverride(lava, grass, {LapKind::Never, 1}, true);
    EXPECT_FALSE(rules.laps(lava, grass).second);
    rules.setOverride(grass, lava, {LapKind::Trim, -1}, true);
    EXPECT_EQ(rules.laps(grass, lava), (std::pair{LapStyle{LapKind::Trim, blend}, true}));
    rules.setOverride(grass, water, {LapKind::Blend, 2}, true);
    EXPECT_EQ(rules.laps(grass, water), (std::pair{LapStyle{LapKind::Blend, 2}, true}));
    rules.setOverride(lava, grass, {}, false);
    EXPECT_TRUE(rules.laps(lava, grass).second);
    EXPECT_EQ(rules.overrides().size(), 2u);
}

TEST(EdgeRules, EdgeSetsFallBackFromPairsToFloorsToBlendEdge) {
    things::ThingDb db = floorThings();
    db.floors[water].name = "Mud"; // Mud MudEdge; the pair Mud over DirtRed
    db.floors[lava].name = "DirtRed";
    db.edges[2].name = "MudEdge";
    const EdgeRules rules(db);
    EXPECT_EQ(rules.lapStyle(water, lava).edge, 2);  // the stock pair
    EXPECT_EQ(rules.lapStyle(lava, water).edge, 2);  // either way round
    EXPECT_EQ(rules.lapStyle(water, grass).edge, 2); // Mud's own edge
    EXPECT_EQ(rules.lapStyle(checker, grass).edge, blend);
    // Without BlendEdge the first edge set stands in; without edge sets
    // nothing laps by rank.
    db.edges[0].name = "Other";
    EXPECT_EQ(EdgeRulesTestAccess::blendEdge(EdgeRules(db)), 0);
    db.edges.clear();
    const EdgeRules bare(db);
    EXPECT_EQ(EdgeRulesTestAccess::blendEdge(bare), -1);
    EXPECT_FALSE(bare.laps(dirt, grass).second);
}

TEST(EdgeRules, FloorsTheDatabaseLacksAreAbsent) {
    things::ThingDb db = floorThings();
    db.floors[dirt].name = "NotStock";
    const EdgeRules rules(db);
    EXPECT_EQ(EdgeRulesTestAccess::defaultOrder(rules), (std::vector<std::int32_t>{grass, water, lava}));
    EXPECT_EQ(findFloor(db, "NotStock"), dirt);
    EXPECT_EQ(findFloor(db, "notstock"), -1);
    EXPECT_EQ(findEdge(db, "Short"), 2);
}

} // namespace
} // namespace qor::mapedit
