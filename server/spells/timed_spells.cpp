#include "server/spells/timed_spells.h"

#include "server/spells/lasting_spells.h"
#include "server/spells/spell_rules.h"
#include "server/world/directions.h"
#include "server/world/fight.h"
#include "server/world/handler_atom.h"
#include "server/world/player_data.h"
#include "server/world/server_object.h"
#include "server/world/world.h"
#include "server/world/world_seams.h"

#include "qor/core/float_to_int.h"
#include "qor/core/random.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

constexpr std::uint32_t spellTurnUndead = 21;
constexpr std::uint32_t spellFirewalk = 28;
constexpr std::uint32_t spellForceOfNature = 31;
constexpr std::uint32_t spellMoonglow = 54;
constexpr std::uint32_t spellManaBomb = 56;
constexpr std::uint32_t spellOvalShield = 67;
constexpr std::uint32_t spellTag = 116;

constexpr std::uint32_t enchantMoonglow = 1;
constexpr std::uint32_t enchantHeld = 5;
constexpr std::uint32_t enchantRun = 8;
constexpr std::uint32_t enchantAnchored = 14;
constexpr std::uint32_t enchantLight = 15;
constexpr std::uint32_t enchantReflectiveShield = 27;

constexpr std::uint8_t fxBlueSparks = 0x81;
constexpr std::uint8_t fxWhiteFlash = 0x9A;
constexpr std::uint8_t fxTurnUndead = 0xA0;
constexpr std::uint8_t fxManaBombCancel = 0xA3;
constexpr std::uint8_t opInterestingId = 0xD2;
constexpr std::uint8_t actionChannelling = 10;

constexpr std::uint32_t staffForceOfNature = 0x200000;
constexpr std::uint32_t monitorTagged = 1;
constexpr int undeadKillerCount = 43;
constexpr std::uint32_t flameLife = 750;

// A Moonglow on an object without a player record leaves only its light
// enchantment, which must outlive the record.
constexpr std::int32_t moonglowLightOnly = -1;

bool gone(const ServerObject* o) {
    return !o || o->hasFlag(DEAD | DESTROYED);
}

bool runs(const ServerObject& o) {
    return (o.enchantments & (1u << enchantRun)) != 0;
}

bool movedFrom(const DurationSpell& r, const ServerObject& o) {
    return (o.classes & MONSTER) && (std::fabs(r.fromX - o.x) >= 5 || std::fabs(r.fromY - o.y) >= 5);
}

float rule(const Fight& f, const char* name, std::uint64_t index = 0) {
    return f.world.gameNumber(name, index);
}

std::uint64_t levelIndex(const DurationSpell& r) {
    return r.level > 1 ? static_cast<std::uint64_t>(r.level - 1) : 0;
}

std::uint16_t framesOf(std::int64_t frames) {
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(frames, 0, 0xFFFF));
}

std::uint8_t powerOf(std::int32_t level) {
    return static_cast<std::uint8_t>(std::clamp(level, 0, 255));
}

const qor::things::ThingDb* thingsOf(const Fight& f) {
    return f.things ? f.things : f.world.thingDb;
}

bool typeExists(const Fight& f, std::string_view type) {
    const qor::things::ThingDb* things = thingsOf(f);
    return things && things->find(type) != nullptr;
}

// A new object sent to every client, made this frame; null without the type.
ServerObject* make(Fight& f, std::string_view type, float x, float y) {
    const qor::things::ThingDb* things = thingsOf(f);
    if (!things || !things->find(type))
        return nullptr;
    ServerObject* o = f.world.createObject(*things, type, x, y);
    if (o) {
        o->createdFrame = f.frame;
        o->resendMask = -1;
    }
    return o;
}

void removeObject(World& w, std::uint32_t id) {
    if (ServerObject* o = w.objectById(id))
        w.deleteObject(*o);
}

// The wielded weapon of a player when its subclass has the bits.
ServerObject* wieldedStaff(World& w, const ServerObject* unit, std::uint32_t subclass) {
    if (!unit || !unit->playerData)
        return nullptr;
    ServerObject* weapon = w.objectById(unit->playerData->weaponId);
    return weapon && (weapon->subclasses & subclass) ? weapon : nullptr;
}

// Turn Undead ------------------------------------------------------------

