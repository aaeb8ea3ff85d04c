// The gatherables' frame: ageing, taking and drawing, then the reports.

#include "modes/tide/gatherables.h"

#include "server/host/game_host.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace qor::server {

bool Gatherables::stepItem(const Step& step, const Item& item) const {
    World& world = step.world;
    ServerObject* thing = world.objectById(item.id);
    if (!thing || thing->destroyed() || thing->deleted)
        return true;
    const std::uint32_t age = step.frame - static_cast<std::uint32_t>(item.born);
    if (static_cast<std::int64_t>(age) > life || (goneWhenHeld && thing->holderId != 0)) {
        world.deleteObject(*thing);
        return true;
    }
    const std::vector<Taker>& takers = step.takers;
    std::size_t chosen = takers.size();
    float best = 0;
    for (std::size_t t = 0; t < takers.size(); ++t) {
        const ServerObject* unit = takers[t].unit;
        const float dx = unit->x - thing->x, dy = unit->y - thing->y;
        const float d2 = dx * dx + dy * dy;
        if (!(d2 < takers[t].reach * takers[t].reach))
            continue;
        if (touch) {
            chosen = t;
            break;
        }
        if (chosen == takers.size() || d2 < best) {
            chosen = t;
            best = d2;
        }
    }
    if (chosen == takers.size())
        return false;
    if (!touch) {
        const float d = std::sqrt(best);
        // A holder exactly on the thing takes it at once (no direction to
        // draw it in), whatever `take` says.
        if (d != 0 && !(d < take)) {
            const std::uint32_t every = jitter >= 1 ? static_cast<std::uint32_t>(jitter) : 1;
            float s = pull / std::max(near, d) + (static_cast<float>(age % every) + base);
            s = std::min(s, d);
            const ServerObject& unit = *takers[chosen].unit;
            const float x = (unit.x - thing->x) / d * s + thing->x;
            const float y = (unit.y - thing->y) / d * s + thing->y;
            world.placeObject(*thing, step.frame, x, y);
            return false;
        }
    }
    if (step.taken)
        step.taken->push_back({item, chosen, thing->x, thing->y});
    world.deleteObject(*thing);
    return true;
}

void Gatherables::update(GameHost& host, std::uint32_t frame, const std::vector<Taker>& takers) {
    std::vector<Taken> taken;
    const Step step{host.world(), frame, takers, onTaken ? &taken : nullptr};
    std::size_t kept = 0;
    for (std::size_t at = 0; at < items.size(); ++at) {
        const Item item = items[at];
        if (!stepItem(step, item))
            items[kept++] = item;
    }
    items.resize(kept);
    if (!onTaken)
        return;
    std::exception_ptr first;
    for (const Taken& t : taken) {
        try {
            onTaken(t.item, t.taker, t.x, t.y);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

void Gatherables::trim(World& world) {
    if (items.size() <= most)
        return;
    const std::size_t over = items.size() - static_cast<std::size_t>(most);
    for (std::size_t i = 0; i < over; ++i)
        if (ServerObject* thing = world.objectById(items[i].id))
            world.deleteObject(*thing);
    items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(over));
}

} // namespace qor::server
