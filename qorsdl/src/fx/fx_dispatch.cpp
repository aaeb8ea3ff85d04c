// What each of the host's effect messages makes when its frame comes.
#include "qorsdl/src/fx/circle_table.h"
#include "qorsdl/src/fx/effects.h"
#include "qorsdl/src/fx/fx_numbers.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

namespace qorsdl {
namespace {

using namespace qor::net;

constexpr const char* kShieldNames[9] = {
    "SphericalShieldNW", "SphericalShieldN",  "SphericalShieldNE", "SphericalShieldW", nullptr,
    "SphericalShieldE",  "SphericalShieldSW", "SphericalShieldS",  "SphericalShieldSE"};

} // namespace

void Effects::dispatch(const qor::client::FxEvent& event, std::uint32_t F) {
    const auto& fx = event.fx;
    auto point = [&](const auto& m, auto&& then) { then(static_cast<int>(m.x), static_cast<int>(m.y)); };
    auto sparks = [&](const char* name, int count, int speed, int life) {
        return [=, this](int x, int y) { sparkBurst(name, count, speed, life, x, y, F); };
    };
    auto boom = [&](const char* name, int dy = 0) {
        return [=, this](int x, int y) { addBoom(name, static_cast<float>(x), static_cast<float>(y + dy), 0, F); };
    };

    std::visit(
        [&](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, FxParticleFx>)
                particleBurst(event);
            else if constexpr (std::is_same_v<T, FxSummon>)
                addSummon(m, F);
            else if constexpr (std::is_same_v<T, FxSummonCancel>)
                cancelSummon(m.summoning, F);
            else if constexpr (std::is_same_v<T, FxShield>)
                shield(m, F);
            else if constexpr (std::is_same_v<T, FxBlueSparks>)
                point(m, sparks("BlueSpark", 50, 1000, 30));
            else if constexpr (std::is_same_v<T, FxYellowSparks>)
                point(m, sparks("YellowSpark", 25, 500, 25));
            else if constexpr (std::is_same_v<T, FxCyanSparks>)
                point(m, sparks("CyanSpark", 25, 500, 25));
            else if constexpr (std::is_same_v<T, FxVioletSparks>)
                point(m, sparks("VioletSpark", 25, 500, 25));
            else if constexpr (std::is_same_v<T, FxExplosion>)
                point(m, boom("FireBoom"));
            else if constexpr (std::is_same_v<T, FxLesserExplosion>) {
                const float x = m.x, y = m.y;
                if (addBoom("MediumFireBoom", x, y, 0, F)) {
                    float scale = 1.0f;
                    if (explosionScale_)
                        if (const auto v = explosionScale_(x, y, std::nullopt))
                            scale = std::isfinite(*v) && *v > 0 ? *v : 0.0f;
                    booms_.back().scale = scale;
                }
            } else if constexpr (std::is_same_v<T, FxCounterspellExplosion>)
                point(m, boom("CounterspellBoom"));
            else if constexpr (std::is_same_v<T, FxThinExplosion>)
                point(m, boom("ThinFireBoom"));
            else if constexpr (std::is_same_v<T, FxTeleport>)
                point(m, boom("TeleportPoof", 2));
            else if constexpr (std::is_same_v<T, FxSmokeBlast>) {
                const int x = m.x, y = m.y;
                const EffectGpu& gpu = effectGpu();
                if (smoothShapesAvailable() && gpu.puff)
                    addSmokeBurst(x, y, F);
                else
                    addBoom("Smoke", static_cast<float>(x), static_cast<float>(y), 20, F);
                for (int i = 0; i < 6; ++i) {
                    const int dx = randomBetween(-15, 15);
                    const int dy = randomBetween(-15, 15);
                    const int z = randomBetween(5, 25);
                    addBoom("Puff", static_cast<float>(x + dx), static_cast<float>(y + dy), static_cast<float>(z), F);
                }
            } else if constexpr (std::is_same_v<T, FxDamagePoof>)
                point(m, boom("DamagePoof", 2));
            else if constexpr (std::is_same_v<T, FxSparkExplosion>)
                sparkExplosion(m.x, m.y, m.size, F);
            else if constexpr (std::is_same_v<T, FxDeathRay>)
                deathRay(m, F);
            else if constexpr (std::is_same_v<T, FxSentryRay>) {
                addSentryRay(m.x1, m.y1, m.x2, m.y2, F);
                if (const SpriteDefinition* d = spriteDefinition("VioletSpark")) {
                    const int dx = m.x2 - m.x1, dy = m.y2 - m.y1;
                    const int len = std::max(
                        1, static_cast<int>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy)));
                    SpriteParticle& p = addSpriteParticle(*d, m.x2 - dx * 4 / len, m.y2 - dy * 4 / len, F);
                    p.direction = static_cast<std::uint8_t>(randomBetween(0, 255));
                    p.speed = randomBetween(1, 1500);
                    p.end = F + static_cast<std::uint32_t>(randomBetween(5, 20));
                    p.lift = 22;
                    p.spin = static_cast<std::int8_t>(randomBetween(-4, 4));
                }
            } else if constexpr (std::is_same_v<T, FxRicochet>) {
                if (const SpriteDefinition* d = spriteDefinition("BlueSpark"))
                    for (int i = 0; i < 5; ++i) {
                        SpriteParticle& p = addSpriteParticle(*d, m.x, m.y, F);
                        p.direction = static_cast<std::uint8_t>(randomBetween(0, 255));
                        p.speed = randomBetween(1333, 4000);
                        p.end = F + static_cast<std::uint32_t>(randomBetween(5, 20));
                        p.lift = 20;
                        p.spin = static_cast<std::int8_t>(randomBetween(-5, 5));
                    }
            } else if constexpr (std::is_same_v<T, FxJiggle>)
                shake_ = m.strength / 3;
            else if constexpr (std::is_same_v<T, FxWhiteFlash>) {
                flashFrame_ = F;
                flash_ = true;
                flashShownAt_.reset();
            } else if constexpr (std::is_same_v<T, FxDeltazSpellStart>) {
                pendingHeights_.erase(m.object);
                startTrack(m.object, m.value3, static_cast<float>(static_cast<std::int8_t>(m.value4)), m.value5);
            } else if constexpr (std::is_same_v<T, FxTurnUndead>)
                addUndeadOrbs(m.x, m.y, F);
            else if constexpr (std::is_same_v<T, FxArrowTrap>) {
                if (m.value5 == 1)
                    addBoom("ArrowTrap1Smoke", static_cast<float>(m.x + 15), m.y, 0, F);
                else
                    addBoom("ArrowTrap2Smoke", static_cast<float>(m.x - 3), m.y, 0, F);
            } else if constexpr (std::is_same_v<T, FxVampirism>) {
                const int n = m.amount > 31 ? 8 : m.amount / 4 + 1;
                for (int i = 0; i < n; ++i) {
                    const int speed = randomBetween(6, 12);
                    const int dy = randomBetween(-20, 20);
                    const int dx = randomBetween(-20, 20);
                    addOrb("HealOrb", m.x2 + dx, m.y2 + dy, m.x1, m.y1, speed);
                }
            } else if constexpr (std::is_same_v<T, FxManaBombCancel>)
                manaBombCancel(m.x, m.y, F);
            else if constexpr (std::is_same_v<T, GauntletGreenZap>)
                addLink(3, m.x1, m.y1, m.x2, m.y2, F + (m.duration < 2 ? 1u : m.duration - 1u));
            else if constexpr (std::is_same_v<T, GauntletWarpExplosion>) {
                addBoom("FireBoom", m.x, m.y, 0, F);
                sparkSpray("GreenSpark", m.x, m.y, m.value, F);
            } else if constexpr (std::is_same_v<T, GauntletPointFx>)
                point(m, sparks("GreenSpark", 25, 500, 25));
            // Every other message (the links a link handler did not take, the map
            // progress messages, the two without a look of their own) makes nothing.
        },
        fx);
}

