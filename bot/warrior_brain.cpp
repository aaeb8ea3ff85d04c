#include "bot/warrior_brain.h"

#include "bot/bot_body.h"
#include "bot/item_kinds.h"

#include <algorithm>
#include <cmath>

namespace qor::bot {

namespace {

constexpr std::uint8_t kActionBerserkerCharge = 45;
constexpr int kAbilityCharge = 1;
constexpr int kAbilityWarCry = 2;
constexpr int kAbilityHarpoon = 3;
constexpr std::uint32_t kEnchantHeld = 1u << 5;
constexpr std::uint32_t kEnchantFreeze = 1u << 25;
// Frames from the decision to swing to the blow on the host.
constexpr float kBlowLeadFrames = 3;
// A cursor nearer than the host's running distance (100) makes the unit walk.
constexpr float kCloseWalkCursor = 50;

// The best usable item the test picks, the first of equal values.
template <class Test>
const HeldItem* bestOf(const WorldView& v, Test test) {
    const HeldItem* best = nullptr;
    for (const HeldItem& item : v.inventory) {
        if (item.usable && test(item) && (!best || item.value > best->value))
            best = &item;
    }
    return best;
}

int toInt(float f) {
    return static_cast<int>(f);
}

// The cursor a short way ahead in a direction: the unit walks there.
void walkCursor(const WorldView& v, BotBody& body, std::uint8_t direction) {
    auto [ux, uy] = unitVector(direction);
    body.setCursor(toInt(v.position[0] + ux * kCloseWalkCursor), toInt(v.position[1] + uy * kCloseWalkCursor));
}

} // namespace

WarriorBrain::WarriorBrain(std::uint32_t seed, const BrainSettings& settings) : PlayerBrain(seed, settings) {
    engagementRange_ = 32;
}

void WarriorBrain::updateRange(const WorldView& v) {
    if (v.inventory.empty()) {
        engagementRange_ = 32;
        return;
    }
    float reach = 40;
    for (const HeldItem& item : v.inventory) {
        if (item.kind == kindWeapon && item.equipped && item.reach > 0)
            reach = item.reach;
    }
    engagementRange_ = reach - 8;
}

bool WarriorBrain::wantsGear(const WorldView& v) {
    return std::none_of(v.inventory.begin(), v.inventory.end(),
                        [](const HeldItem& item) { return item.kind == kindWeapon && item.heavy; });
}

bool WarriorBrain::equipBest(const WorldView& v, BotBody& body) {
    const HeldItem* heavy = bestOf(v, [](const HeldItem& i) { return i.kind == kindWeapon && i.heavy; });
    const HeldItem* shield =
        heavy ? bestOf(v, [](const HeldItem& i) { return i.kind == kindArmour && i.greatSwordOrShield; }) : nullptr;
    auto put = [&](const HeldItem& item) {
        body.tryEquip(item.id);
        inventoryCooldown_ = v.frame + 20;
        return true;
    };
    if (v.selfEnchantments & (kEnchantHeld | kEnchantFreeze)) {
        if (shield && !shield->equipped)
            return put(*shield);
    } else if (heavy && !heavy->equipped) {
        return put(*heavy);
    }
    float best = -1;
    for (const HeldItem& item : v.inventory) {
        if (item.kind == kindWeapon && item.equipped)
            best = std::max({best, 0.0f, item.value});
    }
    if (const HeldItem* weapon = bestWeaponUpgrade(v, heavy != nullptr, best, nullptr)) {
        equip(v, body, *weapon);
        return true;
    }
    if (const HeldItem* armour = bestArmourUpgrade(v, false, nullptr)) {
        equip(v, body, *armour);
        return true;
    }
    return false;
}

bool WarriorBrain::block(const WorldView& v, BotBody& body) {
    if (v.inventory.empty())
        return false;
    bool shieldUp = false, canBlock = false;
    for (const HeldItem& item : v.inventory) {
        if (!item.equipped || !item.greatSwordOrShield)
            continue;
        shieldUp |= item.kind == kindArmour;
        canBlock |= item.kind == kindArmour || item.kind == kindWeapon;
    }
    if (!canBlock)
        return false;
    const MissileSpot* missile = nullptr;
    if (v.frame < blockUntil_) {
        for (const MissileSpot& m : v.missiles) {
            if (m.id == blockedMissile_)
                missile = &m;
        }
    }
    if (!missile) {
        blockUntil_ = 0;
        missile = incomingMissile(v, (shieldUp ? 14.0f : 6.0f) + v.latencyFrames, 22, nullptr);
        if (!missile)
            return false;
        // A missile without a known motion is no threat.
        const auto it = missileMemory_.entries.find(missile->id);
        if (it == missileMemory_.entries.end() || !it->second.hasVelocity)
            return false;
        const float vx = it->second.vx, vy = it->second.vy;
        const float speed2 = vx * vx + vy * vy;
        if (speed2 <= 0)
            return false;
        const float t = ((v.position[0] - missile->x) * vx + (v.position[1] - missile->y) * vy) / speed2;
        const float sum = std::trunc(t) + 4;
        const std::uint32_t hold = sum < 0 || sum > 20 || !std::isfinite(sum) ? 20 : static_cast<std::uint32_t>(sum);
        blockedMissile_ = missile->id;
        blockUntil_ = v.frame + hold;
    }
    body.setMoveInput(0);
    body.setActionHeld(false);
    body.setFacing(directionByte(v.position[0], v.position[1], missile->x, missile->y));
    return true;
}

void WarriorBrain::keepDodging(const WorldView& v, BotBody& body) {
    body.setActionHeld(false);
    body.setMoveInput(0x100 | dodgeDir_);
    aimCursor(v, body, dodgeDir_);
}

void WarriorBrain::fight(const WorldView& v, BotBody& body, const SeenUnit& t) {
    const float d = distanceTo(v, t.x, t.y);
    const bool lineClear = lineClearTo(v, false, false, t.x, t.y);
    body.setCursor(toInt(t.x), toInt(t.y));
    const bool charge = t.action == kActionBerserkerCharge && d <= 260;
    const bool threat = (isMeleeStrike(t.action) && d <= engagementRange_ + 30) || charge;
    if (v.frame < dodgeUntil_) {
        keepDodging(v, body);
        return;
    }
    const bool wantsDodge = threat && !threatSeen_;
    threatSeen_ = threat;
    if (v.frame - lastSwing_ > 11 && !isMeleeStrike(v.selfAction) && wantsDodge && chance(settings_.dodgeChance)) {
        const int side = chance(50) ? 1 : -1;
        const std::uint8_t toward = directionByte(v.position[0], v.position[1], t.x, t.y);
        const int move =
            charge ? sideStep(v, toward, side * 64) : sideStep(v, static_cast<std::uint8_t>(toward - 128), side * 40);
        if (move & 0x100) {
            dodgeUntil_ = v.frame + (charge ? 12 : 8);
            dodgeDir_ = static_cast<std::uint8_t>(move & 0xFF);
            keepDodging(v, body);
            return;
        }
        threatSeen_ = true;
        attack(v, body, t, d);
        return;
    }
    if (useAbilities(v, body, t, d, lineClear))
        return;
    if (d <= engagementRange_ + 40) {
        attack(v, body, t, d);
    } else {
        body.setActionHeld(false);
        closeIn(v, body, t, engagementRange_ - 8);
    }
}

bool WarriorBrain::useAbilities(const WorldView& v, BotBody& body, const SeenUnit& t, float d, bool lineClear) {
    if (!settings_.abilitiesOn || v.playerClass != 0)
        return false;
    const auto ready = [&](int ability) { return v.abilityReady[static_cast<std::size_t>(ability)] != 0; };
    const Point p = predictPosition(t, 1 + v.latencyFrames + d / 20);
    const float toP = distanceTo(v, p.x, p.y);
    const bool chargeFits = ready(kAbilityCharge) && toP >= 60 && toP <= 260 && lineClearTo(v, false, false, p.x, p.y);
    if (chargeAimStep_ != 0) {
        const std::uint32_t aimed = chargeAimStep_;
        chargeAimStep_ = 0;
        if (decisions_ - aimed <= 2 && chargeFits) {
            body.setFacing(directionByte(v.position[0], v.position[1], p.x, p.y));
            body.tryAbility(kAbilityCharge);
            lastAbilityFrame_ = lastSwingFrame_ = v.frame;
            return true;
        }
    }
    if (v.frame - lastAbilityCheck_ <= 9 || v.frame - lastAbilityFrame_ <= 19)
        return false;
    lastAbilityCheck_ = v.frame;
    if (chargeFits && chance(settings_.abilityChance)) {
        body.setMoveInput(0);
        body.setActionHeld(false);
        body.setFacing(directionByte(v.position[0], v.position[1], p.x, p.y));
        chargeAimStep_ = decisions_;
        return true;
    }
    if (ready(kAbilityHarpoon) && lineClear && d >= 90 && d <= v.harpoonRange - 20 && chance(settings_.abilityChance)) {
        const Point aim = predictPosition(t, 2 + v.latencyFrames);
        body.setCursor(toInt(aim.x), toInt(aim.y));
        body.tryAbility(kAbilityHarpoon);
        lastAbilityFrame_ = v.frame;
        return false;
    }
    if (ready(kAbilityWarCry) && t.playerClass != 0 && !t.isCreature && d <= 220 && chance(settings_.abilityChance)) {
        body.tryAbility(kAbilityWarCry);
        lastAbilityFrame_ = v.frame;
    }
    return false;
}

void WarriorBrain::attack(const WorldView& v, BotBody& body, const SeenUnit& t, float d) {
    clearRoute();
    // A blow lands some frames after the decision that swings it: the view is
    // a frame old, the input takes a frame to reach the host and the host's
    // unit stops only then. Reach and aim are judged where the target will be.
    const Point p = predictPosition(t, kBlowLeadFrames + v.latencyFrames);
    const float reachD = distanceTo(v, p.x, p.y);
    const std::uint8_t dir = directionByte(v.position[0], v.position[1], p.x, p.y);
    const HeldItem* weapon = nullptr;
    bool weighty = false;
    for (const HeldItem& item : v.inventory) {
        if (item.kind != kindWeapon || !item.equipped)
            continue;
        if (!weapon)
            weapon = &item;
        weighty |= item.value >= 100;
    }
    const std::uint32_t interval = settings_.extraSwingDelay + (weighty ? 24 : 16);
    const bool ready = v.frame - lastSwing_ >= interval && (!weapon || v.stamina >= weapon->staminaCost);
    if (ready && reachD <= engagementRange_) {
        body.setMoveInput(0);
        if (swingAimStep_ != 0 && decisions_ - swingAimStep_ <= 2) {
            // Face the target as it is now, keeping the aim's error: the
            // target may have moved past the bot since the aim.
            swingDir_ = static_cast<std::uint8_t>(dir + swingError_);
            body.setFacing(swingDir_);
            body.setActionHeld(true);
            swingAimStep_ = 0;
            lastSwing_ = lastSwingFrame_ = v.frame;
        } else {
            swingDir_ = aimDirection(v, p.x, p.y);
            swingError_ = static_cast<std::uint8_t>(swingDir_ - dir);
            swingAimStep_ = decisions_;
            body.setFacing(swingDir_);
            body.setActionHeld(false);
        }
        return;
    }
    body.setActionHeld(false);
    if (ready) {
        // Walk the last steps (a near cursor): a run would carry the bot past
        // the target before the stop reaches the host.
        body.setMoveInput(0x100 | dir);
        walkCursor(v, body, dir);
        hopDanger(v, body, 0x100 | dir);
        return;
    }
    if (v.frame - lastSwing_ <= 11 || isMeleeStrike(v.selfAction)) {
        body.setMoveInput(0);
        body.setFacing(dir);
        return;
    }
    if (v.frame >= strafeUntil_) {
        strafeSide_ = chance(50) ? 1 : -1;
        strafeUntil_ = v.frame + 30 + static_cast<std::uint32_t>(uniform(0, 45));
    }
    const int turn = d < engagementRange_ + 2 ? 100 : d <= engagementRange_ + 26 ? 64 : 36;
    auto moveDir = static_cast<std::uint8_t>(dir + strafeSide_ * turn);
    if (hasGrid(v)) {
        auto [ux, uy] = unitVector(moveDir);
        const float px = v.position[0] + ux * 20, py = v.position[1] + uy * 20;
        if (blockedAt(v, px, py) || dangerAt(v, px, py)) {
            strafeSide_ = -strafeSide_;
            moveDir = static_cast<std::uint8_t>(dir + strafeSide_ * turn);
        }
    }
    body.setMoveInput(0x100 | moveDir);
    walkCursor(v, body, moveDir);
}

} // namespace qor::bot
