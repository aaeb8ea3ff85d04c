// The netstat box's counting (frame rate samples, the datagram graph) and
// its drawing on a software renderer.
#include "qorsdl/src/screens/netstat_overlay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace qorsdl {
namespace {

TEST(NetstatOverlay, TheFirstRateSampleComesOnTheEleventhCall) {
    NetstatOverlay n;
    std::vector<std::uint32_t> rates;
    for (int call = 1; call <= 21; ++call) {
        n.count(1000 + 20 * static_cast<std::uint64_t>(call - 1), 0, 0); // 50 frames a second
        rates.push_back(n.fps());
    }
    for (int call = 1; call <= 10; ++call)
        EXPECT_EQ(rates[static_cast<std::size_t>(call - 1)], 0U) << call;
    EXPECT_EQ(rates[10], 50U); // 10 frames over 200 ms
    EXPECT_EQ(rates[20], 50U);
    // The clock standing still keeps the last rate.
    NetstatOverlay still;
    for (int call = 1; call <= 11; ++call)
        still.count(500, 0, 0);
    EXPECT_EQ(still.fps(), 0U);
}

std::vector<std::int32_t> bars(const NetstatOverlay& n) {
    std::vector<std::int32_t> out;
    for (int i = 1; i <= 30; ++i)
        out.push_back(n.bar(i));
    return out;
}

TEST(NetstatOverlay, DatagramsFillOneBarPerThreeGameFrames) {
    struct Step {
        std::uint64_t updateId;
        std::uint32_t gameFrame;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::int32_t> newest; // the last bars, newest last (the bar being filled is not shown)
    };
    const Case cases[] = {
        {"a datagram every game frame: 3 to a bar", {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}, {3, 3}},
        {"the first call only sets the frame", {{9, 10}}, {0}},
        {"the same count is counted once", {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}}, {1, 0}},
        {"a frame that does not advance counts nothing, the next does",
         {{1, 1}, {2, 1}, {2, 1}, {3, 2}, {3, 3}, {3, 4}},
         {1}},
        {"a call counts one datagram however far it steps", {{1, 1}, {2, 3}, {2, 4}}, {1}},
    };
    for (const Case& c : cases) {
        NetstatOverlay n;
        for (const Step& s : c.steps)
            n.count(0, s.updateId, s.gameFrame);
        const auto all = bars(n);
        const std::vector<std::int32_t> tail(all.end() - static_cast<std::ptrdiff_t>(c.newest.size()), all.end());
        EXPECT_EQ(tail, c.newest) << c.what;
    }
}

TEST(NetstatOverlay, AJumpAdvancesAtMostThirtySteps) {
    NetstatOverlay n;
    n.count(0, 0, 1);
    for (std::uint32_t f = 2; f <= 31; ++f)
        n.count(0, f, f); // 30 frames, a datagram each: 10 full bars
    EXPECT_EQ(bars(n), (std::vector<std::int32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                  0, 0, 0, 0, 0, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}));
    n.count(0, 100, 1000); // a jump of 969 frames: 30 steps, 10 bars; one datagram in the first
    EXPECT_EQ(bars(n), (std::vector<std::int32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 3, 3, 3,
                                                  3, 3, 3, 3, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(NetstatOverlay, ValueColours) {
    const std::pair<std::uint16_t, std::uint32_t> cases[] = {
        {0, 0x00FF00}, {249, 0x00FF00}, {250, 0x00FFFF}, {499, 0x00FFFF}, {500, 0x0000FF}, {65535, 0x0000FF},
    };
    for (const auto& [value, colour] : cases)
        EXPECT_EQ(NetstatOverlay::valueColour(value), colour) << value;
}

TEST(NetstatOverlay, DrawsTheBoxAndBarsOnlyWhenShown) {
    SDL_Surface* surface = SDL_CreateSurface(640, 480, SDL_PIXELFORMAT_RGBA32);
    ASSERT_TRUE(surface);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_TRUE(renderer);
    auto pixel = [&](int x, int y) {
        SDL_FlushRenderer(renderer);
        std::uint8_t r, g, b, a;
        SDL_ReadSurfacePixel(surface, x, y, &r, &g, &b, &a);
        return std::array<int, 3>{r, g, b};
    };
    auto clear = [&] {
        SDL_SetRenderDrawColor(renderer, 200, 200, 200, 255);
        SDL_RenderClear(renderer);
    };
    NetstatOverlay n;
    clear();
    for (std::uint32_t f = 1; f <= 10; ++f)
        n.draw(renderer, nullptr, 640, 480, f, 1.0f, f, 0);
    EXPECT_EQ(pixel(130, 450), (std::array<int, 3>{200, 200, 200})); // hidden: nothing drawn
    n.visible = true;
    n.draw(renderer, nullptr, 640, 480, 11, 1.0f, 11, 0);
    const int top = 480 - 37;
    EXPECT_EQ(pixel(121, top), (std::array<int, 3>{8, 8, 8})); // the outline
    auto halfGrey = [](const std::array<int, 3>& c) {
        return std::abs(c[0] - 100) <= 1 && c[0] == c[1] && c[1] == c[2];
    };
    EXPECT_TRUE(halfGrey(pixel(130, top + 5))); // half black over the grey
    // Three full bars, newest at the right; the bar being filled (1 so far) isn't drawn.
    EXPECT_EQ(pixel(151, top + 16), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(pixel(149, top + 14), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(pixel(148, top + 16), (std::array<int, 3>{0, 0, 0})); // the graph's base
    EXPECT_TRUE(halfGrey(pixel(150, top + 13)));
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(surface);
}

} // namespace
} // namespace qorsdl
