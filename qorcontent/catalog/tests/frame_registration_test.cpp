#include "qorcontent/catalog/frame_registration.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using videotools::FrameRect;
using videotools::registerFrames;

TEST(FrameRegistration, CanvasHoldsEveryFrameWithPaddingRoundedToTheAlignment) {
    struct Case {
        std::vector<FrameRect> frames;
        std::int32_t padding, alignment;
        std::int32_t left, top, width, height;
    };
    const std::vector<Case> cases = {
        {{{0, 0, 10, 10}, {5, -3, 4, 4}}, 8, 4, -8, -11, 28, 32},
        // A negative padding counts as 0, an alignment of 0 or less as 1.
        {{{0, 0, 10, 10}, {5, -3, 4, 4}}, -5, 0, 0, -3, 10, 13},
        {{{0, 0, 10, 10}, {5, -3, 4, 4}}, 0, -7, 0, -3, 10, 13},
        // Empty frames don't widen the canvas.
        {{{-100, -100, 0, 50}, {2, 3, 5, 6}, {900, 900, 40, 0}}, 8, 4, -6, -5, 24, 24},
    };
    for (const Case& c : cases) {
        const auto r = registerFrames(c.frames.data(), c.frames.size(), {c.padding, c.alignment});
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.top, c.top);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        EXPECT_EQ(r.padding, c.padding); // kept as asked
        EXPECT_EQ(r.alignment, c.alignment);
        EXPECT_EQ(r.frames.size(), c.frames.size());
    }
}

TEST(FrameRegistration, FramesOnTheCanvasKeepThePaddingAndEmptyOnesVanish) {
    const std::vector<FrameRect> frames = {{0, 0, 10, 10}, {5, -3, 4, 4}, {7, 7, 0, 3}};
    const auto r = registerFrames(frames.data(), frames.size());
    EXPECT_EQ(r.frameRect(0), (FrameRect{8, 11, 10, 10}));
    EXPECT_EQ(r.frameRect(1), (FrameRect{13, 8, 4, 4}));
    EXPECT_EQ(r.frameRect(2), (FrameRect{}));
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_GE(r.frameRect(i).x, 8);
        EXPECT_GE(r.frameRect(i).y, 8);
    }
    EXPECT_EQ(r.bounds(), (FrameRect{8, 8, 10, 13}));
    EXPECT_THROW((void)r.frameRect(3), std::out_of_range);
}

TEST(FrameRegistration, OnlyEmptyFramesAreRefused) {
    const std::vector<FrameRect> frames = {{1, 1, 0, 0}, {4, 4, 5, -1}};
    for (std::size_t count : {std::size_t{0}, frames.size()}) {
        try {
            registerFrames(frames.data(), count);
            ADD_FAILURE() << count;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "registerFrames: every frame is empty");
        }
    }
}

TEST(FrameRegistration, UniteTakesTheOtherForAnEmptyOne) {
    const FrameRect a{2, 3, 4, 5};
    const FrameRect b{-1, 6, 2, 10};
    EXPECT_EQ(videotools::unite(a, {}), a);
    EXPECT_EQ(videotools::unite({}, b), b);
    EXPECT_EQ(videotools::unite(a, b), (FrameRect{-1, 3, 7, 13}));
}

} // namespace
