// Turn-undead rings: blue orbs flying out from the caster in every direction,
// shedding small white orbs that fly back to the centre.
#include "qorsdl/src/fx/effects.h"
#include "qorsdl/src/fx/glow.h"

#include <cmath>
#include <numbers>

namespace qorsdl {

void Effects::addUndeadOrbs(int x, int y, std::uint32_t F) {
    for (int a = 0; a <= 252; a += 6) {
        UndeadOrb o;
        o.x = static_cast<std::int16_t>(x);
        o.y = static_cast<std::int16_t>(y);
        o.angle = static_cast<std::uint8_t>(a);
        o.startFrame = F;
        o.visibility.lastSeen = F;
        undeadOrbs_.push_back(o);
    }
}

SDL_FPoint Effects::undeadOrbPosition(const UndeadOrb& orb, double t) {
    const double r = (t - static_cast<double>(orb.startFrame) + 1) * 4;
    const double theta = 2 * std::numbers::pi * orb.angle / 256;
    return {static_cast<float>(orb.x + r * std::cos(theta)), static_cast<float>(orb.y + r * std::sin(theta))};
}

bool Effects::stepUndeadOrb(const UndeadOrb& orb, std::uint32_t d, const MapSight* sight) {
    const SDL_FPoint p = undeadOrbPosition(orb, d);
    const long px = std::lround(p.x), py = std::lround(p.y);
    if (d - orb.startFrame > 70 || px < 1 || px > 5887 || py < 1 || py > 5887)
        return true;
    if (sight && !sight->insideOutline(static_cast<float>(px), static_cast<float>(py)))
        return true;
    if (randomBetween(0, 100) > 85) {
        const int e = randomBetween(-5, 5);
        const int f = randomBetween(-5, 5);
        const int s = randomBetween(6, 10);
        const int h = randomBetween(-5, 5);
        addOrb("WhiteOrb", static_cast<int>(px) + e, static_cast<int>(py) + f + h, orb.x, orb.y, s);
    }
    return false;
}

const TypeArt* Effects::undeadArt() {
    if (!undeadArtLooked_) {
        undeadArtLooked_ = true;
        undeadArt_ = art_.byName("UndeadKiller");
    }
    return undeadArt_;
}

void Effects::drawUndeadOrbs(SDL_Renderer* renderer, const Camera& camera, SDL_Texture* glowSprite) {
    const TypeArt* art = undeadArt();
    if (!art || !glowSprite)
        return;
    for (const UndeadOrb& o : undeadOrbs_) {
        if (!o.shown)
            continue;
        const SDL_FPoint p = undeadOrbPosition(o, time_);
        const double l = std::hypot(static_cast<double>(p.x) - o.x, static_cast<double>(p.y) - o.y);
        const long k = static_cast<long>(l) / 40;
        const float radius = k > 8 ? 5.0f : static_cast<float>(12 - k);
        drawGlow(renderer, camera, glowSprite, 100, 100, 255, p.x, p.y - art->z, radius, 384);
    }
}

} // namespace qorsdl
