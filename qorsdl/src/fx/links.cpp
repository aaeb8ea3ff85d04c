// Spell links: bolts, beams and ropes between two points or two creatures,
// their ends moving with the creatures, a fresh shape every game frame, the
// sparks and orbs they shed, and the sentry rays drawn with them.
#include "qorsdl/src/fx/effects.h"
#include "qorsdl/src/fx/fx_numbers.h"
#include "qorsdl/src/fx/lightning_path.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

namespace qorsdl {
namespace {

using namespace qor::net;

struct LinkStyle {
    bool outer;
    PackedColour outerColour[2];
    PackedColour core;
    std::uint8_t glow[3];
};

constexpr LinkStyle kStyles[4] = {
    {true, {0xFFFF8080u, 0xFFFF4040u}, 0xFFFFFFFFu, {0x80, 0x80, 0xFF}},
    {true, {0xFFFF8080u, 0xFFFF4040u}, 0xFFFFFFFFu, {0x80, 0x80, 0xFF}},
    {false, {0, 0}, 0xFFFFFFFFu, {0xFF, 0xFF, 0x00}},
    {true, {0xFF1EA01Eu, 0xFF3C8C3Cu}, 0xFF28E128u, {0x96, 0xDC, 0x96}},
};

constexpr const char* kLinkArtNames[8] = {
    "DynamicLightning", "DynamicChainLightning", "DynamicEnergyBolt", "GreenZap", nullptr, nullptr, nullptr,
    "HarpoonRope"};

// Where a rope leaves the hand of a thrower facing each way.
constexpr int kHandX[9] = {-11, 12, 27, -28, 0, 29, -28, -13, 14};
constexpr int kHandY[9] = {-47, -47, -43, -42, 0, -28, -28, -17, -16};

// Longer than any map's diagonal: such a segment sheds no sparks.
constexpr int kLongestSparkedSegment = 8400;

int red(PackedColour c) {
    return static_cast<int>(c & 0xFF);
}
int green(PackedColour c) {
    return static_cast<int>(c >> 8 & 0xFF);
}
int blue(PackedColour c) {
    return static_cast<int>(c >> 16 & 0xFF);
}

// The offset across a segment: along y for a shallow one, else along x.
SDL_FPoint across(float x0, float y0, float x1, float y1, float by) {
    return std::fabs(x1 - x0) > std::fabs(y1 - y0) ? SDL_FPoint{0, by} : SDL_FPoint{by, 0};
}

} // namespace

std::optional<SDL_FPoint> Effects::objectPosition(std::uint16_t id) const {
    if (!drawables_)
        return std::nullopt;
    if (auto at = drawablePosition(id))
        return at;
    if ((id & 0x8000) && positionFallback_)
        return positionFallback_(static_cast<std::uint16_t>(id & 0x7FFF));
    return std::nullopt;
}

Effects::LinkEnd Effects::linkEndAt(float x, float y) const {
    if (drawables_) {
        const Anchor* best = nullptr;
        std::uint32_t bestId = 0;
        double bestD = 144;
        for (const auto& [id, a] : *drawables_) {
            const double dx = static_cast<double>(x) - a.x, dy = static_cast<double>(y) - a.y;
            const double d = dx * dx + dy * dy;
            if (d < bestD) {
                bestD = d;
                best = &a;
                bestId = id;
            }
        }
        if (best && bestId <= 0xFFFF)
            return {static_cast<std::uint16_t>(bestId), x - best->x, y - best->y};
    }
    return {0, x, y};
}

std::optional<SDL_FPoint> Effects::linkEndPosition(const LinkEnd& end) const {
    if (end.id == 0)
        return SDL_FPoint{end.x, end.y};
    if (const auto at = objectPosition(end.id))
        return SDL_FPoint{at->x + end.x, at->y + end.y};
    return std::nullopt;
}

void Effects::pushLink(Link link) {
    // A host that opens links and never closes them loses the oldest.
    if (links_.size() >= kMaxLinks)
        links_.erase(links_.begin());
    links_.push_back(link);
}

void Effects::addLink(int kind, int x1, int y1, int x2, int y2, std::uint32_t endFrame) {
    Link l;
    l.kind = static_cast<std::uint8_t>(kind);
    l.from = linkEndAt(static_cast<float>(x1), static_cast<float>(y1));
    l.to = linkEndAt(static_cast<float>(x2), static_cast<float>(y2));
    l.endFrame = endFrame;
    l.seed = static_cast<std::uint32_t>(randomBetween(1, 2147483647));
    l.midX = x1 + (x2 - x1) / 2;
    l.midY = y1 + (y2 - y1) / 2;
    l.hasMid = 1;
    l.startFrame = started_ ? frame_ : 0;
    l.visibility.lastSeen = l.startFrame;
    pushLink(l);
}

void Effects::addSentryRay(int x1, int y1, int x2, int y2, std::uint32_t frame) {
    sentryRays_.push_back({x1, y1, x2, y2, frame});
}

bool Effects::linkEvent(const qor::client::FxEvent& event, std::uint32_t F) {
    const auto& fx = event.fx;
    auto orbTest = [&](const char* name, int fromX, int fromY, int toX, int toY) {
        if (randomBetween(0, 100) > 49)
            return;
        const int jx = randomBetween(-20, 20);
        const int jy = randomBetween(-20, 20);
        addOrb(name, fromX + jx, fromY + jy, toX, toY);
    };
    return std::visit(
        [&](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, FxPlasma>) {
                if (const SpriteDefinition* d = spriteDefinition("BlueSpark"))
                    for (int i = 0; i < 2; ++i) {
                        SpriteParticle& p = addSpriteParticle(*d, m.x2, m.y2, F);
                        p.direction = static_cast<std::uint8_t>(randomBetween(0, 255));
                        p.speed = randomBetween(1, 3000);
                        p.end = F + static_cast<std::uint32_t>(randomBetween(5, 20));
                        p.lift = static_cast<std::int16_t>(10 + randomBetween(0, 20));
                        p.spin = static_cast<std::int8_t>(randomBetween(0, 4));
                    }
            } else if constexpr (std::is_same_v<T, FxLightning>)
                addLink(0, m.x1, m.y1, m.x2, m.y2, F + 1);
            else if constexpr (std::is_same_v<T, FxEnergyBolt>)
                addLink(2, m.x1, m.y1, m.x2, m.y2, F + 1);
            else if constexpr (std::is_same_v<T, FxChainLightningBolt>)
                addLink(1, m.x1, m.y1, m.x2, m.y2, F + 1);
            else if constexpr (std::is_same_v<T, FxDrainMana>)
                orbTest("DrainManaOrb", m.x2, m.y2, m.x1, m.y1);
            else if constexpr (std::is_same_v<T, FxCharm>) {
                orbTest("CharmOrb", m.x2, m.y2, m.x1, m.y1);
                orbTest("CharmOrb", m.x1, m.y1, m.x2, m.y2);
            } else if constexpr (std::is_same_v<T, FxGreaterHeal>)
                orbTest("HealOrb", m.x2, m.y2, m.x1, m.y1);
            else if constexpr (std::is_same_v<T, FxGreenBolt>) {
                const std::uint32_t n = m.duration;
                addLink(3, m.x1, m.y1, m.x2, m.y2, n < 2 ? F + 1 : F + n - 1);
            } else if constexpr (std::is_same_v<T, FxDurationSpell>)
                durationSpell(m, F);
            else
                return false;
            return true;
        },
        fx);
}

