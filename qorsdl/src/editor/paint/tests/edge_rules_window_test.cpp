#include "mapedit/commands/tests/floor_fixture.h"
#include "qorsdl/src/editor/paint/paint_tools.h"

#include <gtest/gtest.h>

#include <vector>

namespace qorsdl::editor {
namespace {

using Order = std::vector<std::int32_t>;

TEST(MoveInOrder, UpDownAndToTheTopStopAtTheEndsAndSkipFloorsNotListed) {
    struct Case {
        std::int32_t floor;
        OrderMove move;
        bool moved;
        Order want;
    };
    const std::vector<Case> cases = {
        {1, OrderMove::Up, true, {0, 2, 1, 3}},    {3, OrderMove::Up, false, {0, 1, 2, 3}},   // the highest
        {1, OrderMove::Down, true, {1, 0, 2, 3}},  {0, OrderMove::Down, false, {0, 1, 2, 3}}, // the lowest
        {0, OrderMove::ToTop, true, {1, 2, 3, 0}}, {3, OrderMove::ToTop, false, {0, 1, 2, 3}},
        {9, OrderMove::Up, false, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        Order order = {0, 1, 2, 3};
        EXPECT_EQ(moveInOrder(order, c.floor, c.move), c.moved) << c.floor;
        EXPECT_EQ(order, c.want) << c.floor;
    }
}

TEST(AddToOrder, PutsAMissingFloorLowestAndNeverTwice) {
    Order order = {0, 1};
    EXPECT_TRUE(addToOrder(order, 4));
    EXPECT_EQ(order, (Order{4, 0, 1}));
    EXPECT_FALSE(addToOrder(order, 0));
    EXPECT_FALSE(addToOrder(order, -1));
    EXPECT_EQ(order, (Order{4, 0, 1}));
}

TEST(ResetEdgeRules, RestoresTheStockRulesAndKeepsTheSeedAndMarks) {
    const auto db = qor::mapedit::testing::floorThings();
    qor::mapedit::FloorTools tools = qor::mapedit::openFloorTools(db, std::nullopt);
    const qor::mapedit::EdgeRules stock = tools.rules;
    Order order = tools.rules.order();
    ASSERT_TRUE(moveInOrder(order, order.front(), OrderMove::ToTop));
    tools.rules.setOrder(order);
    tools.rules.setOverride(1, 0, {qor::mapedit::LapKind::Never, -1}, true);
    tools.state.seed = 7;
    tools.state.handEdited.insert(qor::mapedit::testing::at(10, 12));
    ASSERT_FALSE(tools.rules.isDefault());
    resetEdgeRules(tools, db);
    EXPECT_EQ(tools.rules, stock);
    EXPECT_TRUE(tools.rules.overrides().empty());
    EXPECT_EQ(tools.state.seed, 7u);
    EXPECT_EQ(tools.state.handEdited.size(), 1u);
    // Only the seed: one line.
    tools.state.handEdited.clear();
    EXPECT_EQ(qor::mapedit::savePaint(tools, db), "seed 7\n");
    tools.state.seed = 0;
    EXPECT_EQ(qor::mapedit::savePaint(tools, db), std::nullopt);
}

} // namespace
} // namespace qorsdl::editor
