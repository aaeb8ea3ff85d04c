// The watchers that belong to the object as a whole: lists of things,
// triggers and timers; and the remapping of the object ids every watcher holds.
#include "modes/common/watchers.h"

#include "modes/common/watcher_checks.h"

#include "server/world/world.h"

#include <algorithm>
#include <utility>

namespace qor::modes {

using server::ServerObject;
using server::WatchEvent;

namespace {

bool dropped(std::uint32_t flags, const Watchers::ListItem& item, const ServerObject& o) {
    // Deleted and Removed ask the same thing; scripts pass either bit.
    if ((flags & (Watchers::Deleted | Watchers::Removed)) && (o.flags & server::object_flag::DESTROYED))
        return true;
    if ((flags & Watchers::Dead) && (o.flags & server::object_flag::DEAD))
        return true;
    if ((flags & Watchers::NoHealth) && o.health == 0)
        return true;
    if ((flags & Watchers::NotCreature) && !o.monsterData)
        return true;
    if ((flags & Watchers::OtherType) && o.typeAtom != item.stamp)
        return true;
    if ((flags & Watchers::Going) && o.deleted != 0)
        return true;
    return false;
}

// The lookup by id hides a thing flagged deleted: it is missing then, and
// also dropped when the list asks for deleted things.
bool deletedAsked(std::uint32_t flags, const server::World& world, std::uint32_t id) {
    if (!(flags & (Watchers::Deleted | Watchers::Removed)))
        return false;
    auto it = world.objects.find(id);
    return it != world.objects.end() && (it->second.flags & server::object_flag::DESTROYED);
}

} // namespace

int Watchers::addList(std::uint32_t flags, Callback callback) {
    detail::requireCallback(callback, "addList");
    lists.push_back({flags, std::move(callback), {}});
    return static_cast<int>(lists.size() - 1);
}

void Watchers::addListItem(int list, std::uint32_t id, const server::HandlerAtom* stamp, float x, float y) {
    lists.at(static_cast<std::size_t>(list)).items.push_back({id, stamp, x, y});
}

void Watchers::clearList(int list) {
    lists.at(static_cast<std::size_t>(list)).items.clear();
}

std::uint64_t Watchers::listSize(int list) const {
    return lists.at(static_cast<std::size_t>(list)).items.size();
}

void Watchers::checkList(int list, const server::World& world) {
    List& l = lists.at(static_cast<std::size_t>(list));
    for (std::size_t i = 0; i < l.items.size();) {
        ListItem& item = l.items[i];
        const ServerObject* o = world.objectById(item.id);
        const bool drop =
            o ? dropped(l.flags, item, *o) : (l.flags & Missing) != 0 || deletedAsked(l.flags, world, item.id);
        if (!drop) {
            if (o) {
                item.x = o->x;
                item.y = o->y;
            }
            ++i;
            continue;
        }
        WatchEvent e;
        e.kind = WatchEvent::Kind::Fired;
        e.id = item.id;
        e.x = item.x;
        e.y = item.y;
        l.items.erase(l.items.begin() + static_cast<std::ptrdiff_t>(i));
        l.callback(e);
    }
}

int Watchers::addTrigger(Callback callback) {
    detail::requireCallback(callback, "addTrigger");
    Trigger& t = triggers.emplace_back();
    t.callback = std::move(callback);
    return static_cast<int>(triggers.size() - 1);
}

void Watchers::armTrigger(int trigger, const server::HandlerAtom* typeName, float x, float y, float radius) {
    Trigger& t = triggers.at(static_cast<std::size_t>(trigger));
    t.armed = true;
    t.typeName = typeName;
    t.x = x;
    t.y = y;
    t.radius = radius;
}

void Watchers::checkTrigger(int trigger, const server::World& world) {
    Trigger& t = triggers.at(static_cast<std::size_t>(trigger));
    if (!t.armed)
        return;
    // Every object, low ids too, in ascending id order: the first that comes
    // within reach fires.
    for (const auto& [id, o] : world.objects) {
        if (o.typeAtom != t.typeName || (o.flags & server::object_flag::DESTROYED))
            continue;
        const float dx = o.x - t.x;
        const float dy = o.y - t.y;
        if (!(dx * dx + dy * dy < t.radius * t.radius))
            continue;
        t.armed = false;
        WatchEvent e;
        e.kind = WatchEvent::Kind::Fired;
        e.id = id;
        e.object = &o;
        e.x = o.x;
        e.y = o.y;
        t.callback(e);
        return;
    }
}

int Watchers::addTimer(Callback callback) {
    detail::requireCallback(callback, "addTimer");
    Timer& t = timers.emplace_back();
    t.callback = std::move(callback);
    return static_cast<int>(timers.size() - 1);
}

void Watchers::setRepeat(int timer, std::uint32_t period, std::uint32_t phase, std::uint32_t offset) {
    Timer& t = timers.at(static_cast<std::size_t>(timer));
    t.period = period;
    t.phase = phase;
    t.offset = offset;
}

void Watchers::setOnce(int timer, std::uint32_t deadline) {
    Timer& t = timers.at(static_cast<std::size_t>(timer));
    t.armed = true;
    t.deadline = deadline;
}

void Watchers::stopTimer(int timer) {
    Timer& t = timers.at(static_cast<std::size_t>(timer));
    t.period = 0;
    t.armed = false;
}

void Watchers::tickTimer(int timer, std::uint32_t frame) {
    Timer& t = timers.at(static_cast<std::size_t>(timer));
    if (t.period != 0 && (frame - t.phase) % t.period == t.offset && frame != t.lastTick) {
        t.lastTick = frame;
        WatchEvent e;
        e.kind = WatchEvent::Kind::Tick;
        t.callback(e);
    }
    if (t.armed && frame > t.deadline) {
        t.armed = false;
        WatchEvent e;
        e.kind = WatchEvent::Kind::Expired;
        t.callback(e);
    }
}

void Watchers::remapIds(const IdMap* map) {
    // 0 names nothing and stays 0; an id the map lacks names nothing now.
    auto renew = [map](std::uint32_t id) -> std::uint32_t {
        if (!map || id == 0)
            return 0;
        auto it = map->find(id);
        return it == map->end() ? 0 : it->second;
    };
    for (List& l : lists)
        for (ListItem& item : l.items)
            item.id = renew(item.id);
    for (Group& g : groups) {
        for (Zone& z : g.zones)
            z.objectId = renew(z.objectId);
        for (KeeperCacheEntry& entry : g.keeperCache)
            entry.unitId = renew(entry.unitId);
        if (!map) {
            g.gates.clear();
            g.exited.clear();
            continue;
        }
        // A gate keeps its place (the reports name it by position); one
        // whose exit is gone holds 0, which no exit matches.
        for (std::uint32_t& gate : g.gates)
            gate = renew(gate);
        std::set<std::uint32_t> exited;
        for (std::uint32_t id : g.exited)
            if (std::uint32_t now = renew(id); now != 0)
                exited.insert(now);
        g.exited = std::move(exited);
    }
}

} // namespace qor::modes
