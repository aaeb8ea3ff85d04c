// Firing the runners' ready weapons, the re-checked waits, orbit rings, kept
// lists and the shape cache.

#include "modes/tide/ready_timers.h"

#include "modes/common/id_carry.h"
#include "modes/tide/foe_search.h"
#include "server/host/game_host.h"
#include "server/world/fight.h"
#include "server/world/rounding_scope.h"
#include "server/world/world.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qor::server {

namespace {

constexpr float kTurn = 6.2831855f; // 2 pi as a float

std::uint32_t shapeKey(std::uint32_t kind, std::int32_t level, std::int32_t multishot) {
    return (kind << 16) | ((static_cast<std::uint32_t>(level) & 0xFFu) << 8) |
           (static_cast<std::uint32_t>(multishot) & 0xFFu);
}

bool hasEnchantment(const ServerObject& o, std::int32_t bit) {
    return ((o.enchantments >> (static_cast<std::uint32_t>(bit) & 31u)) & 1u) != 0;
}

// A thing that still counts for a ring or a kept list.
ServerObject* present(const World& world, std::uint32_t id, std::uint16_t type) {
    ServerObject* o = world.objectById(id);
    if (!o || o->deleted || (type != 0 && o->typeId != type))
        return nullptr;
    return o;
}

} // namespace

void ReadyTimers::setWay(std::uint32_t kind, const Way& way) {
    if (ways.size() <= kind)
        ways.resize(static_cast<std::size_t>(kind) + 1);
    ways[kind] = way;
}

void ReadyTimers::setKeptRule(std::int32_t key, std::uint16_t mode, std::uint16_t type, std::int32_t group) {
    for (KeptRule& rule : keptRules)
        if (rule.key == key) {
            rule = {key, mode, type, group};
            return;
        }
    keptRules.push_back({key, mode, type, group});
}

ReadyTimers::KeptOwner* ReadyTimers::ownerOf(std::uint32_t unit) {
    for (KeptOwner& owner : keptOwners)
        if (owner.unit == unit)
            return &owner;
    return nullptr;
}

void ReadyTimers::keep(std::uint32_t unit, std::int32_t key, std::uint32_t id) {
    KeptOwner* owner = ownerOf(unit);
    if (!owner)
        owner = &keptOwners.emplace_back(KeptOwner{unit, {}});
    for (KeptList& list : owner->lists)
        if (list.key == key) {
            list.ids.push_back(id);
            return;
        }
    KeptList list;
    list.key = key;
    for (const KeptRule& rule : keptRules)
        if (rule.key == key) {
            list.mode = static_cast<std::uint8_t>(rule.mode);
            list.type = rule.type;
            list.group = rule.group;
            break;
        }
    list.ids.push_back(id);
    owner->lists.push_back(std::move(list));
}

void ReadyTimers::prune(const World& world, KeptList& list) {
    const auto gone = [&](std::uint32_t id) {
        const ServerObject* o = present(world, id, list.type);
        if (!o)
            return true;
        return list.mode == 1 && ((o->flags & object_flag::DEAD) || o->health == 0);
    };
    list.ids.erase(std::remove_if(list.ids.begin(), list.ids.end(), gone), list.ids.end());
}

std::uint64_t ReadyTimers::kept(const World& world, std::uint32_t unit, std::int32_t key) {
    KeptOwner* owner = ownerOf(unit);
    if (!owner)
        return 0;
    for (KeptList& list : owner->lists)
        if (list.key == key) {
            prune(world, list);
            return list.ids.size();
        }
    return 0;
}

std::uint64_t ReadyTimers::keptInGroup(const World& world, std::uint32_t unit, std::int32_t group, std::int32_t key,
                                       std::uint64_t& keyCount) {
    keyCount = 0;
    KeptOwner* owner = ownerOf(unit);
    if (!owner)
        return 0;
    std::uint64_t total = 0;
    for (KeptList& list : owner->lists) {
        if (list.group != group)
            continue;
        prune(world, list);
        total += list.ids.size();
        if (list.key == key)
            keyCount = list.ids.size();
    }
    return total;
}

ReadyTimers::Shape ReadyTimers::shape(std::uint32_t kind, std::int32_t level, std::int32_t multishot) {
    const std::uint32_t key = shapeKey(kind, level, multishot);
    auto it = std::lower_bound(shapes.begin(), shapes.end(), key,
                               [](const ShapeEntry& e, std::uint32_t k) { return e.key < k; });
    if (it != shapes.end() && it->key == key)
        return it->shape;
    if (!askShape)
        throw std::logic_error("ReadyTimers: a shape asked with no script to ask");
    const Shape answer = askShape(kind, level, multishot);
    // The answer may have been asked for again meanwhile: find the place anew.
    it = std::lower_bound(shapes.begin(), shapes.end(), key,
                          [](const ShapeEntry& e, std::uint32_t k) { return e.key < k; });
    if (it == shapes.end() || it->key != key)
        shapes.insert(it, ShapeEntry{key, answer});
    return answer;
}

