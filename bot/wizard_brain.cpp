#include "bot/wizard_brain.h"

#include "bot/bot_body.h"

#include <cmath>

namespace qor::bot {

using namespace spell_id;

namespace {

constexpr std::array<std::uint32_t, 15> kWizardSets = {
    DeathRay, Fireball, MagicMissile,     Burn,  Shock,     // attack
    Slow,     Confuse,  Fumble,           Pull,  Push,      // hindering
    Shield,   Haste,    TeleportToTarget, Blink, DrainMana, // rescue and protection
};

bool hindered(const SeenUnit& t) {
    return t.enchantments & (enchant::Slowed | enchant::Held | enchant::Freeze);
}

} // namespace

WizardBrain::WizardBrain(std::uint32_t seed, const BrainSettings& settings, std::uint8_t style)
    : CasterBrain(seed, settings, style) {}

const std::array<std::uint32_t, 15>& WizardBrain::spellSets() const {
    return kWizardSets;
}

std::uint32_t WizardBrain::attackSpell(const WorldView& v, const SeenUnit& t, float d) {
    if (d <= 220) {
        if (canUse(v, DeathRay) && chance(25))
            return DeathRay;
        if (d <= 200) {
            if ((hindered(t) || t.isCreature) && canUse(v, Burn) && chance(35))
                return Burn;
            if (d < 70) {
                if (canUse(v, MagicMissile))
                    return MagicMissile;
                return canUse(v, Fireball) ? Fireball : 0;
            }
        }
    }
    if (d > 300)
        return 0;
    if (canUse(v, Fireball) && chance(45))
        return Fireball;
    if (canUse(v, MagicMissile))
        return MagicMissile;
    return canUse(v, Fireball) ? Fireball : 0;
}

std::uint32_t WizardBrain::controlSpell(const WorldView& v, const SeenUnit& t, float d) {
    auto take = [&](std::uint32_t spell) { return canCast(v, spell) && debuffAllowed(v, t, spell); };
    if (t.carriesFlag && d >= 100) {
        if (d > 280)
            return 0;
        for (std::uint32_t spell : {Slow, Pull}) {
            if (take(spell))
                return spell;
        }
    }
    if (!t.isCreature && t.playerClass == 0 && d < 130) {
        if (d < 70) {
            if (const KnownSpell* push = known(v, Push); push && v.mana >= push->manaCost)
                return Push;
        }
        for (std::uint32_t spell : {Fumble, Slow, Slow, Confuse}) {
            if (take(spell))
                return spell;
        }
        return 0;
    }
    if (d > 200)
        return 0;
    for (std::uint32_t spell : {Slow, Confuse}) {
        if (take(spell))
            return spell;
    }
    return 0;
}

std::optional<Point> WizardBrain::safeSpot(const WorldView& v, const SeenUnit& t) const {
    std::optional<Point> best;
    float bestWorth = 0;
    for (float reach : {260.0f, 200.0f, 150.0f}) {
        for (int dir = 0; dir < 256; dir += 16) {
            auto [ux, uy] = unitVector(static_cast<std::uint8_t>(dir));
            const float x = v.position[0] + ux * reach, y = v.position[1] + uy * reach;
            if (std::fabs(x - v.position[0]) > v.halfView[0] - 20 || std::fabs(y - v.position[1]) > v.halfView[1] - 20)
                continue;
            if (dangerAt(v, x, y) || blockedAt(v, x, y) || !seenClear(v, x, y))
                continue;
            const float worth = std::min(nearestEnemy(v, x, y), distanceBetween(x, y, t.x, t.y));
            if (!best || worth > bestWorth) {
                best = Point{x, y};
                bestWorth = worth;
            }
        }
    }
    if (best && bestWorth > distanceTo(v, t.x, t.y) + 100)
        return best;
    return std::nullopt;
}

std::optional<SpellChoice> WizardBrain::rescueSpell(const WorldView& v, const SeenUnit* t) {
    if (!t)
        return std::nullopt;
    const float d = distanceTo(v, t->x, t->y);
    const float share = style_ == 1 ? 0.5f : style_ == 2 ? 0.3f : 0.35f;
    if (v.maxHealth != 0 && static_cast<float>(v.health) < static_cast<float>(v.maxHealth) * share) {
        if (d >= 150)
            return std::nullopt;
        if (canUse(v, TeleportToTarget)) {
            if (const std::optional<Point> spot = safeSpot(v, *t))
                return SpellChoice{TeleportToTarget, spot};
        }
        if (canUse(v, Blink))
            return SpellChoice{Blink, std::nullopt};
    }
    if (d < 70 && !(v.selfEnchantments & enchant::Shock) && canUse(v, Shock))
        return SpellChoice{Shock, std::nullopt};
    return std::nullopt;
}

std::uint32_t WizardBrain::buffSpell(const WorldView& v) {
    if (!(v.selfEnchantments & enchant::Shield) && canUse(v, Shield))
        return Shield;
    if (!(v.selfEnchantments & enchant::Hasted) && canUse(v, Haste))
        return Haste;
    return 0;
}

bool WizardBrain::canDrain(const WorldView& v, const ObeliskSpot&) {
    return known(v, DrainMana) != nullptr;
}

bool WizardBrain::drainAt(const WorldView& v, BotBody& body, const ObeliskSpot& source, float distance) {
    if (!canDrain(v, source) || distance > v.manaDrainRange - 30 || !lineClearTo(v, true, false, source.x, source.y))
        return PlayerBrain::drainAt(v, body, source, distance);
    body.setMoveInput(0);
    body.setActionHeld(false);
    takeSet(v, 2);
    if (v.frame - setSwitchFrame_ > 5 && v.frame - lastDrainFrame_ > 44 &&
        static_cast<std::int64_t>(v.frame) - static_cast<std::int64_t>(nextDrainCheck_) > 15 &&
        castAt(v, body, DrainMana, Point{source.x, source.y}))
        lastDrainFrame_ = v.frame;
    return true;
}

bool WizardBrain::teleportTo(const WorldView& v, BotBody& body, Point at) {
    if (nearestEnemy(v, at.x, at.y) < 250 || !castAt(v, body, TeleportToTarget, at))
        return false;
    travelFrame_ = v.frame + 60;
    body.setMoveInput(0);
    return true;
}

bool WizardBrain::travel(const WorldView& v, BotBody& body, float x, float y, float) {
    const float goalDistance = distanceTo(v, x, y);
    if (v.carriesFlag || v.frame < travelFrame_ || v.maxMana == 0 || !canUse(v, TeleportToTarget) ||
        nearestEnemy(v, x, y) < 80 || goalDistance <= 150)
        return false;
    float routeLen = 0;
    const bool unreachable = route_.unreachable;
    if (unreachable) {
        if (v.frame - lastTravelCheck_ <= 15)
            return false;
        lastTravelCheck_ = v.frame;
        if (!hasGrid(v))
            return false;
        routeLen = 1e9f;
    } else {
        if (static_cast<float>(v.mana) < 0.5f * static_cast<float>(v.maxMana) || v.frame - lastTravelCheck_ <= 15)
            return false;
        lastTravelCheck_ = v.frame;
        routeLen = routeLength(v, route_.waypoints);
    }
    if (unreachable || hasGrid(v)) {
        std::optional<Point> candidate;
        float candidateGap = 0;
        const std::uint8_t toward = directionByte(v.position[0], v.position[1], x, y);
        for (int turn : {0, 8, -8, 16, -16}) {
            const auto dir = static_cast<std::uint8_t>(toward + turn);
            auto [ux, uy] = unitVector(dir);
            for (float reach = std::min(goalDistance + 20, 300.0f); reach >= 100; reach -= 25) {
                const float px = v.position[0] + ux * reach, py = v.position[1] + uy * reach;
                if (!seenClear(v, px, py) || blockedAt(v, px, py) || dangerAt(v, px, py) ||
                    nearestEnemy(v, px, py) < 250)
                    continue;
                const float gap = distanceBetween(px, py, x, y);
                if (!candidate || gap < candidateGap) {
                    candidate = Point{px, py};
                    candidateGap = gap;
                }
                break;
            }
        }
        if (candidate && hasGrid(v)) {
            const std::vector<PathPoint> path =
                v.navMap->findPath({static_cast<std::int32_t>(candidate->x), static_cast<std::int32_t>(candidate->y)},
                                   {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
            if (!path.empty() && routeLen - polylineLength(path, candidate->x, candidate->y) >= 200)
                return teleportTo(v, body, *candidate);
        }
    }
    if (unreachable)
        return false;
    if (routeLen > 300) {
        if (const std::optional<Point> stand = farthestStandPoint(v, route_.waypoints, 300);
            stand && distanceTo(v, stand->x, stand->y) >= 150)
            return teleportTo(v, body, *stand);
    }
    return false;
}

} // namespace qor::bot
