// Enchantment bubbles: the small coloured bubbles and sparks hasted, running,
// slowed, shocked and infravision creatures leave about them, each pulsing
// through six sizes for a few game frames.
#include "qorsdl/src/fx/effects.h"
#include "qorsdl/src/fx/fx_numbers.h"
#include "qorsdl/src/fx/glow.h"

#include <cmath>

namespace qorsdl {
namespace {

constexpr std::uint32_t kSlowed = 1u << 4, kRun = 1u << 8, kHasted = 1u << 9, kInfravision = 1u << 21,
                        kShock = 1u << 22;

struct BubbleKind {
    const char* name;
    std::uint8_t colour[3];
};

constexpr BubbleKind kBubbleKinds[8] = {
    {"LightBlueBubbleParticle", {200, 200, 255}},   {"RedBubbleParticle", {255, 128, 128}},
    {"WhiteBubbleParticle", {255, 255, 255}},       {"OrangeBubbleParticle", {255, 100, 50}},
    {"GreenBubbleParticle", {64, 255, 64}},         {"VioletBubbleParticle", {255, 100, 255}},
    {"LightVioletBubbleParticle", {255, 200, 255}}, {"YellowBubbleParticle", {255, 255, 200}},
};

std::int32_t roundedWorld(float v) {
    return worldInt(std::round(v));
}

} // namespace

void Effects::addBubble(int kind, int x, int y, int height, int frame, int period, int step, int lifetime,
                        std::uint32_t now) {
    // Bubbles made per creature and frame share the particles' bound.
    if (bubbles_.size() >= kMaxParticles)
        return;
    const BubbleKind& k = kBubbleKinds[kind & 7];
    Bubble b;
    b.colour = packColour(k.colour[0], k.colour[1], k.colour[2]);
    b.art = slotArt(bubbleArts_[static_cast<std::size_t>(kind & 7)], k.name);
    b.lightColour = b.art ? packColour(b.art->lightColor[0], b.art->lightColor[1], b.art->lightColor[2]) : b.colour;
    b.x = x;
    b.y = y;
    b.height = b.previousHeight = height;
    b.frame = frame;
    b.state = 1;
    b.countdown = b.period = period;
    b.step = step;
    b.endFrame = now + static_cast<std::uint32_t>(lifetime);
    b.visibility.lastSeen = now;
    bubbles_.push_back(b);
}

void Effects::emitEnchantParticles(std::uint32_t now) {
    if (!drawables_)
        return;
    std::erase_if(lastPositions_, [&](const auto& entry) { return !drawables_->count(entry.first); });
    for (const auto& [key, a] : *drawables_) {
        if (key > 0xFFFF)
            continue;
        const auto id = static_cast<std::uint16_t>(key);
        const std::int32_t rx = roundedWorld(a.x), ry = roundedWorld(a.y);
        auto [it, first] = lastPositions_.try_emplace(id, std::array<std::int32_t, 2>{rx, ry});
        const bool moved = !first && (it->second[0] != rx || it->second[1] != ry);
        it->second = {rx, ry};
        const std::uint32_t e = a.enchantments;
        if (e == 0 || !a.visibleWhenInvisible)
            continue;
        const TypeArt* art = art_.byType(a.type);
        const int R = art ? worldInt(art->extentRadius) : 0;
        const int Zt = art ? worldInt(art->zTop) : 0;
        const int Z = worldInt(a.z);
        // A creature off the ground trails its bubbles at its drawn height.
        const int base = ry - Z;
        auto trail = [&](int kindA, int kindB) {
            for (int kind : {kindA, kindB}) {
                const int lifetime = randomBetween(3, 5);
                const int period = randomBetween(3, 6);
                const int frame = randomBetween(2, 4);
                const int dy = randomBetween(-10, 10);
                const int dx = randomBetween(-10, 10);
                addBubble(kind, rx + dx, base + dy, 1, frame, period, 0, lifetime, now);
            }
        };
        if ((e & kHasted) && moved)
            for (int i = 0; i < 2; ++i)
                trail(2, 0);
        if (e & kRun)
            for (int i = 0; i < (moved ? 2 : 1); ++i)
                trail(1, 3);
        if (e & kShock)
            if (const SpriteDefinition* d = spriteDefinition("WhiteSpark"))
                for (int i = 0; i < 2; ++i) {
                    SpriteParticle& p = addSpriteParticle(*d, rx, ry, now);
                    p.direction = static_cast<std::uint8_t>(randomBetween(0, 255));
                    p.speed = randomBetween(1, 3000);
                    p.end = now + static_cast<std::uint32_t>(randomBetween(5, 20));
                    p.lift = static_cast<std::int16_t>(std::clamp(randomBetween(0, 20) + Z, -32768, 32767));
                    p.spin = static_cast<std::int8_t>(randomBetween(0, 4));
                }
        if (e & kSlowed)
            for (int i = 0; i < 2; ++i) {
                const int lifetime = randomBetween(3, 5);
                const int period = randomBetween(3, 6);
                const int frame = randomBetween(1, 2);
                const int height = randomBetween(0, Zt / 2);
                const int dy = randomBetween(-R, R);
                const int dx = randomBetween(-R, R);
                addBubble(7, rx + dx, ry + dy, height, frame, period, -5, lifetime, now);
            }
        if (e & kInfravision) {
            const int lifetime = randomBetween(2, 3);
            const int period = randomBetween(3, 6);
            const int frame = randomBetween(2, 4);
            const int height = randomBetween(Zt + 8, Zt + 12);
            const int dy = randomBetween(-10, 10);
            const int dx = randomBetween(-6, 6);
            addBubble(4, rx + dx, ry + dy, height, frame, period, 1, lifetime, now);
        }
    }
}

void Effects::updateBubbles(std::uint32_t now) {
    const bool hold = now % 4 == 0;
    std::erase_if(bubbles_, [&](Bubble& b) {
        if (b.state != 3 && now >= b.endFrame) {
            b.state = 3;
            b.countdown = 4;
            b.period = 4;
        }
        if (b.state == 3 && b.frame == 0)
            return true;
        b.previousHeight = b.height;
        if (!hold)
            b.height += b.step;
        if (b.countdown != 0 && --b.countdown == 0) {
            if (b.state == 1) {
                if (++b.frame > 4)
                    b.state = 2;
            } else if (--b.frame == 0) {
                if (b.state == 3)
                    return true;
                b.state = 1;
            }
            b.countdown = b.period;
        }
        return b.height < 0;
    });
}

void Effects::bubbleSprites(std::vector<MapView::SceneSprite>& out) {
    const float f = fraction();
    Effects* self = this;
    for (Bubble& b : bubbles_) {
        const float h = static_cast<float>(b.previousHeight) + static_cast<float>(b.height - b.previousHeight) * f;
        const SDL_FPoint P{static_cast<float>(b.x), static_cast<float>(b.y) - h};
        const PackedColour colour = b.colour, light = b.lightColour;
        const int frame = b.frame;
        MapView::SceneSprite s;
        s.key = static_cast<float>(b.y);
        s.worldX = static_cast<float>(b.x);
        s.worldY = static_cast<float>(b.y);
        s.x = P.x;
        s.y = P.y;
        s.typeArt = b.art;
        s.sightZ = h;
        s.fade = &b.visibility;
        s.fades = 1;
        s.fadeOpaque = 1;
        s.draw = [self, P, colour, light, frame](SDL_Renderer* renderer, const Camera& camera) {
            drawGlow(renderer, camera, self->glowTexture(renderer), static_cast<std::uint8_t>(light),
                     static_cast<std::uint8_t>(light >> 8), static_cast<std::uint8_t>(light >> 16), P.x, P.y,
                     static_cast<float>(frame + 4), (frame + 3) * 32);
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer, static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                                   static_cast<std::uint8_t>(colour >> 16), 255);
            drawDot(renderer, camera, frame / 2, P.x, P.y);
        };
        out.push_back(std::move(s));
    }
}

} // namespace qorsdl
