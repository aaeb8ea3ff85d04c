#include "server/spells/spell_operations.h"

#include "server/combat/enchantments.h"
#include "server/motion/wall_grid.h"
#include "server/spells/spell_requests.h"
#include "server/world/directions.h"
#include "server/world/fight.h"
#include "server/world/object_grid.h"
#include "server/world/player_data.h"
#include "server/world/server_object.h"
#include "server/world/simulation.h"
#include "server/world/world.h"
#include "server/world/world_services.h"
#include "server/world/world_sounds.h"

#include "qor/core/float_to_int.h"
#include "qor/core/random.h"
#include "qor/core/rounding.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

constexpr std::uint8_t fxCounterspellExplosion = 0x87;
constexpr std::uint32_t missileSubclassCounterspell = 0x1;
constexpr std::uint32_t flagCounterable = 0x40000;
constexpr std::uint32_t damageImpact = 11;

GridBox squareAbout(float x, float y, float half) {
    return GridBox{x - half, y - half, x + half, y + half};
}

// The objects whose centre (or, for `bounds`, whose box) lies in a square,
// gathered before anyone acts on them. Missiles are found by their centres.
std::vector<ServerObject*> objectsNear(World& world, const GridBox& box,
                                       ObjectGrid::CellList list = ObjectGrid::CellList::Centre) {
    std::vector<ServerObject*> found;
    world.objectGrid.query(box, list, [&](ServerObject& o) {
        found.push_back(&o);
        return true;
    });
    return found;
}

bool strictlyWithin(const ServerObject& o, float x, float y, float radius) {
    const float dx = o.x - x, dy = o.y - y;
    return dx * dx + dy * dy < radius * radius;
}

bool boundsMeet(const ServerObject& o, const GridBox& box) {
    const float r = o.shapeKind == 2 ? o.shapeRadius : (o.shapeKind == 3 ? std::max(o.shapeWidth, o.shapeHeight) : 0);
    return o.x + r >= box.minX && o.x - r <= box.maxX && o.y + r >= box.minY && o.y - r <= box.maxY;
}

const qor::things::ThingDb* thingsOf(const Fight& fight) {
    return fight.things ? fight.things : fight.world.thingDb;
}

} // namespace

float readFloatTruncated(std::string_view text) {
    // The digits are gathered exactly and scaled with the processor's own
    // arithmetic, so that the thread's rounding decides the last bit.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    std::uint64_t digits = 0;
    int exponent = 0;
    bool any = false;
    const auto digit = [&](char c) { return c >= '0' && c <= '9'; };
    for (; i < text.size() && digit(text[i]); ++i, any = true) {
        if (digits < 100000000000000000ull)
            digits = digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
        else
            ++exponent;
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && digit(text[i]); ++i, any = true) {
            if (digits < 100000000000000000ull) {
                digits = digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
                --exponent;
            }
        }
    }
    if (!any)
        return 0;
    if (i + 1 < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool down = false;
        if (text[j] == '-' || text[j] == '+')
            down = text[j++] == '-';
        int e = 0;
        for (; j < text.size() && digit(text[j]); ++j)
            e = std::min(e * 10 + (text[j] - '0'), 1000);
        exponent += down ? -e : e;
    }
    exponent = std::clamp(exponent, -400, 400);
    qor::RoundingScope towardZero(true);
    double value = static_cast<double>(digits);
    double scale = 1;
    for (int k = 0; k < (exponent < 0 ? -exponent : exponent); ++k)
        scale *= 10;
    value = exponent < 0 ? value / scale : value * scale;
    const auto result = static_cast<float>(value);
    return negative ? -result : result;
}

