#include "bot/player_brain.h"

#include "bot/bot_body.h"
#include "bot/random_draw.h"

#include <algorithm>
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

void PlayerBrain::forgetMotions(std::uint32_t frame) {
    unitMemory_.forgetOlderThan(frame, 60);
    missileMemory_.forgetOlderThan(frame, 60);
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
    noteDead(v);
    for (const auto* list : {&v.players, &v.creatures}) {
        for (const SeenUnit& u : *list) {
            if (u.hasPosition)
                unitMemory_.noteSighting(u.id, v.frame, u.x, u.y);
        }
    }
    for (const MissileSpot& m : v.missiles)
        missileMemory_.noteSighting(m.id, v.frame, m.x, m.y);
    if (v.frame % 60 == 0)
        forgetMotions(v.frame);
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
    if (fightTarget(v, body))
        return;
    // No target: the goals of a quiet moment.
    gentle_ = false;
    settings_ = base_;
    if (flagPlay(v, body, nullptr))
        return;
    chargeMovedFrame_ = 0;
    body.setActionHeld(false);
    if (buff(v, body)) {
        status_ = "buff";
        return;
    }
    pursueGoals(v, body);
}

bool PlayerBrain::fightTarget(const WorldView& v, BotBody& body) {
    std::optional<SeenUnit> target = selectTarget(v);
    bool retaliating = false;
    const float bx = v.position[0], by = v.position[1];
    enum Step { Engage, CarrierCheck, Settings, Quiet } step = Engage;
    if (hurtFrame_ != 0 && v.frame - hurtFrame_ <= 59) {
        if (target) {
            retaliating = true;
            step = v.order == orderGuard ? (target->carriesFlag ? Settings : CarrierCheck) : Engage;
        } else if (v.carriesFlag) {
            step = Quiet;
        } else {
            // Strike back at the nearest enemy, seen or not.
            const SeenUnit* nearest = nullptr;
            float nearestDistance = 400;
            for (const auto* list : {&v.players, &v.creatures}) {
                for (const SeenUnit& u : *list) {
                    const float d = distanceBetween(bx, by, u.x, u.y);
                    if (isEnemy(v, u) && d < nearestDistance) {
                        nearest = &u;
                        nearestDistance = d;
                    }
                }
            }
            if (!nearest) {
                step = Quiet;
            } else {
                if (nearest->id != targetId_) {
                    targetId_ = nearest->id;
                    engagedFrame_ = v.frame;
                    clearRoute();
                }
                target = *nearest;
                retaliating = true;
            }
        }
    } else if (!target) {
        step = Quiet;
    } else if (v.order == orderGuard) {
        if (target->carriesFlag) {
            step = Settings;
        } else if (const FlagSpot* base = teamBase(v, true);
                   distanceBetween(bx, by, target->x, target->y) > 350 && base &&
                   distanceBetween(target->x, target->y, base->x, base->y) > 500) {
            targetId_ = 0;
            step = Quiet;
        }
    }
    if (step == Engage && target->carriesFlag)
        step = Settings;
    if (step == Engage) {
        step = CarrierCheck;
        const SeenUnit* leader = escortee(v);
        if (!retaliating && leader && distanceBetween(target->x, target->y, leader->x, leader->y) > 250 &&
            distanceBetween(bx, by, target->x, target->y) > engagementRange_ + 40) {
            targetId_ = 0;
            step = Quiet;
        }
    }
    if (step == CarrierCheck) {
        step = Settings;
        if (v.carriesFlag && distanceBetween(bx, by, target->x, target->y) > (retaliating ? 250.0f : 70.0f)) {
            targetId_ = 0;
            step = Quiet;
        }
    }
    if (step == Quiet)
        return false;

    const bool spared = std::find(v.spareIds.begin(), v.spareIds.end(), target->id) != v.spareIds.end();
    if (base_.mayGoEasy && !target->isCreature && spared) {
        gentle_ = true;
        settings_ = easedSettings(base_);
    } else {
        gentle_ = false;
        settings_ = base_;
    }
    if (flagPlay(v, body, &*target))
        return true;
    const float distance = distanceBetween(bx, by, target->x, target->y);
    if (wantsGear(v) && !v.carriesFlag && !target->carriesFlag && distance > 160) {
        if (const SeenItem* item = pickItem(v, 25, 450)) {
            status_ = "gear";
            const SeenItem copy = *item;
            fetchItem(v, body, copy);
            return true;
        }
        if (gearRun(v, body, 25)) {
            status_ = "gear run";
            return true;
        }
    }
    roamSet_ = false;
    chosenItem_ = 0;
    status_ = target->isCreature ? "fight creature" : gentle_ ? "fight gently" : "fight";
    if (!meleeCharge(v, body, *target))
        fight(v, body, *target);
    return true;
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
