#include "bot/bot_body.h"
#include "bot/player_brain.h"

#include <algorithm>
#include <cmath>

namespace qor::bot {

const FlagSpot* PlayerBrain::teamBase(const WorldView& v, bool own) const {
    if (!v.flagBases || v.team == 0)
        return nullptr;
    for (const FlagSpot& base : *v.flagBases) {
        if ((static_cast<std::uint32_t>(base.team) == v.team) == own)
            return &base;
    }
    return nullptr;
}

std::optional<FlagSpot> PlayerBrain::strayFlag(const WorldView& v, bool own) const {
    const FlagSpot* base = teamBase(v, own);
    if (v.team == 0 || !base)
        return std::nullopt;
    for (const FlagSpot& flag : v.flags) {
        if (flag.team == 0 || (static_cast<std::uint32_t>(flag.team) == v.team) != own)
            continue;
        if (distanceBetween(flag.x, flag.y, base->x, base->y) > 40)
            return flag;
    }
    return std::nullopt;
}

const SeenUnit* PlayerBrain::escortee(const WorldView& v) const {
    if (v.order != orderEscort)
        return nullptr;
    for (const SeenUnit& u : v.players) {
        if (u.id == v.orderTarget)
            return u.hasPosition && !u.dead && u.carriesFlag ? &u : nullptr;
    }
    return nullptr;
}

bool PlayerBrain::goForFlag(const WorldView& v, BotBody& body, const FlagSpot& flag) {
    if (route_.isStuck() && v.frame - obstacleStrikeFrame_ > 30) {
        flagHoldOff_ = v.frame + 300;
        clearRoute();
        return false;
    }
    spotChosen_ = false;
    chosenItem_ = 0;
    status_ = static_cast<std::uint32_t>(flag.team) == v.team ? "return flag" : "grab flag";
    body.setActionHeld(false);
    // Walking onto a flag takes or returns it.
    moveTo(v, body, flag.x, flag.y, 4);
    return true;
}

bool PlayerBrain::flagPlay(const WorldView& v, BotBody& body, const SeenUnit* target) {
    if (v.team == 0 || v.carriesFlag || v.frame < flagHoldOff_)
        return false;
    std::optional<FlagSpot> flag = strayFlag(v, true);
    if (!flag || distanceTo(v, flag->x, flag->y) > 300) {
        flag = strayFlag(v, false);
        if (flag && distanceTo(v, flag->x, flag->y) > 300)
            flag.reset();
    }
    if (!flag)
        return false;
    if (target) {
        const float toFlag = distanceTo(v, flag->x, flag->y), toTarget = distanceTo(v, target->x, target->y);
        if (toFlag > toTarget && (toTarget <= engagementRange_ + 40 || target->carriesFlag))
            return false;
    }
    return goForFlag(v, body, *flag);
}

bool PlayerBrain::carryFlag(const WorldView& v, BotBody& body) {
    const FlagSpot* home = teamBase(v, true);
    if (!home)
        return false;
    spotChosen_ = false;
    chosenItem_ = 0;
    sourceChosen_ = false;
    const float bx = v.position[0], by = v.position[1];
    const bool near = distanceTo(v, home->x, home->y) <= 300 && std::fabs(home->x - bx) <= v.halfView[0] &&
                      std::fabs(home->y - by) <= v.halfView[1] && lineClearTo(v, true, false, home->x, home->y);
    bool ownHome = false;
    for (const FlagSpot& flag : v.flags)
        ownHome |=
            static_cast<std::uint32_t>(flag.team) == v.team && distanceBetween(flag.x, flag.y, home->x, home->y) <= 40;
    if (!ownHome && near) {
        // The own flag is away: hold near home, away from the enemies.
        escortWaitStart_ = 0;
        status_ = "flag hold";
        bool keep = false;
        if (holdSet_) {
            keep = v.frame - holdFrame_ <= 150;
            if (!keep) {
                keep = true;
                for (const SeenUnit& u : v.players)
                    keep &= !(isEnemy(v, u) && distanceBetween(u.x, u.y, holdPoint_.x, holdPoint_.y) <= 200);
            }
        }
        if (!keep) {
            std::optional<Point> best;
            float bestScore = 0;
            for (int step = 0; step < 256; step += 16) {
                auto [ux, uy] = unitVector(static_cast<std::uint8_t>(step));
                const float x = home->x + ux * 150, y = home->y + uy * 150;
                if (blockedAt(v, x, y) || dangerAt(v, x, y))
                    continue;
                if (hasGrid(v) &&
                    !v.navMap->lineClear({static_cast<std::int32_t>(home->x), static_cast<std::int32_t>(home->y)},
                                         {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}, false, false))
                    continue;
                float nearestEnemy = 600;
                for (const SeenUnit& u : v.players) {
                    if (isEnemy(v, u))
                        nearestEnemy = std::min(nearestEnemy, distanceBetween(u.x, u.y, x, y));
                }
                const float score = nearestEnemy - 0.3f * distanceTo(v, x, y);
                if (!best || score > bestScore) {
                    best = Point{x, y};
                    bestScore = score;
                }
            }
            holdPoint_ = best ? *best : Point{bx, by};
            holdSet_ = true;
            holdFrame_ = v.frame;
        }
        if (distanceTo(v, holdPoint_.x, holdPoint_.y) > 16)
            moveTo(v, body, holdPoint_.x, holdPoint_.y, 12);
        else
            body.setMoveInput(0);
        return true;
    }
    holdSet_ = false;
    const bool hurtLately = hurtFrame_ != 0 && v.frame - hurtFrame_ <= 59;
    if (!v.orderIds.empty() && !hurtLately) {
        bool escortSeen = false;
        float nearestEscort = 0;
        for (std::uint16_t id : v.orderIds) {
            for (const SeenUnit& u : v.players) {
                if (u.id != id)
                    continue;
                if (u.hasPosition && !u.dead) {
                    const float w = distanceTo(v, u.x, u.y);
                    if (!escortSeen || w < nearestEscort)
                        nearestEscort = w;
                    escortSeen = true;
                }
                break;
            }
        }
        bool enemyNear = false;
        for (const SeenUnit& u : v.players)
            enemyNear |= isEnemy(v, u) && distanceTo(v, u.x, u.y) <= 350;
        const bool healthy = v.maxHealth == 0 || v.health * 2 >= v.maxHealth;
        if (healthy && escortSeen && nearestEscort > 250 && !enemyNear && v.frame >= escortWaitAgain_) {
            if (escortWaitStart_ == 0)
                escortWaitStart_ = v.frame;
            if (v.frame - escortWaitStart_ <= 90) {
                status_ = "wait escort";
                body.setMoveInput(0);
                return true;
            }
            escortWaitAgain_ = v.frame + 300;
        }
    }
    escortWaitStart_ = 0;
    status_ = "flag home";
    moveTo(v, body, home->x, home->y, 10);
    return true;
}

} // namespace qor::bot
