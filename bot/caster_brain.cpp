#include "bot/caster_brain.h"

#include "bot/bot_body.h"
#include "bot/item_kinds.h"

#include <algorithm>
#include <cmath>

namespace qor::bot {

namespace {

using namespace spell_id;

struct AreaSpell {
    std::uint32_t spell;
    std::uint32_t duration; // 0: leaves no area behind
    float radius;
    float keepOff;
};

constexpr std::array<AreaSpell, 5> kAreaSpells = {{
    {Burn, 90, 50, 50},
    {Fireball, 0, 0, 70},
    {Fist, 45, 80, 80},
    {Meteor, 45, 70, 70},
    {ToxicCloud, 180, 110, 110},
}};

const AreaSpell* areaSpell(std::uint32_t spell) {
    for (const AreaSpell& a : kAreaSpells) {
        if (a.spell == spell)
            return &a;
    }
    return nullptr;
}

bool isSummon(std::uint32_t spell) {
    return spell >= 75 && spell <= 114;
}

bool hasArrows(const WorldView& v) {
    return std::any_of(v.inventory.begin(), v.inventory.end(), [](const HeldItem& i) {
        return i.kind == kindQuiver && (i.chargesKnown == 0 || i.charges > 0);
    });
}

int toInt(float f) {
    return static_cast<int>(f);
}

} // namespace

CasterBrain::CasterBrain(std::uint32_t seed, const BrainSettings& settings, std::uint8_t style)
    : PlayerBrain(seed, settings), style_(style) {
    engagementRange_ = 230;
}

void CasterBrain::forgetMotions(std::uint32_t frame) {
    PlayerBrain::forgetMotions(frame);
    // A hindering spell cast 150 frames ago restricts nothing any more.
    for (auto it = debuffFrames_.begin(); it != debuffFrames_.end();)
        it = frame - it->second >= 150 ? debuffFrames_.erase(it) : std::next(it);
}

bool CasterBrain::usesMana(const WorldView&) {
    return true;
}

std::optional<SpellChoice> CasterBrain::rescueSpell(const WorldView&, const SeenUnit*) {
    return std::nullopt;
}

std::uint32_t CasterBrain::buffSpell(const WorldView&) {
    return 0;
}

const KnownSpell* CasterBrain::known(const WorldView& v, std::uint32_t spell) const {
    for (const KnownSpell& k : v.spells) {
        if (k.spell == static_cast<std::int32_t>(spell))
            return &k;
    }
    return nullptr;
}

bool CasterBrain::canCast(const WorldView& v, std::uint32_t spell) const {
    if (spell == 0 || spell == WallSpell)
        return false;
    if (v.carriesFlag && (spell == Blink || spell == Haste || spell == TeleportToTarget))
        return false;
    const KnownSpell* k = known(v, spell);
    return k && v.mana >= k->manaCost;
}

bool CasterBrain::canUse(const WorldView& v, std::uint32_t spell) const {
    if (!canCast(v, spell))
        return false;
    const auto& sets = spellSets();
    const auto first = sets.begin() + static_cast<std::ptrdiff_t>(currentSet_ % 3) * 5;
    return std::find(first, first + 5, spell) != first + 5 && v.frame - setSwitchFrame_ > 5;
}

void CasterBrain::takeSet(const WorldView& v, std::uint8_t set) {
    if (currentSet_ != set) {
        currentSet_ = set;
        setSwitchFrame_ = v.frame;
    }
}

bool CasterBrain::debuffAllowed(const WorldView& v, const SeenUnit& t, std::uint32_t spell) const {
    const std::uint32_t e = t.enchantments;
    switch (spell) {
        case Confuse:
            if (e & enchant::Confused)
                return false;
            break;
        case Poison:
            if (t.poisoned)
                return false;
            break;
        case Slow:
            if (e & (enchant::Slowed | enchant::Held | enchant::Freeze))
                return false;
            break;
        case Stun:
            if (e & (enchant::Held | enchant::Freeze))
                return false;
            break;
        case Charm:
        case Fumble:
            break;
        default:
            return true;
    }
    const auto it = debuffFrames_.find({t.id, spell});
    return it == debuffFrames_.end() || v.frame - it->second >= 150;
}

bool CasterBrain::castAt(const WorldView& v, BotBody& body, std::uint32_t spell, std::optional<Point> at) {
    if (!(isSummon(spell) ? canCast(v, spell) : canUse(v, spell)))
        return false;
    const Point p = at ? *at : Point{v.position[0], v.position[1]};
    body.setCursor(toInt(p.x), toInt(p.y));
    body.trySpell(&spell, 1, 0);
    lastSpell_ = spell;
    lastCastFrame_ = v.frame;
    ++castCounts_[spell];
    if (at) {
        if (const AreaSpell* a = areaSpell(spell); a && a->duration != 0) {
            areaCentre_ = p;
            areaRadius_ = a->radius;
            areaUntil_ = v.frame + a->duration;
            areaActive_ = 1;
        }
    }
    if (spell == TeleportToTarget) {
        teleportFrom_ = {v.position[0], v.position[1]};
        teleportPending_ = 1;
    }
    lastSwingFrame_ = v.frame;
    return true;
}

bool CasterBrain::castChoice(const WorldView& v, BotBody& body, const SpellChoice& choice) {
    return castAt(v, body, choice.spell, choice.at);
}

void CasterBrain::updateRange(const WorldView& v) {
    engagementRange_ = style_ == 1 ? 250.0f : style_ == 2 ? 200.0f : 230.0f;
    const HeldItem* quiver = nullptr;
    for (const HeldItem& item : v.inventory) {
        if (item.kind == kindQuiver && item.equipped) {
            quiver = &item;
            break;
        }
    }
    if (quiver) {
        arrowSpent_ =
            quiver->chargesKnown && quiverChargesKnown_ ? quiver->charges < quiverCharges_ : quiver->chargesKnown != 0;
        quiverCharges_ = quiver->charges;
        quiverChargesKnown_ = quiver->chargesKnown;
    } else {
        quiverChargesKnown_ = 0;
        arrowSpent_ = 0;
    }
    if (teleportPending_) {
        if (distanceTo(v, teleportFrom_.x, teleportFrom_.y) > 60) {
            clearRoute();
            teleportPending_ = 0;
        } else if (v.frame - lastCastFrame_ > 30) {
            teleportPending_ = 0;
        }
    }
}

std::uint8_t CasterBrain::chooseSet(const WorldView& v, const SeenUnit& t, float d) {
    if (v.maxHealth != 0) {
        float share = lowHealthShare() + (style_ == 1 ? 0.15f : style_ == 2 ? -0.05f : 0.0f);
        share = std::clamp(share, 0.1f, 0.95f);
        if (static_cast<float>(v.health) < static_cast<float>(v.maxHealth) * share) {
            const auto& sets = spellSets();
            for (std::size_t i = 10; i < 15; ++i) {
                if (sets[i] != 0 && canCast(v, sets[i]))
                    return 2;
            }
        }
    }
    if (currentSet_ != 2 && setChoiceFrame_ != 0 && v.frame - setChoiceFrame_ < 30)
        return currentSet_;
    setChoiceFrame_ = v.frame;
    const std::uint32_t spell = controlSpell(v, t, d);
    if (spell == 0)
        return 0;
    auto worthHindering = [&] {
        return (t.carriesFlag && d >= 100) || (!t.isCreature && t.playerClass == 0 && d < 130) || t.isCreature;
    };
    if (spell == Confuse || spell == Poison || spell == Slow || spell == Stun)
        return chance(style_ == 2 ? 30 : style_ == 1 ? 7 : 15) || worthHindering() ? 1 : 0;
    return worthHindering() ? 1 : 0;
}

bool CasterBrain::summon(const WorldView& v, BotBody& body, float x, float y) {
    if (style_ != 3 || v.carriesFlag || (lastSummonFrame_ != 0 && v.frame - lastSummonFrame_ <= 449))
        return false;
    std::vector<std::pair<std::uint32_t, float>> candidates;
    for (const KnownSpell& k : v.spells) {
        const auto id = static_cast<std::uint32_t>(k.spell);
        if (k.summonSize == 0 || id == SummonBomber || id == SummonDryad || k.summonSize > v.freeSummonSlots ||
            !(k.manaCost + 29 < v.mana))
            continue;
        float weight = k.manaCost < 60 ? 3.0f : k.manaCost < 85 ? 2.0f : 1.0f;
        if (std::find(recentSummons_.begin(), recentSummons_.end(), id) != recentSummons_.end())
            weight *= 0.15f;
        candidates.emplace_back(id, weight);
    }
    const float far = std::max(1.0f, distanceTo(v, x, y));
    const Point at{v.position[0] + (x - v.position[0]) / far * 40, v.position[1] + (y - v.position[1]) / far * 40};
    while (!candidates.empty()) {
        float sum = 0;
        for (const auto& c : candidates)
            sum += c.second;
        float r = static_cast<float>(static_cast<std::uint32_t>(random_()) >> 8) * (1.0f / 16777216.0f) * sum;
        // Float rounding can walk past the last weight: the last one then.
        std::size_t pick = candidates.size() - 1;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (r < candidates[i].second) {
                pick = i;
                break;
            }
            r -= candidates[i].second;
        }
        const std::uint32_t spell = candidates[pick].first;
        if (castAt(v, body, spell, at)) {
            lastSummonFrame_ = v.frame;
            recentSummons_.push_back(spell);
            if (recentSummons_.size() > 3)
                recentSummons_.erase(recentSummons_.begin());
            return true;
        }
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(pick));
    }
    return false;
}

