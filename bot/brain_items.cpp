#include "bot/bot_body.h"
#include "bot/player_brain.h"

#include <algorithm>
#include <vector>

namespace qor::bot {

namespace {

constexpr std::uint32_t kItemBlacklistFrames = 600;
constexpr std::uint32_t kSpotBlacklistFrames = 900;

template <class Map>
void dropExpired(Map& blacklist, std::uint32_t frame) {
    for (auto it = blacklist.begin(); it != blacklist.end();)
        it = frame >= it->second ? blacklist.erase(it) : std::next(it);
}

const HeldItem* firstOfKind(const WorldView& v, std::uint8_t kind) {
    for (const HeldItem& item : v.inventory) {
        if (item.kind == kind)
            return &item;
    }
    return nullptr;
}

} // namespace

void PlayerBrain::usePotions(const WorldView& v, BotBody& body) {
    if (v.frame < inventoryCooldown_)
        return;
    float c = settings_.potionHealth;
    if (v.carriesFlag)
        c = std::max(c, 0.6f);
    const HeldItem* use = nullptr;
    if (v.maxHealth != 0 && static_cast<float>(v.health) < c * static_cast<float>(v.maxHealth)) {
        use = firstOfKind(v, kindHealthPotion);
        if (!use && v.poisoned)
            use = firstOfKind(v, kindCurePoison);
    } else if (v.poisoned) {
        use = firstOfKind(v, kindCurePoison);
    }
    if (!use && usesMana(v) && v.maxMana != 0 && static_cast<float>(v.mana) < 0.3f * static_cast<float>(v.maxMana))
        use = firstOfKind(v, kindManaPotion);
    if (use) {
        body.tryUse(use->id);
        inventoryCooldown_ = v.frame + 30;
        return;
    }
    equipBest(v, body);
}

void PlayerBrain::equip(const WorldView& v, BotBody& body, const HeldItem& item) {
    body.tryEquip(item.id);
    equippedOnce_.insert(item.id);
    inventoryCooldown_ = v.frame + 20;
}

const HeldItem* PlayerBrain::bestWeaponUpgrade(const WorldView& v, bool heavyOnly, float best, float* gain) {
    const HeldItem* found = nullptr;
    float bestGain = 0;
    for (const HeldItem& item : v.inventory) {
        if (item.kind != kindWeapon || item.equipped || !item.usable || equippedOnce_.count(item.id) ||
            (heavyOnly && !item.heavy) || !(item.value > best))
            continue;
        const float excess = item.value - best;
        if (!found || excess > bestGain) {
            found = &item;
            bestGain = excess;
        }
    }
    if (found && gain)
        *gain = bestGain;
    return found;
}

const HeldItem* PlayerBrain::bestArmourUpgrade(const WorldView& v, bool noShields, float* gain) {
    const HeldItem* found = nullptr;
    float bestGain = 0;
    for (const HeldItem& item : v.inventory) {
        if (item.kind != kindArmour || item.equipped || !item.usable || equippedOnce_.count(item.id) ||
            (noShields && item.greatSwordOrShield))
            continue;
        float worn = -1;
        for (const HeldItem& other : v.inventory) {
            if (other.kind == kindArmour && other.equipped && other.slot == item.slot)
                worn = std::max(worn, other.value);
        }
        const float g = item.value - worn;
        if (g > 0 && (!found || g > bestGain)) {
            found = &item;
            bestGain = g;
        }
    }
    if (found && gain)
        *gain = bestGain;
    return found;
}

bool PlayerBrain::equipArmour(const WorldView& v, BotBody& body) {
    if (const HeldItem* armour = bestArmourUpgrade(v, false, nullptr)) {
        equip(v, body, *armour);
        return true;
    }
    bool bowEquipped = false, quiverEquipped = false;
    for (const HeldItem& item : v.inventory) {
        bowEquipped |= item.equipped && item.bow;
        quiverEquipped |= item.equipped && item.kind == kindQuiver;
    }
    if (bowEquipped && !quiverEquipped) {
        for (const HeldItem& item : v.inventory) {
            if (item.kind == kindQuiver && item.usable && !equippedOnce_.count(item.id)) {
                equip(v, body, item);
                return true;
            }
        }
    }
    return false;
}

bool PlayerBrain::equipBest(const WorldView& v, BotBody& body) {
    float a = -1;
    for (const HeldItem& item : v.inventory) {
        if (item.kind == kindWeapon && item.equipped)
            a = std::max(a, item.value);
    }
    if (const HeldItem* weapon = bestWeaponUpgrade(v, false, a, nullptr)) {
        equip(v, body, *weapon);
        return true;
    }
    return equipArmour(v, body);
}

float PlayerBrain::gearGain(const WorldView& v, const SeenItem& item) {
    if (!item.usable)
        return 0;
    float best = -1;
    for (const HeldItem& held : v.inventory) {
        if (held.type == item.type)
            return 0;
        if (held.kind == item.kind && (item.kind != kindArmour || held.slot == item.slot))
            best = std::max(best, held.value);
    }
    return item.value > best ? std::max(1.0f, item.value - best) : 0.0f;
}

std::optional<Point> PlayerBrain::standSpotFor(const WorldView& v, const SeenItem& item) {
    if (dangerAt(v, item.x, item.y)) {
        for (float radius : {28.0f, 20.0f, 12.0f}) {
            if (auto spot = freeSpotAround(v, item.x, item.y, radius))
                return spot;
        }
        return std::nullopt;
    }
    return Point{item.x, item.y};
}

float PlayerBrain::itemScore(const WorldView& v, const SeenItem& item) {
    if (!standSpotFor(v, item))
        return 0;
    int same = 0;
    bool cure = false, quiver = false, bowUser = false;
    for (const HeldItem& held : v.inventory) {
        same += held.type == item.type;
        cure |= held.kind == kindCurePoison;
        quiver |= held.kind == kindQuiver;
        bowUser |= held.usable && held.bow;
    }
    const int limit = (v.gameFlags & 0x1800) ? 9 : 3;
    switch (item.kind) {
        case kindWeapon:
        case kindStaff:
        case kindArmour:
            return gearGain(v, item);
        case kindHealthPotion:
            return same < limit ? 30.0f : 0.0f;
        case kindManaPotion:
            return usesMana(v) && same < limit ? 25.0f : 0.0f;
        case kindCurePoison:
            return cure ? 0.0f : 15.0f;
        case kindQuiver:
            return item.usable && !quiver && bowUser ? 30.0f : 0.0f;
        default:
            return 0;
    }
}

const SeenItem* PlayerBrain::pickItem(const WorldView& v, float minScore, float reach) {
    dropExpired(itemBlacklist_, v.frame);
    if (chosenItem_ != 0) {
        if (v.groundItems.empty()) {
            chosenItem_ = 0;
            return nullptr;
        }
        const SeenItem* chosen = nullptr;
        for (const SeenItem& item : v.groundItems) {
            if (item.id == chosenItem_)
                chosen = &item;
        }
        if (!chosen || distanceTo(v, chosen->x, chosen->y) > reach + 50) {
            chosenItem_ = 0;
        } else if (v.frame - chosenItemFrame_ <= 300 &&
                   (!route_.isStuck() || (obstacleStrikeFrame_ != 0 && v.frame - obstacleStrikeFrame_ <= 30)) &&
                   pickupTries_ <= 2) {
            return itemScore(v, *chosen) >= minScore ? chosen : nullptr;
        } else {
            itemBlacklist_[chosenItem_] = v.frame + kItemBlacklistFrames;
            chosenItem_ = 0;
            clearRoute();
        }
    }
    const SeenItem* best = nullptr;
    float bestCost = 0;
    for (const SeenItem& item : v.groundItems) {
        if (itemBlacklist_.count(item.id))
            continue;
        const float distance = distanceTo(v, item.x, item.y);
        if (distance > reach)
            continue;
        const float s = itemScore(v, item);
        if (!(s > 0) || s < minScore)
            continue;
        const float cost = distance - 3 * s;
        if (!best || cost < bestCost) {
            best = &item;
            bestCost = cost;
        }
    }
    if (best) {
        chosenItem_ = best->id;
        chosenItemFrame_ = v.frame;
        pickupTries_ = 0;
        roamSet_ = false;
        clearRoute();
    }
    return best;
}

void PlayerBrain::fetchItem(const WorldView& v, BotBody& body, const SeenItem& item) {
    body.setActionHeld(false);
    const std::optional<Point> spot = standSpotFor(v, item);
    if (!spot) {
        itemBlacklist_[item.id] = v.frame + kItemBlacklistFrames;
        chosenItem_ = 0;
        body.setMoveInput(0);
        return;
    }
    const float d = distanceTo(v, item.x, item.y);
    if (d <= 40 && v.frame % 10 == 0) {
        body.tryGet(item.id);
        ++pickupTries_;
    }
    float stop = 6;
    if (spot->x == item.x && spot->y == item.y) {
        if (d <= 24) {
            body.setMoveInput(0);
            return;
        }
        stop = 16;
    }
    moveTo(v, body, spot->x, spot->y, stop);
    if (dangerLength(v, route_.waypoints) > 56) {
        itemBlacklist_[item.id] = v.frame + kItemBlacklistFrames;
        chosenItem_ = 0;
        clearRoute();
        body.setMoveInput(0);
    }
}

bool PlayerBrain::gearRun(const WorldView& v, BotBody& body, float minScore) {
    if (!v.mapItems || v.mapItems->empty())
        return false;
    const std::vector<SeenItem>& spots = *v.mapItems;
    dropExpired(spotBlacklist_, v.frame);
    if (spotChosen_ && spotIndex_ >= spots.size())
        spotChosen_ = false;
    if (spotChosen_) {
        const SeenItem& spot = spots[spotIndex_];
        const float f = distanceTo(v, spot.x, spot.y);
        bool seen = false;
        for (const SeenItem& item : v.groundItems)
            seen |= item.type == spot.type && distanceBetween(item.x, item.y, spot.x, spot.y) <= 40;
        const bool empty = !seen && (f <= 40 || (f <= 200 && seenClear(v, spot.x, spot.y)));
        if (!empty && v.frame - spotFrame_ <= 900 &&
            (!route_.isStuck() || (obstacleStrikeFrame_ != 0 && v.frame - obstacleStrikeFrame_ <= 30)) &&
            itemScore(v, spot) >= std::max(1.0f, minScore)) {
            moveTo(v, body, spot.x, spot.y, 20);
            return true;
        }
        spotBlacklist_[spotIndex_] = v.frame + kSpotBlacklistFrames;
        spotChosen_ = false;
        clearRoute();
    }
    std::vector<std::pair<float, std::size_t>> candidates;
    for (std::size_t i = 0; i < spots.size(); ++i) {
        if (spotBlacklist_.count(i))
            continue;
        const float s = itemScore(v, spots[i]);
        if (s > 0 && s >= minScore)
            candidates.emplace_back(distanceTo(v, spots[i].x, spots[i].y) - 6 * s, i);
    }
    if (candidates.empty())
        return false;
    std::sort(candidates.begin(), candidates.end());
    const auto pool = static_cast<std::int64_t>(std::min<std::size_t>(3, candidates.size()));
    spotIndex_ = candidates[static_cast<std::size_t>(uniform(0, pool - 1))].second;
    spotChosen_ = true;
    spotFrame_ = v.frame;
    roamSet_ = false;
    clearRoute();
    moveTo(v, body, spots[spotIndex_].x, spots[spotIndex_].y, 20);
    return true;
}

bool PlayerBrain::drainAt(const WorldView& v, BotBody& body, const ObeliskSpot& source, float distance) {
    if (!source.givesByStanding || distance > 42 || !lineClearTo(v, true, false, source.x, source.y))
        return false;
    body.setMoveInput(0);
    body.setActionHeld(false);
    return true;
}

void PlayerBrain::abandonSource(const WorldView& v, bool withNearby) {
    if (sourceChosen_ && sourceIndex_ < v.obelisks.size()) {
        sourceBlacklist_[sourceIndex_] = v.frame + kSpotBlacklistFrames;
        if (withNearby) {
            const ObeliskSpot& source = v.obelisks[sourceIndex_];
            for (std::size_t i = 0; i < v.obelisks.size(); ++i) {
                const ObeliskSpot& o = v.obelisks[i];
                if (i != sourceIndex_ && distanceBetween(o.x, o.y, source.x, source.y) <= 120 &&
                    !(o.chargeKnown && o.charge > 9))
                    sourceBlacklist_[i] = v.frame + kSpotBlacklistFrames;
            }
        }
    }
    sourceChosen_ = false;
    draining_ = false;
    clearRoute();
}

bool PlayerBrain::manaRun(const WorldView& v, BotBody& body) {
    if (!usesMana(v) || v.maxMana == 0 || v.obelisks.empty())
        return false;
    const float f = static_cast<float>(v.mana) / static_cast<float>(v.maxMana);
    auto stop = [&] {
        sourceChosen_ = false;
        draining_ = false;
        return false;
    };
    if (f >= 0.95f || (!sourceChosen_ && f >= 0.3f))
        return stop();
    dropExpired(sourceBlacklist_, v.frame);
    if (sourceChosen_ && sourceIndex_ >= v.obelisks.size())
        sourceChosen_ = false;
    if (!sourceChosen_) {
        bool found = false;
        float nearest = 0;
        for (std::size_t i = 0; i < v.obelisks.size(); ++i) {
            const ObeliskSpot& o = v.obelisks[i];
            const float d = distanceTo(v, o.x, o.y);
            const bool owned = o.team != 0 && o.team != v.team;
            const bool depleted = o.chargeKnown && o.charge < 10;
            if (d > 4000 || owned || depleted || sourceBlacklist_.count(i) || !(o.givesByStanding || canDrain(v, o)))
                continue;
            if (!found || d < nearest) {
                found = true;
                nearest = d;
                sourceIndex_ = i;
            }
        }
        if (!found)
            return stop();
        sourceChosen_ = true;
        sourceFrame_ = v.frame;
        draining_ = false;
        spotChosen_ = false;
        chosenItem_ = 0;
        roamSet_ = false;
        clearRoute();
    }
    const ObeliskSpot source = v.obelisks[sourceIndex_];
    const float h = distanceTo(v, source.x, source.y);
    if (drainAt(v, body, source, h)) {
        if (!draining_) {
            draining_ = true;
            nextDrainCheck_ = v.frame + 20;
            manaAtCheck_ = v.mana;
        }
        if (!source.chargeKnown || source.charge > 2) {
            if (static_cast<std::int64_t>(v.frame) - static_cast<std::int64_t>(nextDrainCheck_) < 45) {
                if (v.frame < nextDrainCheck_)
                    manaAtCheck_ = v.mana;
                return true;
            }
            if (v.mana > manaAtCheck_ + 4) {
                nextDrainCheck_ = v.frame;
                manaAtCheck_ = v.mana;
                return true;
            }
        } else if (v.frame < nextDrainCheck_) {
            manaAtCheck_ = v.mana;
        }
        abandonSource(v, true);
        return false;
    }
    draining_ = false;
    const bool depleted = source.chargeKnown && source.charge <= 9;
    if (!depleted && v.frame - sourceFrame_ <= 900 &&
        (!route_.isStuck() || (obstacleStrikeFrame_ != 0 && v.frame - obstacleStrikeFrame_ <= 30))) {
        for (float radius : {24.0f, 32.0f, 40.0f}) {
            if (const std::optional<Point> spot = freeSpotAround(v, source.x, source.y, radius)) {
                body.setActionHeld(false);
                moveTo(v, body, spot->x, spot->y, 6);
                return true;
            }
        }
    }
    abandonSource(v, false);
    return false;
}

} // namespace qor::bot