void Effects::durationSpell(const FxDurationSpell& m, std::uint32_t F) {
    if (m.kind > 7) {
        const auto it = std::find_if(links_.begin(), links_.end(), [&](const Link& l) {
            return l.lasting && l.fromId == m.object1 && l.toId == m.object2;
        });
        if (it != links_.end())
            links_.erase(it);
        return;
    }
    constexpr std::uint8_t kKinds[8] = {0, 0, 6, 1, 2, 4, 5, 7};
    if (m.kind < 2)
        return;
    Link l;
    l.kind = kKinds[m.kind];
    l.from = {m.object1, 0, 0};
    l.to = {m.object2, 0, 0};
    l.lasting = 1;
    l.fromId = m.object1;
    l.toId = m.object2;
    l.strength = static_cast<std::uint8_t>(2 * m.value2 - 2);
    l.seed = static_cast<std::uint32_t>(randomBetween(1, 2147483647));
    const auto a = objectPosition(m.object1), b = objectPosition(m.object2);
    if (a && b) {
        const int x1 = worldInt(a->x), y1 = worldInt(a->y), x2 = worldInt(b->x), y2 = worldInt(b->y);
        l.midX = x1 + (x2 - x1) / 2;
        l.midY = y1 + (y2 - y1) / 2;
        l.hasMid = 1;
    }
    l.startFrame = F;
    l.visibility.lastSeen = F;
    pushLink(l);
}

