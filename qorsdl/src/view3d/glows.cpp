// Effect glows and the target ring in the 3D view: camera-facing quads and
// bands whose shapes the glow shader computes from the texture coordinates,
// depth-tested against the world without writing depth. Only drawn when
// the depth pass exists.
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/fx/effects.h"
#include "qorsdl/src/fx/puffs.h"
#include "qorsdl/src/view3d/view3d.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {
namespace {

constexpr float kTwoPi = 6.28318530717959f;

constexpr std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return r | g << 8 | b << 16;
}

bool finite3(float x, float y, float z) {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

} // namespace

std::uint32_t View3D::BoltJitter::next() {
    // The minimal standard generator: 48271 · x mod 2^31 − 1.
    state = static_cast<std::uint32_t>(std::uint64_t{state} * 48271u % 2147483647u);
    return state;
}

float View3D::BoltJitter::offset() {
    constexpr std::uint32_t kLimit = 127u << 24;
    std::uint32_t x = next();
    while (x - 1 >= kLimit)
        x = next();
    const float u = static_cast<float>((x - 1) / 127) / 16777216.0f;
    return 12 * u - 6;
}

View3D::BoltJitter View3D::BoltJitter::seeded(std::uint32_t seed) {
    BoltJitter j;
    j.state = seed % 2147483647u;
    if (j.state == 0)
        j.state = 1;
    return j;
}

float View3D::glowScale(float distance) {
    return std::min((kReach - distance) / 420.0f / 255.0f, 1.0f / 255.0f);
}

void View3D::glowDisc(std::uint32_t colour, int shape, int row, float x, float y, float z, float g, float alpha) {
    if (!(g > 0) || !(alpha > 0) || !finite3(x, y, z) || !std::isfinite(g) || hiddenAt(x, y))
        return;
    const auto c = toCamera(x, y, z);
    const float depth = c[1];
    if (!(depth >= kNear))
        return;
    const float d = groundDistance(x, y);
    if (!(d <= kReach))
        return;
    const float k = glowScale(d);
    float a = std::min(1.0f, (depth - kNear) / 30.0f);
    if (alpha <= 1)
        a *= alpha;
    const float r = static_cast<float>(colour & 0xFF) * k, gr = static_cast<float>((colour >> 8) & 0xFF) * k,
                b = static_cast<float>((colour >> 16) & 0xFF) * k;
    const float u0 = 4.0f * static_cast<float>(shape), v0 = 4.0f * static_cast<float>(row);
    const float lateral = c[0], h = c[2];
    GlowQuad q;
    q.key = depth;
    const float corners[4][4] = {{lateral - g, h + g, u0, v0},
                                 {lateral + g, h + g, u0 + 1, v0},
                                 {lateral + g, h - g, u0 + 1, v0 + 1},
                                 {lateral - g, h - g, u0, v0 + 1}};
    for (int i = 0; i < 4; ++i) {
        Vertex& v = q.corners[static_cast<std::size_t>(i)];
        v.lateral = corners[i][0];
        v.depth = depth;
        v.height = corners[i][1];
        v.u = corners[i][2];
        v.v = corners[i][3];
        v.r = r;
        v.g = gr;
        v.b = b;
        v.a = a;
    }
    (shape == 0 ? additiveQuads : blendedQuads).push_back(q);
}