void ReadyTimers::setRing(std::uint32_t unit, std::vector<std::uint32_t> orbs, std::int32_t start, std::int32_t life,
                          std::int32_t harmAfter, std::uint16_t orbType, const Harm& harm) {
    RingState& ring = rings[unit];
    ring.orbs = std::move(orbs);
    ring.start = start;
    ring.life = life;
    ring.harmAfter = harmAfter;
    ring.orbType = orbType;
    ring.outRadius = harm.outRadius;
    ring.inRadius = harm.inRadius;
    ring.damage = harm.damage;
    ring.damageKind = harm.damageKind;
}

const ReadyTimers::RingState* ReadyTimers::ringOf(std::uint32_t unit) const {
    const auto it = rings.find(unit);
    return it == rings.end() ? nullptr : &it->second;
}

void ReadyTimers::releaseRing(World& world, RingState& ring) {
    for (const std::uint32_t id : ring.orbs)
        if (ServerObject* orb = world.objectById(id))
            world.deleteObject(*orb);
}

void ReadyTimers::releaseRings(World& world) {
    for (auto& [unit, ring] : rings)
        releaseRing(world, ring);
    rings.clear();
}

void ReadyTimers::reset() {
    rings.clear();
    keptOwners.clear();
    shapes.clear();
    pending.clear();
}

void ReadyTimers::carry(const KeyCarry* table) {
    if (!table) {
        rings.clear();
        keptOwners.clear();
        pending.clear();
        return;
    }
    detail::remapIds(table, rings, CarryRule::RemapDropping);
    for (auto& [unit, ring] : rings)
        remapObjectIds(table, ring.orbs, CarryRule::RemapDropping);
    for (KeptOwner& owner : keptOwners) {
        owner.unit = remapObjectId(table, owner.unit, CarryRule::Remap);
        for (KeptList& list : owner.lists)
            remapObjectIds(table, list.ids, CarryRule::RemapDropping);
    }
    for (PendingWait& wait : pending)
        wait.unit = remapObjectId(table, wait.unit, CarryRule::Remap);
}

const NearFoes& ReadyTimers::foesWithin(World& world, ServerObject& player, float range) {
    if (!memoValid_ || memoUnit_ != player.id || memoRange_ != range) {
        memo_ = nearestFoes(world, player, range);
        memoUnit_ = player.id;
        memoRange_ = range;
        memoValid_ = true;
    }
    return memo_;
}

bool ReadyTimers::holds(World& world, ServerObject& player, std::uint8_t test, const Wait& wait, std::uint32_t boss) {
    forgetFoes();
    return check(world, player, test, wait, boss);
}

bool ReadyTimers::check(World& world, ServerObject& player, std::uint8_t test, const Wait& wait, std::uint32_t boss) {
    const std::size_t tested = static_cast<std::uint16_t>(wait.tested);
    switch (test) {
        case NoFoe: {
            const NearFoes& near = foesWithin(world, player, wait.range);
            for (std::size_t i = 0; i < near.count && i < tested; ++i)
                if (inSight(world, player, *near.foes[i].object))
                    return false;
            return true;
        }
        case NoneNear:
            return !anyFoeNear(world, player, wait.range);
        case HolderEnchanted:
            return hasEnchantment(player, wait.enchant);
        case KeptAny:
            return kept(world, player.id, wait.key) > 0;
        case KeptAtLeast:
            return static_cast<std::int64_t>(kept(world, player.id, wait.key)) >= wait.least;
        case OutOfReach: {
            const NearFoes& near = foesWithin(world, player, wait.range);
            for (std::size_t i = 0; i < near.count && i < tested; ++i) {
                const ServerObject& foe = *near.foes[i].object;
                if (!inSight(world, player, foe))
                    continue;
                const float d = std::sqrt(near.foes[i].distanceSquared);
                return d - foe.shapeRadius > player.shapeRadius + wait.reach;
            }
            return false;
        }
        case AllUnder: {
            const NearFoes& near = foesWithin(world, player, wait.range);
            for (std::size_t i = 0; i < near.count && i < tested; ++i) {
                const ServerObject& foe = *near.foes[i].object;
                if (foe.id == boss || !inSight(world, player, foe))
                    continue;
                if (!hasEnchantment(foe, wait.enchant) && !(wait.enchant2 != -1 && hasEnchantment(foe, wait.enchant2)))
                    return false;
            }
            return true;
        }
        default:
            return false;
    }
}

std::uint32_t ReadyTimers::fireSlot(GameHost& host, std::uint32_t frame, std::uint32_t unit, const Shot& shot,
                                    std::uint32_t multishot, std::uint32_t boss) {
    World& world = host.world();
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        if (it->unit != unit || it->kind != shot.kind)
            continue;
        if (it->level == shot.level && it->multishot == multishot) {
            if (ServerObject* player = world.objectById(unit)) {
                if (check(world, *player, it->wait.test, it->wait, boss))
                    return frame + static_cast<std::uint32_t>(it->wait.retry);
                if (it->wait.also != NoTest && check(world, *player, it->wait.also, it->wait, boss))
                    return frame + static_cast<std::uint32_t>(it->wait.alsoRetry);
            }
        }
        pending.erase(it);
        break;
    }
    forgetFoes();
    const Wait wait = fire(shot);
    if (wait.test != NoTest)
        pending.push_back({unit, shot.kind, shot.level, multishot, wait});
    return static_cast<std::uint32_t>(wait.next);
}