void Effects::updateLinks(std::uint32_t frame) {
    std::erase_if(links_, [&](const Link& l) { return !l.lasting && l.endFrame <= frame; });
    std::erase_if(sentryRays_, [&](const SentryRay& r) { return r.frame < frame; });
    auto orbTo = [&](const char* name, SDL_FPoint from, SDL_FPoint to) {
        if (randomBetween(0, 100) > 49)
            return;
        const int jx = randomBetween(-20, 20);
        const int jy = randomBetween(-20, 20);
        addOrb(name, worldInt(from.x) + jx, worldInt(from.y) + jy, worldInt(to.x), worldInt(to.y));
    };
    // Shedding sparks and orbs never adds links, so the reference stays good.
    for (std::size_t i = 0; i < links_.size(); ++i) {
        Link& l = links_[i];
        l.seed = static_cast<std::uint32_t>(randomBetween(1, 2147483647));
        const auto F = linkEndPosition(l.from), T = linkEndPosition(l.to);
        if (!F || !T || l.kind == 7)
            continue;
        switch (l.kind) {
            case 0:
            case 1:
                sparksAlong("BlueSpark", frame, *F, *T);
                break;
            case 2:
                sparksAlong("YellowSpark", frame, *F, *T);
                break;
            case 3:
                sparksAlong("GreenSpark", frame, *F, *T);
                break;
            case 4:
                orbTo("DrainManaOrb", *T, *F);
                break;
            case 5:
                orbTo("HealOrb", *T, *F);
                break;
            case 6:
                orbTo("CharmOrb", *T, *F);
                orbTo("CharmOrb", *F, *T);
                break;
            default:
                break;
        }
    }
}

void Effects::sparksAlong(std::string_view spriteName, std::uint32_t frame, SDL_FPoint from, SDL_FPoint to) {
    const SpriteDefinition* d = spriteDefinition(spriteName);
    if (!d)
        return;
    const int fx = worldInt(from.x), fy = worldInt(from.y);
    const float ddx = to.x - from.x, ddy = to.y - from.y;
    const double length = std::hypot(static_cast<double>(ddx), static_cast<double>(ddy));
    if (!(length >= 1) || length > kLongestSparkedSegment)
        return;
    const int n = static_cast<int>(length);
    const std::int64_t dx = worldInt(ddx), dy = worldInt(ddy);
    for (int k = randomBetween(0, n); k <= n; k += randomBetween(8, 100)) {
        SpriteParticle& p =
            addSpriteParticle(*d, fx + static_cast<int>(dx * k / n), fy + static_cast<int>(dy * k / n), frame);
        p.direction = static_cast<std::uint8_t>(randomBetween(0, 255));
        p.speed = randomBetween(1, 3000);
        p.end = frame + static_cast<std::uint32_t>(randomBetween(5, 20));
        p.lift = static_cast<std::int16_t>(randomBetween(15, 30));
        p.spin = static_cast<std::int8_t>(randomBetween(-4, 4));
    }
}

const TypeArt* Effects::linkArt(int kind) {
    const int k = kind & 7;
    if (!linkArts_[static_cast<std::size_t>(k)] && kLinkArtNames[k])
        linkArts_[static_cast<std::size_t>(k)] = art_.byName(kLinkArtNames[k]);
    return linkArts_[static_cast<std::size_t>(k)];
}

