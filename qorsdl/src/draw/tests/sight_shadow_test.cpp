// The sight's shadow on SDL's software renderer: what lies outside the
// polygon turns black, what lies inside keeps its colour, too small a
// polygon draws nothing, and the texture is made once per target size.

#include "qorsdl/src/draw/sight_shadow.h"

#include "qorsdl/src/draw/tests/draw_test_access.h"
#include "qorsdl/src/draw/tests/software_target.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qorsdl {
namespace {

void fill(test::SoftwareTarget& t, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    SDL_SetRenderDrawColor(t.renderer, r, g, b, 255);
    SDL_RenderClear(t.renderer);
}

// A five-pointed star around (50, 50) in a 100 × 100 view at zoom 1.
std::vector<float> star() {
    std::vector<float> p;
    for (int i = 0; i < 10; ++i) {
        const double a = i * 3.14159265358979 / 5;
        const double r = i % 2 == 0 ? 45 : 18;
        p.push_back(static_cast<float>(50 + r * std::cos(a)));
        p.push_back(static_cast<float>(50 + r * std::sin(a)));
    }
    return p;
}

ShadowInput view(const std::vector<float>& polygon, int size = 100) {
    ShadowInput in;
    in.cameraX = in.cameraY = static_cast<float>(size) / 2;
    in.outputWidth = in.outputHeight = size;
    in.eyeX = in.eyeY = 50;
    in.polygon = polygon;
    return in;
}

// Drawn through a texture of twice the target's size or of its own size,
// the shadow falls in the same place.
TEST(SightShadow, BlackensOutsideTheStarOnly) {
    for (const int supersample : {2, 1}) {
        test::SoftwareTarget t(100, 100);
        ASSERT_NE(t.renderer, nullptr);
        fill(t, 200, 150, 100);
        ShadowTexture shadow;
        const std::vector<float> polygon = star();
        ShadowInput in = view(polygon);
        in.supersample = supersample;
        drawShadow(t.renderer, shadow, in);
        ASSERT_NE(shadow.texture(), nullptr);
        EXPECT_EQ(shadow.width(), 100 * supersample);
        // Inside: the centre, along the points' arms.
        for (const auto& [x, y] : {std::pair{50, 50}, std::pair{85, 50}, std::pair{60, 58}, std::pair{45, 45}}) {
            const auto p = t.pixel(x, y);
            EXPECT_GE(p[0], 190) << supersample << ": " << x << "," << y;
            EXPECT_GE(p[1], 140) << supersample << ": " << x << "," << y;
        }
        // Outside: the corners and between two points.
        for (const auto& [x, y] : {std::pair{2, 2}, std::pair{97, 97}, std::pair{75, 75}, std::pair{50, 97}}) {
            const auto p = t.pixel(x, y);
            EXPECT_LE(p[0], 10) << supersample << ": " << x << "," << y;
            EXPECT_LE(p[1], 10) << supersample << ": " << x << "," << y;
        }
    }
}

TEST(SightShadow, SoftEdgesDarkenInsideAlongTheBreaks) {
    int nearEdgeAt[2] = {0, 0};
    for (const int supersample : {2, 1}) {
        test::SoftwareTarget t(100, 100);
        fill(t, 200, 200, 200);
        ShadowTexture shadow;
        const std::vector<float> square{10, 10, 90, 10, 90, 90, 10, 90};
        // The left edge jumps; its normal points right, into the polygon.
        const std::vector<ShadowEdge> breaks{{10, 90, 10, 10, 1, 0}};
        ShadowInput in = view(square);
        in.breaks = breaks;
        in.softEdge = true;
        in.supersample = supersample;
        drawShadow(t.renderer, shadow, in);
        const auto nearEdge = t.pixel(12, 50), inside = t.pixel(50, 50), outside = t.pixel(5, 50);
        EXPECT_LT(nearEdge[0], inside[0]) << supersample;
        EXPECT_GE(inside[0], 190) << supersample;
        EXPECT_LE(outside[0], 10) << supersample;
        nearEdgeAt[supersample - 1] = nearEdge[0];
    }
    // The band's darkening is the same through either texture.
    EXPECT_NEAR(nearEdgeAt[0], nearEdgeAt[1], 24);
}

TEST(SightShadow, TooFewVerticesLeaveTheTarget) {
    test::SoftwareTarget t(40, 30);
    for (const std::size_t vertices : {0u, 1u, 2u}) {
        fill(t, 10, 200, 30);
        const std::vector<uint8_t> before = t.pixels(0, 0, 40, 30);
        ShadowTexture shadow;
        std::vector<float> polygon;
        for (std::size_t i = 0; i < vertices; ++i) {
            polygon.push_back(static_cast<float>(5 + 10 * i));
            polygon.push_back(5);
        }
        drawShadow(t.renderer, shadow, view(polygon, 40));
        EXPECT_EQ(t.pixels(0, 0, 40, 30), before) << vertices;
        EXPECT_EQ(shadow.texture(), nullptr);
    }
}

TEST(SightShadow, TheTextureFollowsTheTargetSize) {
    test::SoftwareTarget t(100, 100);
    ShadowTexture shadow;
    const std::vector<float> polygon = star();
    drawShadow(t.renderer, shadow, view(polygon));
    drawShadow(t.renderer, shadow, view(polygon));
    EXPECT_EQ(ShadowTextureTestAccess::creations(shadow), 1u);
    EXPECT_EQ(shadow.width(), 200);
    // Drawing into a smaller target texture: made again once, then kept.
    SDL_Texture* target = SDL_CreateTexture(t.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, 64, 48);
    ASSERT_NE(target, nullptr);
    SDL_SetRenderTarget(t.renderer, target);
    drawShadow(t.renderer, shadow, view(polygon));
    drawShadow(t.renderer, shadow, view(polygon));
    EXPECT_EQ(SDL_GetRenderTarget(t.renderer), target);
    SDL_SetRenderTarget(t.renderer, nullptr);
    SDL_DestroyTexture(target);
    EXPECT_EQ(ShadowTextureTestAccess::creations(shadow), 2u);
    EXPECT_EQ(shadow.width(), 128);
    EXPECT_EQ(shadow.height(), 96);
}

// At the target's own size a frame whose shadow is the last one's lays the
// kept picture over without drawing it again, to the picture a fresh
// texture gives, over whatever the target holds; a moved eye, another
// polygon, the soft edge or another clip draw it afresh.
TEST(SightShadow, TheSameShadowIsLaidAgainWithoutDrawingIt) {
    test::SoftwareTarget t(100, 100);
    const std::vector<float> polygon = star();
    const std::vector<float> square{10, 10, 90, 10, 90, 90, 10, 90};
    const std::vector<ShadowEdge> breaks{{10, 90, 10, 10, 1, 0}};
    auto input = [&](const std::vector<float>& p, float eye) {
        ShadowInput in = view(p);
        in.supersample = 1;
        in.eyeX = eye;
        return in;
    };
    auto fresh = [&](const ShadowInput& in, std::uint8_t grey, const SDL_Rect* clip) {
        fill(t, grey, grey, grey);
        SDL_SetRenderClipRect(t.renderer, clip);
        ShadowTexture own;
        drawShadow(t.renderer, own, in);
        SDL_SetRenderClipRect(t.renderer, nullptr);
        return t.pixels(0, 0, 100, 100);
    };
    ShadowTexture kept;
    auto again = [&](const ShadowInput& in, std::uint8_t grey, const SDL_Rect* clip) {
        fill(t, grey, grey, grey);
        SDL_SetRenderClipRect(t.renderer, clip);
        drawShadow(t.renderer, kept, in);
        SDL_SetRenderClipRect(t.renderer, nullptr);
        return t.pixels(0, 0, 100, 100);
    };
    const SDL_Rect left{0, 0, 50, 100};
    ShadowInput soft = input(square, 50);
    soft.breaks = breaks;
    soft.softEdge = true;
    struct Step {
        ShadowInput in;
        const SDL_Rect* clip;
        std::uint32_t drawings;
    };
    const Step steps[] = {
        {input(polygon, 50), nullptr, 1},
        {input(polygon, 50), nullptr, 1},
        {input(polygon, 52), nullptr, 2},
        {input(square, 52), nullptr, 3},
        {input(square, 52), &left, 4},
        {input(square, 52), &left, 4},
        {soft, &left, 5},
        {soft, &left, 5},
        {input(square, 52), nullptr, 6},
    };
    std::uint8_t grey = 120;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        grey = static_cast<std::uint8_t>(grey + 17);
        const auto want = fresh(steps[i].in, grey, steps[i].clip);
        EXPECT_EQ(again(steps[i].in, grey, steps[i].clip), want) << i;
        EXPECT_EQ(ShadowTextureTestAccess::drawings(kept), steps[i].drawings) << i;
    }
    EXPECT_EQ(ShadowTextureTestAccess::creations(kept), 1u);
}

TEST(SightShadow, ARefusedTextureIsTriedAgain) {
    test::SoftwareTarget t(100, 100);
    ShadowTexture shadow;
    // Far beyond any renderer's texture limit: refused, and nothing remembered.
    EXPECT_EQ(shadow.ensure(t.renderer, 1 << 20, 1 << 20), nullptr);
    EXPECT_EQ(shadow.width(), 0);
    EXPECT_NE(shadow.ensure(t.renderer, 200, 200), nullptr);
    EXPECT_EQ(ShadowTextureTestAccess::creations(shadow), 1u);
}

} // namespace
} // namespace qorsdl
