#include "server/motion/wall_grid.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include <cmath>

#include <gtest/gtest.h>

namespace qor::server {
namespace {

ServerObject& viewer(World& w, std::uint32_t id, float viewX, float viewY) {
    ServerObject& o = *w.objectSlot(id).first;
    o.id = id;
    o.playerData.make();
    o.playerData->viewX = viewX;
    o.playerData->viewY = viewY;
    return o;
}

TEST(ScreenShake, StrengthFallsWithTheDistanceOfEachView) {
    World w;
    viewer(w, 10, 500, 500);
    viewer(w, 11, 800, 500); // exactly 300 away: nothing
    viewer(w, 12, 650, 500); // halfway: 1 - 0.25
    ServerObject& npc = *w.objectSlot(13).first;
    npc.id = 13;
    npc.x = npc.y = 500;
    w.jiggle(300, 500, 500);
    ASSERT_EQ(w.clientMessages.size(), 2u);
    EXPECT_EQ(w.clientMessages[0].bytes, (std::vector<std::uint8_t>{0x97, 300 & 0xFF}));
    EXPECT_EQ(w.clientMessages[0].target, 10u);
    EXPECT_EQ(w.clientMessages[0].reliable, 0);
    EXPECT_EQ(w.clientMessages[1].bytes, (std::vector<std::uint8_t>{0x97, 225}));
    EXPECT_EQ(w.clientMessages[1].target, 12u);
    w.clientMessages.clear();
    w.jiggle(100, std::nanf(""), 500);
    EXPECT_TRUE(w.clientMessages.empty());
}

TEST(ClearSpots, AnOpenRoomAnswersAtTheRadiusWithOneDraw) {
    World w;
    for (std::uint32_t seed : {1u, 2u, 77u}) {
        std::minstd_rand rng(seed), copy(seed);
        const RayPoint p = w.clearPointNear(rng, 1000, 1000, 50);
        EXPECT_NEAR(std::hypot(p.x - 1000.0, p.y - 1000.0), 50.0, 1e-3);
        const float angle = randomFloat(copy, -3.1415927f, 3.1415927f) + 1.8849557f;
        EXPECT_NEAR(p.x, 1000 + 50 * std::cos(angle), 1e-3);
        EXPECT_EQ(rng(), copy());
    }
}

TEST(ClearSpots, WallsAllRoundGiveThePointItself) {
    World w;
    w.wallMaterialFlags = {1};
    for (std::int32_t a = -2; a <= 2; ++a) {
        const std::int32_t b = 2 - std::abs(a);
        w.makeWallCell(20 + a, 20 + b).first->facing = 2;
        w.makeWallCell(20 + a, 20 - b).first->facing = 2;
    }
    const float c = 20 * 23 + 11.5f;
    std::minstd_rand rng(5);
    const RayPoint far = w.clearPointNear(rng, c + 30, c, 6400);
    EXPECT_EQ(far.x, c + 30);
    EXPECT_EQ(far.y, c);
    // With room inside, the tries spiral inward until one fits.
    const RayPoint near = w.clearPointNear(rng, c + 30, c, 3200);
    EXPECT_LT(std::hypot(near.x - (c + 30.0), near.y - c), 100.0);
    EXPECT_TRUE(w.traceRay(1, nullptr, c + 30, c, near.x, near.y));
    // The seam moves the caller's point.
    float x = 1000, y = 1000;
    w.seams->motion->clearPointNear(w, rng, x, y, 40);
    EXPECT_NEAR(std::hypot(x - 1000.0, y - 1000.0), 40.0, 1e-3);
}

} // namespace
} // namespace qor::server