int turnUndeadBegin(Fight& f, DurationSpell& r) {
    World& w = f.world;
    r.value = qor::floatToInt32(rule(f, "TurnUndeadKillPoints", levelIndex(r)));
    const ServerObject* centre = w.objectById(r.fromGlyph ? r.glyphId : r.casterId);
    const float x = centre ? centre->x : r.fromX, y = centre ? centre->y : r.fromY;
    for (int i = 0; i < undeadKillerCount; ++i) {
        const auto direction = static_cast<std::uint8_t>(i * 6);
        ServerObject* killer = make(f, "UndeadKiller", x, y);
        if (!killer)
            continue;
        killer->param = static_cast<std::int32_t>(r.id);
        killer->timer = f.frame;
        killer->facing = direction;
        killer->ownerId = r.casterId;
        const DirectionVector v = directionVector(direction);
        killer->vx = v.x * 4.0f;
        killer->vy = v.y * 4.0f;
    }
    w.queuePointMessage(fxTurnUndead, x, y);
    return 0;
}

void turnUndeadEnd(Fight& f, DurationSpell& r) {
    World& w = f.world;
    std::vector<ServerObject*> made;
    for (auto& [id, o] : w.objects)
        if (o.param == static_cast<std::int32_t>(r.id) && atomName(o.typeAtom) == "UndeadKiller")
            made.push_back(&o);
    for (ServerObject* o : made)
        w.deleteObject(*o);
}

// Firewalk ---------------------------------------------------------------

void layFlame(Fight& f, const DurationSpell& r, float x, float y) {
    static constexpr std::array<std::string_view, 3> flames{"SmallFlame", "MediumFlame", "Flame"};
    const int most = r.level <= 1 ? 0 : (r.level <= 3 ? 1 : 2);
    const std::string_view type = flames[static_cast<std::size_t>(qor::uniformInt(f.rng, 0, most))];
    ServerObject* flame = make(f, type, x, y);
    if (!flame)
        return;
    flame->flags |= ACTIVE;
    // A flame has no handler of its own to put it out: it goes by the
    // objects pass's expiry, as every other flame on the ground does.
    flame->decayFrame = f.frame + flameLife;
    f.world.playSound(46, *flame); // "FirewalkFlame"
}

int firewalkFrame(Fight& f, DurationSpell& r) {
    const ServerObject* target = f.world.objectById(r.targetId);
    if (gone(target))
        return 1;
    if (r.firstStep == r.startFrame) {
        ++r.firstStep;
        r.trail[0] = r.trail[2] = target->x;
        r.trail[1] = r.trail[3] = target->y;
        return 0;
    }
    const float lastX = r.trail[0], lastY = r.trail[1];
    const float dx = target->x - lastX, dy = target->y - lastY;
    if (std::sqrt(dx * dx + dy * dy) - target->shapeRadius > 15) {
        layFlame(f, r, lastX, lastY);
        const float bx = r.trail[2] - lastX, by = r.trail[3] - lastY;
        if (bx != 0 && by != 0)
            layFlame(f, r, lastX + bx / 2, lastY + by / 2);
        else
            layFlame(f, r, lastX, lastY);
        r.trail[2] = lastX;
        r.trail[3] = lastY;
        r.trail[0] = target->x;
        r.trail[1] = target->y;
    }
    return 0;
}

// Force Of Nature --------------------------------------------------------

int forceOfNatureBegin(Fight& f, DurationSpell& r) {
    World& w = f.world;
    ServerObject* caster = w.objectById(r.casterId);
    const ServerObject* centre = r.fromGlyph ? w.objectById(r.glyphId) : caster;
    if (!centre)
        return 0;
    if (!r.fromGlyph) {
        const ServerObject* staff = wieldedStaff(w, caster, staffForceOfNature);
        if (staff && staff->casting)
            r.withStaff = 1;
    }
    r.value = centre->facing;
    if (ServerObject* charge = make(f, "ForceOfNatureCharge", centre->x, centre->y))
        r.chargeId = charge->id;
    return 0;
}

float throwDistance(const ServerObject& caster) {
    switch (caster.shapeKind) {
        case 2:
            return caster.shapeRadius + 4;
        case 3:
            return std::max(caster.shapeWidth, caster.shapeHeight) + 4;
        case 1:
            return 4;
        default:
            return 24;
    }
}