bool ReadyTimers::ringTick(GameHost& host, std::uint32_t frame, std::uint32_t unit, const Slot& slot,
                           std::uint32_t multishot) {
    World& world = host.world();
    RingState& ring = rings[unit];
    ring.orbs.erase(std::remove_if(ring.orbs.begin(), ring.orbs.end(),
                                   [&](std::uint32_t id) { return !present(world, id, ring.orbType); }),
                    ring.orbs.end());
    const std::uint32_t age = frame - static_cast<std::uint32_t>(ring.start);
    if (!ring.orbs.empty() && static_cast<std::uint32_t>(ring.life) < age) {
        for (const std::uint32_t id : ring.orbs)
            if (ServerObject* orb = world.objectById(id))
                world.deleteObject(*orb);
        ring.orbs.clear();
    }
    if (ring.orbs.empty())
        return frame >= slot.readyAt;

    const Shape form = shape(slot.kind, slot.level, static_cast<std::int32_t>(multishot));
    ServerObject* player = world.objectById(unit);
    forgetFoes();
    if (age > static_cast<std::uint32_t>(ring.harmAfter)) {
        Fight ctx = host.simulation().fight(frame);
        for (const std::uint32_t id : ring.orbs)
            if (ServerObject* orb = world.objectById(id))
                world.damageAt(ctx, ring.damage, ring.damageKind, orb, player, true, orb->x, orb->y, ring.outRadius,
                               ring.inRadius);
    }
    ring.angle += form.turn;
    if (ring.angle > kTurn)
        ring.angle -= kTurn;
    if (!player)
        return false;
    // A shape that names no orbs spreads the ring's own.
    const std::int32_t count =
        form.count >= 1 ? form.count : std::max<std::int32_t>(1, static_cast<std::int32_t>(ring.orbs.size()));
    const RoundingScope nearest(false);
    for (std::size_t i = 0; i < ring.orbs.size(); ++i) {
        ServerObject* orb = world.objectById(ring.orbs[i]);
        if (!orb)
            continue;
        const float a = static_cast<float>(i) * kTurn / static_cast<float>(count) + ring.angle;
        orb->vx = orb->vy = 0;
        world.placeObject(*orb, frame, player->x + form.radius * std::cos(a), player->y + form.radius * std::sin(a));
    }
    return false;
}

bool ReadyTimers::summonsReady(World& world, std::uint32_t frame, std::uint32_t unit, const Slot& slot,
                               std::uint32_t multishot, std::uint32_t& have, std::uint32_t& total) {
    const Way way = slot.kind < ways.size() ? ways[slot.kind] : Way{};
    std::uint64_t keyCount = 0;
    const std::uint64_t all = keptInGroup(world, unit, way.group, slot.kind, keyCount);
    have = static_cast<std::uint32_t>(keyCount);
    total = static_cast<std::uint32_t>(all);
    const Shape form = shape(slot.kind, slot.level, static_cast<std::int32_t>(multishot));
    if (static_cast<std::int64_t>(keyCount) >= form.want || static_cast<std::int64_t>(all) >= way.most ||
        frame < slot.readyAt)
        return false;
    ServerObject* player = world.objectById(unit);
    if (!player)
        return false;
    const NearFoes& near = foesWithin(world, *player, way.sight);
    for (std::size_t i = 0; i < near.count && i < way.tested; ++i)
        if (inSight(world, *player, *near.foes[i].object))
            return true;
    return false;
}

void ReadyTimers::run(GameHost& host, std::uint32_t frame, std::uint64_t runner, std::uint32_t unit,
                      std::uint32_t multishot, std::vector<Slot>& kit, std::uint32_t boss) {
    forgetFoes();
    for (std::size_t i = 0; i < kit.size(); ++i) {
        Slot& slot = kit[i];
        const std::uint8_t way = slot.kind < ways.size() ? ways[slot.kind].way : std::uint8_t{Fire};
        std::uint32_t have = 0, total = 0;
        bool ready = false;
        if (way == Fire)
            ready = frame >= slot.readyAt;
        else if (way == Orbit)
            ready = ringTick(host, frame, unit, slot, multishot);
        else if (way == KeepOut)
            ready = summonsReady(host.world(), frame, unit, slot, multishot, have, total);
        if (!ready)
            continue;
        const Shot shot{runner, i, slot.kind, slot.level, slot.readyAt, have, total};
        try {
            slot.readyAt = fireSlot(host, frame, unit, shot, multishot, boss);
        } catch (...) {
            slot.readyAt = frame + kFailedFireWait;
            throw;
        }
    }
}

} // namespace qor::server
