// The pointer ring: who is hostile, its radius, colours and bands.
#include "qorsdl/src/overlays/pointer_ring.h"

#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/live/tests/live_fixture.h"
#include "qorsdl/src/live/world_queries.h"
#include "qorsdl/src/overlays/tests/pixels.h"

#include <gtest/gtest.h>

#include <limits>

namespace qorsdl {
namespace {

TEST(PointerRing, HostileUnlessAFriend) {
    std::set<std::uint16_t> friends;
    EXPECT_TRUE(hostileThing(live_class::Monster, friends, 7));
    EXPECT_TRUE(hostileThing(live_class::Player, friends, 7));
    EXPECT_FALSE(hostileThing(live_class::Immobile, friends, 7));
    friends.insert(7); // MSG_OBJECT_FRIEND_ADD
    EXPECT_FALSE(hostileThing(live_class::Monster, friends, 7));
    EXPECT_TRUE(hostileThing(live_class::Monster, friends, 8));
}

TEST(PointerRing, RadiusSegmentsAndTriggers) {
    TypeArt art;
    EXPECT_EQ(ringRadius(art), 6); // no size
    art.extentRadius = 10.7f;
    EXPECT_EQ(ringRadius(art), 16);
    art.extentIsBox = true;
    art.extentSize = {20, 11};
    EXPECT_EQ(ringRadius(art), 21); // the mean side, 15.5, whole
    art.extentSize = {std::numeric_limits<float>::quiet_NaN(), 1};
    EXPECT_EQ(ringRadius(art), 6);
    EXPECT_EQ(ringSegments(2), 32);
    EXPECT_EQ(ringSegments(100), 75);
    EXPECT_EQ(ringSegments(1e9f), 256);
    EXPECT_EQ(ringSegments(std::numeric_limits<float>::quiet_NaN()), 32);
    TypeArt plate;
    plate.classes = live_class::Trigger;
    EXPECT_FALSE(ringAround(1, 0, 0, plate, false, 10).shown);
    EXPECT_TRUE(ringAround(1, 0, 0, art, false, 10).shown);
}

TEST(PointerRing, ColoursFlickerTheSameOnEveryClient) {
    const std::uint32_t reds[] = {0xFF000064u, 0xFF0000FFu};
    const std::uint32_t others[] = {0xFFFFFFFFu, 0xFFFFA000u, 0xFFFF0000u};
    std::set<std::uint32_t> seen;
    for (std::uint32_t f = 0; f < 60; ++f) {
        EXPECT_EQ(ringColour(42, f, true), ringColour(42, f, true));
        const std::uint32_t h = ringColour(42, f, true);
        EXPECT_TRUE(h == reds[0] || h == reds[1]) << std::hex << h;
        const std::uint32_t c = ringColour(42, f, false);
        EXPECT_TRUE(c == others[0] || c == others[1] || c == others[2]) << std::hex << c;
        seen.insert(c);
    }
    EXPECT_EQ(seen.size(), 3u); // it flickers from frame to frame
    // k = ((7 x 0x9E37) ^ (3 x 0x9E3779B1)) >> 16 in 32 bits.
    const std::uint32_t k = ((7u * 0x9E37u) ^ (3u * 0x9E3779B1u)) >> 16;
    EXPECT_EQ(ringColour(7, 3, true), (k & 1) ? reds[1] : reds[0]);
    EXPECT_EQ(ringColour(7, 3, false), others[k % 3]);
}

TEST(PointerRing, DrawsItsBandsAroundTheCentre) {
    test::LiveTarget target(320, 240);
    ASSERT_TRUE(target.renderer);
    test::clear(target.renderer, {0, 0, 0});
    PointerRing ring;
    ring.x = 500;
    ring.y = 500;
    ring.radius = 20;
    ring.colour = 0xFF0000FFu;
    ring.shown = true;
    drawRing(target.renderer, Camera{500, 500, 2, 320, 240}, ring);
    // The full band at 40 pixels from (160, 120), the half bands beside it.
    EXPECT_GT(test::countColour(target.renderer, target.surface, {255, 0, 0}, 195, 110, 205, 130, 2), 5);
    EXPECT_EQ(test::countColour(target.renderer, target.surface, {0, 0, 0}, 140, 100, 180, 140), 40 * 40);
    ring.shown = false;
    test::clear(target.renderer, {0, 0, 0});
    drawRing(target.renderer, Camera{500, 500, 2, 320, 240}, ring);
    EXPECT_EQ(test::countColour(target.renderer, target.surface, {0, 0, 0}, 0, 0, 320, 240), 320 * 240);
}

} // namespace
} // namespace qorsdl
