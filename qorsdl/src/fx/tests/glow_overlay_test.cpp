#include "qorsdl/src/fx/glow_overlay.h"

#include <gtest/gtest.h>

#include <limits>

namespace qorsdl {
namespace {

// Steps until the glow dies (or the limit); the sizes it went through.
std::vector<int> sizesUntilDeath(GlowOverlay& o, int limit = 100) {
    std::vector<int> sizes;
    for (int i = 0; i < limit && !o.glows().empty(); ++i) {
        sizes.push_back(o.glows()[0].size);
        o.step(640, 480);
    }
    return sizes;
}

TEST(GlowOverlay, SizeChanges) {
    // Pull 0 and countdown 0: shrinks by one every 3 steps, then dies.
    GlowOverlay o;
    o.spawn(0, 100, 100, 0, 0, 0, 2, 0, 0, 0);
    EXPECT_EQ(o.glows()[0].phase, 2);
    EXPECT_EQ(sizesUntilDeath(o), (std::vector<int>{2, 2, 2, 1, 1, 1}));

    // A pull and countdown 0: the size stays until the glow leaves the area.
    GlowOverlay falling;
    falling.spawn(1, 100, 100, 0, 0, 1, 3, 0, 0, 0);
    const auto sizes = sizesUntilDeath(falling);
    EXPECT_GT(sizes.size(), 20u);
    EXPECT_EQ(std::count(sizes.begin(), sizes.end(), 3), static_cast<long>(sizes.size()));

    // Phase 1 at size 3 grows to 4, then shrinks.
    GlowOverlay growing;
    growing.spawn(2, 100, 100, 0, 0, 1, 3, 1, 1, 0);
    EXPECT_EQ(sizesUntilDeath(growing), (std::vector<int>{3, 4, 3, 2, 1}));
}

TEST(GlowOverlay, GlowsDieAtTheEdges) {
    struct Case {
        int x, y;
        bool dies;
    };
    for (const Case c : {Case{0, 10, true}, Case{10, 0, true}, Case{640, 10, true}, Case{10, 480, true},
                         Case{-5, 10, true}, Case{1, 1, false}, Case{639, 479, false}}) {
        GlowOverlay o;
        o.spawn(3, c.x, c.y, 0, 0, 1, 3, 0, 0, 0);
        o.step(640, 480);
        EXPECT_EQ(o.glows().empty(), c.dies) << c.x << "," << c.y;
    }
    GlowOverlay o;
    o.spawn(5, 10, 10, 0, 0, 0, 3, 0, 0, 0); // no such colour
    EXPECT_TRUE(o.glows().empty());
}

TEST(GlowOverlay, DrawStepsAtMostEightFrames) {
    GlowOverlay o;
    o.spawn(0, 100, 100, 1, 0, 1, 3, 0, 0, 0);
    o.advanceTo(50, 640, 480); // the first only sets the clock
    EXPECT_EQ(o.glows()[0].x >> 16, 100);
    o.advanceTo(70, 640, 480);
    EXPECT_EQ(o.glows()[0].x >> 16, 108);
    EXPECT_EQ(o.lastStep, 70u);
    o.advanceTo(71, 640, 480);
    EXPECT_EQ(o.glows()[0].x >> 16, 109);
}

TEST(GlowOverlay, PressBurstsAndTrails) {
    GlowOverlay o;
    int presses = 0;
    const auto press = [&] { ++presses; };
    o.followPointer(5, 5, true, press);
    EXPECT_EQ(o.glows().size(), 75u);
    o.followPointer(5, 5, true, press); // held: no second burst
    EXPECT_EQ(o.glows().size(), 75u);
    o.followPointer(5, 5, false, press);
    o.followPointer(5, 5, true, press);
    EXPECT_EQ(o.glows().size(), 150u);
    EXPECT_EQ(presses, 2);
    for (const auto& g : o.glows())
        EXPECT_TRUE(g.trail && g.kind == 4 && g.phase == 2);

    GlowOverlay trail;
    trail.followPointer(8, 0, false, {}); // 8 units: no tracking yet
    EXPECT_TRUE(trail.glows().empty());
    trail.followPointer(9, 0, false, {}); // above 8: tracking starts, no glows
    EXPECT_TRUE(trail.glows().empty());
    trail.followPointer(20, 0, false, {}); // 20 units while tracking: 5 glows
    EXPECT_EQ(trail.glows().size(), 5u);
    for (const auto& g : trail.glows()) {
        EXPECT_GE(g.x >> 16, 0);
        EXPECT_LE(g.x >> 16, 20);
    }
}

TEST(GlowOverlay, CapAndRandom) {
    GlowOverlay o;
    for (int i = 0; i < 2100; ++i)
        o.spawn(0, i + 1, 10, 0, 0, 1, 3, 0, 0, 1);
    ASSERT_EQ(o.glows().size(), GlowOverlay::kMaxGlows);
    EXPECT_EQ(o.glows().front().x >> 16, 2100 - 2048 + 1); // the oldest went
    for (int i = 0; i < 20; ++i)
        o.step(4000, 480);
    EXPECT_LE(o.glows().size(), GlowOverlay::kMaxGlows);

    GlowOverlay r;
    EXPECT_EQ(r.random(5, 5), 5);
    EXPECT_EQ(r.random(9, 2), 9);
    EXPECT_EQ(r.seed, GlowOverlay::kSeed); // no draw
    for (int i = 0; i < 100; ++i) {
        const int v = r.random(-5, 5);
        EXPECT_TRUE(v >= -5 && v <= 5) << v;
    }
    // The widest range does not overflow into a division by zero.
    const int wide = r.random(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    EXPECT_GE(wide, std::numeric_limits<int>::min());
}

TEST(GlowOverlay, HaloTexture) {
    const auto alpha = glowHaloAlpha();
    ASSERT_EQ(alpha.size(), 64u * 64u);
    for (int i : {31, 32})
        for (int j : {31, 32})
            EXPECT_EQ(alpha[static_cast<std::size_t>(i * 64 + j)], 244);
    for (int i : {0, 63})
        for (int j : {0, 63})
            EXPECT_EQ(alpha[static_cast<std::size_t>(i * 64 + j)], 0);
}

TEST(GlowOverlay, DrawsOnASoftwareRenderer) {
    SDL_Surface* surface = SDL_CreateSurface(320, 240, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr);
    {
        GlowOverlay o;
        o.spawn(3, 160, 120, 0, 0, 1, 6, 0, 0, 0);
        o.draw(renderer, 1, true, 1, 0, 0, 320, 240);
        SDL_RenderPresent(renderer);
        const auto* px = static_cast<const std::uint32_t*>(surface->pixels);
        const std::uint32_t centre = px[120 * (surface->pitch / 4) + 160];
        EXPECT_NE(centre & 0xFFFFFFu, 0u); // the dot and its halo lit the middle
        EXPECT_NE(o.haloTexture(renderer), nullptr);
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(surface);
}

} // namespace
} // namespace qorsdl
