#include "server/devices/update_dispatch.h"
#include "server/devices/device_rules.h"

#include "server/devices/blasts.h"
#include "server/devices/die_handlers.h"
#include "server/devices/elevators.h"
#include "server/devices/generators.h"
#include "server/devices/movers.h"
#include "server/devices/obelisks.h"
#include "server/devices/pentagrams.h"
#include "server/devices/sentry_globes.h"
#include "server/devices/shooting_skulls.h"
#include "server/devices/steam_pipes.h"
#include "server/devices/triggers.h"
#include "server/world/directions.h"
#include "server/world/object_changes.h"
#include "server/world/script_host.h"
#include "server/world/simulation.h"
#include "server/world/world.h"
#include "server/world/world_sounds.h"

#include "qor/core/float_to_int.h"
#include "qor/core/random.h"
#include "qor/net/game_messages.h"
#include "qor/things/thing_db.h"

#include <cmath>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

constexpr std::uint8_t fxSmokeBlast = qor::net::FxSmokeBlast::kCode;

// The left-over of the spider-summoning spell: a small spider every 1 to 5
// frames for 90 frames.
void arachnaphobiaUpdate(Fight& ctx, ServerObject& o) {
    World& w = ctx.world;
    if (o.timer < ctx.frame && ctx.things) {
        if (ServerObject* spider = w.spawnObject(*ctx.things, "SmallSpider", ctx.frame, o.x, o.y))
            spider->ownerId = o.ownerId;
        o.timer = ctx.frame + static_cast<std::uint32_t>(qor::uniformInt(ctx.rng, 1, 5));
    }
    if (ageOf(ctx, o) > 90)
        removeObject(w, o);
}

void blackPowderBurnUpdate(Fight& ctx, ServerObject& o) {
    if (o.timer == o.createdFrame)
        o.timer = ctx.frame + 3;
    else if (o.timer == ctx.frame)
        ctx.world.damageAt(ctx, 1, 1, &o, nullptr, false, o.x, o.y, 15, 15);
    else if (ageOf(ctx, o) > 59)
        removeObject(ctx.world, o);
}

void expireUpdate(Fight& ctx, ServerObject& o) {
    if (ctx.frame < o.createdFrame || o.timer < ctx.frame)
        removeObject(ctx.world, o);
}

void fistUpdate(Fight& ctx, ServerObject& o) {
    World& w = ctx.world;
    if (o.z <= 0 && !o.hasFlag(MARKED)) {
        w.playSound(48, o); // "FistHit"
        o.flags |= MARKED;
        const float r = o.shapeRadius;
        w.queuePointMessage(fxSmokeBlast, o.x + r, o.y);
        w.queuePointMessage(fxSmokeBlast, o.x - r, o.y);
        w.queuePointMessage(fxSmokeBlast, o.x, o.y + r);
        w.seams->sound->shakeScreens(w, o.x, o.y, 30);
    }
    if (o.z >= 200 && o.hasFlag(MARKED))
        removeObject(w, o);
    if (ageOf(ctx, o) > 90)
        removeObject(w, o);
}

// Cleansing flames go out at a wall between them and where they were cast,
// at their time, or once they stop moving.
void flameCleanseUpdate(Fight& ctx, ServerObject& o) {
    World& w = ctx.world;
    const bool clear = w.seams->motion->traceRay(w, 0x41, o.targetX, o.targetY, o.x, o.y);
    const bool movedX = o.x != o.prevX;
    const bool movedY = o.y != o.prevY;
    o.prevX = o.x;
    o.prevY = o.y;
    if (ctx.frame >= o.timer || !clear) {
        removeObject(w, o);
        return;
    }
    if (!movedX && ageOf(ctx, o) > 3 && !movedY)
        removeObject(w, o);
}

void lifetimeUpdate(Fight& ctx, ServerObject& o) {
    if (static_cast<std::int64_t>(ageOf(ctx, o)) <= o.param)
        return;
    // Its die handler runs once: one that leaves the object in the world
    // (marked dead) would otherwise run again every frame.
    if (o.hasFlag(DEAD))
        return;
    o.flags |= DEAD;
    die(ctx, o);
}

void loopAndDamageUpdate(ServerObject& o) {
    if (o.hasFlag(ENABLED))
        o.flags &= ~NO_COLLIDE;
    else
        o.flags |= NO_COLLIDE;
}

void meteorShowerUpdate(Fight& ctx, ServerObject& o) {
    World& w = ctx.world;
    if (ageOf(ctx, o) > 149) {
        removeObject(w, o);
        return;
    }
    if (ctx.frame < o.timer)
        return;
    const int direction = qor::uniformInt(ctx.rng, 0, 255);
    const float f = randomFloat(ctx.rng, 4, 12);
    const DirectionVector v = directionVector(static_cast<std::uint8_t>(direction));
    const float tx = o.x + v.x * (f * f);
    const float ty = o.y + v.y * (f * f);
    if (w.seams->motion->traceRay(w, 9, o.x, o.y, tx, ty) && ctx.things && ctx.things->find("Meteor")) {
        if (ServerObject* m = w.createObject(*ctx.things, "Meteor", tx, ty)) {
            m->ownerId = o.id;
            m->flags |= ACTIVE;
            m->createdFrame = ctx.frame;
            m->param = o.param;
            m->stateBits |= 0x20;
            if (m->z != 255)
                setHeight(*m, 255);
            m->vz = -8;
        }
    }
    o.timer = ctx.frame + static_cast<std::uint32_t>(qor::uniformInt(ctx.rng, 4, 8));
}