void throwDeathBall(Fight& f, DurationSpell& r, ServerObject* caster) {
    World& w = f.world;
    if (!typeExists(f, "DeathBall"))
        return;
    const bool fromCaster = caster && !r.fromGlyph;
    const auto direction = static_cast<std::uint8_t>(fromCaster ? caster->facing : static_cast<std::uint32_t>(r.value));
    const float sx = fromCaster ? caster->x : r.fromX, sy = fromCaster ? caster->y : r.fromY;
    const float reach = fromCaster ? throwDistance(*caster) : 0;
    const DirectionVector v = directionVector(direction);
    float x = sx + v.x * reach, y = sy + v.y * reach;
    if (!w.seams->motion->traceRay(w, 5, sx, sy, x, y)) {
        x = sx;
        y = sy;
    }
    ServerObject* ball = make(f, "DeathBall", x, y);
    if (!ball)
        return;
    ball->ownerId = caster ? caster->id : 0;
    ball->flags |= ACTIVE;
    ball->destX = x;
    ball->destY = y;
    ball->facing = direction;
    const float speed = r.fromGlyph ? 0.0f : ball->speed;
    ball->vx = v.x * speed;
    ball->vy = v.y * speed;
    if (caster)
        w.playSound(38, *caster); // "ForceOfNatureRelease"
}

int forceOfNatureFrame(Fight& f, DurationSpell& r) {
    World& w = f.world;
    ServerObject* caster = w.objectById(r.casterId);
    if (caster && runs(*caster))
        return 1;
    if (r.endFrame == f.frame + 7) {
        removeObject(w, r.chargeId);
        r.chargeId = 0;
    }
    if (r.endFrame == f.frame + 1) {
        throwDeathBall(f, r, caster);
        return 1;
    }
    if (caster && caster->playerData && !r.fromGlyph)
        w.setPlayerAction(*caster, actionChannelling, f.frame);
    return 0;
}

void forceOfNatureEnd(Fight& f, DurationSpell& r) {
    World& w = f.world;
    removeObject(w, r.chargeId);
    r.chargeId = 0;
    if (ServerObject* staff = wieldedStaff(w, w.objectById(r.casterId), staffForceOfNature))
        staff->casting = 0;
}

// Shield -----------------------------------------------------------------

int shieldBegin(Fight& f, DurationSpell& r) {
    World& w = f.world;
    ServerObject* target = w.objectById(r.targetId);
    if (gone(target) || ((target->classes & MONSTER) && (target->subclasses & monster_subclass::LARGE_MONSTER)) ||
        !(target->classes & (MONSTER | PLAYER)))
        return 1;
    const std::uint16_t frames = framesOf(qor::floatToInt32(rule(f, "ShieldDuration", levelIndex(r))));
    w.enchant(*target, enchant::SHIELD, frames, powerOf(r.level));
    r.endFrame = f.frame + frames;
    r.value = qor::floatToInt32(rule(f, "ShieldHealth", levelIndex(r)));
    return 0;
}

// Moonglow ---------------------------------------------------------------

int moonglowBegin(Fight& f, DurationSpell& r) {
    World& w = f.world;
    const std::uint16_t frames = framesOf(qor::floatToInt32(rule(f, "MoonglowEnchantmentDuration")));
    ServerObject* target = w.objectById(r.targetId);
    if (gone(target))
        return 1;
    if (!target->playerData) {
        w.enchant(*target, enchantLight, frames, powerOf(r.level));
        r.value = moonglowLightOnly;
        return 1;
    }
    ServerObject* light = make(f, "Moonglow", target->playerData->cursorX, target->playerData->cursorY);
    if (!light)
        return 1;
    light->ownerId = target->id;
    r.value = static_cast<std::int32_t>(light->id);
    w.enchant(*target, enchantMoonglow, frames, powerOf(r.level));
    return 0;
}

void moonglowEnd(Fight& f, DurationSpell& r) {
    World& w = f.world;
    if (r.value == moonglowLightOnly)
        return;
    ServerObject* target = w.objectById(r.targetId);
    if (r.value > 0)
        removeObject(w, static_cast<std::uint32_t>(r.value));
    if (!target)
        return;
    if (target->playerData)
        w.endEnchantment(*target, enchantMoonglow);
    else
        w.endEnchantment(*target, enchantLight);
}

// Mana Bomb --------------------------------------------------------------

