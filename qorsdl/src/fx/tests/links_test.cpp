// Spell links: how long they last, how lasting ones open and close, where
// their ends attach, what they shed, how they draw and the lights they cast.
#include "qorsdl/src/fx/tests/fx_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qorsdl {
namespace {

using namespace qor::net;
using fxtest::event;
using fxtest::FxWorld;

FxGreenBolt greenBolt(std::uint16_t duration) {
    FxGreenBolt m;
    m.x1 = 100;
    m.y1 = 100;
    m.x2 = 200;
    m.y2 = 100;
    m.duration = duration;
    return m;
}

FxDurationSpell lasting(std::uint8_t kind, std::uint8_t strength, std::uint16_t a, std::uint16_t b) {
    FxDurationSpell m;
    m.kind = kind;
    m.value2 = strength;
    m.object1 = a;
    m.object2 = b;
    return m;
}

// The game frames a link made at frame 10 is still there, up to 40.
template <typename M>
int framesAlive(const M& m) {
    FxWorld w;
    w.fx.advance(nullptr, nullptr, 9);
    w.fx.push(event(10, m));
    int alive = 0;
    for (int t = 10; t < 40; ++t) {
        w.fx.advance(nullptr, nullptr, t);
        alive += !w.fx.links().empty();
    }
    return alive;
}

TEST(Links, TimedLinksLastTheirFrames) {
    struct Case {
        std::uint16_t n;
        int frames;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {10, 9}};
    for (const auto& c : cases)
        EXPECT_EQ(framesAlive(greenBolt(c.n)), c.frames) << c.n;
    FxLightning bolt;
    bolt.x2 = 50;
    EXPECT_EQ(framesAlive(bolt), 1) << "drawn in its own frame, gone after the next upkeep";
}

TEST(Links, LastingLinksCloseOnePerEndMessageOldestFirst) {
    AnchorTable drawables;
    drawables[1] = {.x = 100, .y = 100};
    drawables[2] = {.x = 200, .y = 160};
    FxWorld w;
    w.fx.advance(&drawables, nullptr, 9);
    w.fx.push(event(10, lasting(3, 1, 1, 2))); // chain lightning
    w.fx.push(event(10, lasting(4, 5, 1, 2))); // energy bolt, strength 8
    w.fx.push(event(10, lasting(4, 1, 2, 1))); // the other way round
    w.fx.push(event(10, lasting(1, 1, 1, 2))); // codes 0 and 1 open nothing
    w.fx.push(event(10, lasting(7, 0, 1, 2))); // harpoon rope
    w.fx.advance(&drawables, nullptr, 10);
    ASSERT_EQ(w.fx.links().size(), 4u);
    const auto& first = w.fx.links()[0];
    EXPECT_EQ(first.kind, 1);
    EXPECT_EQ(first.lasting, 1);
    EXPECT_EQ(first.hasMid, 1);
    EXPECT_EQ(first.midX, 150);
    EXPECT_EQ(first.midY, 130);
    EXPECT_EQ(w.fx.links()[1].strength, 8);
    EXPECT_EQ(w.fx.links()[3].kind, 7);
    EXPECT_EQ(w.fx.links()[3].strength, 254) << "2 x 0 - 2 kept in 8 bits";

    w.fx.push(event(11, lasting(8, 0, 1, 2)));
    w.fx.advance(&drawables, nullptr, 11);
    ASSERT_EQ(w.fx.links().size(), 3u);
    EXPECT_EQ(w.fx.links()[0].kind, 2) << "the older link of the pair went first";
    EXPECT_EQ(w.fx.links()[1].fromId, 2);
    w.fx.push(event(12, lasting(9, 0, 1, 2)));
    w.fx.push(event(12, lasting(9, 0, 5, 6))); // no such link
    w.fx.advance(&drawables, nullptr, 40);
    ASSERT_EQ(w.fx.links().size(), 2u) << "lasting links outlive any frame count";
    EXPECT_EQ(w.fx.links()[0].fromId, 2);
    w.fx.clear();
    EXPECT_TRUE(w.fx.links().empty());
}

TEST(Links, AHostThatNeverClosesLinksLosesTheOldest) {
    FxWorld w;
    w.fx.advance(nullptr, nullptr, 9);
    for (int i = 0; i < 300; ++i)
        w.fx.push(event(10, lasting(4, static_cast<std::uint8_t>(i), static_cast<std::uint16_t>(i), 1)));
    w.fx.advance(nullptr, nullptr, 10);
    ASSERT_EQ(w.fx.links().size(), Effects::kMaxLinks);
    EXPECT_EQ(w.fx.links().front().fromId, 300 - Effects::kMaxLinks);
    EXPECT_EQ(w.fx.links().back().fromId, 299);
}

TEST(Links, EndsAttachToDrawablesCloserThanTwelvePixels) {
    AnchorTable drawables;
    drawables[3] = {.x = 100, .y = 112};
    drawables[4] = {.x = 211.9f, .y = 100};
    FxWorld w;
    w.fx.advance(&drawables, nullptr, 1);
    const auto far = w.fx.linkEndAt(100, 100);
    EXPECT_EQ(far.id, 0) << "exactly 12 away";
    EXPECT_EQ(far.x, 100);
    const auto near = w.fx.linkEndAt(200, 100);
    EXPECT_EQ(near.id, 4);
    EXPECT_NEAR(near.x, -11.9f, 1e-4);
    // A bolt between them follows the drawable it took.
    FxLightning bolt;
    bolt.x1 = 100;
    bolt.y1 = 100;
    bolt.x2 = 200;
    bolt.y2 = 100;
    w.fx.push(event(2, bolt));
    w.fx.advance(&drawables, nullptr, 2);
    ASSERT_EQ(w.fx.links().size(), 1u);
    drawables[4].x += 30;
    const auto to = w.fx.linkEndPosition(w.fx.links()[0].to);
    ASSERT_TRUE(to);
    EXPECT_NEAR(to->x, 230, 1e-3);
    drawables.erase(4);
    EXPECT_FALSE(w.fx.linkEndPosition(w.fx.links()[0].to));
}

TEST(Links, ObjectPositionsFallBackForHighIds) {
    AnchorTable drawables;
    drawables[7] = {.x = 5, .y = 6};
    FxWorld w;
    EXPECT_FALSE(w.fx.objectPosition(7)) << "no table, no position";
    w.fx.advance(&drawables, nullptr, 1);
    EXPECT_TRUE(w.fx.objectPosition(7));
    EXPECT_FALSE(w.fx.objectPosition(0x8007));
    w.fx.setPositionFallback([](std::uint16_t id) -> std::optional<SDL_FPoint> {
        if (id == 7)
            return SDL_FPoint{70, 80};
        return std::nullopt;
    });
    const auto p = w.fx.objectPosition(0x8007);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->x, 70);
    EXPECT_FALSE(w.fx.objectPosition(0x0008)) << "only ids with the top bit fall back";
}

