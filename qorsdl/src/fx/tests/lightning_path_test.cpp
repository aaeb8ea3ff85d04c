// Bolt paths: how many segments, where they start and end, and that a seed
// always gives the same shape.
#include "qorsdl/src/fx/lightning_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qorsdl {
namespace {

std::vector<Segment> path(std::uint32_t seed, SDL_FPoint a, SDL_FPoint b) {
    std::vector<Segment> out{{1, 2, 3, 4}}; // cleared first
    lightningPath(out, seed, a, b);
    return out;
}

bool samePath(const std::vector<Segment>& a, const std::vector<Segment>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].x0 != b[i].x0 || a[i].y0 != b[i].y0 || a[i].x1 != b[i].x1 || a[i].y1 != b[i].y1)
            return false;
    return true;
}

TEST(LightningPath, SegmentCountsByLength) {
    struct Case {
        float length;
        std::size_t segments;
    } cases[] = {{0, 8}, {63, 8}, {63.9f, 8}, {64, 16}, {127, 16}, {128, 32}, {256, 64}, {600, 64}, {60000, 64}};
    for (const auto& c : cases)
        EXPECT_EQ(path(7, {10, 10}, {10 + c.length, 10}).size(), c.segments) << c.length;
    // Whatever the seed: pieces that come out shorter than a pixel split all
    // the same.
    for (std::uint32_t seed = 1; seed <= 3000; ++seed) {
        ASSERT_EQ(path(seed, {10, 10}, {73, 10}).size(), 8u) << seed;
        ASSERT_EQ(path(seed, {10, 10}, {310, 50}).size(), 64u) << seed;
    }
}

TEST(LightningPath, EndsExactInnerPointsWholeAndJoined) {
    const SDL_FPoint a{10.25f, 20.5f}, b{300.75f, 140.125f};
    const auto p = path(99, a, b);
    ASSERT_EQ(p.size(), 64u);
    EXPECT_EQ(p.front().x0, a.x);
    EXPECT_EQ(p.front().y0, a.y);
    EXPECT_EQ(p.back().x1, b.x);
    EXPECT_EQ(p.back().y1, b.y);
    for (std::size_t i = 1; i < p.size(); ++i) {
        EXPECT_EQ(p[i].x0, p[i - 1].x1);
        EXPECT_EQ(p[i].y0, p[i - 1].y1);
        EXPECT_EQ(p[i].x0, std::floor(p[i].x0)) << i;
        EXPECT_EQ(p[i].y0, std::floor(p[i].y0)) << i;
    }
}

TEST(LightningPath, SeedsThatMeanOne) {
    const SDL_FPoint a{100, 100}, b{180, 130};
    EXPECT_TRUE(samePath(path(0, a, b), path(1, a, b)));
    EXPECT_TRUE(samePath(path(2147483647u, a, b), path(1, a, b)));
    EXPECT_FALSE(samePath(path(2, a, b), path(1, a, b)));
    EXPECT_TRUE(samePath(path(5, a, b), path(5, a, b)));
}

TEST(LightningPath, ABoltOfNoLengthStillBendsWithinItsFirstOffset) {
    const auto p = path(4242, {50, 50}, {50, 50});
    ASSERT_EQ(p.size(), 8u);
    // The first midpoint is the end of the fourth segment.
    EXPECT_LE(std::fabs(p[3].x1 - 50), 9);
    EXPECT_LE(std::fabs(p[3].y1 - 50), 9);
}

TEST(LightningPath, EndsThatAreNoNumbersGiveNoPath) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(path(1, {nan, 0}, {10, 10}).empty());
    EXPECT_TRUE(path(1, {0, 0}, {10, inf}).empty());
}

TEST(LightningPath, SeedTwelveThousandThreeHundredFortyFiveIsThisShape) {
    const auto p = path(12345, {0, 0}, {100, 0});
    std::vector<std::pair<float, float>> points;
    for (const auto& s : p)
        points.push_back({s.x1, s.y1});
    const std::vector<std::pair<float, float>> golden = {{8, 0},  {21, 0},  {23, 4}, {31, 14}, {37, 11}, {43, 8},
                                                         {50, 8}, {51, 13}, {61, 6}, {72, 6},  {76, 11}, {81, 11},
                                                         {91, 9}, {96, 12}, {98, 2}, {100, 0}};
    ASSERT_EQ(points.size(), golden.size());
    for (std::size_t i = 0; i < golden.size(); ++i) {
        EXPECT_EQ(points[i].first, golden[i].first) << i;
        EXPECT_EQ(points[i].second, golden[i].second) << i;
    }
}

} // namespace
} // namespace qorsdl
