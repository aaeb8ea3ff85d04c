// Object tracks: what the effects see missiles, orbs, fists and meteors do
// between game frames, and the sparks, trails, orbs and lights they shed.
#include "qorsdl/src/fx/circle_table.h"
#include "qorsdl/src/fx/effects.h"
#include "qorsdl/src/fx/fx_numbers.h"

#include <cmath>
#include <numbers>

namespace qorsdl {
namespace {

// A missile that jumps further than any flies in a game frame sheds no more
// sparks than this.
constexpr int kMostFireballSparks = 64;

using Rgba = Effects::Rgba;

constexpr std::array<Rgba, 4> kMagicColours{
    {{0, 200, 255, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}, {0, 200, 255, 255}}};
constexpr Rgba kMagicGlow{128, 128, 255, 255};
constexpr std::array<Rgba, 4> kSparkleColours{
    {{255, 255, 100, 255}, {255, 200, 0, 255}, {255, 255, 255, 255}, {255, 255, 100, 255}}};
constexpr Rgba kSparkleGlow{255, 200, 75, 255};

float saneWorld(float v) {
    return std::isfinite(v) && std::fabs(v) < (1 << 20) ? v : static_cast<float>(worldInt(v));
}

} // namespace

void Effects::startTrack(std::uint16_t id, float height, float rate, float bounce) {
    Track& t = tracks_[id];
    t.id = id;
    t.height = t.previousHeight = height;
    t.rate = rate;
    t.bounce = bounce;
}

Effects::SpriteParticle& Effects::addTintedSparkParticle(const SpriteDefinition& definition, int x, int y, int lift,
                                                         int life, const std::array<Rgba, 4>& colours,
                                                         const Rgba& glowColour, int heightOffset, std::uint32_t now) {
    SpriteParticle& p = addSpriteParticle(definition, x, y, now);
    p.ownColours = 1;
    p.tint = colours;
    p.lift = static_cast<std::int16_t>(std::clamp(lift, -32768, 32767));
    p.heightOffset = static_cast<std::int16_t>(std::clamp(heightOffset, -32768, 32767));
    p.ownLight = 1;
    p.lightColour = glowColour;
    p.end = now + static_cast<std::uint32_t>(life);
    return p;
}

void Effects::trailStep(Track& t, float x, float y, int kind, std::uint32_t duration, std::uint32_t now) {
    const double dx = static_cast<double>(x) - t.trailX, dy = static_cast<double>(y) - t.trailY;
    if (!(dx * dx + dy * dy > 200))
        return;
    TrailSegment s;
    s.kind = static_cast<std::uint8_t>(kind);
    s.x0 = t.trailX;
    s.y0 = t.trailY;
    s.x1 = x;
    s.y1 = y;
    s.startFrame = now;
    s.endFrame = now + duration;
    s.visibility.lastSeen = now;
    trailSegments_.push_back(s);
    t.trailX = x;
    t.trailY = y;
}

void Effects::trackObjects(std::uint32_t now) {
    std::erase_if(trailSegments_, [&](const TrailSegment& s) { return s.endFrame <= now; });
    if (!drawables_)
        return;
    for (const auto& [key, anchor] : *drawables_) {
        if (key > 0xFFFF)
            continue;
        const TypeArt* art = art_.byType(anchor.type);
        if (!art || !art->clientUpdated)
            continue;
        const auto id = static_cast<std::uint16_t>(key);
        // Host positions: NaN or huge values count as the nearest sane ones.
        const float x = saneWorld(anchor.x), y = saneWorld(anchor.y);
        emitTypeEffects(x, y, *art, now);
        auto [it, made] = tracks_.try_emplace(id);
        Track& t = it->second;
        float fromX = t.x, fromY = t.y;
        if (made || t.lastFrame + 1 < now) {
            t.id = id;
            t.x = t.trailX = fromX = x;
            t.y = t.trailY = fromY = y;
            t.startFrame = now;
        }
        t.lastFrame = now;
        t.light.reset();
        t.previousHeight = t.height;
        const int px = worldInt(fromX), py = worldInt(fromY), cx = worldInt(x), cy = worldInt(y);
        const int dx = cx - px, dy = cy - py;
        const int kind = art->updateKind;
        const int heightOffset = worldInt(art->z);
        const int lift = worldInt(anchor.z);
        if (kind == 2) {
            t.height += t.rate;
            if (t.height >= 0) {
                t.rate -= 0.5f;
            } else {
                t.height = 0;
                t.rate = -t.rate * t.bounce * 0.1f;
                if (t.rate < 2)
                    t.rate = 0;
            }
        } else if (kind == 3) {
            if (t.height > 0) {
                t.height += t.rate;
                t.rate -= 1;
                if (t.height <= 0)
                    t.height = t.rate = 0;
            } else {
                t.height = t.rate = 0;
            }
        } else if (kind >= 4 && kind <= 8) {
            const SpriteDefinition* d = spriteDefinition("Spark");
            if (d && !anchor.state) {
                const int a = static_cast<int>(
                    std::lround(std::atan2(static_cast<double>(py - cy), static_cast<double>(px - cx)) /
                                (2 * std::numbers::pi) * 256));
                const int n = std::min((std::abs(dx) + std::abs(dy)) / 7, kMostFireballSparks);
                for (int i = 0; i < n; ++i) {
                    const std::int64_t f = randomBetween(0, 100);
                    SpriteParticle& p = addSpriteParticle(*d, px + static_cast<int>(f * dx / 100),
                                                          py + static_cast<int>(dy * f / 100), now);
                    p.direction = static_cast<std::uint8_t>(a + randomBetween(-25, 25));
                    p.speed = (kind - 3) * randomBetween(100, 300);
                    p.end = now + static_cast<std::uint32_t>(randomBetween(30, 45));
                    p.lift = 28;
                    p.spin = static_cast<std::int8_t>(randomBetween(-2, 4));
                }
            }
        } else if (kind == 9) {
            if (const SpriteDefinition* d = spriteDefinition("Spark"))
                for (int i = 0; i < 2; ++i) {
                    const std::int64_t fx = randomBetween(0, 100);
                    const std::int64_t fy = randomBetween(0, 100);
                    SpriteParticle& p = addSpriteParticle(*d, px + static_cast<int>(dx * fx / 100),
                                                          py + static_cast<int>(dy * fy / 100), now);
                    p.direction = static_cast<std::uint8_t>(randomBetween(0, 255));
                    p.speed = 0;
                    p.end = now + static_cast<std::uint32_t>(randomBetween(3, 10));
                    p.lift = 20;
                    p.spin = static_cast<std::int8_t>(randomBetween(0, 6));
                }
            trailStep(t, x, y, 1, 10, now);
        } else if (kind == 10 || kind == 11) {
            if (kind == 10)
                trailStep(t, x, y, 0, 30, now);
            if (const SpriteDefinition* d = spriteDefinition("BlueSpark")) {
                const int steps = kind == 10 ? 4 : 5;
                const int jitter = kind == 10 ? 8 : 3;
                for (int k = 0; k < steps; ++k) {
                    const int jx = randomBetween(-jitter, jitter);
                    const int jy = randomBetween(-jitter, jitter);
                    const int life = kind == 10 ? randomBetween(10, 20) : randomBetween(2, 10);
                    addTintedSparkParticle(*d, px + k * dx / steps + jx, py + k * dy / steps + jy, lift, life,
                                           kind == 10 ? kMagicColours : kSparkleColours,
                                           kind == 10 ? kMagicGlow : kSparkleGlow, heightOffset, now);
                }
            }
        } else if (kind == 12 || kind == 13) {
            if (const SpriteDefinition* d = spriteDefinition("DeathBallSpark"))
                for (int i = 0; i < (kind == 12 ? 3 : 1); ++i) {
                    SpriteParticle& p = addSpriteParticle(*d, cx, cy, now);
                    p.direction = static_cast<std::uint8_t>(randomBetween(0, 255));
                    p.speed = randomBetween(1000, 3000);
                    p.end = now + static_cast<std::uint32_t>(randomBetween(10, 40));
                    p.lift = 22;
                    p.spin = static_cast<std::int8_t>(randomBetween(0, 4));
                }
        } else if (kind == 14) {
            for (int i = 0; i < 10; ++i) {
                const auto w = unitVector16(randomBetween(0, 255));
                const int r = randomBetween(2, 8);
                if (randomBetween(0, 100) <= 49) {
                    const int speed = randomBetween(6, 10);
                    const int oy = randomBetween(-20, 20);
                    const int ox = randomBetween(-20, 20);
                    addOrb("CharmOrb", cx + r * w[0] + ox, cy + r * w[1] + oy, cx, cy);
                    orbs_.back().speed = speed;
                }
            }
        } else if (kind == 15) {
            if (const SpriteDefinition* d = spriteDefinition("BlueSpark")) {
                const int sx = randomBetween(-5, 5);
                const int sy = randomBetween(-5, 5);
                SpriteParticle& p = addSpriteParticle(*d, cx + sx, cy + sy, now);
                p.direction = static_cast<std::uint8_t>(randomBetween(0, 255));
                p.speed = randomBetween(1, 100);
                p.end = now + static_cast<std::uint32_t>(randomBetween(10, 32));
                p.lift = 0;
                p.spin = static_cast<std::int8_t>(randomBetween(3, 8));
            }
        } else if (kind == 16) {
            const int R = manaBombRadius_;
            if (now % 2 == 1 && now - t.startFrame < 10) {
                const int r16 = R >> 4;
                for (int a = static_cast<int>(now % 51); a <= 255; a += 51) {
                    const auto w = unitVector16(a);
                    for (int forward = 0; forward <= 1; ++forward) {
                        addOrb("ManaBombOrb", cx + r16 * w[0], cy + r16 * w[1], cx, cy, 0);
                        Orb& o = orbs_.back();
                        o.swirl = 1;
                        o.swirlForward = static_cast<std::uint8_t>(forward);
                        o.swirlAngle = a;
                        o.swirlRadius = static_cast<std::int32_t>(
                            std::hypot(static_cast<double>(r16) * w[0], static_cast<double>(r16) * w[1]));
                        o.swirlStart = now;
                    }
                }
            }
            if (const SpriteDefinition* d = spriteDefinition("VioletSpark"))
                for (int i = 0; i < 20; ++i) {
                    int s = randomBetween(0, R);
                    const auto v = unitVector16(randomBetween(0, 255));
                    s = std::min(R, R / 4 + s);
                    SpriteParticle& p = addSpriteParticle(*d, cx + s * v[0] / 16, cy + s * v[1] / 16, now);
                    p.direction = 0;
                    p.speed = 0;
                    p.end = now + static_cast<std::uint32_t>(randomBetween(10, 30));
                    p.lift = 0;
                    p.spin = static_cast<std::int8_t>(randomBetween(2, 8));
                }
        }
        switch (art->specialDraw) {
            case 9:
            case 10: {
                t.size = randomBetween(1, 4);
                LightSource l;
                l.intensity = static_cast<float>(randomBetween(0, 100));
                if (art->specialDraw == 9)
                    l.red = 200, l.green = 200, l.blue = 255;
                else
                    l.red = 255, l.green = 180, l.blue = 50;
                t.light = l;
                break;
            }
            case 11:
                if (randomBetween(0, 100) > 49) {
                    if (t.bob <= 34)
                        t.bob += 1;
                } else if (t.bob >= 1) {
                    t.bob -= 1;
                }
                break;
            case 14:
                trailStep(t, x, y, 2, 10, now);
                break;
            case 15:
                trailStep(t, x, y, 3, 10, now);
                break;
            default:
                break;
        }
        t.prevX = fromX;
        t.prevY = fromY;
        t.x = x;
        t.y = y;
    }
    std::erase_if(tracks_, [&](const auto& entry) { return !drawables_->count(entry.first); });
}

std::optional<float> Effects::heightOverride(std::uint32_t id, std::uint16_t type) {
    const TypeArt* art = art_.byType(type);
    if (!art || (art->updateKind != 2 && art->updateKind != 3) || id > 0xFFFF)
        return std::nullopt;
    const auto key = static_cast<std::uint16_t>(id);
    if (auto it = pendingHeights_.find(key); it != pendingHeights_.end())
        return it->second;
    const auto it = tracks_.find(key);
    if (it == tracks_.end())
        return 0.0f;
    const Track& t = it->second;
    return t.previousHeight + (t.height - t.previousHeight) * fraction();
}

std::optional<LightSource> Effects::trackLight(std::uint16_t id) const {
    const auto it = tracks_.find(id);
    if (it == tracks_.end())
        return std::nullopt;
    return it->second.light;
}

std::optional<LightSource> Effects::objectLight(std::uint32_t id) {
    if (id > 0xFFFF)
        return std::nullopt;
    auto light = trackLight(static_cast<std::uint16_t>(id));
    const auto at = drawablePosition(static_cast<std::uint16_t>(id));
    // An object at no finite place casts no light (positions come from the host).
    if (!light || !at || !std::isfinite(at->x) || !std::isfinite(at->y) || !std::isfinite(light->intensity))
        return std::nullopt;
    light->x = at->x;
    light->y = at->y;
    light->id = id;
    return light;
}

} // namespace qorsdl