void Effects::drawLinks(SDL_Renderer* renderer, const Camera& camera, const MapSight* sight, SDL_Texture* glowSprite) {
    for (const Link& l : links_) {
        if (!l.shown || (l.kind >= 4 && l.kind <= 6))
            continue;
        if (l.kind == 7) {
            drawHarpoonRope(renderer, camera, l);
            continue;
        }
        if (l.kind > 7)
            continue;
        auto F = linkEndPosition(l.from), T = linkEndPosition(l.to);
        if (!F || !T)
            continue;
        F->y -= 20;
        T->y -= 20;
        const LinkStyle& style = kStyles[l.kind];
        if (style.outer)
            for (std::uint32_t k = 1; k <= 2; ++k) {
                lightningPath(path_, l.seed * 3 + k, *F, *T);
                const PackedColour c = style.outerColour[k - 1];
                drawGlowLines(renderer, camera, glowSprite, path_.data(), path_.size(), red(c), 3, green(c), blue(c),
                              32);
                drawLines(renderer, camera, path_.data(), path_.size(), c);
            }
        lightningPath(path_, l.seed * 3 + 3, *F, *T);
        const int h = l.kind == 2 ? l.strength : 1;
        drawGlowLines(renderer, camera, glowSprite, path_.data(), path_.size(), style.glow[0], 12, style.glow[1],
                      style.glow[2], (h + 48) % 256);
        core_ = path_;
        if (h > 3)
            for (const Segment& s : path_)
                for (int i = 1; i < h / 2; ++i) {
                    const auto fi = static_cast<float>(i);
                    const SDL_FPoint o = across(s.x0, s.y0, s.x1, s.y1, fi);
                    core_.push_back({s.x0 + o.x, s.y0 + o.y, s.x1 + o.x, s.y1 + o.y});
                    core_.push_back({s.x0 - o.x, s.y0 - o.y, s.x1 - o.x, s.y1 - o.y});
                }
        drawLines(renderer, camera, core_.data(), core_.size(), style.core);
    }
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);

    for (const SentryRay& r : sentryRays_) {
        float x1 = static_cast<float>(r.x1), y1 = static_cast<float>(r.y1);
        float x2 = static_cast<float>(r.x2), y2 = static_cast<float>(r.y2);
        if (sight) {
            int first = -1, last = -1;
            for (int i = 0; i <= 8; ++i) {
                const float f = static_cast<float>(i) / 8;
                if (sight->visibleAt(x1 + (x2 - x1) * f, y1 + (y2 - y1) * f)) {
                    if (first < 0)
                        first = i;
                    last = i;
                }
            }
            if (first < 0)
                continue;
            const float f0 = static_cast<float>(first) / 8, f1 = static_cast<float>(last) / 8;
            const float ax = x1 + (x2 - x1) * f0, ay = y1 + (y2 - y1) * f0;
            const float bx = x1 + (x2 - x1) * f1, by = y1 + (y2 - y1) * f1;
            x1 = ax;
            y1 = ay;
            x2 = bx;
            y2 = by;
        }
        drawLine(renderer, camera, 0x80642864u, {x1, y1}, {x2, y2});
        drawLine(renderer, camera, 0xFFFFC8FFu, {x1, y1 - 22}, {x2, y2 - 22});
        for (float by : {-1.0f, 1.0f}) {
            const SDL_FPoint o = across(x1, y1, x2, y2, by);
            drawLine(renderer, camera, 0xFFFF00FFu, {x1 + o.x, y1 - 22 + o.y}, {x2 + o.x, y2 - 22 + o.y});
        }
    }
}

void Effects::drawHarpoonRope(SDL_Renderer* renderer, const Camera& camera, const Link& l) {
    if (!drawables_)
        return;
    const auto source = drawables_->find(l.fromId), target = drawables_->find(l.toId);
    if (source == drawables_->end() || target == drawables_->end())
        return;
    const int facing = std::min<int>(source->second.facing, 8);
    const SDL_FPoint start{source->second.x + static_cast<float>(kHandX[facing]),
                           source->second.y + static_cast<float>(kHandY[facing])};
    const SDL_FPoint end{target->second.x, target->second.y - target->second.z - 8};
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    drawLine(renderer, camera, 0xFF406890u, start, end);
    for (float by : {-1.0f, 1.0f}) {
        const SDL_FPoint o = across(start.x, start.y, end.x, end.y, by);
        drawLine(renderer, camera, 0xFF001018u, {start.x + o.x, start.y + o.y}, {end.x + o.x, end.y + o.y});
    }
}

} // namespace qorsdl