TEST(Links, LinksShedSparksAlongThemAndNewSeedsEveryFrame) {
    FxWorld w;
    w.fx.advance(nullptr, nullptr, 9);
    FxEnergyBolt bolt;
    bolt.x1 = 100;
    bolt.y1 = 100;
    bolt.x2 = 400;
    bolt.y2 = 100;
    w.fx.push(event(10, bolt));
    w.fx.push(event(10, greenBolt(5)));
    w.fx.advance(nullptr, nullptr, 10);
    // The upkeep of the frame the links were made in sheds sparks on them.
    ASSERT_FALSE(w.fx.spriteParticles().empty());
    for (const auto& p : w.fx.spriteParticles()) {
        EXPECT_EQ(p.y >> 12, 100);
        EXPECT_GE(p.x >> 12, 100);
        EXPECT_LE(p.x >> 12, 400);
        EXPECT_GE(p.lift, 15);
        EXPECT_LE(p.lift, 30);
    }
    const std::uint32_t seed = w.fx.links()[1].seed;
    w.fx.advance(nullptr, nullptr, 11);
    ASSERT_EQ(w.fx.links().size(), 1u) << "the energy bolt lasted one frame";
    EXPECT_NE(w.fx.links()[0].seed, seed);
    // A segment longer than any map sheds nothing.
    const std::size_t before = w.fx.spriteParticles().size();
    w.fx.sparksAlong("GreenSpark", 11, {0, 0}, {1e7f, 0});
    w.fx.sparksAlong("GreenSpark", 11, {0, 0}, {std::numeric_limits<float>::quiet_NaN(), 0});
    w.fx.sparksAlong("GreenSpark", 11, {5, 5}, {5, 5});
    EXPECT_EQ(w.fx.spriteParticles().size(), before);
}

