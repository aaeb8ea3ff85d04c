// The missiles of a unit's ranged weapons: a wand's shots, a thrown chakram,
// and the arrows and bolts of bows and crossbows with their quivers,
// including the reload when a quiver runs dry. The player update (and an
// NPC's attack) calls these at the moment of the animation that lets go;
// what the missiles do in flight and on contact belongs to the missile pass.

#include "server/items/inventory.h"
#include "server/items/item_modifiers.h"
#include "server/items/item_names.h"
#include "server/players/awards.h"
#include "server/spells/ability_rules.h"
#include "server/world/directions.h"
#include "server/world/fight.h"
#include "server/world/object_records.h"
#include "server/world/world.h"

#include "qor/tables/modifier_db.h"
#include "qor/things/thing_db.h"

#include <cstdint>
#include <string_view>
#include <utility>

namespace qor::server {

namespace {

using namespace object_flag;
using namespace object_class;

constexpr std::uint32_t soundDepletedWand = 222;
constexpr std::uint32_t soundExertion = 323; // "HumanMaleExertionHeavy"
constexpr std::uint32_t soundBowShoot = 885;
constexpr std::uint32_t soundCrossBowShoot = 886;
constexpr std::uint32_t soundBowEmpty = 887;
constexpr std::uint32_t soundCrossBowEmpty = 888;
constexpr std::uint32_t soundChakramThrow = 891;

constexpr std::uint32_t flagQuiver = 0x2;
constexpr std::uint32_t flagBow = 0x4;
constexpr std::uint32_t flagCrossBow = 0x8;
constexpr std::uint32_t flagRoundChakram = 0x40;

struct Point {
    float x = 0, y = 0;
};

// Radius + 4 units ahead of the shooter along its facing, worked out in
// double precision; a wand adds the shooter's own velocity.
Point launchPoint(const ServerObject& shooter, bool withVelocity) {
    const DirectionVector d = directionVector(static_cast<std::uint8_t>(shooter.facing));
    const double reach = static_cast<double>(shooter.shapeRadius) + 4.0;
    Point p{static_cast<float>(static_cast<double>(shooter.x) + static_cast<double>(d.x) * reach),
            static_cast<float>(static_cast<double>(shooter.y) + static_cast<double>(d.y) * reach)};
    if (withVelocity) {
        p.x += shooter.vx;
        p.y += shooter.vy;
    }
    return p;
}

bool clearLine(World& w, std::uint32_t mask, const ServerObject& from, Point to) {
    return w.seams->motion->traceRay(w, mask, from.x, from.y, to.x, to.y);
}

// A missile of the shooter's, ready to fly from `at` with the facing given.
ServerObject* makeMissile(Fight& ctx, ServerObject& shooter, std::string_view type, Point at, std::uint16_t facing) {
    ServerObject* m = ctx.world.createObject(*ctx.things, type, at.x, at.y);
    if (!m)
        return nullptr;
    m->ownerId = shooter.id;
    m->flags |= ACTIVE;
    m->createdFrame = ctx.frame;
    m->facing = facing;
    m->newX = at.x;
    m->newY = at.y;
    m->resendMask = -1;
    const DirectionVector d = directionVector(static_cast<std::uint8_t>(facing));
    m->vx = d.x * m->speed;
    m->vy = d.y * m->speed;
    return m;
}

void reportCharges(World& w, const ServerObject& holder, const ServerObject& item) {
    w.queueForPlayer(holder, {0x64, static_cast<std::uint8_t>(item.id), static_cast<std::uint8_t>(item.id >> 8),
                              item.charges, item.maxCharges});
}

// An item leaves the holder's hands and inventory, with its reports.
void takeFromHand(Fight& ctx, ServerObject& holder, ServerObject& item) {
    Items::of(ctx).unequip(holder, item, true, true);
    ctx.world.queueForPlayer(holder, dropReport(item.id, item.typeId));
    eraseId(holder.inventory, item.id);
}

bool isQuest(const World& w) {
    return (w.flags & world_flag::Quest) != 0;
}

} // namespace

bool Fight::wandShot(ServerObject& shooter, ServerObject& wand) {
    World& w = world;
    if (!wand.wandMissile)
        return false;
    if (wand.maxCharges > 0 && wand.charges == 0) {
        w.seams->sound->playSound(w, shooter, soundDepletedWand);
        return false;
    }
    // A readiness bonus at or above the wand's delay leaves no wait at all
    // (it never makes the wait endless).
    const std::int64_t wait =
        static_cast<std::int64_t>(wand.chargeDelay) - static_cast<std::int64_t>(wandDelayBonus(modifiers, wand));
    if (static_cast<std::int64_t>(static_cast<std::uint32_t>(frame - wand.lastUse)) < wait)
        return false;
    Point at = launchPoint(shooter, true);
    if (!clearLine(w, 5, shooter, at))
        at = {shooter.x, shooter.y};
    const std::string_view type = atomName(wand.wandMissile);
    if (things && things->find(type)) {
        const int turns = wand.multiShot ? 3 : 1;
        for (int i = 0; i < turns; ++i) {
            const int turn = i == 0 ? 0 : (i == 1 ? 8 : -8);
            const auto facing = static_cast<std::uint16_t>((static_cast<int>(shooter.facing) + turn) & 0xFF);
            if (ServerObject* m = makeMissile(*this, shooter, type, at, facing)) {
                m->vx += shooter.vx;
                m->vy += shooter.vy;
            }
        }
    }
    wand.lastUse = frame;
    w.seams->sound->playSound(w, shooter, wand.wandSound);
    if (wand.maxCharges > 0) {
        --wand.charges;
        wand.chargePercent = wand.charges * 100 / wand.maxCharges;
        reportCharges(w, shooter, wand);
    }
    return true;
}

bool Fight::throwChakram(ServerObject& thrower, ServerObject& chakram) {
    World& w = world;
    const bool round = weaponBitOf(chakram) == flagRoundChakram;
    const Point at = launchPoint(thrower, false);
    if (!clearLine(w, round ? 5 : 4, thrower, at)) {
        w.seams->sound->playSound(w, thrower, soundExertion);
        return false;
    }
    const std::string_view type = round ? "RoundChakramInMotion" : "FanChakramInMotion";
    if (!things || !things->find(type))
        return false;
    ServerObject* m = makeMissile(*this, thrower, type, at, thrower.facing);
    if (!m)
        return false;
    m->flags |= AIRBORNE;
    m->team = thrower.team;
    m->modifiers = chakram.modifiers;
    w.seams->sound->playSound(w, thrower, soundChakramThrow);
    if (round) {
        takeFromHand(*this, thrower, chakram);
        chakram.holderId = m->id;
        w.changeOwner(m, chakram);
        m->inventory.push_back(chakram.id);
        ChakramData& c = m->chakramData ? *m->chakramData : m->chakramData.make();
        c = ChakramData{};
        c.bounces = 4;
        c.state = 2;
        c.returnX = thrower.x;
        c.returnY = thrower.y;
    } else if (chakram.endlessCharges == 0) {
        const std::uint8_t before = chakram.charges;
        --chakram.charges;
        if (before == 1) {
            takeFromHand(*this, thrower, chakram);
            chakram.holderId = 0;
            w.deleteObject(chakram);
        } else {
            reportCharges(w, thrower, chakram);
        }
    }
    return true;
}

bool Fight::bowShot(ServerObject& shooter, ServerObject& bow) {
    World& w = world;
    const std::uint32_t flag = weaponBitOf(bow);
    for (std::uint32_t id : shooter.inventory) {
        ServerObject* q = w.objectById(id);
        if (q && q->hasFlag(EQUIPPED) && (weaponBitOf(*q) & flagQuiver) && (q->charges != 0 || q->endlessCharges)) {
            shootArrow(shooter, q, bow, flag);
            return true;
        }
    }
    if (isQuest(w) && flag == flagBow)
        shootArrow(shooter, nullptr, bow, flag);
    if (!shooter.hasClass(PLAYER) || !shooter.playerData)
        return false;
    bool told = false;
    const std::vector<std::uint32_t> carried = shooter.inventory;
    for (std::uint32_t id : carried) {
        ServerObject* q = w.objectById(id);
        if (!q || !(weaponBitOf(*q) & flagQuiver))
            continue;
        if (Items::of(*this).equipWeapon(shooter, *q, true, false)) {
            w.queueForPlayer(shooter, informStringMessage("pattack.c:ReloadQuiver", 0));
            told = true;
        }
        break;
    }
    if (!told && !(isQuest(w) && flag == flagBow)) {
        w.queueForPlayer(shooter, informStringMessage("pattack.c:NoQuiver", 0));
        told = true;
    }
    if (told) {
        if (flag == flagBow && !isQuest(w))
            w.seams->sound->playSound(w, shooter, soundBowEmpty);
        else if (flag == flagCrossBow)
            w.seams->sound->playSound(w, shooter, soundCrossBowEmpty);
    }
    w.setPlayerAction(shooter, 13, frame);
    return false;
}

void Fight::shootArrow(ServerObject& shooter, ServerObject* quiver, ServerObject& bow, std::uint32_t bowFlag) {
    World& w = world;
    const Point at = launchPoint(shooter, false);
    if (!clearLine(w, 5, shooter, at))
        return;
    const std::string_view type = !quiver ? "WeakArcherArrow" : (bowFlag == flagBow ? "ArcherArrow" : "ArcherBolt");
    ServerObject* arrow = things ? w.createObject(*things, type, at.x, at.y) : nullptr;
    if (arrow) {
        arrow->ownerId = shooter.id;
        arrow->flags |= ACTIVE | AIRBORNE;
        arrow->createdFrame = frame;
        arrow->facing = shooter.facing;
        arrow->newX = at.x;
        arrow->newY = at.y;
        arrow->resendMask = -1;
        if (quiver)
            arrow->modifiers = quiver->modifiers;
        missileModifiers(modifiers, bow, *arrow);
        const DirectionVector d = directionVector(static_cast<std::uint8_t>(shooter.facing));
        arrow->vx = d.x * arrow->speed;
        arrow->vy = d.y * arrow->speed;
    }
    if (quiver && quiver->endlessCharges == 0 && shooter.hasClass(PLAYER) && shooter.playerData) {
        --quiver->charges;
        reportCharges(w, shooter, *quiver);
        if (quiver->charges == 0) {
            takeFromHand(*this, shooter, *quiver);
            quiver->holderId = 0;
            w.deleteObject(*quiver);
        }
    }
    w.seams->sound->playSound(w, shooter, bowFlag == flagBow ? soundBowShoot : soundCrossBowShoot);
}

// The attack seams of the player update and of an NPC's attack.

void AbilityRules::fireStaff(Fight& ctx, ServerObject& holder, ServerObject& staff) {
    ctx.wandShot(holder, staff);
}

void AbilityRules::throwWeapon(Fight& ctx, ServerObject& unit, ServerObject& weapon) {
    ctx.throwChakram(unit, weapon);
}

void AbilityRules::shoot(Fight& ctx, ServerObject& unit, ServerObject& weapon) {
    ctx.bowShot(unit, weapon);
}

} // namespace qor::server
