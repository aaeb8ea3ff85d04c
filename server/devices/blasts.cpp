#include "server/devices/blasts.h"

#include "server/devices/update_dispatch.h"
#include "server/world/directions.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include "qor/core/random.h"
#include "qor/things/thing_db.h"

#include <cmath>
#include <vector>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

thread_local std::vector<std::uint32_t> victims;

std::uint32_t decayAfter(std::minstd_rand& rng, std::uint32_t frame, int lo, int hi) {
    return frame + static_cast<std::uint32_t>(qor::uniformInt(rng, lo, hi)) * 30;
}

} // namespace

void blackPowderBarrelUpdate(Fight& ctx, ServerObject& b) {
    World& w = ctx.world;
    if (b.timer == b.createdFrame) {
        b.timer = ctx.frame + static_cast<std::uint32_t>(qor::uniformInt(ctx.rng, 1, 5));
        return;
    }
    if (b.timer != ctx.frame) {
        if (ageOf(ctx, b) > 29)
            removeObject(w, b);
        return;
    }
    w.damageAt(ctx, 30, 7, &b, nullptr, false, b.x, b.y, 100, 30); // "DAMAGE_EXPLOSION"
    w.blastTargets(ctx, &b, b.x, b.y, 100, 30, 60);
    for (int i = 0; i < 4; ++i) {
        const int size = qor::uniformInt(ctx.rng, 0, 1);
        const float distance = randomFloat(ctx.rng, 0, 15) + 10;
        const int direction = qor::uniformInt(ctx.rng, 0, 255);
        const DirectionVector v = directionVector(static_cast<std::uint8_t>(direction));
        const float x = b.x + v.x * distance, y = b.y + v.y * distance;
        if (!ctx.things || !w.seams->motion->traceRay(w, 1, b.x, b.y, x, y))
            continue;
        if (ServerObject* flame = w.spawnObject(*ctx.things, size ? "MediumFlame" : "SmallFlame", ctx.frame, x, y))
            flame->decayFrame = decayAfter(ctx.rng, ctx.frame, 5, 20);
    }
}

void spawnScorchMark(World& w, const qor::things::ThingDb& things, std::uint32_t size, std::minstd_rand& rng,
                     std::uint32_t frame, float x, float y) {
    static constexpr const char* names[3] = {"ScorchMarkFloorSmallA", "ScorchMarkFloorMediumA",
                                             "ScorchMarkFloorLargeB"};
    if (size > 2)
        return;
    ServerObject* mark = w.spawnObject(things, names[size], frame, x, y);
    if (mark == nullptr)
        return;
    mark->decayFrame = (w.flags & world_flag::Quest) ? decayAfter(rng, frame, 5, 8) : decayAfter(rng, frame, 10, 20);
}

void toxicCloudUpdate(Fight& ctx, ServerObject& cloud, bool harmful, float reach) {
    World& w = ctx.world;
    if (cloud.timer < ctx.frame) {
        ServerObject* source = w.owningPlayer(&cloud);
        victims.clear();
        const GridBox box{cloud.x - reach, cloud.y - reach, cloud.x + reach, cloud.y + reach};
        w.objectGrid.query(box, ObjectGrid::CellList::Box, [&](ServerObject& o) {
            if (!o.hasClass(MONSTER | PLAYER))
                return true;
            const float dx = o.x - cloud.x, dy = o.y - cloud.y;
            if (std::sqrt(dx * dx + dy * dy) < reach && w.seams->motion->traceRay(w, 5, cloud.x, cloud.y, o.x, o.y))
                victims.push_back(o.id);
            return true;
        });
        for (std::uint32_t id : victims) {
            ServerObject* o = w.objectById(id);
            if (o == nullptr)
                continue;
            const int amount = harmful ? qor::uniformInt(ctx.rng, 3, 10) : 0;
            w.damage(ctx, *o, source, cloud.id, amount, 5); // "DAMAGE_POISON"
            if (source && w.isEnemy(*source, *o))
                w.poison(ctx, *o, 1, 1);
        }
        cloud.timer = ctx.frame + static_cast<std::uint32_t>(qor::uniformInt(ctx.rng, 5, 10));
    }
    if (cloud.param == 0) {
        removeObject(w, cloud);
        return;
    }
    // The lifetime counts down as an unsigned number: a polyp's lifetime
    // that did not fit (the least integer) must not overflow here.
    cloud.param = static_cast<std::int32_t>(static_cast<std::uint32_t>(cloud.param) - 1u);
    if (cloud.param == 0)
        removeObject(w, cloud);
}

} // namespace qor::server
