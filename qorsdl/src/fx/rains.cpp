// Effects a thing type carries of its own while such an object exists: orb
// rains from the top of the view, blue spark rain, vortex orbs spiralling in
// and clouds of green smoke.
#include "qorsdl/src/fx/circle_table.h"
#include "qorsdl/src/fx/effects.h"
#include "qorsdl/src/fx/fx_numbers.h"
#include "qorsdl/src/fx/glow.h"
#include "qorsdl/src/fx/spell_looks.h"

#include <cmath>

namespace qorsdl {
namespace {

// An orb's scene sprite: sorted and anchored at its place on the ground, drawn
// at `at`, fading with the viewer's sight as objects do.
MapView::SceneSprite orbSprite(float groundX, float groundY, SDL_FPoint at, const TypeArt* art, float z,
                               MapView::FadeState& visibility) {
    MapView::SceneSprite s;
    s.key = groundY;
    s.worldX = groundX;
    s.worldY = groundY;
    s.x = at.x;
    s.y = at.y;
    s.typeArt = art;
    s.sightZ = z;
    s.fade = &visibility;
    s.fades = 1;
    s.fadeOpaque = 1;
    return s;
}

} // namespace

const TypeArt* Effects::slotArt(ReflectiveSlot& slot, std::string_view name) {
    if (!slot.looked) {
        slot.looked = true;
        slot.art = art_.byName(name);
    }
    return slot.art;
}

void Effects::emitTypeEffects(float x, float y, const TypeArt& art, std::uint32_t now) {
    const int gx = worldInt(x), gy = worldInt(y);
    const int top = worldInt(view_[1]);
    const int update = art.updateKind;
    if (update == 17 || update == 18) {
        const int r = update == 17 ? 75 : 35;
        // The HD spell looks draw the cloud as shader puffs; the stock look
        // is sprite booms on odd frames.
        if (spellPuffAvailable()) {
            addCloudPuff(gx, gy, r, now);
            addCloudPuff(gx, gy, r, now);
        } else if (now % 2 == 1) {
            const int angle = randomBetween(0, 255);
            const int distance = randomBetween(0, r);
            const int pick = randomBetween(0, 10);
            const auto d = polarOffset(angle, distance);
            if (addBoom(pick > 2 ? "GreenPuff" : "GreenSmoke", static_cast<float>(gx + d[0]),
                        static_cast<float>(gy + d[1]), 0, now)) {
                Boom& b = booms_.back();
                b.rise = randomBetween(1, 3);
                b.endFrame = now + static_cast<std::uint32_t>(randomBetween(10, 32));
                b.prunable = 1;
            }
        }
    } else if (update == 19 && vortexOrbs_.size() < kMaxParticles) {
        const int angle = randomBetween(0, 255);
        const auto d = polarOffset(angle, 50);
        int s = randomBetween(2, 3);
        if (randomBetween(0, 100) > 50)
            s = -s;
        VortexOrb o;
        o.x = gx;
        o.y = gy;
        o.startX = gx + d[0];
        o.startY = gy + d[1];
        o.angle = angle;
        o.step = s;
        o.visibility.lastSeen = now;
        vortexOrbs_.push_back(o);
    }
    const int draw = art.specialDraw;
    if ((draw == 16 || draw == 17) && rainOrbs_.size() + 2 <= kMaxParticles) {
        for (int i = 0; i < 2; ++i) {
            RainOrb o;
            o.x = gx + randomBetween(-15, 15);
            o.y = gy + randomBetween(-15, 15);
            o.height = o.previousHeight = o.y - top;
            o.fall = -randomBetween(8, 12);
            o.size = randomBetween(3, 10);
            o.blue = draw == 17 ? 1 : 0;
            o.sourceX = gx;
            o.sourceY = gy;
            o.visibility.lastSeen = now;
            rainOrbs_.push_back(o);
        }
    } else if (draw == 18) {
        if (const SpriteDefinition* d = spriteDefinition("BlueRainSpark"))
            for (int i = 0; i < 2; ++i) {
                const int px = gx + randomBetween(-10, 10);
                const int dy = randomBetween(-10, 10);
                SpriteParticle& p = addSpriteParticle(*d, px, gy + dy, now);
                p.direction = 0;
                p.speed = 0;
                p.end = now + static_cast<std::uint32_t>(randomBetween(90, 120));
                p.lift = static_cast<std::int16_t>(std::clamp(gy + dy - top, -32768, 32767));
                p.spin = -5;
                p.sparkTrail = 1;
            }
    }
}

void Effects::updateOrbRains(std::uint32_t now) {
    (void)now;
    const float left = view_[0], top = view_[1], width = view_[2], height = view_[3];
    std::erase_if(vortexOrbs_, [&](VortexOrb& o) {
        o.angle = (o.angle + o.step) & 255;
        ++o.count;
        o.radius = 50 - static_cast<std::int32_t>(std::lround(o.count * 0.125));
        if (o.radius <= 0)
            return true;
        const auto d = polarOffset(o.angle, o.radius);
        const auto px = static_cast<float>(o.x + d[0]), py = static_cast<float>(o.y + d[1] - o.count);
        // Before any view is known every orb is kept.
        return width > 0 && !(left < px && px < left + width && top < py && py < top + height);
    });
    std::vector<RainOrb> landed;
    std::erase_if(rainOrbs_, [&](RainOrb& o) {
        if (o.height <= 0) {
            landed.push_back(o);
            return true;
        }
        o.previousHeight = o.height;
        o.height += o.fall;
        return false;
    });
    for (const RainOrb& o : landed) {
        const double theta = std::atan2(static_cast<double>(o.y) - o.sourceY, static_cast<double>(o.x) - o.sourceX);
        const int tx = static_cast<int>(std::lround(150 * std::cos(theta) + o.sourceX));
        const int ty = static_cast<int>(std::lround(150 * std::sin(theta) + o.sourceY));
        const int speed = randomBetween(6, 8);
        addOrb(o.blue ? "BlueMoveOrb" : "WhiteMoveOrb", o.x, o.y + 20, tx, ty, speed);
        orbs_.back().shrinkPeriod = 1;
        orbs_.back().shrinkCountdown = 1;
    }
}

void Effects::rainSprites(std::vector<MapView::SceneSprite>& out) {
    Effects* self = this;
    if (!vortexOrbs_.empty()) {
        const TypeArt* art = slotArt(vortexArt_, "WhiteVortexOrb");
        for (VortexOrb& o : vortexOrbs_) {
            const auto c = polarOffset(o.angle, o.radius);
            const auto d = polarOffset(o.angle - 2 * o.step, o.radius);
            const SDL_FPoint P{static_cast<float>(o.x + c[0]), static_cast<float>(o.y + c[1] - o.count)};
            const SDL_FPoint Q{static_cast<float>(o.x + d[0]), static_cast<float>(o.y + d[1] - o.count)};
            const bool back = c[1] < 0;
            const std::uint8_t g = d[1] < 0 ? 170 : 255;
            MapView::SceneSprite s = orbSprite(static_cast<float>(o.startX), static_cast<float>(o.startY), P, art,
                                               static_cast<float>(o.count), o.visibility);
            s.draw = [self, P, Q, back, g](SDL_Renderer* renderer, const Camera& camera) {
                if (back)
                    drawGlow(renderer, camera, self->glowTexture(renderer), 170, 170, 170, P.x, P.y, 6, 128);
                else
                    drawGlow(renderer, camera, self->glowTexture(renderer), 200, 200, 200, P.x, P.y, 7, 160);
                SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
                const std::uint8_t a = back ? 170 : 255;
                SDL_SetRenderDrawColor(renderer, a, a, a, 255);
                drawDot(renderer, camera, back ? 2 : 3, P.x, P.y);
                drawLine(renderer, camera, packColour(g, g, g), P, Q);
            };
            out.push_back(std::move(s));
        }
    }
    for (RainOrb& o : rainOrbs_) {
        const TypeArt* art = o.blue ? slotArt(rainBlueArt_, "RainOrbBlue") : slotArt(rainWhiteArt_, "RainOrbWhite");
        const SDL_FPoint P{static_cast<float>(o.x), static_cast<float>(o.y - o.height)};
        const SDL_FPoint Q{static_cast<float>(o.x), static_cast<float>(o.y - o.previousHeight)};
        const PackedColour colour = o.blue ? packColour(0, 0, 255) : packColour(200, 200, 200);
        const int size = o.size;
        MapView::SceneSprite s = orbSprite(static_cast<float>(o.x), static_cast<float>(o.y), P, art,
                                           static_cast<float>(o.height), o.visibility);
        s.draw = [self, P, Q, colour, size](SDL_Renderer* renderer, const Camera& camera) {
            drawGlow(renderer, camera, self->glowTexture(renderer), static_cast<std::uint8_t>(colour),
                     static_cast<std::uint8_t>(colour >> 8), static_cast<std::uint8_t>(colour >> 16), P.x, P.y,
                     static_cast<float>(size + 4), 160);
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
            drawLine(renderer, camera, colour, P, Q);
            SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
            drawDot(renderer, camera, size / 3, P.x, P.y);
        };
        out.push_back(std::move(s));
    }
}

} // namespace qorsdl