int manaBombBegin(Fight& f, DurationSpell& r) {
    World& w = f.world;
    r.value = qor::floatToInt32(rule(f, "ManaBombInitPower", levelIndex(r)));
    r.released = 0;
    r.chargeId = 0;
    ServerObject* caster = w.objectById(r.casterId);
    const auto glyphDuration = [&] {
        return static_cast<std::uint32_t>(qor::floatToInt32(rule(f, "ManaBombGlyphDuration")));
    };
    if (caster) {
        if (!caster->playerData || r.fromGlyph) {
            r.endFrame = f.frame + glyphDuration();
        } else {
            for (std::uint32_t bit : {enchantHeld, enchantAnchored, static_cast<std::uint32_t>(enchant::ANTI_MAGIC)})
                w.enchant(*caster, bit, 300, 5);
            r.endFrame = r.startFrame;
        }
    } else if (r.fromGlyph) {
        r.endFrame = f.frame + glyphDuration();
    }
    if (ServerObject* charge = make(f, "ManaBombCharge", r.fromX, r.fromY))
        r.chargeId = charge->id;
    return 0;
}

void removeCharge(World& w, DurationSpell& r) {
    removeObject(w, r.chargeId);
    r.chargeId = 0;
}

int manaBombGoesOff(Fight& f, DurationSpell& r, ServerObject* caster) {
    World& w = f.world;
    if (!caster && !r.fromGlyph)
        return 1;
    const float x = r.fromGlyph ? r.fromX : caster->x, y = r.fromGlyph ? r.fromY : caster->y;
    w.damageAt(f, r.value, 15, caster, nullptr, false, x, y, rule(f, "ManaBombOutRadius"),
               rule(f, "ManaBombInRadius")); // DAMAGE_MANA_BOMB
    w.seams->player->jiggle(w, qor::floatToInt32(rule(f, "ManaBombShakeMag")), x, y);
    w.queuePointMessage(fxBlueSparks, x, y);
    w.queuePointMessage(fxWhiteFlash, x, y);
    if (caster)
        w.playSound(81, *caster); // "ManaBombEffect"
    r.released = 1;
    return 1;
}

int manaBombFrame(Fight& f, DurationSpell& r) {
    World& w = f.world;
    ServerObject* caster = w.objectById(r.casterId);
    if (gone(caster))
        caster = nullptr;
    const bool last = r.endFrame == f.frame + 1;
    const bool nearEnd = static_cast<std::int64_t>(r.endFrame) - static_cast<std::int64_t>(f.frame) <= 9;
    if (!caster && !r.fromGlyph)
        return 1;
    if (!caster || !caster->playerData) {
        if (nearEnd)
            removeCharge(w, r);
        if (last)
            return manaBombGoesOff(f, r, caster);
    } else if (caster->playerData->mana == 0) {
        removeCharge(w, r);
        return manaBombGoesOff(f, r, caster);
    } else {
        if (r.fromGlyph ? nearEnd : caster->playerData->mana <= 14)
            removeCharge(w, r);
        if (last)
            return manaBombGoesOff(f, r, caster);
    }
    const std::int64_t grown =
        static_cast<std::int64_t>(r.value) + qor::floatToInt32(rule(f, "ManaBombDeltaPower", levelIndex(r)));
    r.value = static_cast<std::int32_t>(std::clamp<std::int64_t>(grown, INT32_MIN, INT32_MAX));
    if (caster && caster->playerData && !r.fromGlyph)
        caster->addMana(-r.level);
    return 0;
}

void manaBombEnd(Fight& f, DurationSpell& r) {
    World& w = f.world;
    removeCharge(w, r);
    ServerObject* caster = w.objectById(r.casterId);
    if (!r.fromGlyph && caster && caster->playerData)
        for (std::uint32_t bit : {enchantHeld, enchantAnchored, static_cast<std::uint32_t>(enchant::ANTI_MAGIC)})
            w.endEnchantment(*caster, bit);
    if (!r.released)
        w.queuePointMessage(fxManaBombCancel, r.fromX, r.fromY);
}

// Oval Shield ------------------------------------------------------------

int ovalShieldBegin(Fight& f, DurationSpell& r) {
    World& w = f.world;
    ServerObject* target = w.objectById(r.targetId);
    if (!target || !target->playerData)
        return 1;
    Spells::endOffensiveLasting(f, *target);
    const std::int64_t frames = static_cast<std::int64_t>(r.level) * 600;
    w.enchant(*target, enchantReflectiveShield, framesOf(frames), powerOf(r.level));
    r.endFrame = f.frame + framesOf(frames);
    return 0;
}

int ovalShieldFrame(Fight& f, DurationSpell& r) {
    const ServerObject* target = f.world.objectById(r.targetId);
    if (!target || runs(*target) || movedFrom(r, *target))
        return 1;
    return gone(target) ? 1 : 0;
}

// Tag --------------------------------------------------------------------