TEST(Links, OrbLinksThrowOrbsAboutHalfTheTime) {
    AnchorTable drawables;
    drawables[1] = {.x = 100, .y = 100};
    drawables[2] = {.x = 400, .y = 100};
    FxWorld w;
    w.fx.advance(&drawables, nullptr, 9);
    w.fx.push(event(10, lasting(5, 1, 1, 2))); // drain mana: orbs from the second to the first
    w.fx.advance(&drawables, nullptr, 10);
    w.fx.advance(&drawables, nullptr, 110);
    // Some orbs were thrown over those frames, each starting near the target end.
    EXPECT_FALSE(w.fx.orbs().empty());
    for (const auto& o : w.fx.orbs()) {
        EXPECT_EQ(o.targetX, 100);
        EXPECT_EQ(o.coreColour, packColour(0, 200, 255));
    }
}

TEST(Links, DrawnStockBoltsLightPixelsAndLeaveTheBlendModeBlended) {
    fxtest::Canvas canvas(256, 256);
    FxWorld w;
    w.fx.advance(nullptr, nullptr, 9);
    FxLightning bolt;
    bolt.x1 = 20;
    bolt.y1 = 150;
    bolt.x2 = 230;
    bolt.y2 = 150;
    w.fx.push(event(10, bolt));
    w.fx.advance(nullptr, nullptr, 10);
    w.fx.beginFrame(nullptr, true, true);
    const Camera camera = fxtest::cornerCamera(256, 256);
    w.fx.draw(canvas.renderer, camera, nullptr, true, false, false);
    EXPECT_GT(canvas.litCount(), 200);
    // Raised 20 pixels: the core is white near y 130, nothing at the ground row's ends.
    EXPECT_TRUE(canvas.lit(20, 130));
    SDL_BlendMode mode;
    SDL_GetRenderDrawBlendMode(canvas.renderer, &mode);
    EXPECT_EQ(mode, SDL_BLENDMODE_BLEND);
}

TEST(Links, ALastingEnergyBoltsCoreWidensWithStrength) {
    AnchorTable drawables;
    drawables[1] = {.x = 20, .y = 120};
    drawables[2] = {.x = 230, .y = 120};
    auto coreWidth = [&](std::uint8_t strengthByte) {
        fxtest::Canvas canvas(256, 256);
        FxWorld w;
        w.fx.advance(&drawables, nullptr, 9);
        w.fx.push(event(10, lasting(4, strengthByte, 1, 2)));
        w.fx.advance(&drawables, nullptr, 10);
        w.fx.beginFrame(nullptr, false, true); // no glows: only the white core
        w.fx.draw(canvas.renderer, fxtest::cornerCamera(256, 256), nullptr, false, false, false);
        return canvas.litCount();
    };
    const int thin = coreWidth(1); // strength 0
    const int wide = coreWidth(5); // strength 8: copies 1 to 3 pixels each way
    EXPECT_GT(thin, 150);
    EXPECT_GT(wide, thin * 4);
    EXPECT_LT(wide, thin * 8);
}

TEST(Links, HarpoonRopesRunFromTheThrowersHandToAboveTheTarget) {
    AnchorTable drawables;
    drawables[1] = {.x = 40, .y = 150, .facing = 5}; // east: the hand is 29 right, 28 up
    drawables[2] = {.x = 200, .y = 140, .z = 10};    // the rope ends 18 above it
    FxWorld w;
    w.fx.advance(&drawables, nullptr, 9);
    w.fx.push(event(10, lasting(7, 1, 1, 2)));
    w.fx.advance(&drawables, nullptr, 10);
    fxtest::Canvas canvas(256, 256);
    w.fx.beginFrame(nullptr, false, true);
    w.fx.draw(canvas.renderer, fxtest::cornerCamera(256, 256), nullptr, false, false, false);
    EXPECT_EQ(canvas.at(100, 122) & 0xFFFFFF, 0x406890u) << "the rope's middle";
    EXPECT_EQ(canvas.at(100, 121) & 0xFFFFFF, 0x001018u) << "its dark edge";
    EXPECT_FALSE(canvas.lit(60, 150)) << "nothing from the ground point";
    drawables.erase(2);
    canvas.clear();
    w.fx.draw(canvas.renderer, fxtest::cornerCamera(256, 256), nullptr, false, false, false);
    EXPECT_EQ(canvas.litCount(), 0) << "no target, no rope";
}

