// Moving orbs: small glowing balls that home in on a point or swirl round it,
// painted between their last two positions with a glow, a dot and a trail.
#include "qorsdl/src/fx/effects.h"
#include "qorsdl/src/fx/glow.h"

#include <cmath>
#include <numbers>

namespace qorsdl {
namespace {

struct OrbColours {
    PackedColour core, glow;
};

OrbColours orbColours(std::string_view name) {
    if (name == "DrainManaOrb" || name == "BlueMoveOrb")
        return {packColour(0, 200, 255), packColour(0, 0, 255)};
    if (name == "WhiteMoveOrb" || name == "ManaBombOrb" || name == "WhiteOrb")
        return {packColour(255, 255, 255), packColour(200, 200, 200)};
    if (name == "CharmOrb")
        return {packColour(150, 255, 150), packColour(0, 220, 0)};
    return {packColour(255, 255, 0), packColour(255, 100, 0)};
}

} // namespace

void Effects::addOrb(std::string_view typeName, int x, int y, int targetX, int targetY, std::optional<int> speed) {
    // A host that keeps orbs in flight without end loses the oldest.
    if (orbs_.size() >= kMaxOrbs)
        orbs_.erase(orbs_.begin());
    Orb o;
    o.art = art_.byName(typeName);
    const OrbColours c = orbColours(typeName);
    o.coreColour = c.core;
    o.glowColour = c.glow;
    o.x = o.prevX = x;
    o.y = o.prevY = y;
    o.targetX = targetX;
    o.targetY = targetY;
    o.speed = speed ? *speed : randomBetween(6, 12);
    o.size = randomBetween(3, 10);
    o.createdFrame = started_ ? frame_ : 0;
    o.visibility.lastSeen = o.createdFrame;
    orbs_.push_back(o);
}

void Effects::moveOrbs(std::uint32_t frame) {
    for (Orb& o : orbs_) {
        o.prevX = o.x;
        o.prevY = o.y;
        const std::int64_t tx = static_cast<std::int64_t>(o.targetX) - o.x;
        const std::int64_t ty = static_cast<std::int64_t>(o.targetY) - o.y;
        if (o.swirl) {
            const std::int64_t d = static_cast<std::int64_t>(frame - o.swirlStart);
            if (d > 59 || (std::llabs(tx) <= 9 && std::llabs(ty) <= 9)) {
                o.done = 1;
                continue;
            }
            const std::int64_t r = o.swirlRadius - static_cast<std::int64_t>(o.swirlRadius) * d / 60;
            const std::int64_t turn = d * 256 / 120;
            const std::int64_t a = ((o.swirlForward ? o.swirlAngle + turn : o.swirlAngle - turn) % 256 + 256) % 256;
            const double theta = 2 * std::numbers::pi * static_cast<double>(a) / 256;
            const auto cx = static_cast<std::int64_t>(std::lround(16 * std::cos(theta)));
            const auto cy = static_cast<std::int64_t>(std::lround(16 * std::sin(theta)));
            o.x = static_cast<std::int32_t>(o.targetX + r * cx / 16);
            o.y = static_cast<std::int32_t>(o.targetY + r * cy / 16);
            continue;
        }
        const auto dist = static_cast<std::int64_t>(std::sqrt(static_cast<double>(tx) * static_cast<double>(tx) +
                                                              static_cast<double>(ty) * static_cast<double>(ty))) +
                          1;
        if (dist <= 10) {
            o.done = 1;
            continue;
        }
        const std::int64_t sx = tx * o.speed / dist, sy = ty * o.speed / dist;
        // Past the target when the old and new offsets from it point apart.
        const double dot = static_cast<double>(-tx) * static_cast<double>(sx - tx) +
                           static_cast<double>(-ty) * static_cast<double>(sy - ty);
        if (dot < 0) {
            o.done = 1;
            continue;
        }
        o.x = static_cast<std::int32_t>(o.x + sx);
        o.y = static_cast<std::int32_t>(o.y + sy);
        if (o.shrinkPeriod != 0 && --o.shrinkCountdown == 0) {
            --o.size;
            o.shrinkCountdown = o.shrinkPeriod;
            if (o.size == 0)
                o.done = 1;
        }
    }
    std::erase_if(orbs_, [](const Orb& o) { return o.done != 0; });
}

void Effects::drawOrbs(SDL_Renderer* renderer, const Camera& camera, SDL_Texture* glowSprite, float t) {
    for (const Orb& o : orbs_) {
        if (!o.shown)
            continue;
        const float mx = static_cast<float>(o.x - o.prevX), my = static_cast<float>(o.y - o.prevY);
        const float px = static_cast<float>(o.prevX) + mx * t;
        const float py = static_cast<float>(o.prevY) + my * t - 22;
        const int g = o.size + 4;
        if (glowSprite && g > 0)
            drawGlow(renderer, camera, glowSprite, static_cast<std::uint8_t>(o.glowColour),
                     static_cast<std::uint8_t>(o.glowColour >> 8), static_cast<std::uint8_t>(o.glowColour >> 16), px,
                     py, static_cast<float>(g), 160);
        SDL_SetRenderDrawColor(renderer, static_cast<std::uint8_t>(o.coreColour),
                               static_cast<std::uint8_t>(o.coreColour >> 8),
                               static_cast<std::uint8_t>(o.coreColour >> 16), 255);
        drawDot(renderer, camera, o.size / 2, px, py);
        drawLine(renderer, camera, o.coreColour | 0xFF000000u, {px, py}, {px - mx, py - my});
    }
}

} // namespace qorsdl
