#include "qorsdl/src/app/pointer_follow.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

using P = std::array<float, 2>;

TEST(PointerFollow, AbsoluteMovesAndRelativeMotionKeepBothPointersTogether) {
    struct Step {
        const char* what;
        P motion; // the frame's relative motion (0, 0: none came)
        P system;
        P drawn;
        PointerStep expected;
    };
    // One run of frames at speed x2: each step sees the pointers as the
    // previous one left them.
    const Step steps[] = {
        {"first frame, the pointers apart: the drawn one starts at the system's",
         {0, 0},
         {100, 80},
         {0, 0},
         PointerStep::adoptSystem},
        {"nothing moved", {0, 0}, {100, 80}, {100, 80}, PointerStep::none},
        {"an absolute move, no relative motion", {0, 0}, {300, 200}, {100, 80}, PointerStep::adoptSystem},
        {"a sub-point wobble", {0, 0}, {300.3f, 200.2f}, {300, 200}, PointerStep::none},
        {"a hand move at twice the system's speed: the system's pointer follows",
         {20, 10},
         {310, 205},
         {320, 210},
         PointerStep::moveSystem},
        {"the system's pointer where it was put", {0, 0}, {320, 210}, {320, 210}, PointerStep::none},
        {"a hand move the system accelerated", {4, -4}, {326, 204}, {322, 208}, PointerStep::moveSystem},
        {"an absolute move that came with relative motion the other way",
         {6, 6},
         {40, 30},
         {325, 211},
         PointerStep::adoptSystem},
        {"an absolute move far beyond the relative motion", {2, 0}, {400, 30}, {41, 30}, PointerStep::adoptSystem},
        {"an absolute move whose place came as motion, as some drivers report it",
         {1000, 800},
         {200, 130},
         {425, 230},
         PointerStep::adoptSystem},
        {"relative motion that left both together", {10, 10}, {205, 135}, {205, 135}, PointerStep::none},
        {"the system's pointer held at the window's edge", {40, 0}, {205, 135}, {225, 135}, PointerStep::moveSystem},
    };
    PointerFollow follow;
    for (const Step& s : steps) {
        follow.moved = s.motion[0] != 0 || s.motion[1] != 0;
        follow.motion = s.motion;
        EXPECT_EQ(pointerStep(follow, s.system, s.drawn, 2.0f), s.expected) << s.what;
        EXPECT_FALSE(follow.moved) << s.what;
        EXPECT_EQ(follow.motion, (P{0, 0})) << s.what;
    }
}

TEST(PointerFollow, SystemPointerPutUnderTheDrawnOneIsNotTakenForAnAbsoluteMove) {
    PointerFollow follow;
    follow.lastSystem = P{50, 50};
    follow.moved = true;
    follow.motion = {20, 0};
    ASSERT_EQ(pointerStep(follow, {62, 50}, {70, 50}, 1.0f), PointerStep::moveSystem);
    // The next frame sees the system's pointer where it was warped.
    EXPECT_EQ(pointerStep(follow, {70, 50}, {70, 50}, 1.0f), PointerStep::none);
    EXPECT_EQ(follow.lastSystem, (P{70, 50}));
}

TEST(PointerFollow, MovesOfADeviceThatPlacesThePointerAreFollowed) {
    // The same frame as a hand move at x2 (the system's pointer 20 on, the
    // drawn one 40): from the test device the system's place is taken.
    PointerFollow follow;
    follow.lastSystem = P{100, 100};
    follow.moved = true;
    follow.motion = {40, 0};
    follow.placed = true;
    EXPECT_EQ(pointerStep(follow, {120, 100}, {140, 100}, 2.0f), PointerStep::adoptSystem);
    EXPECT_FALSE(follow.placed);
    follow.moved = true;
    follow.motion = {40, 0};
    EXPECT_EQ(pointerStep(follow, {140, 100}, {160, 100}, 2.0f), PointerStep::moveSystem);

    const struct {
        const char* name;
        bool places;
    } devices[] = {{"Virtual core XTEST pointer", true},
                   {"xtest pointer", true},
                   {"Logitech USB Optical Mouse", false},
                   {"", false},
                   {"XTES", false}};
    for (const auto& d : devices)
        EXPECT_EQ(placesPointer(d.name), d.places) << d.name;
}

} // namespace
} // namespace qorsdl
