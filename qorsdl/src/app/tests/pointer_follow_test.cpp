#include "qorsdl/src/app/pointer_follow.h"

#include <gtest/gtest.h>

#include <optional>

namespace qorsdl {
namespace {

using P = std::array<float, 2>;
constexpr P kWindow{1280, 800};

TEST(PointerFollow, TheDrawnPointerIsTheSystemsAfterEveryPlacingAndAMouseKeepsTheGamesSpeed) {
    struct Step {
        const char* what;
        P system;                // the system's pointer this step
        std::optional<P> counts; // raw counts of a mouse (none: none can be read)
        P drawn;                 // where the drawn pointer is after the step
        bool warp;               // the system's pointer is put there
    };
    // One run of steps at speed x2 with the system's acceleration off: each
    // step sees the pointers as the previous one left them.
    const Step steps[] = {
        {"first step: the drawn pointer starts at the system's", {100, 80}, P{0, 0}, {100, 80}, false},
        {"a place given, no mouse motion", {400, 300}, P{0, 0}, {400, 300}, false},
        {"another, far", {1200, 700}, P{0, 0}, {1200, 700}, false},
        {"a place given where no raw motion can be read", {799, 309}, std::nullopt, {799, 309}, false},
        {"a hand move: twice the raw counts, the system's pointer put there", {809, 314}, P{10, 5}, {819, 319}, true},
        {"a place given in the same step as a hand move the other way", {40, 30}, P{6, 6}, {40, 30}, false},
        {"a place given far beyond a small hand move", {600, 30}, P{2, 0}, {600, 30}, false},
        {"a hand move the system accelerated: the raw counts count", {606, 33}, P{2, 1}, {604, 32}, true},
        {"a hand move that ends off the window is held at its edge", {1279, 32}, P{400, 0}, {1279, 32}, false},
        {"a place given back inside", {640, 400}, P{0, 0}, {640, 400}, false},
    };
    PointerFollow follow;
    for (const Step& s : steps) {
        const PointerPlace place = pointerStep(follow, s.system, s.counts, 2.0f, false, kWindow);
        EXPECT_EQ(place.at, s.drawn) << s.what;
        EXPECT_EQ(place.warp, s.warp) << s.what;
        EXPECT_EQ(follow.left, s.drawn) << s.what;
    }
}

TEST(PointerFollow, WithTheSystemsAccelerationItsMoveIsScaled) {
    PointerFollow follow;
    pointerStep(follow, {100, 100}, P{0, 0}, 1.5f, true, kWindow);
    // Four counts the system made eight points of: twelve at x1.5.
    PointerPlace place = pointerStep(follow, {108, 100}, P{4, 0}, 1.5f, true, kWindow);
    EXPECT_EQ(place.at, (P{112, 100}));
    EXPECT_TRUE(place.warp);
    // The next step sees the system's pointer where it was put: nothing moves.
    place = pointerStep(follow, {112, 100}, P{0, 0}, 1.5f, true, kWindow);
    EXPECT_EQ(place.at, (P{112, 100}));
    EXPECT_FALSE(place.warp);
    // At x1 the system's own move is the drawn one: no warp at all.
    place = pointerStep(follow, {117, 97}, P{3, -2}, 1.0f, true, kWindow);
    EXPECT_EQ(place.at, (P{117, 97}));
    EXPECT_FALSE(place.warp);
    // Fractions of a point are kept from step to step: four counts at
    // x1.25, each a point of the system's, are five points.
    follow = {};
    pointerStep(follow, {10, 10}, P{0, 0}, 1.25f, false, kWindow);
    for (const float system : {11.0f, 12.0f, 13.0f, 14.0f})
        place = pointerStep(follow, {system, 10}, P{1, 0}, 1.25f, false, kWindow);
    EXPECT_FLOAT_EQ(place.at[0], 15.0f);
    EXPECT_TRUE(place.warp);
}

TEST(PointerFollow, TheServersTestDevicePlacesThePointer) {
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
