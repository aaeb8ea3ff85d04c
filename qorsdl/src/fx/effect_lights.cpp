// The lights the effects cast into the frame's light grid: type lights of
// sparks, undead orbs, booms, summons and orbs, and, when dynamic lights are
// wanted, the flicker of sparks, the glow of particles and the length of bolts.
#include "qorsdl/src/fx/effects.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {
namespace {

// More lights than this along one link (longer than any map) are not cast.
constexpr int kMostLinkLights = 263;

bool hasTypeLight(const TypeArt* art) {
    return art && art->lightIntensity > 1;
}

LightSource typeLight(const TypeArt& art, float x, float y, std::uint32_t seed) {
    LightSource l;
    l.x = x;
    l.y = y;
    l.intensity = art.lightIntensity;
    l.red = art.lightColor[0];
    l.green = art.lightColor[1];
    l.blue = art.lightColor[2];
    l.flicker = art.flicker ? 1 : 0;
    l.id = seed;
    return l;
}

void addGlowLight(std::vector<LightSource>& out, float x, float y, float intensity, const Effects::Rgba& colour) {
    intensity = std::min(intensity, 12.0f);
    if (!(intensity > 1))
        return;
    LightSource l;
    l.x = x;
    l.y = y;
    l.intensity = intensity;
    l.red = colour[0];
    l.green = colour[1];
    l.blue = colour[2];
    out.push_back(l);
}

} // namespace

void Effects::lights(std::vector<LightSource>& out, bool dynamic) {
    for (const SpriteParticle& p : spriteParticles_) {
        const auto x = static_cast<float>(p.x >> 12), y = static_cast<float>(p.y >> 12);
        const TypeArt* art = p.definition ? p.definition->art : nullptr;
        if (hasTypeLight(art)) {
            LightSource l = typeLight(*art, x, y, p.made ^ p.end);
            if (p.ownLight) {
                l.red = p.lightColour[0];
                l.green = p.lightColour[1];
                l.blue = p.lightColour[2];
            }
            out.push_back(l);
            continue;
        }
        if (!dynamic || !p.definition)
            continue;
        if (p.fixed) {
            const std::int32_t t = p.flickerFrame;
            if (t >= 1)
                addGlowLight(out, x, y, static_cast<float>(2 * t + 5) * static_cast<float>((t + 1) * 32) / 96.0f,
                             p.fixedGlow[p.flickerShown ? 1 : 0]);
        } else if (p.lifetime >= 1) {
            const std::int64_t left = p.framesLeft;
            const auto q = static_cast<std::int32_t>(left * 4 / p.lifetime);
            const auto r = static_cast<std::int32_t>(std::min<std::int64_t>(left * 5 / p.lifetime, 4));
            addGlowLight(out, x, y, static_cast<float>(2 * q + 5) * static_cast<float>(r * 32) / 96.0f,
                         p.definition->tail);
        }
    }
    if (dynamic) {
        for (std::size_t i = 0; i < particles_.size(); ++i) {
            const Particle& p = particles_[i];
            if (p.glowRadius > 0 && p.glowAlpha > 0)
                addGlowLight(out, static_cast<float>(p.x) / 65536.0f, static_cast<float>(p.y) / 65536.0f,
                             p.glowRadius * static_cast<float>(p.glowAlpha) / 96.0f, p.glowColour);
        }
        for (const Link& link : links_) {
            if (link.kind > 3)
                continue;
            const auto a = linkEndPosition(link.from), b = linkEndPosition(link.to);
            if (!a || !b)
                continue;
            const double length = std::hypot(static_cast<double>(b->x) - a->x, static_cast<double>(b->y) - a->y);
            if (!std::isfinite(length))
                continue;
            LightSource l;
            if (link.kind == 2) {
                l.red = 255, l.green = 255, l.blue = 0;
                l.intensity = static_cast<float>(std::min(link.strength + 24, 31));
            } else if (link.kind == 3) {
                l.red = 150, l.green = 220, l.blue = 150;
                l.intensity = 24;
            } else {
                l.red = 128, l.green = 128, l.blue = 255;
                l.intensity = 24;
            }
            const int n = static_cast<int>(std::clamp(std::trunc(length / 32), 1.0, double{kMostLinkLights}));
            for (int i = 0; i <= n; ++i) {
                const float f = static_cast<float>(i) / static_cast<float>(n);
                l.x = a->x + (b->x - a->x) * f;
                l.y = a->y + (b->y - a->y) * f;
                out.push_back(l);
            }
        }
    }
    for (const TrailSegment& s : trailSegments_) {
        if (s.kind > 1 || !(static_cast<double>(s.endFrame) > time_) || s.endFrame == s.startFrame)
            continue;
        LightSource l;
        l.x = s.x1;
        l.y = s.y1;
        l.intensity = static_cast<float>((s.endFrame - time_) * 20 / (s.endFrame - s.startFrame));
        if (s.kind == 0)
            l.red = 128, l.green = 128, l.blue = 255;
        else
            l.red = 255, l.green = 128, l.blue = 50;
        out.push_back(l);
    }
    if (const TypeArt* art = undeadArt(); hasTypeLight(art))
        for (const UndeadOrb& o : undeadOrbs_) {
            const SDL_FPoint p = undeadOrbPosition(o, time_);
            out.push_back(typeLight(*art, p.x, p.y, o.startFrame ^ o.angle));
        }
    for (const Boom& b : booms_)
        if (hasTypeLight(b.art))
            out.push_back(typeLight(*b.art, b.x, b.y, b.phase));
    if (const TypeArt* art = summonArt(); hasTypeLight(art))
        for (const Summon& s : summons_)
            out.push_back(typeLight(*art, static_cast<float>(s.x), static_cast<float>(s.y), s.phase));
    for (const Orb& o : orbs_)
        if (hasTypeLight(o.art))
            out.push_back(typeLight(*o.art, static_cast<float>(o.x), static_cast<float>(o.y),
                                    static_cast<std::uint32_t>(o.targetX ^ o.y)));
}

} // namespace qorsdl
