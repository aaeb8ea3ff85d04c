#include "bot/bot_body.h"
#include "bot/player_brain.h"

#include <cmath>

namespace qor::bot {

void PlayerBrain::pursueGoals(const WorldView& v, BotBody& body) {
    const float reach = 450;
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
    if (gearRun(v, body, 1)) {
        status_ = "gear run";
        return;
    }
    roam(v, body);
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
    // Without target choice and escorts the only exception is the guard.
    if (targetId_ != 0 || v.order == orderGuard) {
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
    sourceChosen_ = false;
    draining_ = false;
    roamSet_ = false;
    ordersPausedUntil_ = v.frame + 300;
    clearRoute();
    loiterHistory_.clear();
}

} // namespace qor::bot