TEST(Links, SentryRaysDrawOneFrameAndOnlyWhereSeen) {
    fxtest::PointSight sight([](float x, float) { return x < 100; });
    FxWorld w;
    w.fx.advance(nullptr, nullptr, 9);
    FxSentryRay ray;
    ray.x1 = 20;
    ray.y1 = 100;
    ray.x2 = 220;
    ray.y2 = 100;
    w.fx.push(event(10, ray));
    w.fx.advance(nullptr, nullptr, 10);
    ASSERT_EQ(w.fx.sentryRays().size(), 1u);
    fxtest::Canvas canvas(256, 256);
    w.fx.beginFrame(&sight, false, true);
    w.fx.draw(canvas.renderer, fxtest::cornerCamera(256, 256), &sight, false, false, false);
    EXPECT_TRUE(canvas.lit(40, 78)) << "raised 22";
    EXPECT_TRUE(canvas.lit(40, 100)) << "its ground line";
    EXPECT_FALSE(canvas.lit(150, 78)) << "clipped to the last seen eighth";
    w.fx.advance(nullptr, nullptr, 11);
    EXPECT_TRUE(w.fx.sentryRays().empty());
}

TEST(EffectLights, LinksGlowAlongTheirLength) {
    struct Case {
        float length;
        std::size_t lights;
    } cases[] = {{10, 2}, {31, 2}, {64, 3}, {320, 11}, {1e9f, 264}};
    for (const auto& c : cases) {
        FxWorld w;
        w.fx.advance(nullptr, nullptr, 9);
        w.fx.addLink(0, 0, 0, 0, 0, 20);
        w.fx.links()[0].to.x = c.length;
        std::vector<LightSource> out;
        w.fx.lights(out, true);
        ASSERT_EQ(out.size(), c.lights) << c.length;
        EXPECT_EQ(out.back().x, c.length);
        EXPECT_EQ(out[0].intensity, 24);
        EXPECT_EQ(out[0].blue, 255);
        out.clear();
        w.fx.lights(out, false);
        EXPECT_TRUE(out.empty()) << "bolts are dynamic lights";
    }
}

TEST(EffectLights, EnergyBoltsByStrengthAndGlowsAboveOne) {
    AnchorTable drawables;
    drawables[1] = {.x = 0, .y = 0};
    drawables[2] = {.x = 10, .y = 0};
    struct Case {
        std::uint8_t strengthByte;
        float intensity;
    } cases[] = {{1, 24}, {4, 30}, {6, 31}, {200, 31}};
    for (const auto& c : cases) {
        FxWorld w;
        w.fx.advance(&drawables, nullptr, 9);
        w.fx.push(event(10, lasting(4, c.strengthByte, 1, 2)));
        w.fx.advance(&drawables, nullptr, 10);
        std::vector<LightSource> out;
        w.fx.lights(out, true);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back().intensity, c.intensity) << int(c.strengthByte);
        EXPECT_EQ(out.back().blue, 0);
    }

    struct Glow {
        float radius;
        std::uint8_t alpha;
        std::size_t lights;
    } glows[] = {{4, 24, 0}, {4, 25, 1}, {100, 255, 1}, {0, 255, 0}};
    for (const auto& g : glows) {
        FxWorld w;
        auto& p = w.fx.addParticle(10, 10, 0, 5);
        p.glowRadius = g.radius;
        p.glowAlpha = g.alpha;
        std::vector<LightSource> out;
        w.fx.lights(out, true);
        ASSERT_EQ(out.size(), g.lights) << g.radius << " " << int(g.alpha);
        if (!out.empty()) {
            EXPECT_LE(out[0].intensity, 12);
        }
        out.clear();
        w.fx.lights(out, false);
        EXPECT_TRUE(out.empty());
    }
}

TEST(EffectLights, TypeLightsInTheirOrderWithDynamicOff) {
    FxWorld w;
    w.fx.advance(nullptr, nullptr, 9);
    FxSummon summon;
    summon.x = 300;
    summon.y = 310;
    summon.duration = 50;
    FxTurnUndead undead;
    undead.x = 1000;
    undead.y = 1000;
    w.fx.push(event(10, summon));
    w.fx.push(event(10, undead));
    w.fx.advance(nullptr, nullptr, 10);
    w.fx.addOrb("HealOrb", 50, 60, 500, 60, 6);
    w.fx.addOrb("CharmOrb", 50, 60, 500, 60, 6); // no art: no light
    std::vector<LightSource> out;
    w.fx.lights(out, false);
    ASSERT_EQ(out.size(), 43u + 1 + 1);
    EXPECT_EQ(out[0].intensity, 20) << "undead orbs first";
    EXPECT_EQ(out[43].intensity, 30) << "then the summon";
    EXPECT_EQ(out[43].red, 10);
    EXPECT_EQ(out[43].id, w.fx.summons()[0].phase);
    EXPECT_EQ(out[44].intensity, 15) << "then the orb";
    EXPECT_EQ(out[44].x, 50);
    EXPECT_EQ(out[44].id, static_cast<std::uint32_t>(500 ^ 60));
}

} // namespace
} // namespace qorsdl
