#include "qorsdl/src/editor/paint/tool_steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qorsdl::editor {
namespace {

TEST(ToolSteps, PrefixesAreExactAndEveryStepReadsItsArgument) {
    EXPECT_FALSE(parseToolStep("Floor:DirtDark"));
    EXPECT_FALSE(parseToolStep("floors"));
    EXPECT_FALSE(parseToolStep(""));
    const auto floor = parseToolStep("floor:Dirt Dark");
    ASSERT_TRUE(floor);
    EXPECT_EQ(floor->kind, ToolStepKind::Floor);
    EXPECT_EQ(floor->text, "Dirt Dark");
    // "edgefloor:" is not "edge:" with a floor.
    EXPECT_EQ(parseToolStep("edgefloor:X")->kind, ToolStepKind::EdgeFloor);
    EXPECT_EQ(parseToolStep("edge:X")->kind, ToolStepKind::Edge);
    const auto stroke = parseToolStep("stroke:1,2 3;4 x 5 6 7");
    ASSERT_TRUE(stroke);
    EXPECT_EQ(stroke->numbers, (std::vector<double>{1, 2, 3, 4, 5}));
}

TEST(ToolSteps, WordsMapToTheirSettingsAndAnyOtherWordToTheFirst) {
    struct Case {
        int (*read)(std::string_view);
        const char* word;
        int want;
    };
    for (const Case c :
         {Case{wallModeOfWord, "draw", 0}, Case{wallModeOfWord, "Line", 0}, Case{wallModeOfWord, "line", 2},
          Case{wallModeOfWord, "pick", 6}, Case{wallModeOfWord, "erase", 5}, Case{floorModeOfWord, "edges", 5},
          Case{floorModeOfWord, "paint", 0}, Case{brushShapeOfWord, "diamond", 2}, Case{brushShapeOfWord, "", 0},
          Case{edgeModeOfWord, "auto", 0}, Case{edgeModeOfWord, "remove", 2}, Case{edgeModeOfWord, "anything", 1}}) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(c.read(c.word), c.want);
    }
}

TEST(ToolSteps, NumbersAreClampedBeforeAnyCastAndSaturateAsIntegers) {
    const BrushArguments zero = brushArguments({0});
    EXPECT_EQ(zero.size, 1);
    EXPECT_FALSE(zero.hardness);
    const BrushArguments big = brushArguments({1e300, -4, 9});
    EXPECT_EQ(big.size, 16);
    EXPECT_EQ(big.hardness, 0.0f);
    EXPECT_EQ(big.noise, 1.0f);
    EXPECT_EQ(brushArguments({7.9}).size, 7);
    // Not-a-number never reaches a cast: it counts as absent.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(brushArguments({nan}).size);
    EXPECT_EQ(strokeSteps({0, 0, 1, 1, nan}), 1);
    EXPECT_FALSE(parseToolStep("brush:nan")->numbers.size());

    EXPECT_EQ(strokeSteps({0, 0, 1, 1}), 1);
    EXPECT_EQ(strokeSteps({0, 0, 1, 1, 0.5}), 1);
    EXPECT_EQ(strokeSteps({0, 0, 1, 1, 1e12}), 1000);
    EXPECT_EQ(strokeSteps({0, 0, 1, 1, 12.7}), 12);

    EXPECT_EQ(parseToolStep("wallfacing:99999999999999")->integer, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(parseToolStep("edgedir:-99999999999999")->integer, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(parseToolStep("edgedir:x")->integer, 0);
}

} // namespace
} // namespace qorsdl::editor