void Effects::shield(const FxShield& m, std::uint32_t F) {
    if (!drawables_ || m.shield > 8 || !kShieldNames[m.shield])
        return;
    const auto at = drawablePosition(m.object);
    if (!at)
        return;
    for (const Boom& b : booms_)
        if (b.followId == m.object && b.art && b.art->name.compare(0, 15, "SphericalShield") == 0)
            return;
    if (addBoom(kShieldNames[m.shield], static_cast<float>(worldInt(at->x)), static_cast<float>(worldInt(at->y) + 3), 0,
                F))
        booms_.back().followId = m.object;
}

void Effects::sparkExplosion(int x, int y, int s, std::uint32_t F) {
    float scale = 1.0f;
    int n = s;
    if (explosionScale_)
        if (const auto v = explosionScale_(static_cast<float>(x), static_cast<float>(y), s); v && *v != 1.0f) {
            // Mod content: no negative or non-numeric scale, and a bounded spray.
            const float safe = std::isfinite(*v) && *v > 0 ? *v : 0.0f;
            scale = safe;
            const double count = static_cast<double>(s) * safe;
            n = static_cast<int>(std::min(count, static_cast<double>(kMaxExplosionSparks)));
        }
    sparkSpray("Spark", x, y, n, F);
    if (addBoom(s > 170 ? "FireBoom" : "MediumFireBoom", static_cast<float>(x), static_cast<float>(y), 0, F))
        booms_.back().scale = scale;
}

void Effects::deathRay(const FxDeathRay& m, std::uint32_t F) {
    const SpriteDefinition* d = spriteDefinition("VioletSpark");
    if (!d)
        return;
    const int dx = m.x2 - m.x1, dy = m.y2 - m.y1;
    const int L = static_cast<int>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
    const int count = std::min((L + 3) / 2, kMaxDeathRaySparks);
    for (int i = 0; i < count; ++i) {
        const std::int64_t step = 2 * static_cast<std::int64_t>(i);
        SpriteParticle& p = addSpriteParticle(*d, m.x1 + static_cast<int>(step * dx / (L + 1)),
                                              m.y1 + static_cast<int>(step * dy / (L + 1)), F);
        p.direction = static_cast<std::uint8_t>(randomBetween(0, 255));
        p.speed = randomBetween(1, 200);
        p.end = F + static_cast<std::uint32_t>(randomBetween(20, 40));
        p.lift = static_cast<std::int16_t>(randomBetween(15, 30));
        p.spin = static_cast<std::int8_t>(randomBetween(-4, 4));
    }
}

void Effects::manaBombCancel(int x, int y, std::uint32_t F) {
    const SpriteDefinition* d = spriteDefinition("CyanSpark");
    if (!d)
        return;
    const int R = manaBombRadius_;
    for (int i = 0; i < 150; ++i) {
        int r = R / 4;
        if (R > 0)
            r += randomBetween(0, R);
        const int a = randomBetween(0, 255);
        const int m = std::min(r, R);
        const int cx = circleTable()[static_cast<std::size_t>(a)][0];
        const int cy = circleTable()[static_cast<std::size_t>(a)][1];
        SpriteParticle& p = addSpriteParticle(*d, x + m * cx / 16, y + m * cy / 16, F);
        p.direction = 0;
        p.speed = 0;
        p.end = F + static_cast<std::uint32_t>(randomBetween(30, 40));
        p.lift = 0;
        p.spin = static_cast<std::int8_t>(randomBetween(4, 10));
    }
}

} // namespace qorsdl