namespace Spells {

bool launchMagic(Fight& fight, ServerObject& caster, ServerObject* target, std::uint32_t spell) {
    World& w = fight.world;
    const qor::things::ThingDb* things = thingsOf(fight);
    if (!target) {
        RayPoint point{};
        const RayPoint* pointer = nullptr;
        if (caster.playerData) {
            point = RayPoint{caster.playerData->cursorX, caster.playerData->cursorY};
            pointer = &point;
        }
        const qor::things::SpellRecord* record = things ? things->spell(spell) : nullptr;
        target = w.spellTarget(pointer, &caster, record ? record->flags : 0, 0, &caster, 600);
    }
    const DirectionVector facing = directionVector(static_cast<std::uint8_t>(caster.facing));
    const float reach = 4 + caster.shapeRadius;
    const float sx = caster.x + facing.x * reach + caster.vx;
    const float sy = caster.y + facing.y * reach + caster.vy;
    if (!w.seams->motion->traceRay(w, 5, caster.x, caster.y, sx, sy))
        return false;
    if (!things || !things->find("Magic"))
        return false;
    ServerObject* magic = w.createObject(*things, "Magic", sx, sy);
    if (!magic)
        return false;
    magic->ownerId = caster.id;
    // The sender: the spell reaches its target only while the sender lives.
    magic->spellTargetId = caster.id;
    magic->homingTargetId = target ? target->id : 0;
    magic->carriedSpell = static_cast<std::int32_t>(spell);
    magic->param = spellLevel(w, caster, spell);
    magic->flags |= ACTIVE;
    magic->createdFrame = magic->timer = fight.frame;
    magic->facing = caster.facing;
    magic->vx = facing.x * magic->speed + caster.vx;
    magic->vy = facing.y * magic->speed + caster.vy;
    magic->newX = sx;
    magic->newY = sy;
    if (caster.enchantments & (1u << enchant::INFRAVISION))
        w.enchant(*magic, enchant::INFRAVISION, caster.enchantFrames[enchant::INFRAVISION],
                  caster.enchantPower[enchant::INFRAVISION]);
    magic->resendMask = -1;
    w.playSoundNamed(spellSound(*things, spell, 0), caster);
    return true;
}

void reflectSweep(Fight& fight, float x, float y, float radius, ServerObject& caster) {
    World& w = fight.world;
    for (ServerObject* o : objectsNear(w, squareAbout(x, y, radius)))
        if (strictlyWithin(*o, x, y, radius))
            w.seams->collision->reflectMissile(fight, *o, caster, fight.frame);
}

void quakeSweep(Fight& fight, float x, float y, float radiusSquared, float reach, float amount, ServerObject& caster,
                ServerObject* attacker) {
    World& w = fight.world;
    const float half = std::sqrt(radiusSquared);
    for (ServerObject* o : objectsNear(w, squareAbout(x, y, half))) {
        const float dx = o->x - x, dy = o->y - y;
        if (!(dx * dx + dy * dy < radiusSquared) || o == &caster || o->hasFlag(AIRBORNE) || o->health == 0)
            continue;
        const float share = (1 - edgeDistance(*o, caster) / reach) * amount;
        w.damage(fight, *o, attacker ? attacker : &caster, attacker ? caster.id : 0, qor::floatToInt32(share),
                 damageImpact);
    }
}

void doorOwnerSweep(Fight& fight, const GridBox& box, std::uint32_t ownerId, std::uint32_t frame) {
    World& w = fight.world;
    for (ServerObject* o : objectsNear(w, box, ObjectGrid::CellList::Box)) {
        if (!(o->classes & DOOR) || !boundsMeet(*o, box))
            continue;
        o->ownerId = ownerId;
        o->timer = frame;
    }
}

ServerObject* nearestDoor(Fight& fight, ServerObject& caster, float& bestDistance) {
    World& w = fight.world;
    const GridBox box = squareAbout(caster.x, caster.y, 150);
    ServerObject* best = nullptr;
    for (ServerObject* o : objectsNear(w, box, ObjectGrid::CellList::Box)) {
        if (!(o->classes & DOOR) || !boundsMeet(*o, box))
            continue;
        const float dx = o->x - caster.x, dy = o->y - caster.y;
        const float d = dx * dx + dy * dy;
        if (d > 22500 || d >= bestDistance)
            continue;
        const qor::DirectionStep offset = circleOffset32(o->doorCurrentSwing);
        const float tx = o->x + static_cast<float>(offset.x / 2);
        const float ty = o->y + static_cast<float>(offset.y / 2);
        if (!w.seams->motion->traceRay(w, 0, caster.x, caster.y, tx, ty))
            continue;
        best = o;
        bestDistance = d;
    }
    return best;
}

void counterMissile(Fight& fight, ServerObject& missile) {
    World& w = fight.world;
    if (!(missile.classes & MISSILE) || !(missile.subclasses & missileSubclassCounterspell))
        return;
    if (missile.destroyed() || missile.deleted)
        return;
    w.queuePointMessage(fxCounterspellExplosion, missile.x, missile.y);
    const qor::things::ThingDb* things = thingsOf(fight);
    if (atomIs(missile.typeAtom, "DeathBall")) {
        const ServerObject* owner = w.objectById(missile.ownerId);
        for (int i = 0; i < 3 && things; ++i) {
            ServerObject* piece = w.createObject(*things, "DeathBallFragment", missile.x, missile.y);
            if (!piece)
                break;
            if (owner)
                piece->ownerId = owner->id;
            const auto facing = static_cast<std::uint8_t>(qor::uniformInt(fight.rng, 0, 255));
            const DirectionVector v = directionVector(facing);
            piece->facing = facing;
            piece->vx = v.x * piece->speed;
            piece->vy = v.y * piece->speed;
            piece->createdFrame = piece->timer = fight.frame;
        }
    } else if (!atomIs(missile.typeAtom, "Magic")) {
        w.seams->collision->collideWithNothing(fight, missile);
    }
    w.deleteObject(missile);
}

void counterEnchantments(Fight& fight, float x, float y, float radius, const ServerObject& caster) {
    World& w = fight.world;
    const qor::things::ThingDb* things = thingsOf(fight);
    for (ServerObject* o : objectsNear(w, squareAbout(x, y, radius))) {
        if (o == &caster || o->hasFlag(DEAD | DESTROYED) || o->deleted || !strictlyWithin(*o, x, y, radius))
            continue;
        bool first = true;
        for (std::uint32_t bit = 0; bit < 32; ++bit) {
            if (!(o->enchantments & (1u << bit)) || o->enchantFrames[bit] == 0)
                continue;
            const std::uint32_t spell = enchantmentSpell(bit);
            const qor::things::SpellRecord* record = (things && spell) ? things->spell(spell) : nullptr;
            if (!record || !(record->flags & flagCounterable))
                continue;
            if (first) {
                w.queuePointMessage(fxCounterspellExplosion, o->x, o->y);
                first = false;
            }
            w.endEnchantment(*o, bit);
        }
    }
}

} // namespace Spells
} // namespace qor::server
