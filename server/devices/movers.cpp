#include "server/devices/movers.h"

#include "server/world/object_changes.h"
#include "server/world/world.h"

#include "qor/core/float_to_int.h"
#include "qor/core/random.h"

#include <cmath>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

namespace mover_state {
enum : std::uint8_t { Waiting = 0, Running = 1, Paused = 2, Finished = 3 };
}

// The draws for a next waypoint that is not the one just left.
constexpr int maxLinkDraws = 64;

std::uint32_t& speedSetting(MoverData& d) {
    return d.values[0];
}
std::uint32_t& startWaypoint(MoverData& d) {
    return d.values[1];
}
std::uint32_t& currentWaypoint(MoverData& d) {
    return d.values[2];
}
std::uint32_t& previousWaypoint(MoverData& d) {
    return d.values[3];
}

void stop(World& w, ServerObject& m) {
    m.updating = 0;
    m.updateAtom = nullptr;
    w.objectGrid.leaveUpdateList(m);
}

void start(World& w, ServerObject& m, std::uint32_t waypoint) {
    setOn(m, true);
    m.vx = m.vy = 0;
    MoverData& d = m.moverData ? *m.moverData : m.moverData.make();
    startWaypoint(d) = waypoint;
    d.state = mover_state::Waiting;
    m.updateAtom = handlerAtom("MoverUpdate");
    m.updating = 1;
    w.seams->motion->queueContact(w, m);
    w.unlinkObject(m);
}

bool isMover(const ServerObject& o) {
    return atomName(o.typeAtom) == "Mover";
}

// The next waypoint after reaching `at`: one of its links, not the one just
// left while another exists. Drawn a bounded number of times, then the
// first other link is taken.
std::uint32_t nextLink(std::minstd_rand& rng, const Waypoint& at, std::uint32_t previous) {
    const auto& links = at.links;
    if (links.size() == 1)
        return links[0];
    bool another = false;
    for (std::uint32_t link : links)
        another = another || link != previous;
    if (!another)
        return links[0]; // every way leads back
    for (int draw = 0; draw < maxLinkDraws; ++draw) {
        const auto i = qor::uniformInt(rng, 0, static_cast<int>(links.size()) - 1);
        if (links[static_cast<std::size_t>(i)] != previous)
            return links[static_cast<std::size_t>(i)];
    }
    for (std::uint32_t link : links)
        if (link != previous)
            return link;
    return links[0];
}

} // namespace

void moverUpdate(Fight& ctx, ServerObject& m) {
    World& w = ctx.world;
    if (!m.moverData) {
        m.moverData.make();
        stop(w, m);
        return;
    }
    MoverData& d = *m.moverData;
    if (d.more == 0) {
        stop(w, m);
        return;
    }
    if (d.loadId == 0) {
        const ServerObject* found = w.liveObject(d.more);
        if (found == nullptr) {
            stop(w, m);
            return;
        }
        d.loadId = found->id;
    }
    ServerObject* load = w.objectById(d.loadId);
    if (load == nullptr || !load->hasFlag(ACTIVE) || load->deleted) {
        d.loadId = 0;
        stop(w, m);
        return;
    }
    switch (d.state) {
        case mover_state::Waiting:
            if (!m.hasFlag(ENABLED))
                return;
            if (w.waypointById(startWaypoint(d)) == nullptr) {
                d.state = mover_state::Finished;
                return;
            }
            w.seams->map->placeObject(w, m, load->x, load->y, ctx.frame);
            d.state = mover_state::Running;
            previousWaypoint(d) = 0;
            currentWaypoint(d) = startWaypoint(d);
            m.speed = m.baseSpeed = static_cast<float>(static_cast<std::int32_t>(speedSetting(d))) * 0.25f;
            return;
        case mover_state::Running: {
            if (!m.hasFlag(ENABLED)) {
                d.state = mover_state::Paused;
                return;
            }
            const Waypoint* at = w.waypointById(currentWaypoint(d));
            if (at && m.vx != 0 && m.vy != 0 && (at->x - m.x) * m.vx + (at->y - m.y) * m.vy <= 0) {
                if (at->links.empty()) {
                    d.state = mover_state::Finished;
                    w.seams->map->placeObject(w, *load, at->x, at->y, ctx.frame);
                } else {
                    const std::uint32_t next = nextLink(ctx.rng, *at, previousWaypoint(d));
                    previousWaypoint(d) = at->id;
                    currentWaypoint(d) = next;
                    at = w.waypointById(next);
                }
            }
            if (d.state != mover_state::Running)
                return;
            if (at == nullptr) { // a path to nowhere ends here
                d.state = mover_state::Finished;
                return;
            }
            w.seams->map->placeObject(w, *load, m.x, m.y, ctx.frame);
            const float dx = at->x - m.x, dy = at->y - m.y;
            const float distance = std::sqrt(dx * dx + dy * dy) + 0.1f;
            m.vx = m.speed * dx / distance;
            m.vy = m.speed * dy / distance;
            return;
        }
        case mover_state::Paused:
            if (!m.hasFlag(ENABLED))
                return;
            w.seams->map->placeObject(w, m, load->x, load->y, ctx.frame);
            d.state = mover_state::Running;
            return;
        default:
            stop(w, m);
            return;
    }
}

void startMovers(World& w, ServerObject& o, std::uint32_t waypoint) {
    if (o.hasFlag(DEAD) || o.hasClass(MONSTER))
        return;
    if (isMover(o)) {
        start(w, o, waypoint);
        return;
    }
    for (auto& [id, m] : w.objects)
        if (isMover(m) && m.moverData && m.moverData->more == o.linkId)
            start(w, m, waypoint);
}

std::uint32_t createMover(World& w, const qor::things::ThingDb& things, const ServerObject& o, std::uint32_t waypoint,
                          std::uint32_t frame, float speed) {
    ServerObject* m = w.spawnObject(things, "Mover", frame, o.x, o.y);
    if (m == nullptr)
        return 0;
    MoverData& d = m->moverData ? *m->moverData : m->moverData.make();
    d.more = 0;
    startWaypoint(d) = waypoint;
    d.state = mover_state::Waiting;
    speedSetting(d) = static_cast<std::uint32_t>(qor::floatToInt32(speed));
    m->vx = m->vy = 0;
    setOn(*m, true);
    w.seams->motion->queueContact(w, *m);
    w.unlinkObject(*m);
    return m->scriptId;
}

} // namespace qor::server
