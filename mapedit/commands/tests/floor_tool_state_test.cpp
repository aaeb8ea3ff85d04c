// The floor tool state's text and the edge rules text nested in it.
#include "mapedit/commands/floor_tool_state.h"
#include "mapedit/commands/edge_rules.h"

#include "mapedit/commands/tests/floor_fixture.h"

#include <gtest/gtest.h>

namespace qor::mapedit {
namespace {

using testing::at;
using testing::floorThings;

constexpr std::int32_t grass = 0, dirt = 1, water = 2, lava = 3;

TEST(FloorToolState, WritesTheExampleTexts) {
    const things::ThingDb db = floorThings();
    EdgeRules rules(db);
    rules.setOverride(water, grass, {LapKind::Blend, 0}, true);
    const std::string rulesText = rules.write(db);
    EXPECT_EQ(rulesText, "pair\tWater\tGrassNorm\tblend\tBlendEdge\n");
    const FloorToolState state{{at(10, 20), at(12, 20)}, 7, rulesText};
    EXPECT_EQ(writeFloorToolState(state), "seed 7\ncustom 10,20 12,20\nr pair\tWater\tGrassNorm\tblend\tBlendEdge\n");
    EXPECT_EQ(readFloorToolState(writeFloorToolState(state)), state);
    EXPECT_EQ(writeFloorToolState(FloorToolState{{}, 3, ""}), "seed 3\n");
    EXPECT_EQ(EdgeRules(db).write(db), "");
}

TEST(FloorToolState, ReadsCellTokensAndSeeds) {
    struct Case {
        const char* text;
        std::set<FloorCell> cells;
        std::uint32_t seed;
    };
    const Case cases[] = {
        {"custom 5,6 -1,1 1,-1 7 7;8", {at(1, -1)}, 0},
        {"custom 2,2\ncustom\t4,0 ,3 3, 300,0", {at(2, 2), at(4, 0)}, 0},
        {"seed 4294967297", {}, 1},
        {"seed x", {}, 0},
        {"seed  \t 12abc", {}, 12},
        {"seed 5\nseed 9", {}, 9},
        {"seed", {}, 0},
        {"seed 99999999999999999999999999999999999999", {}, 4294967295u},
        // Long digit runs saturate and fall off the map.
        {"custom 99999999999999999999,1 1,-99999999999999999999 254,0 4294967296,0", {at(254, 0)}, 0},
        {"custom 2147483647,1 -2147483648,0 4294967552,0 1000000,0 65792,0 0,65536", {}, 0},
        {"customary 3,1", {at(3, 1)}, 0},
        {"Seed 4\n seed 4", {}, 0},
    };
    for (const Case& c : cases) {
        const FloorToolState s = readFloorToolState(c.text);
        EXPECT_EQ(s.handEdited, c.cells) << c.text;
        EXPECT_EQ(s.seed, c.seed) << c.text;
    }
}

TEST(FloorToolState, RulesLinesGatherAndEmptyOnesAreNotWrittenBack) {
    const FloorToolState s = readFloorToolState("r order\tDirtDark\nr \nrr x\nr pair\ta\tb\tnone\t-");
    EXPECT_EQ(s.rulesText, "order\tDirtDark\n\npair\ta\tb\tnone\t-\n");
    EXPECT_EQ(writeFloorToolState(s), "seed 0\nr order\tDirtDark\nr pair\ta\tb\tnone\t-\n");
}

TEST(EdgeRulesText, WhatIsWrittenReadsBackOntoStockRules) {
    const things::ThingDb db = floorThings();
    EdgeRules rules(db);
    rules.setOrder({lava, grass, dirt});
    rules.setOverride(grass, lava, {LapKind::Trim, 2}, true);
    rules.setOverride(dirt, water, {LapKind::Never, -1}, true);
    rules.setOverride(water, dirt, {LapKind::Blend, -1}, true);
    const std::string text = rules.write(db);
    EXPECT_EQ(text,
              "order\tLava\tGrassNorm\tDirtDark\n"
              "pair\tGrassNorm\tLava\ttrim\tShort\n"
              "pair\tDirtDark\tWater\tnone\t-\n"
              "pair\tWater\tDirtDark\tblend\t-\n");
    EdgeRules back(db);
    back.read(text, db);
    EXPECT_EQ(back, rules);
    // An unknown floor written as "?" and read back drops its line.
    EdgeRules odd(db);
    odd.setOrder({grass, 40});
    odd.setOverride(40, grass, {LapKind::Blend, 90}, true);
    EXPECT_EQ(odd.write(db), "order\tGrassNorm\t?\npair\t?\tGrassNorm\tblend\t-\n");
}

TEST(EdgeRulesText, LinesThatDoNotFitAreSkipped) {
    const things::ThingDb db = floorThings();
    EdgeRules rules(db);
    rules.read(
        "pair\tNoSuchFloor\tGrassNorm\tblend\tBlendEdge\n"
        "pair\tDirtDark\tGrassNorm\tblend\n"
        "junk\tDirtDark\n"
        "pair\tLava\tWater\tsomething\tNoSuchEdge\textra\n",
        db);
    ASSERT_EQ(rules.overrides().size(), 1u);
    // An unknown edge set: an override without one, which laps with
    // BlendEdge; an unknown kind is Blend.
    EXPECT_EQ(rules.overrides().at({lava, water}), (LapStyle{LapKind::Blend, -1}));
    EXPECT_EQ(rules.laps(lava, water), (std::pair{LapStyle{LapKind::Blend, 0}, true}));
    EXPECT_TRUE(rules.isDefault());
    // An order naming only unknown floors empties the order: no pair laps
    // by rank.
    rules.read("order\tA\tB", db);
    EXPECT_TRUE(rules.order().empty());
    EXPECT_FALSE(rules.isDefault());
    EXPECT_FALSE(rules.laps(lava, grass).second);
    rules.read("order", db);
    EXPECT_TRUE(rules.order().empty());
}

TEST(FloorTools, OpeningAndSavingAMapsPaintField) {
    const things::ThingDb db = floorThings();
    // Nothing to keep: the field is removed.
    FloorTools fresh = openFloorTools(db, std::nullopt);
    EXPECT_EQ(fresh.rules, EdgeRules(db));
    EXPECT_EQ(fresh.state, FloorToolState{});
    EXPECT_EQ(savePaint(fresh, db), std::nullopt);
    fresh.state.seed = 3;
    EXPECT_EQ(savePaint(fresh, db), "seed 3\n");
    // A saved field: its pair applies to the stock rules, its junk is
    // dropped on the next save.
    FloorTools opened = openFloorTools(db, "seed 7\njunk\nr pair\tDirtDark\tGrassNorm\tnone\t-\n");
    EXPECT_EQ(opened.state.seed, 7u);
    EXPECT_FALSE(opened.rules.laps(dirt, grass).second);
    EXPECT_EQ(savePaint(opened, db), "seed 7\nr pair\tDirtDark\tGrassNorm\tnone\t-\n");
    opened.rules = EdgeRules(db);
    opened.state.seed = 0;
    EXPECT_EQ(savePaint(opened, db), std::nullopt);
}

} // namespace
} // namespace qor::mapedit