void View3D::glowBeam(std::uint32_t colour, bool additive, float x1, float y1, float z1, float x2, float y2, float z2,
                      float w, float alpha) {
    if (!finite3(x1, y1, z1) || !finite3(x2, y2, z2) || !std::isfinite(w))
        return;
    const auto c1 = toCamera(x1, y1, z1), c2 = toCamera(x2, y2, z2);
    const float A = c1[1], B = c2[1];
    if ((A < kNear && B < kNear) || !(alpha > 0) || (hiddenAt(x1, y1) && hiddenAt(x2, y2)))
        return;
    const float d = groundDistance((x1 + x2) / 2, (y1 + y2) / 2);
    if (!(d <= kReach))
        return;
    float E = c2[0] - c1[0], D = c2[2] - c1[2];
    if (A > kNear && B > kNear) {
        E = c2[0] / B - c1[0] / A;
        D = c2[2] / B - c1[2] / A;
    }
    const float len = std::sqrt(E * E + D * D);
    float ol = 0, oh = w;
    if (len >= 1e-6f) {
        ol = -D / len * w;
        oh = E / len * w;
    }
    const float k = glowScale(d);
    float a = std::clamp((std::min(A, B) - kNear) / 20.0f, 0.0f, 1.0f);
    if (alpha <= 1)
        a *= alpha;
    GlowQuad q;
    q.key = (A + B) / 2;
    const float corners[4][5] = {{c1[0] + ol, A, c1[2] + oh, 12, 0},
                                 {c2[0] + ol, B, c2[2] + oh, 13, 0},
                                 {c2[0] - ol, B, c2[2] - oh, 13, 1},
                                 {c1[0] - ol, A, c1[2] - oh, 12, 1}};
    for (int i = 0; i < 4; ++i) {
        Vertex& v = q.corners[static_cast<std::size_t>(i)];
        v.lateral = corners[i][0];
        v.depth = corners[i][1];
        v.height = corners[i][2];
        v.u = corners[i][3];
        v.v = corners[i][4];
        v.r = static_cast<float>(colour & 0xFF) * k;
        v.g = static_cast<float>((colour >> 8) & 0xFF) * k;
        v.b = static_cast<float>((colour >> 16) & 0xFF) * k;
        v.a = a;
    }
    (additive ? additiveQuads : blendedQuads).push_back(q);
}

void View3D::buildTargetRing() {
    if (!targetRing.shown || !(targetRing.radius > 0) || !std::isfinite(targetRing.radius) ||
        !std::isfinite(targetRing.x) || !std::isfinite(targetRing.y))
        return;
    const float distance = groundDistance(targetRing.x, targetRing.y);
    if (!(distance <= kReach))
        return;
    const float k = glowScale(distance);
    const float R = targetRing.radius;
    const int n = std::clamp(static_cast<int>(std::min(0.75f * R, 1000.0f)), 24, 96);
    for (int i = 0; i < n; ++i) {
        const float t0 = kTwoPi * static_cast<float>(i) / static_cast<float>(n);
        const float t1 = kTwoPi * static_cast<float>(i + 1) / static_cast<float>(n);
        const float spots[4][4] = {
            {t0, R - 2.5f, 12, 0}, {t1, R - 2.5f, 13, 0}, {t1, R + 2.5f, 13, 1}, {t0, R + 2.5f, 12, 1}};
        GlowQuad q;
        int behind = 0;
        for (int j = 0; j < 4; ++j) {
            const float x = targetRing.x + spots[j][1] * std::cos(spots[j][0]);
            const float y = targetRing.y + spots[j][1] * std::sin(spots[j][0]);
            const auto c = toCamera(x, y, 1);
            Vertex& v = q.corners[static_cast<std::size_t>(j)];
            v.lateral = c[0];
            v.depth = c[1];
            v.height = c[2];
            v.u = spots[j][2];
            v.v = spots[j][3];
            v.r = static_cast<float>(targetRing.r) * k;
            v.g = static_cast<float>(targetRing.g) * k;
            v.b = static_cast<float>(targetRing.b) * k;
            v.a = static_cast<float>(targetRing.alpha) / 255.0f;
            behind += c[1] < kNear ? 1 : 0;
        }
        if (behind == 4)
            continue;
        q.key = (q.corners[0].depth + q.corners[2].depth) / 2;
        blendedQuads.push_back(q);
    }
}

