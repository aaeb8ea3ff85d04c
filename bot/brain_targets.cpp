#include "bot/player_brain.h"

#include <cmath>

namespace qor::bot {

namespace {

bool inViewRect(const WorldView& v, float x, float y) {
    return std::fabs(x - v.position[0]) <= v.halfView[0] && std::fabs(y - v.position[1]) <= v.halfView[1];
}

} // namespace

bool PlayerBrain::isEnemy(const WorldView& v, const SeenUnit& u) const {
    if (u.id == v.selfId || !u.hasPosition || u.dead || u.observing || u.hidden || deadUnits_.count(u.id))
        return false;
    return v.team == 0 || u.team != v.team;
}

void PlayerBrain::noteDead(const WorldView& v) {
    auto note = [&](const SeenUnit& u) {
        if (!u.hasPosition)
            return;
        if (u.dead) {
            deadUnits_[u.id] = {u.x, u.y};
        } else if (auto it = deadUnits_.find(u.id);
                   it != deadUnits_.end() && distanceBetween(u.x, u.y, it->second.x, it->second.y) > 12) {
            deadUnits_.erase(it);
        }
    };
    for (const SeenUnit& u : v.players)
        note(u);
    for (const SeenUnit& u : v.creatures)
        note(u);
    for (auto it = deadUnits_.begin(); it != deadUnits_.end();) {
        bool listed = false;
        for (const SeenUnit& u : v.players)
            listed |= u.id == it->first;
        for (const SeenUnit& u : v.creatures)
            listed |= u.id == it->first;
        it = listed ? std::next(it) : deadUnits_.erase(it);
    }
}

Point PlayerBrain::predictPosition(const SeenUnit& u, float frames) const {
    if (auto it = unitMemory_.entries.find(u.id); it != unitMemory_.entries.end())
        return {u.x + it->second.vx * frames, u.y + it->second.vy * frames};
    return {u.x, u.y};
}

const MissileSpot* PlayerBrain::incomingMissile(const WorldView& v, float horizon, float radius, float* passing) const {
    for (const MissileSpot& m : v.missiles) {
        auto it = missileMemory_.entries.find(m.id);
        if (it == missileMemory_.entries.end())
            continue;
        const float vx = it->second.vx, vy = it->second.vy;
        const float speed2 = vx * vx + vy * vy;
        if (speed2 < 4)
            continue;
        const float t = ((v.position[0] - m.x) * vx + (v.position[1] - m.y) * vy) / speed2;
        if (t <= 0 || t > horizon)
            continue;
        const float d = distanceBetween(v.position[0], v.position[1], m.x + vx * t, m.y + vy * t);
        if (d <= radius) {
            if (passing)
                *passing = d;
            return &m;
        }
    }
    return nullptr;
}

std::optional<SeenUnit> PlayerBrain::selectTarget(const WorldView& v) {
    const float bx = v.position[0], by = v.position[1];
    // Carriers first.
    const SeenUnit* carrier = nullptr;
    float carrierDistance = 0;
    for (const SeenUnit& u : v.players) {
        if (!u.carriesFlag || !isEnemy(v, u) || !inViewRect(v, u.x, u.y) || !lineClearTo(v, true, false, u.x, u.y))
            continue;
        const float d = distanceBetween(bx, by, u.x, u.y);
        if (!carrier || d < carrierDistance) {
            carrier = &u;
            carrierDistance = d;
        }
    }
    if (carrier) {
        if (carrier->id != targetId_) {
            targetId_ = carrier->id;
            clearRoute();
        }
        engagedFrame_ = targetSeenFrame_ = v.frame;
        targetRecord_ = *carrier;
        previousHealth_ = v.health;
        if (droppedId_ == carrier->id)
            droppedId_ = 0;
        return *carrier;
    }

    const SeenUnit* best = nullptr;
    float bestEffective = 0, bestPlain = 0;
    std::optional<SeenUnit> current;
    float currentPlain = 0;
    auto scan = [&](const SeenUnit& u) {
        if (!isEnemy(v, u) || (u.id == droppedId_ && v.frame < droppedUntil_))
            return;
        const float d = distanceBetween(bx, by, u.x, u.y);
        if (inViewRect(v, u.x, u.y) && lineClearTo(v, true, false, u.x, u.y)) {
            if (u.id == targetId_) {
                targetRecord_ = u;
                targetSeenFrame_ = v.frame;
                current = u;
                currentPlain = d;
            }
            const float effective = d + (u.isCreature ? 80.0f : 0.0f);
            if (!best || effective < bestEffective) {
                best = &u;
                bestEffective = effective;
                bestPlain = d;
            }
        } else if (u.id == targetId_ && targetRecord_ && targetRecord_->id == u.id &&
                   v.frame - targetSeenFrame_ <= 90 &&
                   distanceBetween(bx, by, targetRecord_->x, targetRecord_->y) > 30) {
            current = *targetRecord_;
            currentPlain = distanceBetween(bx, by, targetRecord_->x, targetRecord_->y);
        }
    };
    for (const SeenUnit& u : v.players)
        scan(u);
    for (const SeenUnit& u : v.creatures)
        scan(u);

    bool hurt = false;
    if (previousHealth_ != 0 && v.health < previousHealth_) {
        hurtFrame_ = v.frame;
        hurt = true;
    }
    previousHealth_ = v.health;

    auto switchTo = [&]() -> std::optional<SeenUnit> {
        engagedFrame_ = v.frame;
        targetId_ = best->id;
        clearRoute();
        return *best;
    };
    const float range = engagementRange_;
    bool delayed = false;
    if (current) {
        if (currentPlain <= range + 10)
            engagedFrame_ = v.frame;
        if (v.frame - engagedFrame_ > 240) {
            droppedId_ = targetId_;
            droppedUntil_ = v.frame + 150;
            targetId_ = 0;
            if (!best || best->id == droppedId_) {
                candidateId_ = 0;
                return std::nullopt;
            }
            delayed = true;
        } else {
            if (!best || best->id == current->id)
                return current;
            const float currentEffective = currentPlain + (current->isCreature ? 80.0f : 0.0f);
            if (bestEffective < 0.6f * currentEffective || (bestPlain <= range + 20 && currentPlain > range + 40))
                return switchTo();
            if (!hurt)
                return current;
            if ((bestPlain > range + 30 && !route_.linkWaiting && !route_.liftWaiting) || currentPlain <= range + 10)
                return current;
            return switchTo();
        }
    } else {
        targetId_ = 0;
        if (!best) {
            candidateId_ = 0;
            return std::nullopt;
        }
        delayed = true;
    }
    if (delayed) {
        if (best->id != candidateId_) {
            candidateId_ = best->id;
            candidateFrame_ = v.frame;
        }
        if (v.frame - candidateFrame_ < settings_.reactionTicks)
            return std::nullopt;
    }
    return switchTo();
}

} // namespace qor::bot