void meteorUpdate(Fight& ctx, ServerObject& o) {
    World& w = ctx.world;
    if (o.z > 0)
        return;
    w.playSound(87, o); // "MeteorHit"
    w.seams->sound->shakeScreens(w, o.x, o.y, 10);
    if (ctx.things && ctx.things->find("MeteorExplode")) {
        if (ServerObject* blast = w.createObject(*ctx.things, "MeteorExplode", o.x, o.y))
            blast->flags |= ACTIVE;
    }
    w.damageAt(ctx, o.param, 7, w.owningPlayer(&o), nullptr, false, o.x, o.y, 80, 30);
    removeObject(w, o);
}

// The owner of a spell's object, destroyed or not (objectById hides destroyed ones).
ServerObject* ownerOf(World& w, const ServerObject& o) {
    if (o.ownerId == 0)
        return nullptr;
    const auto it = w.objects.find(o.ownerId);
    return it == w.objects.end() ? nullptr : &it->second;
}

// The cursor point of a player, truncated; false when it lies off the grid.
bool cursorCell(const ServerObject& owner, float& x, float& y) {
    const std::int32_t cx = qor::floatToInt32(owner.playerData->cursorX);
    const std::int32_t cy = qor::floatToInt32(owner.playerData->cursorY);
    x = static_cast<float>(cx);
    y = static_cast<float>(cy);
    constexpr float perCell = 1.0f / 85.0f;
    if (cx < 0 || cy < 0)
        return false;
    return static_cast<std::int32_t>(x * perCell) <= 69 && static_cast<std::int32_t>(y * perCell) <= 69;
}

void moonglowUpdate(Fight& ctx, ServerObject& o) {
    World& w = ctx.world;
    ServerObject* owner = ownerOf(w, o);
    if (owner == nullptr) {
        removeObject(w, o);
        return;
    }
    if (!owner->playerData)
        return;
    if (owner->destroyed() || ageOf(ctx, o) > 9000) {
        removeObject(w, o);
        w.endEnchantment(*owner, 1); // "ENCHANT_MOONGLOW"
        return;
    }
    float x = 0, y = 0;
    if (cursorCell(*owner, x, y))
        w.seams->map->placeObject(w, o, x, y, ctx.frame);
}

void switchUpdate(ServerObject& o, World& w) {
    if (o.hasFlag(ENABLED)) {
        const bool wasOff = o.hasFlag(NO_COLLIDE);
        o.flags &= ~NO_COLLIDE;
        if (o.collides && wasOff)
            w.seams->motion->queueContact(w, o);
        return;
    }
    if (o.animState == 0) {
        o.resendMask = -1;
        o.animState = 1;
    }
    o.flags |= NO_COLLIDE;
}

void telekinesisUpdate(Fight& ctx, ServerObject& o) {
    World& w = ctx.world;
    ServerObject* owner = ownerOf(w, o);
    if (owner == nullptr) {
        removeObject(w, o);
        return;
    }
    if (owner->playerData && !owner->hasFlag(DEAD | DESTROYED) && ageOf(ctx, o) <= 600) {
        const float x = static_cast<float>(qor::floatToInt32(owner->playerData->cursorX));
        const float y = static_cast<float>(qor::floatToInt32(owner->playerData->cursorY));
        if (w.seams->motion->traceRay(w, 5, owner->x, owner->y, x, y))
            w.seams->map->teleport(w, o, x, y, ctx.frame);
        return;
    }
    if (ctx.things)
        w.playSoundNamed(spellSound(*ctx.things, 127, 2), *owner); // the telekinesis spell's off sound
    removeObject(w, o);
    w.endEnchantment(*owner, 24); // "ENCHANT_TELEKINESIS"
}

void undeadKillerUpdate(Fight& ctx, ServerObject& o) {
    World& w = ctx.world;
    if (w.seams->lasting->lastingSpellEnding(w, static_cast<std::uint32_t>(o.param)) || ctx.frame - o.timer > 70)
        removeObject(w, o);
}

