// Summoning circles: the circle's animation at the spot with a ring of its
// images about it, and the creature fading in, for the summoning's duration.
#include "qorsdl/src/fx/circle_table.h"
#include "qorsdl/src/fx/effects.h"

#include "qorsdl/src/draw/sprite_cache.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {
namespace {

constexpr std::uint8_t kDirectionCodes[8] = {5, 8, 7, 6, 3, 0, 1, 2};

} // namespace

void Effects::addSummon(const qor::net::FxSummon& m, std::uint32_t F) {
    // Cancels that never come would keep records for ever: the oldest go.
    if (summons_.size() >= kMaxSummons)
        summons_.erase(summons_.begin());
    Summon s;
    s.summonId = static_cast<std::int16_t>(m.summoning);
    s.x = m.x;
    s.y = m.y;
    s.thingType = static_cast<std::int16_t>(m.type);
    s.directionCode = kDirectionCodes[((m.direction + 16) >> 5) & 7];
    s.startFrame = F;
    s.duration = m.duration;
    s.phase = static_cast<std::uint16_t>(randomBetween(0, 65535));
    s.visibility.lastSeen = F;
    summons_.push_back(s);
}

void Effects::cancelSummon(std::uint16_t summonId, std::uint32_t F) {
    const auto it = std::find_if(summons_.begin(), summons_.end(),
                                 [&](const Summon& s) { return s.summonId == static_cast<std::int16_t>(summonId); });
    if (it == summons_.end())
        return;
    const int x = it->x, y = it->y;
    summons_.erase(it);
    sparkBurst("BlueSpark", 50, 1000, 30, x, y, F);
}

void Effects::stepSummons(std::uint32_t d) {
    std::vector<std::array<int, 2>> bursts;
    std::erase_if(summons_, [&](const Summon& s) {
        const std::uint32_t age = d - s.startFrame;
        if (s.duration != 0 && age == static_cast<std::uint32_t>(s.duration) - 1)
            bursts.push_back({s.x, s.y});
        return age >= s.duration;
    });
    for (const auto& at : bursts)
        sparkBurst("BlueSpark", 50, 1000, 30, at[0], at[1], d);
}

const TypeArt* Effects::summonArt() {
    if (!summonArtLooked_) {
        summonArtLooked_ = true;
        summonArt_ = art_.byName("SummonEffect");
    }
    return summonArt_;
}

void Effects::addSceneSprite(Summon& s, const qor::things::ImageRef& image, const TypeArt* art, std::uint8_t alpha,
                             float x, float y, SpriteCache& sprites, std::vector<MapView::SceneSprite>& out) {
    Sprite* sprite = sprites.get(image);
    if (!sprite)
        return;
    MapView::SceneSprite sp;
    sp.key = static_cast<float>(s.y);
    sp.x = art ? x - art->halfSize[0] : x;
    sp.y = art ? y - art->halfSize[1] - art->z : y;
    sp.worldX = static_cast<float>(s.x);
    sp.worldY = static_cast<float>(s.y);
    sp.image = sprite;
    sp.alpha = alpha;
    sp.typeArt = summonArt_;
    sp.fade = &s.visibility;
    sp.fades = 1;
    sp.fadeOpaque = 1;
    s.shown = 1;
    out.push_back(std::move(sp));
}

void Effects::summonSprites(SpriteCache& sprites, std::vector<MapView::SceneSprite>& out) {
    const TypeArt* circle = summonArt();
    const auto& table = circleTable();
    for (Summon& s : summons_) {
        const auto X = static_cast<float>(s.x), Y = static_cast<float>(s.y);
        const double now = time_;
        if (circle && !circle->draw.animations.empty() && !circle->draw.animations[0].frames.empty()) {
            AnimState state;
            state.facing = 7;
            state.phase = s.phase;
            state.variant = s.phase;
            state.now = now;
            state.start = s.startFrame;
            state.animating = true;
            if (const qor::things::ImageRef* image = circle->frame(state))
                addSceneSprite(s, *image, circle, 255, X, Y, sprites, out);
            const auto& anim = circle->draw.animations[0];
            const std::uint32_t n = static_cast<std::uint32_t>(anim.frames.size());
            const std::uint32_t t = anim.frameDelay;
            const std::uint32_t w = now > 0 ? (now >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(now)) : 0;
            for (std::uint32_t j = 0; j < 26; ++j) {
                const std::uint32_t k = 10 * j;
                const std::uint32_t i = j % n;
                std::uint32_t m = (w + s.phase + i) / (t + 1);
                if (m >= n)
                    m %= n;
                const float rx = X + 2.0f * static_cast<float>(table[k][0]);
                const float ry = Y + 2.0f * static_cast<float>(table[k][1]);
                if (rx >= 0 && rx < 5888 && ry >= 0 && ry < 5888)
                    addSceneSprite(s, anim.frames[m], circle, 255, rx, ry, sprites, out);
            }
        }
        const TypeArt* creature = art_.byType(static_cast<std::uint16_t>(s.thingType));
        if (!creature)
            continue;
        AnimState state;
        state.facing = s.directionCode;
        state.phase = s.phase;
        state.variant = s.phase;
        state.now = now;
        state.start = s.startFrame;
        state.animating = true;
        state.flags = 8;
        const qor::things::ImageRef* image = creature->frame(state);
        if (!image)
            continue;
        const double share =
            std::clamp((now - static_cast<double>(s.startFrame)) / std::max<double>(s.duration, 1), 0.0, 1.0);
        addSceneSprite(s, *image, creature, static_cast<std::uint8_t>(share * 255), X, Y, sprites, out);
    }
}

} // namespace qorsdl