void View3D::buildBolt(std::uint8_t kind, std::uint8_t width, std::uint32_t seed, float x1, float y1, float x2,
                       float y2) {
    std::uint32_t glow = 0, core = 0xFFFFFF;
    float w = 4;
    switch (kind) {
        case 2:
            glow = 0x00FFFF;
            w = static_cast<float>(width) + 3;
            break;
        case 3:
            glow = 150 | (220 << 8) | (150 << 16);
            core = 40 | (225 << 8) | (40 << 16);
            break;
        case 0:
        case 1:
            glow = 128 | (128 << 8) | (255 << 16);
            break;
        default:
            return;
    }
    const float distance = std::hypot(x2 - x1, y2 - y1);
    if (!std::isfinite(distance))
        return;
    const int n = std::clamp(static_cast<int>(std::min(distance / 14, 1000.0f)), 2, 24);
    BoltJitter jitter = BoltJitter::seeded(seed);
    float px = x1, py = y1, pz = 20;
    for (int i = 1; i <= n; ++i) {
        float x = x2, y = y2, z = 20;
        if (i < n) {
            const float t = static_cast<float>(i) / static_cast<float>(n);
            x = x1 + (x2 - x1) * t + jitter.offset();
            y = y1 + (y2 - y1) * t + jitter.offset();
            z = 20 + jitter.offset();
        }
        glowBeam(glow, true, px, py, pz, x, y, z, w, 0.55f);
        glowBeam(core, true, px, py, pz, x, y, z, 0.9f, 1);
        px = x;
        py = y;
        pz = z;
    }
}

void View3D::buildRay(std::uint8_t kind, float x1, float y1, float x2, float y2, double start, double end, double now) {
    if (!(now < end))
        return;
    const double span = end - start != 0 ? end - start : 1;
    const auto alpha = static_cast<float>(0.6 * (end - now) / span);
    std::uint32_t colour = rgb(120, 200, 255);
    float height = 28;
    if (kind == 2 || kind == 3) {
        colour = rgb(220, 220, 220);
        height = 32;
    } else if (kind == 1) {
        colour = rgb(255, 255, 120);
    }
    glowBeam(colour, false, x1, y1, height, x2, y2, height, 0.6f, alpha);
}

void View3D::buildFlyer(int specialDraw, int size, float x, float y, float z, float targetX, float targetY) {
    constexpr int kMagicDraw = 9, kMagicMissileDraw = 10, kPixieDraw = 11;
    if (specialDraw == kMagicDraw || specialDraw == kMagicMissileDraw) {
        const int e = std::clamp(size, 0, 1 << 20);
        const std::uint32_t glow = specialDraw == kMagicDraw ? rgb(0, 200, 255) : rgb(255, 255, 50);
        glowDisc(glow, 0, 0, x, y, z, static_cast<float>(2 * e + 5),
                 static_cast<float>(std::min(32 * (e / 2 + 3), 255)) / 255.0f);
        glowDisc(rgb(255, 255, 255), 1, 0, x, y, z, std::max(0.5f * static_cast<float>(e), 0.75f), 1);
    } else if (specialDraw == kPixieDraw) {
        glowDisc(rgb(255, 200, 0), 0, 0, x, y, z, 14, 128.0f / 255.0f);
        glowBeam(rgb(255, 255, 100), true, x, y, z, targetX, targetY, z, 0.5f, 1);
    }
}

