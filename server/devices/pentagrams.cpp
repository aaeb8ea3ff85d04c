#include "server/devices/pentagrams.h"

#include "server/world/world.h"

#include "qor/net/game_messages.h"

#include <vector>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

namespace pentagram_mode {
enum : std::uint8_t { Idle = 0, Sending = 1, Receiving = 2 };
}

thread_local std::vector<std::uint32_t> occupants;

ServerObject* partnerOf(World& w, const ServerObject& p) {
    ServerObject* partner = p.transporterData->target ? w.objectById(p.transporterData->target) : nullptr;
    return partner && partner->hasClass(TRANSPORTER) ? partner : nullptr;
}

TransporterData& dataOf(ServerObject& p) {
    return p.transporterData ? *p.transporterData : p.transporterData.make();
}

void goIdle(TransporterData& d) {
    d.mode = pentagram_mode::Idle;
}

} // namespace

void pentagramUpdate(Fight& ctx, ServerObject& p) {
    World& w = ctx.world;
    TransporterData& d = dataOf(p);
    if (d.mode == pentagram_mode::Idle) {
        if (d.animStep != 0) {
            p.resendMask = -1;
            d.animStep = 0;
        }
        ServerObject* partner = partnerOf(w, p);
        if (partner && d.touched && p.hasFlag(ENABLED)) {
            d.mode = pentagram_mode::Sending;
            d.stage = d.tick = 0;
            p.timer = ctx.frame;
            TransporterData& other = dataOf(*partner);
            other.mode = pentagram_mode::Receiving;
            other.stage = other.tick = 0;
            partner->timer = ctx.frame;
        }
    } else {
        if (d.tick == d.stage) {
            ++d.animStep;
            p.resendMask = -1;
            if (d.animStep >= 9) {
                ++d.stage;
                d.animStep = 1;
            }
            d.tick = 0;
        } else {
            ++d.tick;
        }
        if (d.mode == pentagram_mode::Sending) {
            if (d.stage == 0 && d.animStep == 8 && partnerOf(w, p))
                teleportOccupants(w, p, true, ctx.frame);
            if (d.stage >= 4)
                goIdle(d);
        } else if (d.stage > 3) {
            goIdle(d);
            d.animStep = 0;
        }
    }
    d.touched = 0;
}

void invisiblePentagramUpdate(Fight& ctx, ServerObject& p) {
    TransporterData& d = dataOf(p);
    if (d.touched && partnerOf(ctx.world, p) && p.hasFlag(ENABLED))
        teleportOccupants(ctx.world, p, false, ctx.frame);
    d.touched = 0;
}

void teleportOccupants(World& w, ServerObject& p, bool withEffects, std::uint32_t frame) {
    if (!p.transporterData)
        return;
    ServerObject* partner = partnerOf(w, p);
    if (partner == nullptr)
        return;
    occupants.clear();
    const float r = p.shapeRadius;
    const GridBox box{p.x - r, p.y - r, p.x + r, p.y + r};
    w.objectGrid.query(box, ObjectGrid::CellList::Box, [&](ServerObject& o) {
        if (&o != &p && !o.hasClass(IMMOBILE | MONSTERGENERATOR))
            occupants.push_back(o.id);
        return true;
    });
    const float tx = partner->x, ty = partner->y;
    for (std::uint32_t id : occupants) {
        ServerObject* o = w.objectById(id);
        if (o == nullptr)
            continue;
        if (withEffects) {
            w.queuePointMessage(qor::net::FxTeleport::kCode, o->x, o->y);
            w.playSound(147, *o); // "TeleportOut"
        }
        // The guarded teleport: an anchored or frozen object stays, and
        // outside solo games only creatures go.
        w.teleportObject(*o, frame, tx, ty);
        if (withEffects) {
            w.queuePointMessage(qor::net::FxTeleport::kCode, o->x, o->y);
            w.playSound(147, *o);
        }
    }
}

} // namespace qor::server