void sendInterestingId(World& w, const ServerObject& caster, const ServerObject& target, std::uint8_t state) {
    Spells::sendTo(w, caster,
                   {opInterestingId, static_cast<std::uint8_t>(target.id), static_cast<std::uint8_t>(target.id >> 8),
                    static_cast<std::uint8_t>(target.typeId), static_cast<std::uint8_t>(target.typeId >> 8), state, 1});
}

int tagBegin(Fight& f, DurationSpell& r) {
    World& w = f.world;
    ServerObject* caster = w.objectById(r.casterId);
    ServerObject* target = w.objectById(r.targetId);
    if (gone(caster) || !caster->playerData || gone(target))
        return 1;
    const std::int64_t frames =
        static_cast<std::int64_t>(qor::floatToInt32(rule(f, "TagDurationPerLevel"))) * std::max(r.level, 0);
    r.endFrame = f.frame + static_cast<std::uint32_t>(std::clamp<std::int64_t>(frames, 0, 0x7FFFFFFF));
    w.monitor(*caster, *target, monitorTagged);
    sendInterestingId(w, *caster, *target, 1);
    return 0;
}

void tagEnd(Fight& f, DurationSpell& r) {
    World& w = f.world;
    ServerObject* caster = w.objectById(r.casterId);
    ServerObject* target = w.objectById(r.targetId);
    if (!caster || !caster->playerData || !target)
        return;
    if (!(target->classes & PLAYER))
        w.unmonitor(*caster, *target, monitorTagged);
    sendInterestingId(w, *caster, *target, 2);
}

// The frame of the spells that end only with their target.
int targetFrame(Fight& f, const DurationSpell& r, std::uint32_t endingFlags) {
    const ServerObject* target = f.world.objectById(r.targetId);
    return !target || target->hasFlag(endingFlags) ? 1 : 0;
}

} // namespace

bool isTimedSpell(std::uint32_t spell) noexcept {
    switch (spell) {
        case spellTurnUndead:
        case spellFirewalk:
        case spellForceOfNature:
        case spellShield:
        case spellMoonglow:
        case spellManaBomb:
        case spellOvalShield:
        case spellTag:
            return true;
        default:
            return false;
    }
}

int timedBegin(Fight& f, DurationSpell& r) {
    switch (r.spell) {
        case spellTurnUndead:
            return turnUndeadBegin(f, r);
        case spellForceOfNature:
            return forceOfNatureBegin(f, r);
        case spellShield:
            return shieldBegin(f, r);
        case spellMoonglow:
            return moonglowBegin(f, r);
        case spellManaBomb:
            return manaBombBegin(f, r);
        case spellOvalShield:
            return ovalShieldBegin(f, r);
        case spellTag:
            return tagBegin(f, r);
        default:
            return 0;
    }
}

int timedFrame(Fight& f, DurationSpell& r) {
    switch (r.spell) {
        case spellFirewalk:
            return firewalkFrame(f, r);
        case spellForceOfNature:
            return forceOfNatureFrame(f, r);
        case spellShield:
            return targetFrame(f, r, DEAD | DESTROYED);
        case spellManaBomb:
            return manaBombFrame(f, r);
        case spellOvalShield:
            return ovalShieldFrame(f, r);
        case spellTag:
            return targetFrame(f, r, DESTROYED);
        default:
            return 0;
    }
}

void timedEnd(Fight& f, DurationSpell& r) {
    World& w = f.world;
    switch (r.spell) {
        case spellTurnUndead:
            turnUndeadEnd(f, r);
            break;
        case spellForceOfNature:
            forceOfNatureEnd(f, r);
            break;
        case spellShield:
            if (ServerObject* target = w.objectById(r.targetId))
                w.endEnchantment(*target, enchant::SHIELD);
            break;
        case spellMoonglow:
            moonglowEnd(f, r);
            break;
        case spellManaBomb:
            manaBombEnd(f, r);
            break;
        case spellOvalShield:
            if (ServerObject* target = w.objectById(r.targetId))
                w.endEnchantment(*target, enchantReflectiveShield);
            break;
        case spellTag:
            tagEnd(f, r);
            break;
        default:
            break;
    }
}

// A unit aims its Force of Nature until the ball is thrown or the spell stops.
bool SpellRules::aimingSpell(World& world, const ServerObject& unit) {
    for (const DurationSpell& r : world.lastingSpells.records)
        if (r.spell == spellForceOfNature && r.casterId == unit.id && r.released == 0 && r.ended == 0 &&
            r.removePending == 0 && r.removing == 0)
            return true;
    return false;
}

} // namespace qor::server
