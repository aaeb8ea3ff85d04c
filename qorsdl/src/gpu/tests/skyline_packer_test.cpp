#include "qorsdl/src/gpu/skyline_packer.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

TEST(SkylinePacker, FillsLowestThenLeastWasteAndRefusesWithoutChange) {
    std::vector<SkylineNode> sky{{0, 0}};
    auto a = skylineFit(sky, 100, 100, 40, 30);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->x, 0);
    EXPECT_EQ(a->y, 0);
    EXPECT_EQ(sky, (std::vector<SkylineNode>{{0, 30}, {40, 0}}));
    auto b = skylineFit(sky, 100, 100, 60, 10); // fits beside, at y 0
    ASSERT_TRUE(b);
    EXPECT_EQ(b->x, 40);
    EXPECT_EQ(b->y, 0);
    EXPECT_EQ(sky, (std::vector<SkylineNode>{{0, 30}, {40, 10}}));
    auto c = skylineFit(sky, 100, 100, 60, 20); // beside again, merged into one node
    ASSERT_TRUE(c);
    EXPECT_EQ(c->y, 10);
    EXPECT_EQ(sky, (std::vector<SkylineNode>{{0, 30}}));
    const auto before = sky;
    EXPECT_FALSE(skylineFit(sky, 100, 100, 10, 71));
    EXPECT_FALSE(skylineFit(sky, 100, 100, 101, 1));
    EXPECT_FALSE(skylineFit(sky, 100, 100, 0, 5));
    EXPECT_EQ(sky, before);
    EXPECT_FALSE(skylineFull(sky, 100));
    EXPECT_TRUE(skylineFull({{0, 88}, {50, 95}}, 100));
    EXPECT_FALSE(skylineFull({{0, 87}, {50, 95}}, 100));
}

} // namespace
} // namespace qorsdl
