#include "server/devices/shooting_skulls.h"

#include "server/world/directions.h"
#include "server/world/world.h"

#include "qor/core/float_to_int.h"
#include "qor/net/game_messages.h"
#include "qor/net/message_codec.h"

#include <string_view>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

void shoot(Fight& ctx, ServerObject& skull, ShooterData& d) {
    World& w = ctx.world;
    const std::uint8_t facing = static_cast<std::uint8_t>(skull.facing);
    const DirectionVector v = directionVector(facing);
    const float out = skull.shapeRadius + 4;
    ServerObject* missile =
        ctx.things ? w.spawnObject(*ctx.things, d.text, ctx.frame, skull.x + v.x * out, skull.y + v.y * out) : nullptr;
    if (missile) {
        missile->vx = v.x * missile->speed;
        missile->vy = v.y * missile->speed;
        missile->ownerId = skull.id;
        missile->facing = skull.facing;
    }
    const std::string_view type = atomName(skull.typeAtom);
    if (type == "ArrowTrap1" || type == "ArrowTrap2") {
        if (missile) {
            const std::int32_t damage = qor::floatToInt32(w.gameNumber("ArrowTrapDamage"));
            missile->collideNumber1 = damage;
            missile->collideNumber2 = damage;
        }
        qor::net::FxArrowTrap fx{};
        fx.x = static_cast<std::uint16_t>(qor::floatToInt32(skull.x));
        fx.y = static_cast<std::uint16_t>(qor::floatToInt32(skull.y));
        fx.value5 = type == "ArrowTrap1" ? 1 : 2;
        w.queueMessage(qor::net::encodeToBytes(fx), 0, 0);
    }
    if (d.text == "MercArcherArrow")
        w.playSound(889, skull); // "ArrowTrapShoot"
    if (d.lookCountdown > 0)
        --d.lookCountdown;
    d.shotCountdown = 29;
}

// An engaged trap: shoots when its shot is due, else counts down.
void engagedStep(Fight& ctx, ServerObject& skull, ShooterData& d) {
    if (d.shotCountdown == 0) {
        shoot(ctx, skull, d);
        return;
    }
    --d.shotCountdown;
    if (d.lookCountdown > 0)
        --d.lookCountdown;
}

void look(Fight& ctx, ServerObject& skull, ShooterData& d) {
    const bool seen = skullSeesEnemy(ctx.world, skull);
    if (!seen) {
        d.engaged = 0;
        d.lookCountdown = 29;
        if (d.shotCountdown > 0)
            --d.shotCountdown;
    } else if (!d.engaged) {
        d.lookCountdown = 30;
        d.shotCountdown = 0;
        d.engaged = 1;
        shoot(ctx, skull, d);
    } else {
        d.lookCountdown = 30;
        engagedStep(ctx, skull, d);
    }
}

} // namespace

void skullUpdate(Fight& ctx, ServerObject& skull) {
    if (!skull.hasFlag(ENABLED)) {
        if (skull.shooterData)
            skull.shooterData->armed = 0;
        return;
    }
    ShooterData& d = skull.shooterData ? *skull.shooterData : skull.shooterData.make();
    if (!d.armed) {
        d.lookCountdown = d.shotCountdown = 0;
        d.armed = 1;
        look(ctx, skull, d);
        return;
    }
    if (d.lookCountdown == 0) {
        look(ctx, skull, d);
        return;
    }
    if (!d.engaged) {
        --d.lookCountdown;
        if (d.shotCountdown > 0)
            --d.shotCountdown;
        return;
    }
    engagedStep(ctx, skull, d);
}

bool skullSeesEnemy(World& w, ServerObject& skull) {
    bool seen = false;
    const GridBox box{skull.x - 350, skull.y - 350, skull.x + 350, skull.y + 350};
    w.objectGrid.query(box, ObjectGrid::CellList::Box, [&](ServerObject& o) {
        if (&o == &skull || o.destroyed() || !o.hasClass(MONSTER | PLAYER) || o.hasFlag(DEAD) || o.deleted)
            return true;
        if (!w.isEnemy(skull, o) || !w.seams->motion->canSee(w, o, skull))
            return true;
        // In front: the front bit, whether straight ahead or in a front corner.
        if ((sideOfFacing(static_cast<std::uint8_t>(skull.facing), skull.x, skull.y, o.x, o.y) & 1) == 0)
            return true;
        seen = true;
        return false;
    });
    return seen;
}

} // namespace qor::server
