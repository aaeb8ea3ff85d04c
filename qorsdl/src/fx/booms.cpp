// Booms (a thing type's animation played at a point for its lifetime), spark
// bursts and sprays of sprite particles, and the pruning of unseen effects.
#include "qorsdl/src/fx/effects.h"

#include "qor/things/thing_db.h"

#include <algorithm>

namespace qorsdl {
namespace {

using qor::things::AnimationKind;

// Game frames a boom of this art plays: its one animation's length by its
// play mode, else the type's "LIFETIME", else 30.
std::uint32_t boomLifetime(const TypeArt& art, const qor::things::ThingType* type) {
    std::int64_t lifetime = 30;
    if (art.draw.kind == qor::things::DrawKind::OneAnimation && !art.draw.animations.empty()) {
        const auto& animation = art.draw.animations.front();
        lifetime =
            (static_cast<std::int64_t>(animation.frameDelay) + 1) * static_cast<std::int64_t>(animation.frames.size());
        switch (animation.kind) {
            case AnimationKind::OneShot:
            case AnimationKind::OneShotRemove:
                break;
            case AnimationKind::LoopAndFade:
                lifetime *= 2;
                break;
            default:
                lifetime = 30;
        }
    }
    if (lifetime == 30 && type)
        if (const auto text = type->field("LIFETIME"))
            lifetime = std::max(1, parseInt(*text));
    return static_cast<std::uint32_t>(std::min<std::int64_t>(lifetime, 0x7FFFFFFF));
}

} // namespace

bool Effects::addBoom(std::string_view typeName, float x, float y, float z, std::uint32_t frame) {
    const TypeArt* art = art_.byName(typeName);
    if (!art)
        return false;
    const std::uint32_t lifetime = boomLifetime(*art, things_.find(typeName));
    Boom b;
    b.art = art;
    b.x = x;
    b.y = y;
    b.z = z;
    b.startFrame = frame;
    b.endFrame = frame + lifetime;
    b.phase = static_cast<std::uint16_t>(randomBetween(0, 65535));
    b.visibility.lastSeen = frame;
    booms_.push_back(b);
    return true;
}

void Effects::sparkBurst(std::string_view spriteName, int count, int speedLimit, int minimumLife, int x, int y,
                         std::uint32_t frame) {
    const SpriteDefinition* d = spriteDefinition(spriteName);
    if (!d)
        return;
    for (int i = 0; i < count; ++i) {
        SpriteParticle& p = addSpriteParticle(*d, x, y, frame);
        p.direction = static_cast<std::uint8_t>(randomBetween(0, 255));
        p.speed = speedLimit >= 2 ? randomBetween(1, speedLimit) : 1;
        const int life = minimumLife <= 63 ? randomBetween(minimumLife, 64) : minimumLife;
        p.end = frame + static_cast<std::uint32_t>(life);
        p.lift = 0;
        p.spin = static_cast<std::int8_t>(randomBetween(2, 10));
    }
}

void Effects::sparkSpray(std::string_view spriteName, int x, int y, int s, std::uint32_t frame) {
    const SpriteDefinition* d = spriteDefinition(spriteName);
    if (!d)
        return;
    const int e = s * 2400 / 255;
    const int n = s * 180 / 255 + 10;
    const int base = s * 10 / 255;
    for (int i = 0; i < n; ++i) {
        SpriteParticle& p = addSpriteParticle(*d, x, y, frame);
        p.direction = static_cast<std::uint8_t>(randomBetween(0, 255));
        p.speed = randomBetween(1, e + 200);
        const int f = base + 5;
        const int life = base <= 90 ? randomBetween(f, 96) : f;
        p.end = frame + static_cast<std::uint32_t>(life);
        p.lift = static_cast<std::int16_t>(randomBetween(5, 15));
        p.spin = static_cast<std::int8_t>(randomBetween(0, 8));
    }
}

void Effects::prune() {
    const std::uint32_t now = wholeTime();
    std::uint32_t threshold = 0;
    if (now > wholeFrame_)
        threshold = wholeFrame_;
    else if (now == wholeFrame_)
        threshold = previousWholeFrame_;
    else
        return;
    if (threshold == 0)
        return;
    auto unseen = [&](const Visibility& v) { return v.lastSeen < threshold; };
    std::erase_if(spriteParticles_, [&](const SpriteParticle& p) {
        return p.definition->art && p.definition->art->sightDestroy && unseen(p.visibility);
    });
    std::erase_if(
        booms_, [&](const Boom& b) { return (b.prunable || (b.art && b.art->sightDestroy)) && unseen(b.visibility); });
    std::erase_if(undeadOrbs_, [&](const UndeadOrb& o) { return unseen(o.visibility); });
    std::erase_if(bubbles_, [&](const Bubble& b) { return unseen(b.visibility); });
    std::erase_if(puffs_, [&](const Puff& p) { return p.prunable && unseen(p.visibility); });
    std::erase_if(vortexOrbs_, [&](const VortexOrb& o) { return unseen(o.visibility); });
    std::erase_if(rainOrbs_, [&](const RainOrb& o) {
        const TypeArt* art = o.blue ? slotArt(rainBlueArt_, "RainOrbBlue") : slotArt(rainWhiteArt_, "RainOrbWhite");
        return art && art->sightDestroy && unseen(o.visibility);
    });
    std::erase_if(orbs_, [&](const Orb& o) { return o.art && o.art->sightDestroy && unseen(o.visibility); });
    const TypeArt* particle = particleArt();
    if (particle && particle->sightDestroy)
        particles_.removeIf([&](const Particle& p) { return p.sceneSorted && unseen(p.visibility); });
}

} // namespace qorsdl
