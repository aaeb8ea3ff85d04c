// Effect glows, the target ring and the depth pass's CPU side: glow fades
// and culls, ring and bolt segment counts, the bolt jitter, the clip-space
// conversion, the draw order and the buffer sizes.
#include "qorsdl/src/view3d/tests/view3d_fixture.h"

#include "qorsdl/src/fx/effects.h"
#include "qorsdl/src/fx/soft_shapes.h"

#include "qor/net/fx_message.h"
#include "testdata/effect_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qorsdl {
namespace {

constexpr float kNorth = -1.5707964f;

void eyeNorth(View3D& v, float x = 1000, float y = 1000) {
    v.yaw = kNorth;
    v.placeEye(x, y, 1024, 768);
}

std::uint16_t typeOf(const qor::things::ThingDb& things, const char* name) {
    return static_cast<std::uint16_t>(things.find(name) - things.types.data() + 1);
}

// The effects' GPU resources as the display options install them while
// smooth effects are on: only their presence matters here.
struct SmoothEffects {
    int stand = 0;
    SmoothEffects() {
        EffectGpu gpu;
        gpu.texture = reinterpret_cast<SDL_Texture*>(&stand);
        gpu.disc = gpu.rect = gpu.glow = gpu.puff = reinterpret_cast<GpuRenderState*>(&stand);
        gpu.setState = [](SDL_Renderer*, GpuRenderState*) {};
        setEffectGpu(gpu);
    }
    ~SmoothEffects() { setEffectGpu(EffectGpu{}); }
    SmoothEffects(const SmoothEffects&) = delete;
    SmoothEffects& operator=(const SmoothEffects&) = delete;
};

struct HalfLight : MapLighting {
    std::uint32_t lightAt(float, float) const override { return 0x808080; }
    bool gpuLight() const override { return false; }
    void cpuLightPass(SDL_Renderer*, const Camera&) const override {}
    void gpuLightPass(SDL_Renderer*, const Camera&) const override {}
};

TEST(View3DGlows, FadesNearTheEyeAndCullsBehindAndFar) {
    View3D v;
    eyeNorth(v);
    // Depth 10: (10 - 2) / 30 of the alpha; colour scaled by distance, at
    // most 1/255.
    v.glowDisc(0x0000FF, 0, 0, 1000, 990, 44, 5, 1);
    ASSERT_EQ(v.additiveQuads.size(), 1u);
    EXPECT_NEAR(v.additiveQuads[0].corners[0].a, 0.2667f, 1e-3f);
    EXPECT_NEAR(v.additiveQuads[0].corners[0].r, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(v.additiveQuads[0].key, 10);
    // Shape 2 (a flame) is blended; its row is in v.
    v.glowDisc(0xFFFFFF, 2, 3, 1000, 900, 44, 5, 0.5f);
    ASSERT_EQ(v.blendedQuads.size(), 1u);
    EXPECT_FLOAT_EQ(v.blendedQuads[0].corners[0].a, 0.5f);
    EXPECT_FLOAT_EQ(v.blendedQuads[0].corners[0].u, 8);
    EXPECT_FLOAT_EQ(v.blendedQuads[0].corners[2].v, 13);
    // A point 500 away: colour (760 - 500) / 420 of full.
    v.glowDisc(0x0000FF, 0, 0, 1000, 500, 44, 5, 1);
    ASSERT_EQ(v.additiveQuads.size(), 2u);
    EXPECT_NEAR(v.additiveQuads[1].corners[0].r, 260.0f / 420, 1e-5f);
    // Behind, too far, no size, not a number: nothing.
    v.additiveQuads.clear();
    v.glowDisc(0xFFFFFF, 0, 0, 1000, 1001, 44, 5, 1);
    v.glowDisc(0xFFFFFF, 0, 0, 1000, 200, 44, 5, 1);
    v.glowDisc(0xFFFFFF, 0, 0, 1000, 900, 44, 0, 1);
    v.glowDisc(0xFFFFFF, 0, 0, std::nanf(""), 900, 44, 5, 1);
    v.glowBeam(0xFFFFFF, true, 1000, 900, 20, std::nanf(""), 800, 20, 1, 1);
    EXPECT_TRUE(v.additiveQuads.empty());
}

TEST(View3DGlows, RingAndBoltSegments) {
    struct Case {
        float radius;
        std::size_t quads;
    };
    for (const Case c : {Case{20, 24}, Case{200, 96}, Case{64, 48}}) {
        View3D v;
        eyeNorth(v);
        v.targetRing.shown = 1;
        v.targetRing.x = 1000;
        v.targetRing.y = 500;
        v.targetRing.radius = c.radius;
        v.buildTargetRing();
        EXPECT_EQ(v.blendedQuads.size(), c.quads) << c.radius;
        EXPECT_FLOAT_EQ(v.blendedQuads[0].corners[0].u, 12);
        EXPECT_FLOAT_EQ(v.blendedQuads[0].corners[1].u, 13);
        // On the ground: one above it.
        EXPECT_FLOAT_EQ(v.blendedQuads[0].corners[0].height, 1 - View3D::kEyeHeight);
    }
    View3D hidden;
    eyeNorth(hidden);
    hidden.targetRing.radius = 20;
    hidden.buildTargetRing();
    EXPECT_TRUE(hidden.blendedQuads.empty());

    // Bolts of 30 and 1000 units: 2 and 24 segments, two bands each.
    struct Bolt {
        float x1, x2;
        std::size_t segments;
    };
    for (const Bolt b : {Bolt{1000, 1030, 2}, Bolt{700, 1700, 24}}) {
        View3D v;
        eyeNorth(v, 1200, 1200);
        v.buildBolt(0, 0, 12345, b.x1, 700, b.x2, 700);
        EXPECT_EQ(v.additiveQuads.size(), 2 * b.segments) << b.x2 - b.x1;
    }
    View3D none;
    eyeNorth(none, 1200, 1200);
    none.buildBolt(7, 0, 1, 1000, 700, 1100, 700);
    EXPECT_TRUE(none.additiveQuads.empty());
}

TEST(View3DGlows, BoltJitterOfSeed12345) {
    View3D::BoltJitter j = View3D::BoltJitter::seeded(12345);
    // 12345 · 48271 mod (2^31 − 1) = 595905495.
    const double u1 = std::floor((595905495.0 - 1) / 127) / 16777216.0;
    EXPECT_NEAR(j.offset(), 12 * u1 - 6, 1e-5);
    const std::uint64_t x2 = 595905495ull * 48271 % 2147483647;
    const double u2 = std::floor((static_cast<double>(x2) - 1) / 127) / 16777216.0;
    EXPECT_NEAR(j.offset(), 12 * u2 - 6, 1e-5);
    // Seeds 0 and 2^31 − 1 start from 1; every offset within −6..6.
    View3D::BoltJitter zero = View3D::BoltJitter::seeded(0), m = View3D::BoltJitter::seeded(2147483647u);
    EXPECT_EQ(zero.state, 1u);
    EXPECT_EQ(m.state, 1u);
    for (int i = 0; i < 1000; ++i) {
        const float o = zero.offset();
        ASSERT_GE(o, -6.0f);
        ASSERT_LT(o, 6.0f);
    }
}

TEST(View3DDepthPass, ClipSpaceMapsTheNearAndFarPlanes) {
    View3D v;
    eyeNorth(v);
    View3D::Vertex near;
    near.depth = 2;
    View3D::Vertex far;
    far.depth = 4000;
    far.lateral = 512 * 4000.0f / 512; // the right edge
    const GpuVertex a = v.clipVertex(near), b = v.clipVertex(far);
    EXPECT_NEAR(a.z / a.w, 0, 1e-6f);
    EXPECT_NEAR(b.z / b.w, 1, 1e-6f);
    EXPECT_NEAR(b.x / b.w, 1, 1e-6f);
    // A point on the horizon at the eye's height projects to y 0.
    EXPECT_NEAR(b.y / b.w, 0, 1e-6f);
}

TEST(View3DDepthPass, DrawOrderAndBufferSizes) {
    auto draw = [](std::uint8_t kind, std::uint8_t translucent, float key, std::uint32_t id) {
        GpuDraw d;
        d.effectKind = kind;
        d.translucent = translucent;
        d.key = key;
        d.first = id;
        return d;
    };
    std::vector<GpuDraw> draws = {draw(1, 0, 5, 0),  draw(0, 1, 10, 1), draw(2, 0, 3, 2),  draw(0, 0, 1, 3),
                                  draw(0, 1, 30, 4), draw(2, 0, 9, 5),  draw(0, 0, 50, 6), draw(1, 0, 99, 7)};
    DepthPass::sortDraws(draws);
    std::vector<std::uint32_t> ids;
    for (const GpuDraw& d : draws)
        ids.push_back(d.first);
    // Opaque in list order, translucent far to near, blended glows far to
    // near, additive glows in list order.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{3, 6, 4, 1, 5, 2, 0, 7}));

    EXPECT_EQ(DepthPass::bufferSizeFor(40), DepthPass::kMinBuffer);
    EXPECT_EQ(DepthPass::bufferSizeFor(2000000), 3000000u);
    // Past 32 bits (n · 40 and 1.5 · bytes computed in 64): none.
    EXPECT_EQ(DepthPass::bufferSizeFor(std::uint64_t{120000000} * 40), 0u);
    EXPECT_EQ(DepthPass::bufferSizeFor(~std::uint64_t{0}), 0u);
}

TEST(View3DDepthPass, RecolourUniformsWithAndWithoutAPlane) {
    Sprite s;
    s.source = {10, 20, 64, 32};
    s.colours = ColourSet{};
    s.colours->set(6, 1, 2, 3);
    const RecolourUniforms u = DepthPass::recolourUniforms(s, 256, 128, DepthPass::kOpaqueCut);
    EXPECT_FLOAT_EQ(u.colours[6][2], 3);
    EXPECT_FLOAT_EQ(u.size[1], 32); // the right half holds the classes
    EXPECT_FLOAT_EQ(u.size[3], 0.5f);
    EXPECT_FLOAT_EQ(u.plane[0], 42);
    EXPECT_FLOAT_EQ(u.place[2], 256);
    int plane = 0;
    s.planeTexture = reinterpret_cast<SDL_GPUTexture*>(&plane);
    s.planeRect[0] = 5;
    s.planeRect[1] = 6;
    const RecolourUniforms p = DepthPass::recolourUniforms(s, 256, 128, DepthPass::kTranslucentCut);
    EXPECT_FLOAT_EQ(p.size[1], 64);
    EXPECT_FLOAT_EQ(p.plane[0], 5);
    EXPECT_FLOAT_EQ(p.plane[1], 6);
}

TEST(View3DGlows, NothingWithoutADepthPass) {
    test::ViewWorld w(320, 200);
    auto frame = w.frame();
    w.view.enabled = w.view.active = 1;
    w.view.depthTried = 1; // no depth pass
    w.view.targetRing.shown = 1;
    w.view.targetRing.x = 1000;
    w.view.targetRing.y = 900;
    w.view.targetRing.radius = 30;
    w.view.draw(frame);
    EXPECT_TRUE(w.view.blendedQuads.empty());
    for (const auto& b : w.view.batches)
        EXPECT_EQ(b.effectKind, 0);
    // With one (that draws nothing on this renderer) the ring is built and
    // the frame still falls back.
    w.view.depthPass = DepthPass::withoutDevice();
    w.view.draw(frame);
    EXPECT_EQ(w.view.blendedQuads.size(), 24u);
    ASSERT_FALSE(w.view.batches.empty());
    EXPECT_EQ(w.view.batches.back().effectKind, 2);
    EXPECT_EQ(w.view.batches.back().count, 24u * 6);
}

TEST(View3DGlows, SparksOfAnEffectGlowAheadOfTheEye) {
    qor::things::ThingDb things = qor::testdata::effectThingDb();
    ThingArt art{things};
    Effects fx{things, art};
    qor::net::FxDeathRay ray;
    ray.x1 = 1000;
    ray.y1 = 900;
    ray.x2 = 1000;
    ray.y2 = 800;
    fx.advance(nullptr, nullptr, 9);
    fx.dispatch({10, qor::net::FxMessage{ray}}, 10);
    ASSERT_FALSE(fx.spriteParticles().empty());
    View3D v;
    eyeNorth(v);
    View3D::Frame frame;
    frame.effects = &fx;
    frame.thingArt = &art;
    v.buildEffectGlows(frame);
    // A core disc per spark, in front of the eye between 100 and 200 away.
    ASSERT_GE(v.blendedQuads.size(), fx.spriteParticles().size());
    for (const auto& q : v.blendedQuads) {
        EXPECT_GE(q.key, 99.0f);
        EXPECT_LE(q.key, 201.0f);
        EXPECT_FLOAT_EQ(q.corners[0].u, 4);
    }
    const std::size_t vertices = v.vertices.size();
    v.quadsToBatches();
    EXPECT_EQ(v.vertices.size() - vertices, 6 * (v.blendedQuads.size() + v.additiveQuads.size()));
}

TEST(View3DGlows, RaysByKindFadeToTheirEndFrame) {
    struct Case {
        std::uint8_t kind;
        double start, end, now;
        std::size_t quads;
        float red, green, blue, height, alpha;
    };
    const Case cases[] = {
        {0, 10, 11, 10, 1, 120, 200, 255, 28, 0.6f},   // a sentry ray as it is sent
        {0, 10, 11, 10.5, 1, 120, 200, 255, 28, 0.3f}, // half way through its frame
        {1, 10, 20, 15, 1, 255, 255, 120, 28, 0.3f},   // kind 1
        {2, 10, 20, 10, 1, 220, 220, 220, 32, 0.6f},   // kinds 2 and 3 higher
        {3, 10, 20, 18, 1, 220, 220, 220, 32, 0.12f},  //
        {9, 10, 20, 10, 1, 120, 200, 255, 28, 0.6f},   // other kinds as 0
        {0, 10, 10, 9.5, 1, 120, 200, 255, 28, 0.3f},  // no span: divided by 1
        {0, 10, 11, 11, 0, 0, 0, 0, 0, 0},             // the end frame reached
        {0, 10, 11, std::nan(""), 0, 0, 0, 0, 0, 0},   // no clock
    };
    for (const Case& c : cases) {
        View3D v;
        eyeNorth(v);
        v.buildRay(c.kind, 990, 900, 1010, 900, c.start, c.end, c.now);
        EXPECT_TRUE(v.additiveQuads.empty());
        ASSERT_EQ(v.blendedQuads.size(), c.quads) << int{c.kind} << " at " << c.now;
        if (!c.quads)
            continue;
        const View3D::Vertex& corner = v.blendedQuads[0].corners[0];
        EXPECT_NEAR(corner.r, c.red / 255, 1e-5f);
        EXPECT_NEAR(corner.g, c.green / 255, 1e-5f);
        EXPECT_NEAR(corner.b, c.blue / 255, 1e-5f);
        EXPECT_NEAR(corner.a, c.alpha, 1e-5f) << int{c.kind} << " at " << c.now;
        // Half-width 0.6 about the ray's height.
        EXPECT_NEAR(corner.height, c.height - View3D::kEyeHeight + 0.6f, 1e-4f);
    }

    // A sentry ray from the host glows for its one frame.
    qor::things::ThingDb things = qor::testdata::effectThingDb();
    ThingArt art{things};
    Effects fx{things, art};
    qor::net::FxSentryRay ray;
    ray.x1 = 950;
    ray.y1 = 900;
    ray.x2 = 1050;
    ray.y2 = 900;
    fx.advance(nullptr, nullptr, 10);
    fx.dispatch({10, qor::net::FxMessage{ray}}, 10);
    ASSERT_EQ(fx.sentryRays().size(), 1u);
    View3D v;
    eyeNorth(v);
    View3D::Frame frame;
    frame.effects = &fx;
    v.buildEffectGlows(frame);
    // The band (its sparks glow as discs beside it).
    std::vector<const View3D::GlowQuad*> bands;
    for (const auto& q : v.blendedQuads)
        if (q.corners[0].u == 12)
            bands.push_back(&q);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_NEAR(bands[0]->corners[0].a, 0.6f, 1e-5f);
    EXPECT_NEAR(bands[0]->corners[0].b, 1, 1e-5f);
}

TEST(View3DGlows, MissilesAndPixiesBySpecialDraw) {
    struct Case {
        int draw, size;
        std::size_t additive, blended;
        std::uint32_t glow;
        float glowHalf, glowAlpha, coreHalf;
    };
    const Case cases[] = {
        {9, 3, 1, 1, 0xFFC800, 11, 128.0f / 255, 1.5f}, // MagicDraw: 32 · (3/2 + 3)
        {10, 1, 1, 1, 0x32FFFF, 7, 96.0f / 255, 0.75f}, // MagicMissileDraw, the core at least 0.75
        {10, 20, 1, 1, 0x32FFFF, 45, 1, 10},            // capped at 255
        {11, 2, 2, 0, 0x00C8FF, 14, 128.0f / 255, 0},   // PixieDraw: a glow and a band
        {12, 2, 0, 0, 0, 0, 0, 0},                      // another draw: nothing
    };
    for (const Case& c : cases) {
        View3D v;
        eyeNorth(v);
        v.buildFlyer(c.draw, c.size, 1000, 900, 30, 1000, 940);
        ASSERT_EQ(v.additiveQuads.size(), c.additive) << c.draw;
        ASSERT_EQ(v.blendedQuads.size(), c.blended) << c.draw;
        if (!c.additive)
            continue;
        const View3D::GlowQuad& glow = v.additiveQuads[0];
        EXPECT_NEAR(glow.corners[0].r, static_cast<float>(c.glow & 0xFF) / 255, 1e-5f) << c.draw;
        EXPECT_NEAR(glow.corners[0].g, static_cast<float>(c.glow >> 8 & 0xFF) / 255, 1e-5f) << c.draw;
        EXPECT_NEAR(glow.corners[0].b, static_cast<float>(c.glow >> 16 & 0xFF) / 255, 1e-5f) << c.draw;
        EXPECT_NEAR(glow.corners[1].lateral - glow.corners[0].lateral, 2 * c.glowHalf, 1e-4f) << c.draw;
        EXPECT_NEAR(glow.corners[0].a, c.glowAlpha, 1e-5f) << c.draw;
        if (c.blended) {
            const View3D::GlowQuad& core = v.blendedQuads[0];
            EXPECT_FLOAT_EQ(core.corners[0].u, 4) << "a white disc";
            EXPECT_NEAR(core.corners[0].r, 1, 1e-5f);
            EXPECT_NEAR(core.corners[1].lateral - core.corners[0].lateral, 2 * c.coreHalf, 1e-4f) << c.draw;
        } else {
            // The pixie's band to its target point at its own height.
            const View3D::GlowQuad& band = v.additiveQuads[1];
            EXPECT_FLOAT_EQ(band.corners[0].u, 12);
            EXPECT_NEAR(band.corners[0].b, 100.0f / 255, 1e-5f);
            EXPECT_FLOAT_EQ(band.corners[0].depth, 100);
            EXPECT_FLOAT_EQ(band.corners[1].depth, 60);
        }
    }

    // Through the effects: the tracked objects drawn this frame, found by id
    // and typed by their art; a tracked object of another draw adds nothing.
    qor::things::ThingDb things = qor::testdata::effectThingDb();
    ThingArt art{things};
    Effects fx{things, art};
    AnchorTable drawn;
    auto place = [&](std::uint32_t id, const char* type, float x, float y) {
        Anchor& a = drawn[id];
        a.x = x;
        a.y = y;
        a.type = typeOf(things, type);
        a.visibleWhenInvisible = 1;
    };
    place(5, "Missile", 1000, 900);
    place(6, "TestPixie", 1000, 800);
    place(7, "Fist", 1000, 850);
    fx.advance(&drawn, nullptr, 10);
    ASSERT_EQ(fx.tracks().count(5) + fx.tracks().count(6), 2u);
    View3D v;
    eyeNorth(v);
    View3D::Frame frame;
    frame.effects = &fx;
    frame.thingArt = &art;
    v.buildEffectGlows(frame);
    // The missile's glow and white core, the pixie's glow and band (sparks
    // the missile sheds may come too).
    auto coloured = [](const std::vector<View3D::GlowQuad>& quads, float r, float g, float b) {
        std::vector<const View3D::GlowQuad*> out;
        for (const auto& q : quads)
            if (std::abs(q.corners[0].r - r / 255) < 1e-5f && std::abs(q.corners[0].g - g / 255) < 1e-5f &&
                std::abs(q.corners[0].b - b / 255) < 1e-5f)
                out.push_back(&q);
        return out;
    };
    const auto missile = coloured(v.additiveQuads, 255, 255, 50);
    ASSERT_EQ(missile.size(), 1u);
    EXPECT_FLOAT_EQ(missile[0]->key, 100);
    EXPECT_EQ(coloured(v.blendedQuads, 255, 255, 255).size(), 1u);
    const auto pixie = coloured(v.additiveQuads, 255, 200, 0);
    ASSERT_EQ(pixie.size(), 1u);
    EXPECT_FLOAT_EQ(pixie[0]->key, 200);
    // At its type's height 4 plus its bob.
    EXPECT_NEAR(pixie[0]->corners[0].height, 4 + fx.tracks().at(6).bob - View3D::kEyeHeight + 14, 1e-4f);
    EXPECT_EQ(coloured(v.additiveQuads, 255, 255, 100).size(), 1u);
    // Gone from the drawn table (as after the next live pass): nothing.
    drawn.clear();
    View3D none;
    eyeNorth(none);
    none.buildEffectGlows(frame);
    EXPECT_TRUE(coloured(none.additiveQuads, 255, 255, 50).empty());
    EXPECT_TRUE(coloured(none.additiveQuads, 255, 200, 0).empty());
}

TEST(View3DGlows, FlamesSwellFadeAndTakeTheLight) {
    qor::things::ThingDb things = qor::testdata::effectThingDb();
    ThingArt art{things};
    auto puff = [](std::uint32_t start, std::uint32_t end) {
        Effects::Puff p;
        p.x = p.prevX = 1000;
        p.y = p.prevY = 900;
        p.z = p.prevZ = 20;
        p.size = p.prevSize = 12;
        p.colour = {200, 100, 50, 204};
        p.startFrame = start;
        p.endFrame = end;
        p.seed = 259; // pattern 3
        return p;
    };
    struct Case {
        double now;
        std::uint32_t start, end;
        float alpha; // of the alpha byte's 0.8; negative: no glow
    };
    const Case cases[] = {
        {11, 10, 20, 0.5f},   // a tenth in: half way up
        {12, 10, 20, 1},      // a fifth in: full
        {16, 10, 20, 0.5f},   // three fifths in: half way down
        {20, 10, 20, -1},     // at its end: gone
        {10, 10, 20, -1},     // at its start: nothing yet
        {10.1, 10, 10, 0.5f}, // no span: its age over 1
        {11.5, 10, 10, -1},   //
    };
    for (const Case& c : cases) {
        Effects fx{things, art};
        fx.advance(nullptr, nullptr, c.now);
        fx.puffs().push_back(puff(c.start, c.end));
        View3D v;
        eyeNorth(v);
        View3D::Frame frame;
        frame.effects = &fx;
        {
            View3D off;
            eyeNorth(off);
            off.buildEffectGlows(frame);
            EXPECT_TRUE(off.blendedQuads.empty()) << "no puff shader: no flame";
        }
        SmoothEffects smooth;
        v.buildEffectGlows(frame);
        EXPECT_TRUE(v.additiveQuads.empty());
        if (c.alpha < 0) {
            EXPECT_TRUE(v.blendedQuads.empty()) << c.now << " " << c.start << " " << c.end;
            continue;
        }
        ASSERT_EQ(v.blendedQuads.size(), 1u) << c.now;
        const View3D::GlowQuad& q = v.blendedQuads[0];
        EXPECT_NEAR(q.corners[0].a, 0.8f * c.alpha, 1e-5f) << c.now;
        // Shape 2 with the pattern in the row; its size as the half-size.
        EXPECT_FLOAT_EQ(q.corners[0].u, 8);
        EXPECT_FLOAT_EQ(q.corners[0].v, 12);
        EXPECT_NEAR(q.corners[1].lateral - q.corners[0].lateral, 24, 1e-4f);
        EXPECT_NEAR(q.corners[0].r, 200.0f / 255, 1e-5f);
        // Under a half light its colour halves (in whole bytes).
        HalfLight light;
        frame.light = &light;
        View3D lit;
        eyeNorth(lit);
        lit.buildEffectGlows(frame);
        ASSERT_EQ(lit.blendedQuads.size(), 1u);
        EXPECT_NEAR(lit.blendedQuads[0].corners[0].r, (200.0f * 128 / 255) / 255, 0.5f / 255);
        EXPECT_NEAR(lit.blendedQuads[0].corners[0].b, (50.0f * 128 / 255) / 255, 1.0f / 255);
    }
}

} // namespace
} // namespace qorsdl
