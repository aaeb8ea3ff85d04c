#include "bot/player_brain.h"

#include "bot/bot_body.h"
#include "bot/random_draw.h"

#include <numbers>

namespace qor::bot {

namespace {

constexpr std::uint32_t kGameFlagWaitForHost = 0x80;

bool allyCasting(std::uint8_t action) {
    return action == 21 || action == 22 || action == 31;
}

} // namespace

PlayerBrain::PlayerBrain(std::uint32_t seed, const BrainSettings& settings)
    : settings_(settings), base_(settings), random_(seed) {}

std::int64_t PlayerBrain::uniform(std::int64_t a, std::int64_t b) {
    return drawBetween(random_, a, b);
}
float PlayerBrain::unit() {
    return drawUnit(random_);
}

void PlayerBrain::updateRange(const WorldView&) {}
bool PlayerBrain::block(const WorldView&, BotBody&) {
    return false;
}
void PlayerBrain::fight(const WorldView&, BotBody&, const SeenUnit&) {}
bool PlayerBrain::buff(const WorldView&, BotBody&) {
    return false;
}
bool PlayerBrain::wantsGear(const WorldView&) {
    return false;
}
bool PlayerBrain::usesMana(const WorldView&) {
    return false;
}
bool PlayerBrain::travel(const WorldView&, BotBody&, float, float, float) {
    return false;
}
bool PlayerBrain::canDrain(const WorldView&, const ObeliskSpot&) {
    return false;
}
float PlayerBrain::strikeRange(const WorldView&) {
    return 34;
}

void PlayerBrain::strikeAt(const WorldView&, BotBody& body, float, float) {
    // A plain swing at what stands in the way.
    body.setActionHeld(true);
}

void PlayerBrain::think(const WorldView& view, BotBody& body) {
    blocked_ = false;
    NotedBody noted(&body, &moveNote_);
    decide(view, noted);
    if (view.playing && view.hasPosition && !view.dead && !view.observing && !view.halted)
        letBuffIn(view, noted);
}

void PlayerBrain::halt(BotBody& body) {
    body.setMoveInput(0);
    body.setActionHeld(false);
    roamSet_ = false;
    targetId_ = 0;
    chosenItem_ = 0;
    clearRoute();
}

void PlayerBrain::decide(const WorldView& v, BotBody& body) {
    ++decisions_;
    lastDecisionFrame_ = v.frame;
    if (!v.playing || !v.hasPosition) {
        status_ = "";
        body.setMoveInput(0);
        body.setActionHeld(false);
        return;
    }
    if (v.halted) {
        status_ = "standing down";
        halt(body);
        respawnPressFrame_ = 0;
        if (v.observing)
            return;
        if (lastStandDownFrame_ != 0 && v.frame - lastStandDownFrame_ < 90)
            return;
        body.sendServerCommand();
        lastStandDownFrame_ = v.frame;
        return;
    }
    if (v.dead || v.observing) {
        status_ = v.dead ? "dead" : "observing";
        halt(body);
        candidateId_ = 0;
        if (respawnPressFrame_ == 0) {
            respawnPressFrame_ = v.frame + 15 + settings_.reactionTicks + static_cast<std::uint32_t>(uniform(0, 60));
        } else if (v.frame >= respawnPressFrame_) {
            body.pressRespawn();
            respawnPressFrame_ = v.frame + 30;
        }
        return;
    }
    respawnPressFrame_ = 0;
    if (v.gameFlags & kGameFlagWaitForHost) {
        waitForHost(v, body);
        return;
    }
    anchorSet_ = false;
    checkLoitering(v);
    updateRange(v);
    usePotions(v, body);
    if (block(v, body)) {
        status_ = "block";
        blocked_ = true;
        return;
    }
    if (escapeDanger(v, body)) {
        status_ = "out of a hazard";
        return;
    }
    // No target: the goals of a quiet moment.
    gentle_ = false;
    settings_ = base_;
    body.setActionHeld(false);
    if (buff(v, body)) {
        status_ = "buff";
        return;
    }
    pursueGoals(v, body);
}

void PlayerBrain::waitForHost(const WorldView& v, BotBody& body) {
    status_ = "waiting for the host";
    body.setActionHeld(false);
    roamSet_ = false;
    targetId_ = 0;
    chosenItem_ = 0;
    const float px = v.position[0], py = v.position[1];
    if (!anchorSet_ || distanceBetween(px, py, anchor_.x, anchor_.y) > 200) {
        anchorSet_ = true;
        anchor_ = {px, py};
        wanderSet_ = false;
        nextWanderFrame_ = v.frame + 30 + static_cast<std::uint32_t>(uniform(0, 210));
        clearRoute();
    }
    if (v.frame < nextWanderFrame_) {
        body.setMoveInput(0);
        return;
    }
    if (!wanderSet_) {
        for (int attempt = 0; attempt < 20 && !wanderSet_; ++attempt) {
            const float angle = unit() * 2 * std::numbers::pi_v<float>;
            const float radius = 30 + unit() * 70;
            auto [ux, uy] = std::pair{std::cos(angle), std::sin(angle)};
            const float x = anchor_.x + ux * radius, y = anchor_.y + uy * radius;
            if (blockedAt(v, x, y) || dangerAt(v, x, y) || !lineClearTo(v, false, true, x, y))
                continue;
            wanderSet_ = true;
            wander_ = {x, y};
            clearRoute();
        }
        if (!wanderSet_) {
            nextWanderFrame_ = v.frame + 90;
            body.setMoveInput(0);
            return;
        }
    }
    if (distanceTo(v, wander_.x, wander_.y) <= 12 || (route_.stuck > 90 && v.frame - obstacleStrikeFrame_ > 30)) {
        wanderSet_ = false;
        nextWanderFrame_ = v.frame + 90 + static_cast<std::uint32_t>(uniform(0, 210));
        body.setMoveInput(0);
        return;
    }
    moveTo(v, body, wander_.x, wander_.y, 12);
    const std::uint8_t d = directionByte(px, py, wander_.x, wander_.y);
    auto [ux, uy] = unitVector(d);
    body.setCursor(static_cast<int>(px + ux * 50), static_cast<int>(py + uy * 50));
}

void PlayerBrain::letBuffIn(const WorldView& v, BotBody& body) {
    bool shield = false;
    for (const HeldItem& item : v.inventory)
        shield |= item.equipped && item.kind == kindArmour && item.greatSwordOrShield;
    if (!shield)
        return;
    if (moveNote_ || blocked_ || targetId_ != 0 || route_.linkWaiting || route_.liftWaiting || v.team == 0 ||
        v.players.empty())
        return;
    const SeenUnit* best = nullptr;
    float bestDistance = 0;
    for (const SeenUnit& u : v.players) {
        if (u.team != v.team || !u.hasPosition || u.dead || !allyCasting(u.action))
            continue;
        const float d = distanceTo(v, u.x, u.y);
        if (d <= 300 && (!best || d < bestDistance)) {
            best = &u;
            bestDistance = d;
        }
    }
    if (!best)
        return;
    auto d = directionByte(v.position[0], v.position[1], best->x, best->y);
    if (bestDistance <= 50) {
        if (probeClear(v, static_cast<std::uint8_t>(d + 64), 72))
            d = static_cast<std::uint8_t>(d + 64);
        else if (probeClear(v, static_cast<std::uint8_t>(d - 64), 72))
            d = static_cast<std::uint8_t>(d - 64);
        else
            return;
    }
    body.setMoveInput(0x100 | d);
    auto [ux, uy] = unitVector(d);
    body.setCursor(static_cast<int>(v.position[0] + ux * 50), static_cast<int>(v.position[1] + uy * 50));
    status_ = "let buff in";
}

} // namespace qor::bot
