// The dots, soft quads, lines and glow lines, read back from a software
// renderer in the stock look and recorded through a stand-in GPU layer in the
// smooth looks.
#include "qorsdl/src/fx/dots.h"
#include "qorsdl/src/fx/glow.h"
#include "qorsdl/src/fx/lines.h"
#include "qorsdl/src/fx/tests/fx_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <string>
#include <vector>

namespace qorsdl {
namespace {

using fxtest::Canvas;
using fxtest::cornerCamera;
using Picture = std::vector<std::string>;

Picture dotPicture(int size, float zoom = 1) {
    Canvas c(24, 24);
    SDL_SetRenderDrawColor(c.renderer, 255, 255, 255, 255);
    drawDot(c.renderer, cornerCamera(24, 24, zoom), size, 10.7f / zoom * zoom, 10.2f);
    return c.picture(5, 5, 11, 11);
}

TEST(StockDots, SizesZeroToSixAreThePixelShapesAtTheFlooredPoint) {
    const std::vector<Picture> expected = {
        // 0 and 1: the pixel (10, 10).
        {"...........", "...........", "...........", "...........", "...........", ".....#.....", "...........",
         "...........", "...........", "...........", "..........."},
        {"...........", "...........", "...........", "...........", "...........", ".....#.....", "...........",
         "...........", "...........", "...........", "..........."},
        {"...........", "...........", "...........", "...........", "...........", ".....##....", ".....##....",
         "...........", "...........", "...........", "..........."},
        {"...........", "...........", "...........", "...........", ".....#.....", "....###....", ".....#.....",
         "...........", "...........", "...........", "..........."},
        {"...........", "...........", "...........", "...........", ".....##....", "....####...", "....####...",
         ".....##....", "...........", "...........", "..........."},
        {"...........", "...........", "...........", "....###....", "...#####...", "...#####...", "...#####...",
         "....###....", "...........", "...........", "..........."},
        {"...........", "...........", "...........", ".....##....", "....####...", "...######..", "...######..",
         "....####...", ".....##....", "...........", "..........."},
    };
    for (int size = 0; size <= 6; ++size)
        EXPECT_EQ(dotPicture(size), expected[static_cast<std::size_t>(size)]) << "size " << size;
}

TEST(StockDots, LargeSizesAreRoundRowsAboutThePoint) {
    auto widths = [](const Picture& p) {
        std::vector<int> w;
        for (const auto& row : p) {
            const int n = static_cast<int>(std::count(row.begin(), row.end(), '#'));
            if (n)
                w.push_back(n);
        }
        return w;
    };
    EXPECT_EQ(widths(dotPicture(7)), (std::vector<int>{1, 5, 5, 7, 5, 5, 1}));
    EXPECT_EQ(widths(dotPicture(8)), (std::vector<int>{1, 5, 7, 7, 9, 7, 7, 5, 1}));
    // Centred on the floored point: the middle row of size 8 spans 6..14.
    EXPECT_EQ(dotPicture(8)[5], ".#########.");
}

TEST(StockDots, TheCameraScalesWorldPixels) {
    Canvas c(24, 24);
    SDL_SetRenderDrawColor(c.renderer, 255, 255, 255, 255);
    drawDot(c.renderer, cornerCamera(24, 24, 2), 1, 3.9f, 4);
    EXPECT_EQ(c.picture(5, 7, 4, 3), (Picture{"....", ".##.", ".##."}));
    EXPECT_EQ(c.litCount(), 4);
}

TEST(StockLines, OnePixelThickAlongTheMinorAxis) {
    Canvas c(24, 24);
    const Camera cam = cornerCamera(24, 24);
    drawLine(c.renderer, cam, packColour(255, 0, 0), {2, 3}, {10, 3});
    drawLine(c.renderer, cam, packColour(0, 255, 0), {4, 6}, {4, 12});
    const Picture p = c.picture(0, 0, 12, 13);
    EXPECT_EQ(p[3], "..########..");
    for (int y = 6; y < 12; ++y)
        EXPECT_EQ(p[static_cast<std::size_t>(y)], "....#.......") << y;
    EXPECT_EQ(c.at(2, 3) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(c.at(4, 8) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(c.litCount(), 8 + 6);
    // A segment of no length has no area in the stock look.
    Canvas d(8, 8);
    drawLine(d.renderer, cornerCamera(8, 8), packColour(255, 255, 255), {3, 3}, {3, 3});
    EXPECT_EQ(d.litCount(), 0);
}

TEST(StockLines, ListsDrawEverySegment) {
    Canvas one(24, 24), many(24, 24);
    const Camera cam = cornerCamera(24, 24);
    const Segment segments[] = {{1, 1, 9, 5}, {20, 2, 14, 20}, {3, 15, 12, 15}};
    for (const auto& s : segments)
        drawLine(one.renderer, cam, packColour(255, 255, 0), {s.x0, s.y0}, {s.x1, s.y1});
    drawLines(many.renderer, cam, segments, 3, packColour(255, 255, 0));
    EXPECT_EQ(one.picture(0, 0, 24, 24), many.picture(0, 0, 24, 24));
    EXPECT_GT(many.litCount(), 20);
}

struct GlowDisc {
    Canvas canvas{40, 24};
    SDL_Texture* texture = nullptr;
    GlowDisc() {
        const auto pixels = softDiscPixels();
        texture = SDL_CreateTexture(canvas.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, 128, 128);
        SDL_UpdateTexture(texture, nullptr, pixels.data(), 512);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_ADD);
    }
    ~GlowDisc() { SDL_DestroyTexture(texture); }
};

TEST(StockGlowLines, StampsTheGlowSpriteEveryStepIntoFlooredSquares) {
    GlowDisc g;
    const Segment s{10, 10, 16, 10};
    drawGlowLines(g.canvas.renderer, cornerCamera(40, 24), g.texture, &s, 1, 255, 4, 128, 0, 255);
    // Width 4: step 1, stamps at x = 10..16, each the square (p - 4, p + 4).
    int minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            if (g.canvas.lit(x, y)) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    EXPECT_GE(minX, 6);
    EXPECT_LE(maxX, 19);
    EXPECT_GE(minY, 6);
    EXPECT_LE(maxY, 13);
    const std::uint32_t centre = g.canvas.at(13, 10);
    EXPECT_GT(centre & 0xFF, 0u);
    EXPECT_EQ((centre >> 16) & 0xFF, 0u) << "blue stays out of an orange glow";
}

TEST(StockGlowLines, PixelForPixelTheStampsOfEachWholeStep) {
    // Width 4, 8 and 12 stamp every 1, 2 and 3 pixels along the major axis and
    // stop at the last whole step before the end.
    struct Case {
        float width;
        std::vector<float> stamps;
    } cases[] = {{4, {10, 11, 12, 13, 14, 15}}, {8, {10, 12, 14}}, {12, {10, 13}}};
    for (const auto& c : cases) {
        GlowDisc line, stamps;
        const Segment s{10, 11.5f, 15, 11.5f};
        drawGlowLines(line.canvas.renderer, cornerCamera(40, 24), line.texture, &s, 1, 255, c.width, 160, 40, 200);
        SDL_SetTextureColorMod(stamps.texture, 255, 160, 40);
        SDL_SetTextureAlphaMod(stamps.texture, 200);
        for (float x : c.stamps) {
            const SDL_FRect r{std::floor(x - c.width), std::floor(11.5f - c.width), 2 * c.width, 2 * c.width};
            SDL_RenderTexture(stamps.canvas.renderer, stamps.texture, nullptr, &r);
        }
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(line.canvas.at(x, y), stamps.canvas.at(x, y))
                    << "width " << c.width << " at " << x << "," << y;
        EXPECT_GT(line.canvas.litCount(), 20);
    }
}

TEST(StockGlowLines, NothingWithoutSpriteAlphaOrWidthAndAlphaIsCapped) {
    auto draw = [](bool withTexture, float width, int alpha) {
        GlowDisc g;
        const Segment s{5, 5, 30, 12};
        drawGlowLines(g.canvas.renderer, cornerCamera(40, 24), withTexture ? g.texture : nullptr, &s, 1, 200, width,
                      200, 255, alpha);
        return g.canvas.picture(0, 0, 40, 24);
    };
    const Picture none(24, std::string(40, '.'));
    EXPECT_EQ(draw(false, 4, 255), none);
    EXPECT_EQ(draw(true, 4, 0), none);
    EXPECT_EQ(draw(true, 0, 255), none);
    EXPECT_NE(draw(true, 4, 255), none);
    GlowDisc a, b;
    const Segment s{5, 5, 30, 12};
    drawGlowLines(a.canvas.renderer, cornerCamera(40, 24), a.texture, &s, 1, 90, 6, 90, 90, 300);
    drawGlowLines(b.canvas.renderer, cornerCamera(40, 24), b.texture, &s, 1, 90, 6, 90, 90, 255);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(a.canvas.at(x, y), b.canvas.at(x, y)) << x << "," << y;
}

TEST(Glow, ZeroRadiusOrAlphaDrawsNothingAndAlphaIsCapped) {
    GlowDisc g;
    const Camera cam = cornerCamera(40, 24);
    drawGlow(g.canvas.renderer, cam, g.texture, 255, 255, 255, 20, 12, 0, 255);
    drawGlow(g.canvas.renderer, cam, g.texture, 255, 255, 255, 20, 12, 6, 0);
    EXPECT_EQ(g.canvas.litCount(), 0);
    GlowDisc h;
    drawGlow(g.canvas.renderer, cam, g.texture, 255, 255, 255, 20, 12, 6, 400);
    drawGlow(h.canvas.renderer, cam, h.texture, 255, 255, 255, 20, 12, 6, 255);
    EXPECT_GT(g.canvas.litCount(), 0);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(g.canvas.at(x, y), h.canvas.at(x, y));
}

TEST(SoftDisc, BrightInTheMiddleAndClearAtTheRim) {
    const auto p = softDiscPixels();
    ASSERT_EQ(p.size(), 128u * 128 * 4);
    auto alpha = [&](int col, int row) { return p[static_cast<std::size_t>((row * 128 + col) * 4 + 3)]; };
    EXPECT_EQ(alpha(63, 63), 251);
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(0, 64), 2);
    EXPECT_EQ(alpha(64, 0), 2);
    EXPECT_EQ(alpha(10, 70), alpha(117, 57)) << "symmetric about the centre";
    EXPECT_EQ(p[0], 255);
}

TEST(SoftQuads, GeometryAndTextureCoordinates) {
    const SoftQuad q = softQuad(packColour(255, 0, 0, 128), {100, 50}, {1, 0}, 0, 4);
    // A half-length below 0.01 counts as 0.01, widened by the soft margin.
    EXPECT_FLOAT_EQ(q[0].tex_coord.x, -75);
    EXPECT_FLOAT_EQ(q[1].tex_coord.x, 76);
    EXPECT_NEAR(q[1].position.x - q[0].position.x, 3.02f, 1e-4);
    EXPECT_FLOAT_EQ(q[0].position.y, 50 - 5.5f);
    EXPECT_FLOAT_EQ(q[2].position.y, 50 + 5.5f);
    EXPECT_NEAR(q[0].tex_coord.y, 0.5f - 5.5f / 8, 1e-6);
    for (const auto& v : q) {
        EXPECT_FLOAT_EQ(v.color.r, 1);
        EXPECT_NEAR(v.color.a, 128.0f / 255, 1e-6);
    }
    SoftBatch batch;
    batch.add(0, {0, 0}, {1, 0}, 1, 1);
    batch.add(0, {5, 5}, {0, 1}, 1, 1);
    EXPECT_EQ(batch.indices, (std::vector<int>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
}

using fxtest::GpuRecorder;

class SmoothLook : public ::testing::Test {
protected:
    Canvas canvas{32, 32};
    std::unique_ptr<GpuRecorder> gpu;
    SDL_Texture* texture = nullptr;
    void install(bool glowLine) {
        gpu = std::make_unique<GpuRecorder>(canvas.renderer, glowLine);
        texture = gpu->texture;
    }
    static GpuRenderState* fakeState(int n) { return GpuRecorder::state(n); }
};

TEST_F(SmoothLook, EachPrimitiveGoesThroughItsStateAndBackToNone) {
    install(true);
    const Camera cam = cornerCamera(32, 32);
    SDL_SetRenderDrawColor(canvas.renderer, 255, 255, 255, 255);
    drawDot(canvas.renderer, cam, 2, 4, 4);
    drawDot(canvas.renderer, cam, 8, 4, 4);
    drawLine(canvas.renderer, cam, packColour(1, 2, 3), {0, 0}, {10, 0});
    const Segment s{0, 0, 20, 0};
    drawGlowLines(canvas.renderer, cam, texture, &s, 1, 255, 8, 0, 51, 300);
    EXPECT_EQ(GpuRecorder::binds, (std::vector<GpuRenderState*>{fakeState(1), nullptr, fakeState(0), nullptr,
                                                                fakeState(1), nullptr, fakeState(3), nullptr}));
    EXPECT_EQ(GpuRecorder::uniforms, (std::vector<float>{1, 0, 0.2f, 1}));
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetTextureBlendMode(texture, &mode);
    EXPECT_EQ(mode, SDL_BLENDMODE_ADD);
}

TEST_F(SmoothLook, WithoutTheGlowLineStateTheLineIsStampedThroughTheGlowState) {
    install(false);
    const Segment s{0, 0, 20, 0};
    drawGlowLines(canvas.renderer, cornerCamera(32, 32), texture, &s, 1, 255, 8, 255, 255, 255);
    EXPECT_EQ(GpuRecorder::binds, (std::vector<GpuRenderState*>{fakeState(2), nullptr}));
}

TEST_F(SmoothLook, ANoneBlendModeStillDrawsBlended) {
    install(true);
    SDL_SetRenderDrawBlendMode(canvas.renderer, SDL_BLENDMODE_NONE);
    drawSoftSquare(canvas.renderer, cornerCamera(32, 32), packColour(9, 9, 9), 5, 5, 2);
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetTextureBlendMode(texture, &mode);
    EXPECT_EQ(mode, SDL_BLENDMODE_BLEND);
}

TEST_F(SmoothLook, DotsAreCentredOffTheUnroundedPoint) {
    install(true);
    DotBatches b;
    const Camera cam = cornerCamera(32, 32, 2);
    batchDot(1, b, 0, cam, 3.25f, 4);
    batchDot(4, b, 0, cam, 3.25f, 4);
    batchDot(8, b, 0, cam, 3.25f, 4);
    ASSERT_EQ(b.squares().vertices.size(), 4u);
    ASSERT_EQ(b.discs().vertices.size(), 8u);
    auto centre = [](const std::vector<SDL_Vertex>& v, std::size_t q) {
        return SDL_FPoint{(v[q * 4].position.x + v[q * 4 + 2].position.x) / 2,
                          (v[q * 4].position.y + v[q * 4 + 2].position.y) / 2};
    };
    EXPECT_FLOAT_EQ(centre(b.squares().vertices, 0).x, 2 * 3.75f);
    EXPECT_FLOAT_EQ(centre(b.discs().vertices, 0).x, 2 * 4.25f);
    EXPECT_FLOAT_EQ(centre(b.discs().vertices, 0).y, 2 * 5.0f);
    // Size 8 is a disc of diameter 9: half-width 4.5 world pixels plus the margin.
    const auto& v = b.discs().vertices;
    EXPECT_FLOAT_EQ(v[6].position.x - v[4].position.x, 2 * (9.0f + 3.0f / 2));
}

TEST(GlowLineGeometry, OneQuadWithTheStepAndCountForTheShader) {
    SoftBatch batch;
    const Camera cam = cornerCamera(100, 100);
    glowLineSegment(batch, cam, {10, 20}, {19, 20}, 8);
    ASSERT_EQ(batch.vertices.size(), 4u);
    // Step 2 along x: points 10, 12, ..., 18 (five, short of 19).
    for (const auto& v : batch.vertices) {
        EXPECT_FLOAT_EQ(v.color.r, 0.25f);
        EXPECT_FLOAT_EQ(v.color.g, 0);
        EXPECT_FLOAT_EQ(v.color.b, 5);
        EXPECT_FLOAT_EQ(v.color.a, 1);
    }
    // Half-length = 4 + w + 1 = 13 about the midpoint 14.
    EXPECT_FLOAT_EQ(batch.vertices[0].position.x, 14 - 13 - 1.5f);
    EXPECT_FLOAT_EQ(batch.vertices[0].tex_coord.x, (batch.vertices[0].position.x - 10) / 8);
    SoftBatch point;
    glowLineSegment(point, cam, {5, 5}, {5, 5}, 3);
    EXPECT_FLOAT_EQ(point.vertices[0].color.b, 1) << "a zero-length segment is one glow point";
}

} // namespace
} // namespace qorsdl