void waterBarrelUpdate(Fight& ctx, ServerObject& o) {
    World& w = ctx.world;
    const std::uint32_t age = ageOf(ctx, o);
    if (age == 8) {
        bool putOut = false;
        const GridBox box{o.x - 40, o.y - 40, o.x + 40, o.y + 40};
        w.objectGrid.query(box, ObjectGrid::CellList::Box, [&](ServerObject& fire) {
            if (!fire.hasClass(FIRE))
                return true;
            const float dx = fire.x - o.x, dy = fire.y - o.y;
            if (std::sqrt(dx * dx + dy * dy) - fire.shapeRadius <= 40) {
                removeObject(w, fire);
                putOut = true;
            }
            return true;
        });
        if (putOut)
            w.playSound(283, o); // "FireExtinguish"
    } else if (age > 29) {
        removeObject(w, o);
    }
}

} // namespace

std::uint32_t ageOf(const Fight& ctx, const ServerObject& object) {
    return ctx.frame - object.createdFrame;
}

void removeObject(World& world, ServerObject& object) {
    noteDeletion(world, object);
}

void runUpdateHandler(Fight& ctx, ServerObject& o) {
    World& w = ctx.world;
    switch (atomId(o.updateAtom)) {
        case atom::ArachnaphobiaUpdate:
            arachnaphobiaUpdate(ctx, o);
            break;
        case atom::BallUpdate:
            w.seams->mode->ballUpdate(ctx, o);
            break;
        case atom::BlackPowderBarrelUpdate:
            blackPowderBarrelUpdate(ctx, o);
            break;
        case atom::BlackPowderBurnUpdate:
            blackPowderBurnUpdate(ctx, o);
            break;
        case atom::BlowUpdate:
            blowUpdate(ctx, o);
            break;
        case atom::BreakAndRemoveUpdate:
            breakAndRemoveUpdate(ctx, o);
            break;
        case atom::BreakUpdate:
            breakUpdate(ctx, o, true);
            break;
        case atom::CrownUpdate:
            w.seams->mode->crownUpdate(ctx, o);
            break;
        case atom::ElevatorShaftUpdate:
            elevatorShaftUpdate(ctx, o);
            break;
        case atom::ElevatorUpdate:
            elevatorUpdate(ctx, o);
            break;
        case atom::ExpireUpdate:
            expireUpdate(ctx, o);
            break;
        case atom::FistUpdate:
            fistUpdate(ctx, o);
            break;
        case atom::FlagUpdate:
            w.seams->mode->flagUpdate(ctx, o);
            break;
        case atom::FlameCleanseUpdate:
            flameCleanseUpdate(ctx, o);
            break;
        case atom::GlyphChainUpdate:
            w.seams->spell->springGlyph(ctx, o, nullptr);
            break;
        case atom::InvisiblePentagramUpdate:
            invisiblePentagramUpdate(ctx, o);
            break;
        case atom::LifetimeUpdate:
            lifetimeUpdate(ctx, o);
            break;
        case atom::LoopAndDamageUpdate:
            loopAndDamageUpdate(o);
            break;
        case atom::MeteorShowerUpdate:
            meteorShowerUpdate(ctx, o);
            break;
        case atom::MeteorUpdate:
            meteorUpdate(ctx, o);
            break;
        case atom::MonsterGeneratorUpdate:
            generatorUpdate(ctx, o);
            break;
        case atom::MoonglowUpdate:
            moonglowUpdate(ctx, o);
            break;
        case atom::MoverUpdate:
            moverUpdate(ctx, o);
            break;
        case atom::ObeliskUpdate:
            obeliskUpdate(ctx, o);
            break;
        case atom::OneSecondDieUpdate:
            if (ageOf(ctx, o) > 29)
                removeObject(w, o);
            break;
        case atom::OpenUpdate:
            breakUpdate(ctx, o, false);
            break;
        case atom::PentagramUpdate:
            pentagramUpdate(ctx, o);
            break;
        case atom::SelfDestructUpdate:
            if (ageOf(ctx, o) > 2)
                removeObject(w, o);
            break;
        case atom::SentryGlobeUpdate:
            sentryGlobeUpdate(ctx, o);
            break;
        case atom::SkullUpdate:
            skullUpdate(ctx, o);
            break;
        case atom::SmallToxicCloudUpdate:
            toxicCloudUpdate(ctx, o, false, 35);
            break;
        case atom::SwitchUpdate:
            switchUpdate(o, w);
            break;
        case atom::TelekinesisUpdate:
            telekinesisUpdate(ctx, o);
            break;
        case atom::ToggleUpdate:
            toggleUpdate(ctx, o);
            break;
        case atom::ToxicCloudUpdate:
            toxicCloudUpdate(ctx, o, true, 75);
            break;
        case atom::TrapDoorUpdate:
            trapDoorUpdate(ctx, o);
            break;
        case atom::TriggerUpdate:
            triggerUpdate(ctx, o);
            break;
        case atom::UndeadKillerUpdate:
            undeadKillerUpdate(ctx, o);
            break;
        case atom::WaterBarrelUpdate:
            waterBarrelUpdate(ctx, o);
            break;
        default: // no handler, a missile's (run by the missile code) or an unknown name
            break;
    }
}

void DeviceRules::runUpdateHandler(Fight& ctx, ServerObject& object) {
    qor::server::runUpdateHandler(ctx, object);
}

} // namespace qor::server
