#include "server/devices/die_handlers.h"
#include "server/world/rock_pieces.h"

#include "server/devices/generators.h"
#include "server/devices/update_dispatch.h"
#include "server/world/object_changes.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include "qor/core/float_to_int.h"
#include "qor/core/random.h"
#include "qor/net/game_messages.h"
#include "qor/things/thing_db.h"

#include <array>
#include <string_view>

namespace qor::server {

using namespace object_flag;

namespace {

constexpr std::uint8_t fxSmokeBlast = qor::net::FxSmokeBlast::kCode;

void polypDie(Fight& ctx, ServerObject& o) {
    World& w = ctx.world;
    if (ctx.things) {
        if (ServerObject* cloud = w.spawnObject(*ctx.things, "ToxicCloud", ctx.frame, o.x, o.y))
            cloud->param = qor::floatToInt32(static_cast<double>(w.gameNumber("ToxicCloudLifetime")) * 30);
    }
    w.playSound(284, o); // "PolypExplode"
    removeObject(w, o);
}

void markerDie(Fight& ctx, ServerObject& o) {
    World& w = ctx.world;
    ServerObject* player = w.owningPlayer(&o);
    if (player && player->playerData) {
        for (std::uint32_t& id : player->playerData->markerIds) {
            if (id == o.id) {
                id = 0;
                break;
            }
        }
    }
    w.queuePointMessage(fxSmokeBlast, o.x, o.y);
    removeObject(w, o);
}

void boulderDie(Fight& ctx, ServerObject& o) {
    World& w = ctx.world;
    w.playSound(757, o); // "WallDestroyedStone"
    w.queuePointMessage(fxSmokeBlast, o.x, o.y);
    const int n = qor::uniformInt(ctx.rng, 20, 30);
    for (int i = 0; i < n; ++i) {
        float x = o.x, y = o.y;
        w.seams->motion->clearPointNear(w, ctx.rng, x, y, 30);
        if (!ctx.things)
            return;
        const RockPiece& row = rockPieces[w.rockIndex % rockPieces.size()];
        ServerObject* piece = w.spawnObject(*ctx.things, row.type, ctx.frame, x, y);
        if (piece == nullptr)
            return;
        setHeight(*piece, randomFloat(ctx.rng, 10, 70));
        piece->flags |= BOUNCY;
        piece->vz = randomFloat(ctx.rng, -2, 0);
        piece->bounce = row.bounce;
        w.seams->motion->pushAway(w, *piece, o.x, o.y, randomFloat(ctx.rng, 5, 20));
        piece->decayFrame = ctx.frame + static_cast<std::uint32_t>(qor::uniformInt(ctx.rng, 45, 75)) * 30;
        w.rockIndex = (w.rockIndex % rockPieces.size() + 1) % rockPieces.size();
    }
    removeObject(w, o);
}

void spawnObjectDie(Fight& ctx, ServerObject& o) {
    World& w = ctx.world;
    if (ctx.things && o.dieCreates)
        w.spawnObject(*ctx.things, atomName(o.dieCreates), ctx.frame, o.x, o.y);
    w.playSound(o.dieSound, o);
}

} // namespace

void die(Fight& ctx, ServerObject& o) {
    World& w = ctx.world;
    const std::string_view handler = atomName(o.dieHandler);
    if (handler == "PolypDie") {
        polypDie(ctx, o);
    } else if (handler == "GlyphDie") {
        if (ctx.things)
            w.seams->spell->springGlyph(ctx, o, nullptr);
    } else if (handler == "ArmorDie" || handler == "WeaponDie") {
        if (ctx.things)
            w.seams->item->reportItemBreak(ctx, o);
        w.deleteObject(o);
    } else if (handler == "MarkerDie") {
        markerDie(ctx, o);
    } else if (handler == "ImpEggDie") {
        w.playSound(764, o); // "EggBreak"
        o.flags |= NO_COLLIDE;
    } else if (handler == "BoulderDie") {
        boulderDie(ctx, o);
    } else if (handler == "GameBallDie") {
        w.seams->mode->ballDie(ctx, o);
    } else if (handler == "SpawnObjectDie") {
        spawnObjectDie(ctx, o);
        o.flags |= DEAD;
    } else if (handler == "CreateObjectDie") {
        spawnObjectDie(ctx, o);
        w.deleteObject(o);
    } else if (handler == "MonsterGeneratorDie") {
        generatorDies(ctx, o);
    } else {
        w.deleteObject(o);
    }
}

} // namespace qor::server
