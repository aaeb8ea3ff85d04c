// The gatherables' frame: ageing, taking and drawing, then the reports.

#include "modes/tide/gatherables.h"

#include "server/host/game_host.h"
#include "server/world/world.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace qor::server {

namespace {

struct Take {
    Gatherables::Item item;
    std::uint64_t taker = 0;
    float x = 0, y = 0;
};

} // namespace

void Gatherables::update(GameHost& host, std::uint32_t frame, const std::vector<Taker>& takers) {
    World& world = host.world();
    std::vector<Take> taken;
    const std::uint32_t step = jitter >= 1 ? static_cast<std::uint32_t>(jitter) : 1;
    std::size_t kept = 0;
    for (std::size_t at = 0; at < items.size(); ++at) {
        const Item item = items[at];
        ServerObject* thing = world.objectById(item.id);
        if (!thing || thing->deleted)
            continue;
        const std::uint32_t age = frame - static_cast<std::uint32_t>(item.born);
        if (static_cast<std::int64_t>(age) > life || (goneWhenHeld && thing->holderId != 0)) {
            world.deleteObject(*thing);
            continue;
        }
        std::size_t chosen = takers.size();
        float best = 0;
        for (std::size_t t = 0; t < takers.size(); ++t) {
            const ServerObject* unit = takers[t].unit;
            const float dx = unit->x - thing->x, dy = unit->y - thing->y;
            const float d2 = dx * dx + dy * dy;
            if (!(takers[t].reach * takers[t].reach > d2))
                continue;
            if (touch) {
                chosen = t;
                best = d2;
                break;
            }
            if (chosen == takers.size() || d2 < best) {
                chosen = t;
                best = d2;
            }
        }
        if (chosen == takers.size()) {
            items[kept++] = item;
            continue;
        }
        if (!touch) {
            const float d = std::sqrt(best);
            // A taker standing on the thing takes it, whatever `take` says.
            if (d > 0 && !(d < take)) {
                const float pace = pull / std::max(near, d) + static_cast<float>(age % step) + base;
                const float move = std::min(pace, d) / d;
                const ServerObject* unit = takers[chosen].unit;
                world.placeObject(*thing, frame, thing->x + (unit->x - thing->x) * move,
                                  thing->y + (unit->y - thing->y) * move);
                items[kept++] = item;
                continue;
            }
        }
        taken.push_back({item, chosen, thing->x, thing->y});
        world.deleteObject(*thing);
    }
    items.resize(kept);
    if (!onTaken)
        return;
    std::exception_ptr first;
    for (const Take& t : taken) {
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