void View3D::buildEffectGlows(const Frame& frame) {
    if (!frame.effects)
        return;
    const Effects& fx = *frame.effects;
    const float f = fx.fraction();
    auto packed = [](const Effects::Rgba& c) {
        return static_cast<std::uint32_t>(c[0]) | (static_cast<std::uint32_t>(c[1]) << 8) |
               (static_cast<std::uint32_t>(c[2]) << 16);
    };

    // Glowing particles: the drawn point moves from its previous value; its
    // height is what lies between the ground point and the drawn one.
    const auto& particles = fx.particles();
    for (std::size_t i = 0; i < particles.size(); ++i) {
        const Effects::Particle& p = particles[i];
        const float x = p.drawX + (static_cast<float>(p.x) / 65536.0f - p.drawX) * f;
        const float y = static_cast<float>(p.y) / 65536.0f;
        const float drawnY =
            p.drawY + (static_cast<float>(static_cast<std::int64_t>(p.y) - p.z) / 65536.0f - p.drawY) * f;
        const float z = y - drawnY;
        if (p.glowRadius > 0 && p.glowAlpha != 0)
            glowDisc(packed(p.glowColour), 0, 0, x, y, z, p.glowRadius, static_cast<float>(p.glowAlpha) / 255.0f);
        if (p.dotSize > 0)
            glowDisc(packed(p.dotColour), 1, 0, x, y, z, std::max(0.5f * static_cast<float>(p.dotSize), 0.75f), 1);
    }

    // Sparks (20.12 positions, lifted): their own colour pair and size, or
    // their type's pair sized by the life they have left.
    for (const Effects::SpriteParticle& p : fx.spriteParticles()) {
        if (!p.shown)
            continue;
        const float lift = p.previousLift + (static_cast<float>(p.lift) - p.previousLift) * f;
        const float x = p.drawX + (static_cast<float>(p.x) / 4096.0f - p.drawX) * f;
        const float y = p.drawY + (static_cast<float>(p.y) / 4096.0f - p.drawY) * f;
        const float z = lift + static_cast<float>(p.heightOffset);
        if (p.fixed && p.flickerFrame > 0) {
            const int s = p.flickerFrame;
            const std::size_t pair = p.flickerShown ? 1 : 0;
            const float size = static_cast<float>(std::min(s, 1 << 20));
            glowDisc(packed(p.fixedGlow[pair]), 0, 0, x, y, z, 2 * size + 5,
                     static_cast<float>(std::min(32 * (std::min(s, 1 << 20) + 1), 255)) / 255.0f);
            glowDisc(packed(p.fixedDot[pair]), 1, 0, x, y, z, std::max(0.5f * size, 0.75f), 1);
            continue;
        }
        if (!p.definition)
            continue;
        const std::int64_t life = std::max(p.lifetime, 1);
        const auto a = static_cast<std::int32_t>(std::int64_t{p.framesLeft} * 5 / life);
        const auto b = static_cast<std::int32_t>(std::int64_t{p.framesLeft} * 4 / life);
        const float radius = 2 * static_cast<float>(std::clamp(b, 0, 1 << 20)) + 5;
        if (a > 4)
            glowDisc(packed(p.definition->tail), 0, 0, x, y, z, radius, 128.0f / 255);
        else if (a > 0)
            glowDisc(packed(p.definition->tail), 0, 0, x, y, z, radius,
                     static_cast<float>(std::min(32 * a, 255)) / 255.0f);
        glowDisc(packed(p.definition->head), 1, 0, x, y, z, static_cast<float>(std::clamp(b, 1, 3)) * 0.5f + 0.25f, 1);
    }

    // Soft flames and clouds, only while their shader draws them in 2D: a
    // noisy flame shape (its pattern picked by the puff's seed) that swells
    // over the first fifth of its life and fades over the rest, lit.
    if (puffShaderAvailable()) {
        for (const Effects::Puff& p : fx.puffs()) {
            if (!p.shown)
                continue;
            const float x = p.prevX + (p.x - p.prevX) * f, y = p.prevY + (p.y - p.prevY) * f;
            const float z = p.prevZ + (p.z - p.prevZ) * f, size = p.prevSize + (p.size - p.prevSize) * f;
            const double span = static_cast<double>(p.endFrame) - p.startFrame;
            const double l = (fx.time() - p.startFrame) / (span < 1 ? 1 : span);
            const double fade = std::max(0.0, l < 0.2 ? l / 0.2 : (1 - l) / 0.8);
            std::uint32_t colour = packed(p.colour);
            if (frame.light && std::isfinite(x) && std::isfinite(y)) {
                const std::uint32_t L = frame.light->lightAt(x, y);
                colour = rgb((L & 0xFF) * p.colour[0] / 255, (L >> 8 & 0xFF) * p.colour[1] / 255,
                             (L >> 16 & 0xFF) * p.colour[2] / 255);
            }
            glowDisc(colour, 2, static_cast<int>(p.seed % 256), x, y, z, size,
                     static_cast<float>(p.colour[3] / 255.0 * fade));
        }
    }

    // Orbs: a glow, a core and a short band back along the last move.
    for (const Effects::Orb& o : fx.orbs()) {
        const float mx = static_cast<float>(o.x - o.prevX), my = static_cast<float>(o.y - o.prevY);
        const float x = static_cast<float>(o.prevX) + mx * f, y = static_cast<float>(o.prevY) + my * f;
        glowDisc(o.glowColour, 0, 0, x, y, 22, static_cast<float>(o.size + 4), 160.0f / 255.0f);
        glowDisc(o.coreColour, 1, 0, x, y, 22, std::max(0.5f * static_cast<float>(o.size / 2), 0.75f), 1);
        glowBeam(o.coreColour, true, x, y, 22, x - mx, y - my, 22, 0.5f, 1);
    }

    // Turn-undead orbs circling out from their centre.
    if (!fx.undeadOrbs().empty()) {
        if (!undeadLooked_ && frame.thingArt) {
            undeadLooked_ = true;
            undeadArt_ = frame.thingArt->byName("UndeadKiller");
        }
        if (undeadArt_) {
            for (const Effects::UndeadOrb& o : fx.undeadOrbs()) {
                const SDL_FPoint p = Effects::undeadOrbPosition(o, fx.time());
                const double l = std::hypot(static_cast<double>(p.x) - o.x, static_cast<double>(p.y) - o.y);
                const long k = std::isfinite(l) ? static_cast<long>(std::min(l, 1e6)) / 40 : 9;
                const float size = k > 8 ? 5.0f : static_cast<float>(12 - k);
                glowDisc(100 | (100 << 8) | (255u << 16), 0, 0, p.x, p.y, undeadArt_->z, size, 1);
            }
        }
    }

    // Magic missiles and pixies: the tracked objects drawn this frame, by
    // their type's special draw; a pixie bobs by its track's lift and trails
    // a band to the point its track came from.
    if (const AnchorTable* drawn = fx.drawables(); drawn && frame.thingArt) {
        for (const auto& [id, t] : fx.tracks()) {
            const auto at = drawn->find(id);
            if (at == drawn->end())
                continue;
            const Anchor& a = at->second;
            const TypeArt* art = frame.thingArt->byType(a.type);
            if (!art || art->specialDraw < 9 || art->specialDraw > 11)
                continue;
            const float lift = art->specialDraw == 11 ? t.bob : a.z;
            buildFlyer(art->specialDraw, t.size, a.x, a.y, art->z + lift, t.prevX, t.prevY);
        }
    }

    // Bolts between two objects, jittered the same way every frame.
    for (const Effects::Link& link : fx.links()) {
        if (link.kind > 3)
            continue;
        const auto a = fx.linkEndPosition(link.from), b = fx.linkEndPosition(link.to);
        if (!a || !b)
            continue;
        buildBolt(link.kind, link.strength, link.seed, a->x, a->y, b->x, b->y);
    }

    // Sentry rays: plain rays that last the one game frame they were sent for.
    for (const Effects::SentryRay& r : fx.sentryRays())
        buildRay(0, static_cast<float>(r.x1), static_cast<float>(r.y1), static_cast<float>(r.x2),
                 static_cast<float>(r.y2), r.frame, static_cast<double>(r.frame) + 1, fx.time());
}

void View3D::quadsToBatches() {
    std::sort(blendedQuads.begin(), blendedQuads.end(),
              [](const GlowQuad& a, const GlowQuad& b) { return a.key > b.key; });
    auto put = [&](const std::vector<GlowQuad>& quads, std::uint8_t kind) {
        if (quads.empty())
            return;
        const auto first = static_cast<std::uint32_t>(vertices.size());
        for (const GlowQuad& q : quads)
            for (int k : {0, 1, 2, 0, 2, 3})
                vertices.push_back(q.corners[static_cast<std::size_t>(k)]);
        order.push_back({0, 0, static_cast<std::uint32_t>(batches.size())});
        Batch b;
        b.first = first;
        b.count = static_cast<std::uint32_t>(vertices.size()) - first;
        b.effectKind = kind;
        batches.push_back(b);
    };
    put(blendedQuads, 2);
    put(additiveQuads, 1);
}

} // namespace qorsdl