const HeldItem* CasterBrain::rangedWeapon(const WorldView& v) const {
    for (const HeldItem& item : v.inventory) {
        if (item.equipped && ((item.kind == kindWeapon && item.bow) || (item.kind == kindStaff && item.namedStaff)))
            return &item;
    }
    return nullptr;
}

bool CasterBrain::hasAmmo(const WorldView& v) const {
    const HeldItem* weapon = rangedWeapon(v);
    if (!weapon)
        return false;
    if (weapon->kind == kindStaff)
        return weapon->chargesKnown == 0 || weapon->charges > 0;
    return hasArrows(v);
}

void CasterBrain::shoot(const WorldView& v, BotBody& body, const SeenUnit& t, float d) {
    const HeldItem* weapon = rangedWeapon(v);
    const float speed = !weapon ? 25.0f : weapon->kind == kindStaff ? 16.0f : weapon->crossbow ? 31.25f : 25.0f;
    const Point p = predictPosition(t, d / speed + 3 + v.latencyFrames);
    long facing = directionTo(v.position[0], v.position[1], p.x, p.y);
    const auto n = static_cast<std::int64_t>(std::lround(settings_.secondSpread));
    if (n > 0)
        facing += static_cast<long>(uniform(-n, n));
    body.setMoveInput(0);
    body.setFacing(static_cast<int>(static_cast<std::uint8_t>(facing & 0xFF)));
    body.setCursor(toInt(p.x), toInt(p.y));
    if (weapon && weapon->crossbow && arrowSpent_ && hasAmmo(v) && chance(settings_.abilityChance)) {
        body.sendSocial();
        body.setActionHeld(false);
        reloadUntil_ = v.frame + 12;
    } else {
        body.setActionHeld(true);
        lastSwingFrame_ = v.frame;
    }
}

