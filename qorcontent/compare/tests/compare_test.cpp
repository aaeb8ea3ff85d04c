#include "qorcontent/compare/image_compare.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

namespace {

using namespace videotools::gui;

// A frame with a stand-in texture pointer: layout only looks at whether it has one.
CachedImage frameOf(int w, int h) {
    CachedImage image;
    image.texture = reinterpret_cast<SDL_Texture*>(1);
    image.width = w;
    image.height = h;
    return image;
}

TEST(CompareLayout, FitScalesWholeUpToSixteenAndFractionallyDown) {
    struct Case {
        int w, h;
        float want;
    };
    const std::vector<Case> cases = {{40, 40, 7.0f}, {900, 900, 284.0f / 900.0f}, {2, 2, 16.0f}, {484, 284, 1.0f}};
    for (const Case& c : cases) {
        CachedImage image = frameOf(c.w, c.h);
        ComparePane pane;
        pane.frame = &image;
        const PaneLayout layout = layoutPane(pane, ImVec2(10, 20), ImVec2(500, 300), true, 3);
        ASSERT_TRUE(layout.valid);
        EXPECT_FLOAT_EQ(layout.scale, c.want) << c.w;
        EXPECT_EQ(layout.anchor.x, std::floor(10 + (500 - c.w * c.want) / 2)) << c.w;
        EXPECT_EQ(layout.anchor.y, std::floor(20 + (300 - c.h * c.want) / 2)) << c.w;
        image.texture = nullptr;
    }
}

TEST(CompareLayout, ZoomCanvasAndNothingToLayOut) {
    CachedImage image = frameOf(40, 40);
    ComparePane pane;
    pane.frame = &image;
    EXPECT_EQ(layoutPane(pane, ImVec2(0, 0), ImVec2(500, 300), false, 5).scale, 5.0f);
    EXPECT_EQ(layoutPane(pane, ImVec2(0, 0), ImVec2(500, 300), false, 40).scale, 16.0f);
    pane.canvasWidth = 100; // the canvas replaces the frame's width
    EXPECT_EQ(layoutPane(pane, ImVec2(0, 0), ImVec2(500, 300), false, 1).width, 100.0f);
    image.texture = nullptr;
    EXPECT_FALSE(layoutPane(pane, ImVec2(0, 0), ImVec2(500, 300), true, 1).valid); // needs both canvas sizes
    pane.canvasHeight = 50;
    const PaneLayout canvas = layoutPane(pane, ImVec2(0, 0), ImVec2(500, 300), true, 1);
    EXPECT_TRUE(canvas.valid);
    EXPECT_EQ(canvas.scale, 4.0f); // min(284/50, 484/100)
    ComparePane none;
    EXPECT_FALSE(layoutPane(none, ImVec2(0, 0), ImVec2(500, 300), true, 1).valid);
}

TEST(CompareMessages, InTheirOrder) {
    ComparePane bag;
    ComparePane hd;
    hd.hd = true;
    EXPECT_EQ(paneMessage(bag, false), "Loading...");
    EXPECT_EQ(paneMessage(hd, false), "No image pack open");
    EXPECT_EQ(paneMessage(hd, true), "Loading...");
    CachedImage image;
    bag.frame = hd.frame = &image;
    image.missing = true;
    EXPECT_EQ(paneMessage(bag, true), "No video.bag image here");
    EXPECT_EQ(paneMessage(hd, true), "No HD image in the pack for this slot");
    image.missing = false;
    image.empty = true;
    EXPECT_EQ(paneMessage(bag, true), "Empty image (0 x 0): draws nothing");
    image.empty = false;
    image.error = "bad record";
    EXPECT_EQ(paneMessage(bag, true), "bad record");
    image.error.clear();
    EXPECT_EQ(paneMessage(bag, true), "");
    image.texture = reinterpret_cast<SDL_Texture*>(1);
    hd.showingFallback = true;
    EXPECT_EQ(paneMessage(hd, true), "No HD image in the pack for this frame: video.bag shown");
    image.texture = nullptr;
}

TEST(CompareKeys, TabSwapsOnlyTheSingleViewsAndTheWheelStaysInRange) {
    EXPECT_EQ(tabbedCompare(0), 0);
    EXPECT_EQ(tabbedCompare(1), 2);
    EXPECT_EQ(tabbedCompare(2), 1);
    EXPECT_EQ(wheelZoom(3, 1.0f), 4);
    EXPECT_EQ(wheelZoom(3, -0.5f), 2);
    EXPECT_EQ(wheelZoom(16, 1.0f), 16);
    EXPECT_EQ(wheelZoom(1, -1.0f), 1);
}

} // namespace
