#include "bot/bot_body.h"
#include "bot/player_brain.h"
#include "bot/random_draw.h"

#include <cmath>

namespace qor::bot {

bool PlayerBrain::chance(int percent) {
    return uniform(0, 99) < percent;
}

void PlayerBrain::dropTarget(std::uint32_t frame) {
    droppedId_ = targetId_;
    droppedUntil_ = frame + 150;
    targetId_ = 0;
}

void PlayerBrain::meleeStep(const WorldView& v, BotBody& body, const SeenUnit& t) {
    const float e = distanceTo(v, t.x, t.y);
    const std::uint8_t d = directionByte(v.position[0], v.position[1], t.x, t.y);
    body.setMoveInput(e > 24 ? 0x100 | d : 0);
    body.setFacing(d);
    aimCursor(v, body, d);
    // The swing button is held on every other decision.
    body.setActionHeld(e <= 60 && decisions_ % 2 == 0);
}

bool PlayerBrain::meleeCharge(const WorldView& v, BotBody& body, const SeenUnit& t) {
    const float e = distanceTo(v, t.x, t.y);
    if (v.frame < chargeUntil_ && lineClearTo(v, false, false, t.x, t.y)) {
        meleeStep(v, body, t);
        return true;
    }
    if (chargeMovedFrame_ == 0 || distanceTo(v, chargeMovedAt_.x, chargeMovedAt_.y) > 12) {
        chargeMovedFrame_ = v.frame;
        chargeMovedAt_ = {v.position[0], v.position[1]};
    }
    if (e <= 250 && v.frame - chargeMovedFrame_ > 90 && v.frame - lastSwingFrame_ > 90) {
        chargeMovedFrame_ = v.frame;
        clearRoute();
        if (lineClearTo(v, false, false, t.x, t.y)) {
            chargeUntil_ = v.frame + 20;
            meleeStep(v, body, t);
            return true;
        }
        dropTarget(v.frame);
    }
    return false;
}

void PlayerBrain::strikeAt(const WorldView& v, BotBody& body, float x, float y) {
    body.setFacing(directionByte(v.position[0], v.position[1], x, y));
    const HeldItem* weapon = nullptr;
    for (const HeldItem& item : v.inventory) {
        if (item.equipped && item.kind == kindWeapon) {
            weapon = &item;
            break;
        }
    }
    bool ready = false;
    if (weapon) {
        const std::uint32_t interval = weapon->value >= 100 ? 24 : 16;
        ready = v.frame - lastWeaponAttack_ >= interval && v.stamina >= weapon->staminaCost;
    } else {
        ready = v.frame - lastWeaponAttack_ > 15;
    }
    body.setActionHeld(ready);
    if (ready)
        lastWeaponAttack_ = lastSwingFrame_ = v.frame;
}

std::uint8_t PlayerBrain::aimDirection(const WorldView& v, float x, float y) {
    const auto s = static_cast<std::int64_t>(std::lround(settings_.aimSpread));
    std::int64_t d = directionTo(v.position[0], v.position[1], x, y);
    if (s > 0)
        d += uniform(-s, s);
    return static_cast<std::uint8_t>(d & 0xFF);
}

void PlayerBrain::closeIn(const WorldView& v, BotBody& body, const SeenUnit& t, float stop) {
    const float d = distanceTo(v, t.x, t.y);
    int m = route_.nextMove(v, t.x, t.y, stop);
    const bool c = lineClearTo(v, true, false, t.x, t.y);
    if (!(m & 0x100) && route_.unreachable && d <= 140 && c && lineClearTo(v, true, true, t.x, t.y))
        m = 0x100 | directionByte(v.position[0], v.position[1], t.x, t.y);
    body.setMoveInput(m);
    if (m & 0x100) {
        hopDanger(v, body, m);
        return;
    }
    body.setFacing(aimDirection(v, t.x, t.y));
    if (route_.unreachable && !breakObstacle(v, body, t.x, t.y) && route_.unreachable && (d > 100 || !c)) {
        dropTarget(v.frame);
        body.setActionHeld(false);
    }
}

} // namespace qor::bot