void CasterBrain::meleeOrFlee(const WorldView& v, BotBody& body, const SeenUnit& t, float d) {
    const HeldItem* held = nullptr;
    for (const HeldItem& item : v.inventory) {
        if (item.equipped && (item.kind == kindWeapon || item.kind == kindStaff)) {
            held = &item;
            break;
        }
    }
    if (held && !held->bow && !held->namedStaff) {
        if (d > 50) {
            closeIn(v, body, t, 40);
            return;
        }
        body.setMoveInput(0);
        body.setFacing(aimDirection(v, t.x, t.y));
        if (v.frame - lastMeleeFrame_ >= settings_.extraSwingDelay + 16) {
            body.setActionHeld(true);
            lastMeleeFrame_ = v.frame;
        }
        return;
    }
    if (manaRun(v, body))
        return;
    const int move = sideStep(v, directionByte(v.position[0], v.position[1], t.x, t.y), 128);
    body.setMoveInput(move);
    if (move == 0 && d <= 50) {
        body.setFacing(aimDirection(v, t.x, t.y));
        if (v.frame - lastMeleeFrame_ > 11) {
            body.setActionHeld(true);
            lastMeleeFrame_ = lastSwingFrame_ = v.frame;
        }
    }
}

float CasterBrain::nearestEnemy(const WorldView& v, float x, float y) const {
    float best = 1e9f;
    for (const auto* list : {&v.players, &v.creatures}) {
        for (const SeenUnit& u : *list) {
            if (isEnemy(v, u))
                best = std::min(best, distanceBetween(x, y, u.x, u.y));
        }
    }
    return best;
}

