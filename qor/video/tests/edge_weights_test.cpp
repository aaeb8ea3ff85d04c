#include "qor/video/edge_weights.h"
#include "qor/video/colour_spreading.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

namespace {

using qor::video::edgeWeights;
using qor::video::spreadColour;
using Bytes = std::vector<std::uint8_t>;

// The speckle plane as edgeWeights makes it.
std::vector<float> edgeSpeckle(std::span<const std::uint8_t> mask, int side,
                               std::span<const std::uint8_t> inside = {}) {
    using namespace qor::video::edge_detail;
    return speckleOf(mask, side, insidePlane(mask.size(), inside));
}

std::string invalidArgumentOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(EdgeWeights, SizesAndBadArguments) {
    auto w = edgeWeights(Bytes(2116, 1), 46, 2);
    EXPECT_EQ(w.side, 92);
    EXPECT_EQ(w.mask1.size(), 92u * 92u);
    EXPECT_EQ(w.mask2.size(), 92u * 92u);
    const std::string error = "edgeWeights: mask or inside isn't side x side";
    EXPECT_EQ(invalidArgumentOf([] { edgeWeights(Bytes(2115, 1), 46, 2); }), error);
    EXPECT_EQ(invalidArgumentOf([] { edgeWeights(Bytes(2116, 1), 46, 0); }), error);
    EXPECT_EQ(invalidArgumentOf([] { edgeWeights(Bytes(2116, 1), 46, 2, Bytes(100, 1)); }), error);
    EXPECT_EQ(invalidArgumentOf([] { edgeWeights(Bytes(), 0, 2); }), error);
}

TEST(EdgeWeights, UniformMasks) {
    for (int scale : {1, 2, 4}) {
        auto zero = edgeWeights(Bytes(2116, 0), 46, scale);
        for (std::size_t i = 0; i < zero.mask1.size(); ++i)
            ASSERT_TRUE(zero.mask1[i] == 0.0f && zero.mask2[i] == 0.0f) << i;
        // All class 1: no speckle, so the zone is empty and the crisp part is whole.
        auto ones = edgeWeights(Bytes(2116, 1), 46, scale);
        for (std::size_t i = 0; i < ones.mask1.size(); ++i)
            ASSERT_TRUE(ones.mask1[i] == 1.0f && ones.mask2[i] == 0.0f) << i;
    }
}

TEST(EdgeWeights, SpecklePlane) {
    const int side = 46;
    Bytes mask(side * side, 2);
    mask[10 * side + 10] = 1; // a single pixel
    for (int x = 20; x <= 30; ++x)
        mask[30 * side + x] = 1; // a straight line
    auto speckle = edgeSpeckle(mask, side);
    auto at = [&](int x, int y) { return speckle[static_cast<std::size_t>(y * side + x)]; };
    EXPECT_EQ(at(10, 10), 1.0f);
    EXPECT_EQ(at(20, 30), 1.0f); // the line's ends
    EXPECT_EQ(at(30, 30), 1.0f);
    float total = 0;
    for (float v : speckle)
        total += v;
    EXPECT_EQ(total, 3.0f); // nothing else: not the line's middle, not the neighbours

    // A checkered patch is speckle inside; at its border a pixel has one or
    // two like diagonals, which keeps it out.
    Bytes checkered(8 * 8);
    for (int i = 0; i < 64; ++i)
        checkered[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(1 + ((i % 8 + i / 8) % 2));
    auto chequer = edgeSpeckle(checkered, 8);
    for (int i = 0; i < 64; ++i) {
        bool border = i % 8 == 0 || i % 8 == 7 || i / 8 == 0 || i / 8 == 7;
        EXPECT_EQ(chequer[static_cast<std::size_t>(i)], border ? 0.0f : 1.0f) << i;
    }
    // Pixels outside the tile are not counted as neighbours.
    Bytes inside(side * side, 1);
    inside[10 * side + 11] = inside[10 * side + 9] = inside[11 * side + 10] = inside[9 * side + 10] = 0;
    EXPECT_EQ(edgeSpeckle(mask, side, inside)[10 * side + 10], 0.0f);
}

TEST(EdgeWeights, WeightsStayInRangeAndBoundariesStayCrisp) {
    const int side = 46;
    // Left half class 1, right half class 2.
    Bytes halves(side * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            halves[static_cast<std::size_t>(y * side + x)] = x < 23 ? 1 : 2;
    auto w = edgeWeights(halves, side, 1);
    for (int y = 0; y < side; ++y) {
        EXPECT_FLOAT_EQ(w.mask1[static_cast<std::size_t>(y * side + 5)], 1.0f);
        EXPECT_FLOAT_EQ(w.mask2[static_cast<std::size_t>(y * side + 5)], 0.0f);
        EXPECT_FLOAT_EQ(w.mask2[static_cast<std::size_t>(y * side + 40)], 1.0f);
        EXPECT_FLOAT_EQ(w.mask1[static_cast<std::size_t>(y * side + 40)], 0.0f);
        // The two sides of the boundary mirror each other.
        EXPECT_NEAR(w.mask1[static_cast<std::size_t>(y * side + 22)], w.mask2[static_cast<std::size_t>(y * side + 23)],
                    1e-5f);
    }

    std::mt19937 rng(7);
    Bytes noisy(side * side), inside(side * side);
    for (std::size_t i = 0; i < noisy.size(); ++i) {
        noisy[i] = static_cast<std::uint8_t>(rng() % 3);
        inside[i] = static_cast<std::uint8_t>(rng() % 4 != 0);
    }
    for (int scale : {1, 2, 3, 4}) {
        auto r = edgeWeights(noisy, side, scale, inside);
        ASSERT_EQ(r.side, side * scale);
        for (std::size_t i = 0; i < r.mask1.size(); ++i) {
            ASSERT_GE(r.mask1[i], 0.0f);
            ASSERT_GE(r.mask2[i], 0.0f);
            ASSERT_LE(r.mask1[i] + r.mask2[i], 1.0f + 1e-6f);
        }
    }
}

TEST(SpreadColour, NearestKnownPixelWins) {
    // Only the middle pixel known: both ends take its colour, alpha stays.
    Bytes rgba = {0, 0, 0, 10, 50, 60, 70, 20, 0, 0, 0, 30};
    spreadColour(rgba, Bytes{0, 1, 0}, 3, 1);
    EXPECT_EQ(rgba, (Bytes{50, 60, 70, 10, 50, 60, 70, 20, 50, 60, 70, 30}));
    // Both ends known: the left seed reaches the middle first.
    rgba = {1, 2, 3, 4, 0, 0, 0, 5, 7, 8, 9, 6};
    spreadColour(rgba, Bytes{1, 0, 1}, 3, 1);
    EXPECT_EQ(rgba, (Bytes{1, 2, 3, 4, 1, 2, 3, 5, 7, 8, 9, 6}));
    // Two dimensions: distance in side steps; ties broken right, left, down, up.
    rgba.assign(3 * 3 * 4, 0);
    Bytes known(9, 0);
    known[0] = known[8] = 1;
    rgba[0] = 100;
    rgba[8 * 4] = 200;
    spreadColour(rgba, known, 3, 3);
    const int want[9] = {100, 100, 100, 100, 100, 200, 100, 200, 200};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(rgba[static_cast<std::size_t>(i * 4)], want[i]) << i;
    // Nothing known: nothing changes.
    Bytes before(16, 9);
    Bytes same = before;
    spreadColour(same, Bytes(4, 0), 2, 2);
    EXPECT_EQ(same, before);
}

TEST(SpreadColour, BadSizesChangeNothing) {
    Bytes rgba(11, 3);
    const std::string error = "spreadColour: sizes don't match";
    EXPECT_EQ(invalidArgumentOf([&] { spreadColour(rgba, Bytes{1, 0, 0}, 3, 1); }), error);
    EXPECT_EQ(rgba, Bytes(11, 3));
    Bytes good(12, 3);
    EXPECT_EQ(invalidArgumentOf([&] { spreadColour(good, Bytes{1, 0}, 3, 1); }), error);
    EXPECT_EQ(invalidArgumentOf([&] { spreadColour(good, Bytes{1, 0, 0}, 0, 1); }), error);
    EXPECT_EQ(invalidArgumentOf([&] { spreadColour(good, Bytes{1, 0, 0}, 3, -1); }), error);
    EXPECT_EQ(good, Bytes(12, 3));
}

} // namespace
