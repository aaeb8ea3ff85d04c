#include "bot/bot_body.h"
#include "bot/player_brain.h"

#include <cmath>

namespace qor::bot {

namespace {

const char* orderStatus(std::uint8_t order) {
    switch (order) {
        case orderGuard:
            return "guard";
        case orderAttack:
            return "attack";
        case orderFollow:
            return "follow";
        case orderHunt:
            return "hunt";
        case orderEscort:
            return "escort";
        default:
            return "";
    }
}

} // namespace

void PlayerBrain::pursueGoals(const WorldView& v, BotBody& body) {
    const bool carrying = v.carriesFlag;
    // Flag duties.
    if (v.frame < flagHoldOff_) {
        if (carrying) {
            if (carryFlag(v, body))
                return;
        } else {
            holdSet_ = false;
            escortWaitStart_ = 0;
        }
    } else {
        const std::optional<FlagSpot> own = strayFlag(v, true);
        const float ownDistance = own ? distanceTo(v, own->x, own->y) : 0;
        if (carrying) {
            if (own) {
                if ((ownDistance <= 600 && goForFlag(v, body, *own)) || carryFlag(v, body) ||
                    (ownDistance <= 900 && goForFlag(v, body, *own)))
                    return;
            } else if (carryFlag(v, body)) {
                return;
            }
        } else {
            holdSet_ = false;
            escortWaitStart_ = 0;
            if (own && ownDistance <= 900 && goForFlag(v, body, *own))
                return;
        }
    }
    float reach = 450;
    bool toItems = false;
    if (v.frame >= flagHoldOff_) {
        if (const std::optional<FlagSpot> other = strayFlag(v, false)) {
            const float d = distanceTo(v, other->x, other->y);
            if (v.order != orderAttack && d > 600) {
                if (v.order != orderHunt && v.order != orderEscort)
                    toItems = true;
            } else if (goForFlag(v, body, *other)) {
                return;
            }
        }
    }
    if (!toItems && (v.order == orderHunt || v.order == orderEscort)) {
        if (v.frame < ordersPausedUntil_) {
            toItems = true;
        } else if (followOrder(v, body)) {
            status_ = orderStatus(v.order);
            return;
        }
    }
    if (!toItems && v.order == orderAttack && !wantsGear(v) && teamBase(v, false))
        reach = v.maxHealth != 0 && static_cast<float>(v.health) < 0.6f * static_cast<float>(v.maxHealth) ? 250 : 120;
    if (const SeenItem* item = pickItem(v, 0, reach)) {
        status_ = "item";
        const SeenItem copy = *item;
        fetchItem(v, body, copy);
        return;
    }
    if (manaRun(v, body)) {
        status_ = "mana";
        return;
    }
    if (wantsGear(v) && v.order != orderGuard && gearRun(v, body, 25)) {
        status_ = "gear run";
        return;
    }
    if (v.frame >= ordersPausedUntil_ && followOrder(v, body)) {
        status_ = orderStatus(v.order);
        return;
    }
    if (gearRun(v, body, 1)) {
        status_ = "gear run";
        return;
    }
    roam(v, body);
}

bool PlayerBrain::followOrder(const WorldView& v, BotBody& body) {
    const float bx = v.position[0], by = v.position[1];
    auto go = [&](float x, float y, float stop) {
        moveTo(v, body, x, y, stop);
        return true;
    };
    switch (v.order) {
        case orderGuard: {
            const FlagSpot* base = teamBase(v, true);
            if (!base)
                return false;
            if (distanceTo(v, base->x, base->y) > 200) {
                guardSet_ = false;
                return go(base->x, base->y, 60);
            }
            if (!(guardSet_ && distanceTo(v, guardPoint_.x, guardPoint_.y) > 20 && !route_.isStuck())) {
                if (guardSet_) {
                    guardSet_ = false;
                    clearRoute();
                    nextGuardMove_ = v.frame + 30 + static_cast<std::uint32_t>(uniform(0, 60));
                }
                if (v.frame < nextGuardMove_) {
                    body.setMoveInput(0);
                    return true;
                }
                for (int attempt = 0; attempt < 20 && !guardSet_; ++attempt) {
                    const float angle = unit() * 2 * 3.14159265f;
                    const float radius = 50 + unit() * 110;
                    const float x = base->x + std::cos(angle) * radius, y = base->y + std::sin(angle) * radius;
                    if (blockedAt(v, x, y) || dangerAt(v, x, y) || distanceTo(v, x, y) <= 40)
                        continue;
                    guardSet_ = true;
                    guardPoint_ = {x, y};
                }
                if (!guardSet_) {
                    body.setMoveInput(0);
                    return true;
                }
            }
            moveTo(v, body, guardPoint_.x, guardPoint_.y, 16);
            auto [ux, uy] = unitVector(directionByte(bx, by, guardPoint_.x, guardPoint_.y));
            body.setCursor(static_cast<int>(bx + ux * 60), static_cast<int>(by + uy * 60));
            return true;
        }
        case orderAttack: {
            if (v.carriesFlag) {
                if (const FlagSpot* own = teamBase(v, true))
                    return go(own->x, own->y, 10);
            }
            if (const std::optional<FlagSpot> stray = strayFlag(v, false))
                return go(stray->x, stray->y, 4);
            if (const FlagSpot* other = teamBase(v, false))
                return go(other->x, other->y, 10);
            return false;
        }
        case orderFollow: {
            for (const SeenUnit& u : v.players) {
                if (u.id != v.orderTarget || !u.hasPosition || u.dead || u.observing)
                    continue;
                if (distanceTo(v, u.x, u.y) > 140)
                    return go(u.x, u.y, 100);
                return false;
            }
            return false;
        }
        case orderHunt: {
            if (v.team != 0) {
                const SeenUnit* carrier = nullptr;
                for (const SeenUnit& u : v.players) {
                    if (u.carriesFlag && u.hasPosition && !u.dead && u.team != v.team)
                        carrier = &u;
                }
                if (carrier)
                    return go(carrier->x, carrier->y, 40);
            }
            if (const FlagSpot* other = teamBase(v, false)) {
                if (distanceTo(v, other->x, other->y) > 120)
                    return go(other->x, other->y, 80);
                body.setMoveInput(0);
                return true;
            }
            return false;
        }
        case orderEscort: {
            const SeenUnit* leader = escortee(v);
            if (!leader)
                return false;
            Point p{leader->x, leader->y};
            if (const FlagSpot* own = teamBase(v, true)) {
                const float toBase = distanceBetween(leader->x, leader->y, own->x, own->y);
                const float step = std::min(toBase, 60.0f);
                if (toBase > 0)
                    p = {leader->x + (own->x - leader->x) / toBase * step,
                         leader->y + (own->y - leader->y) / toBase * step};
            }
            if (blockedAt(v, p.x, p.y) || dangerAt(v, p.x, p.y))
                p = {leader->x, leader->y};
            return go(p.x, p.y, 24);
        }
        default:
            return false;
    }
}

void PlayerBrain::roam(const WorldView& v, BotBody& body) {
    status_ = "roam";
    const bool hold = roamSet_ && v.frame < nextRoamFrame_ &&
                      (!route_.isStuck() || (obstacleStrikeFrame_ != 0 && v.frame - obstacleStrikeFrame_ <= 30));
    if (!hold) {
        roamSet_ = false;
        clearRoute();
        for (int attempt = 0; attempt < 30 && !roamSet_; ++attempt) {
            const float x = v.position[0] + unit() * 1000 - 500;
            const float y = v.position[1] + unit() * 1000 - 500;
            if (x < 0 || y < 0)
                continue;
            if (hasGrid(v)) {
                const int cx = NavMap::cellOf(static_cast<std::int32_t>(x)),
                          cy = NavMap::cellOf(static_cast<std::int32_t>(y));
                if (v.navMap->walkBlocked(cx, cy) || v.navMap->isDangerous(cx, cy))
                    continue;
            }
            roamSet_ = true;
            roamPoint_ = {x, y};
        }
        nextRoamFrame_ = v.frame + 240 + static_cast<std::uint32_t>(uniform(0, 240));
        if (!roamSet_) {
            body.setMoveInput(0);
            return;
        }
    }
    moveTo(v, body, roamPoint_.x, roamPoint_.y, 30);
    if (distanceTo(v, roamPoint_.x, roamPoint_.y) <= 30) {
        roamSet_ = false;
        return;
    }
    if (dangerLength(v, route_.waypoints) > 56) {
        roamSet_ = false;
        clearRoute();
        body.setMoveInput(0);
    }
}

void PlayerBrain::checkLoitering(const WorldView& v) {
    if (targetId_ != 0 || v.order == orderGuard || escortee(v)) {
        loiterHistory_.clear();
        return;
    }
    if (lastLoiterSample_ != 0 && v.frame - lastLoiterSample_ < 15)
        return;
    loiterHistory_.push_back({v.position[0], v.position[1]});
    lastLoiterSample_ = v.frame;
    if (loiterHistory_.size() > 16)
        loiterHistory_.pop_front();
    if (loiterHistory_.size() < 16)
        return;
    float cx = 0, cy = 0, length = 0;
    for (const Point& p : loiterHistory_) {
        cx += p.x;
        cy += p.y;
    }
    cx /= 16;
    cy /= 16;
    for (std::size_t i = 0; i < loiterHistory_.size(); ++i) {
        if (distanceBetween(loiterHistory_[i].x, loiterHistory_[i].y, cx, cy) > 70)
            return;
        if (i > 0)
            length += distanceBetween(loiterHistory_[i - 1].x, loiterHistory_[i - 1].y, loiterHistory_[i].x,
                                      loiterHistory_[i].y);
    }
    if (length < 220)
        return;
    if (spotChosen_)
        spotBlacklist_[spotIndex_] = v.frame + 900;
    spotChosen_ = false;
    if (chosenItem_ != 0)
        itemBlacklist_[chosenItem_] = v.frame + 600;
    chosenItem_ = 0;
    if (sourceChosen_)
        sourceBlacklist_[sourceIndex_] = v.frame + 900;
    sourceChosen_ = false;
    draining_ = false;
    roamSet_ = false;
    ordersPausedUntil_ = v.frame + 300;
    clearRoute();
    loiterHistory_.clear();
}

} // namespace qor::bot