void CasterBrain::position(const WorldView& v, BotBody& body, const SeenUnit& t, float d, bool seen) {
    const float stop = style_ == 1 ? 230.0f : style_ == 2 ? 180.0f : 210.0f;
    const float far = style_ == 1 ? 270.0f : style_ == 2 ? 220.0f : 250.0f;
    if (!seen || d > far) {
        closeIn(v, body, t, stop);
        return;
    }
    clearRoute();
    if (v.frame >= strafeUntil_) {
        strafeSide_ = chance(50) ? 1 : -1;
        strafeUntil_ = v.frame + 30 + static_cast<std::uint32_t>(uniform(0, 45));
    }
    const float near = style_ == 1 ? 140.0f : style_ == 2 ? 90.0f : 110.0f;
    const int turn = d < near ? 104 : 64;
    const std::uint8_t toward = directionByte(v.position[0], v.position[1], t.x, t.y);
    const int move = sideStep(v, toward, strafeSide_ * turn);
    if ((move & 0x100) && (move & 0xFF) != static_cast<std::uint8_t>(toward + strafeSide_ * turn))
        strafeSide_ = -strafeSide_;
    body.setMoveInput(move);
}

void CasterBrain::fight(const WorldView& v, BotBody& body, const SeenUnit& t) {
    const float d = distanceTo(v, t.x, t.y);
    const bool seen = seenClear(v, t.x, t.y);
    body.setActionHeld(false);
    body.setCursor(toInt(t.x), toInt(t.y));
    takeSet(v, chooseSet(v, t, d));
    const bool cooling = v.frame - lastCastFrame_ < (style_ == 2 ? 18u : 24u) + settings_.extraSwingDelay;
    if (!cooling) {
        if (const std::optional<SpellChoice> rescue = rescueSpell(v, &t); rescue && castChoice(v, body, *rescue)) {
            body.setMoveInput(0);
            return;
        }
        if (d > 90 && summon(v, body, t.x, t.y))
            return;
    }
    if (v.frame < dodgeUntil_) {
        body.setMoveInput(0x100 | dodgeDir_);
        return;
    }
    if (const MissileSpot* m = incomingMissile(v, 10 + v.latencyFrames, 24, nullptr);
        m && chance(settings_.dodgeChance)) {
        const int turn = chance(50) ? 64 : -64;
        const int move = sideStep(v, directionByte(m->x, m->y, v.position[0], v.position[1]), turn);
        if (move & 0x100) {
            dodgeDir_ = static_cast<std::uint8_t>(move & 0xFF);
            dodgeUntil_ = v.frame + 8;
            body.setMoveInput(move);
            return;
        }
    }
    const bool canShoot = seen && lineClearTo(v, true, false, t.x, t.y);
    if (canShoot && !cooling) {
        const std::uint32_t spell = currentSet_ == 0   ? attackSpell(v, t, d)
                                    : currentSet_ == 1 ? controlSpell(v, t, d)
                                                       : 0;
        if (spell != 0) {
            const Point p = predictPosition(t, d / 12 + v.latencyFrames);
            const AreaSpell* a = areaSpell(spell);
            const float keepOff = a ? a->keepOff : 0;
            if (canUse(v, spell) && debuffAllowed(v, t, spell) && distanceTo(v, p.x, p.y) > keepOff && keepOff < d &&
                castAt(v, body, spell, p)) {
                debuffFrames_[{t.id, spell}] = v.frame;
                position(v, body, t, d, seen);
                return;
            }
        }
    }
    if (areaActive_ && v.frame < areaUntil_ && distanceTo(v, areaCentre_.x, areaCentre_.y) <= areaRadius_ + 20) {
        const std::uint8_t away = directionByte(areaCentre_.x, areaCentre_.y, v.position[0], v.position[1]);
        for (int turn : {0, 24, 56, 88}) {
            if (const int move = sideStep(v, away, turn); move & 0x100) {
                body.setMoveInput(move);
                aimCursor(v, body, static_cast<std::uint8_t>(move & 0xFF));
                return;
            }
        }
    }
    if (hasAmmo(v) && canShoot && d <= 300) {
        const float near = style_ == 1 ? 100.0f : style_ == 2 ? 50.0f : 70.0f;
        const bool backOff =
            d < near && (sideStep(v, directionByte(v.position[0], v.position[1], t.x, t.y), 104) & 0x100);
        if (backOff || v.frame < reloadUntil_ || !lineClearTo(v, false, false, t.x, t.y))
            position(v, body, t, d, seen);
        else
            shoot(v, body, t, d);
        return;
    }
    const bool hasSpell = std::any_of(v.spells.begin(), v.spells.end(),
                                      [&](const KnownSpell& k) { return k.manaCost != 0 && v.mana >= k.manaCost; });
    if (hasSpell || hasAmmo(v))
        position(v, body, t, d, seen);
    else
        meleeOrFlee(v, body, t, d);
}

bool CasterBrain::buff(const WorldView& v, BotBody& body) {
    if (obstacleStrikeFrame_ != 0 && v.frame - obstacleStrikeFrame_ <= 30)
        return false;
    takeSet(v, 2);
    if (v.frame - lastCastFrame_ < (style_ == 2 ? 18u : 24u))
        return false;
    if (v.maxMana != 0 && static_cast<float>(v.mana) >= 0.7f * static_cast<float>(v.maxMana) &&
        summon(v, body, v.position[0] + 100, v.position[1]))
        return true;
    if (v.frame - setSwitchFrame_ <= 5)
        return false;
    if (const std::optional<SpellChoice> rescue = rescueSpell(v, nullptr); rescue && castChoice(v, body, *rescue))
        return true;
    const std::uint32_t spell = buffSpell(v);
    if (spell == 0)
        return false;
    if (const auto it = buffFrames_.find(spell); it != buffFrames_.end() && v.frame - it->second < 300)
        return false;
    if (!castAt(v, body, spell, std::nullopt))
        return false;
    buffFrames_[spell] = v.frame;
    return true;
}

bool CasterBrain::equipBest(const WorldView& v, BotBody& body) {
    const HeldItem* winner = nullptr;
    float best = 0;
    const bool arrows = hasArrows(v);
    for (const HeldItem& item : v.inventory) {
        if (!item.usable || (item.kind != kindWeapon && item.kind != kindStaff))
            continue;
        float score = item.value;
        if (item.kind == kindWeapon && item.bow)
            score = arrows ? item.value + 200 : -1;
        else if (item.kind == kindStaff && item.namedStaff)
            score = item.chargesKnown != 0 && item.charges == 0 ? -1 : item.value + 100;
        if (!winner || score > best || (score == best && item.equipped)) {
            winner = &item;
            best = score;
        }
    }
    if (winner && best >= 0 && !winner->equipped && v.frame >= nextRangedEquip_) {
        body.tryEquip(winner->id);
        nextRangedEquip_ = v.frame + 45;
        inventoryCooldown_ = v.frame + 20;
        return true;
    }
    return equipArmour(v, body);
}

float CasterBrain::strikeRange(const WorldView& v) {
    return canCast(v, Fireball) || canCast(v, Fist) || canCast(v, Meteor) ? 110.0f : 34.0f;
}

void CasterBrain::strikeAt(const WorldView& v, BotBody& body, float x, float y) {
    if (distanceTo(v, x, y) > 85 && (canCast(v, Fireball) || canCast(v, Fist) || canCast(v, Meteor))) {
        body.setActionHeld(false);
        body.setFacing(directionByte(v.position[0], v.position[1], x, y));
        takeSet(v, 0);
        if (v.frame - setSwitchFrame_ < 6 || v.frame - lastCastFrame_ < (style_ == 2 ? 18u : 24u))
            return;
        for (std::uint32_t spell : {Fireball, Fist, Meteor}) {
            if (canUse(v, spell)) {
                castAt(v, body, spell, Point{x, y});
                return;
            }
        }
        return;
    }
    PlayerBrain::strikeAt(v, body, x, y);
}

} // namespace qor::bot
