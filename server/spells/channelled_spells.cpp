#include "server/spells/channelled_spells.h"

#include "server/combat/melee.h"
#include "server/creatures/sensing.h"
#include "server/motion/wall_grid.h"
#include "server/players/awards.h"
#include "server/spells/lasting_spells.h"
#include "server/world/directions.h"
#include "server/world/fight.h"
#include "server/world/handler_atom.h"
#include "server/world/object_grid.h"
#include "server/world/player_data.h"
#include "server/world/server_object.h"
#include "server/world/world.h"
#include "server/world/world_seams.h"
#include "server/world/world_services.h"
#include "server/world/world_sounds.h"

#include "qor/core/float_to_int.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

constexpr std::uint32_t spellChannelLife = 8;
constexpr std::uint32_t spellDrainMana = 22;
constexpr std::uint32_t spellLightning = 24;
constexpr std::uint32_t spellGreaterHeal = 35;

constexpr std::uint32_t enchantRun = 8;
constexpr std::uint8_t fxYellowSparks = 0x82;
constexpr std::uint8_t fxCyanSparks = 0x83;
constexpr std::uint8_t opReportCharges = 0x64;
constexpr std::uint8_t actionChannelling = 10;
constexpr std::uint8_t actionPlasma = 22;

constexpr std::uint32_t immobileVisibleObelisk = 0x8;
constexpr std::uint32_t immobileInvisibleObelisk = 0x10;
constexpr std::uint32_t monsterNoSpellTarget = 0x8000;
constexpr std::uint32_t staffOblivionOrb = 0x4000000;
constexpr std::uint32_t gameQuest = 0x1000;
constexpr float plasmaRange = 400;

bool gone(const ServerObject* o) {
    return !o || o->hasFlag(DEAD | DESTROYED);
}

bool runs(const ServerObject& o) {
    return (o.enchantments & (1u << enchantRun)) != 0;
}

// A monster caster must hold its place; other casters may turn and shuffle.
bool stayed(const DurationSpell& r, const ServerObject& caster) {
    return !(caster.classes & MONSTER) || (std::fabs(r.fromX - caster.x) < 5 && std::fabs(r.fromY - caster.y) < 5);
}

bool wasHurt(const ServerObject& o, std::uint32_t frame) {
    return o.maxHealth != 0 && (frame == o.lastHurtFrame || frame == o.lastHurtFrame + 1);
}

int maxManaOf(const ServerObject& o) {
    return o.playerData ? o.playerData->maxMana : 0;
}

// The rule value plus the carried fraction: the whole part now, the fraction
// kept for the next frame.
int wholeAmount(DurationSpell& r, float value) {
    const float total = value + r.carry;
    const int whole = qor::floatToInt32(total);
    r.carry = total - static_cast<float>(whole);
    return whole;
}

float rule(const Fight& f, const char* name, std::uint64_t index = 0) {
    return f.world.gameNumber(name, index);
}

std::uint64_t levelIndex(const DurationSpell& r) {
    return r.level > 1 ? static_cast<std::uint64_t>(r.level - 1) : 0;
}

const qor::things::ThingDb* thingsOf(const Fight& f) {
    return f.things ? f.things : f.world.thingDb;
}

std::uint32_t spellFlags(const Fight& f, std::uint32_t spell) {
    const qor::things::ThingDb* things = thingsOf(f);
    const qor::things::SpellRecord* record = things ? things->spell(spell) : nullptr;
    return record ? record->flags : 0;
}

bool inFront(const ServerObject& viewer, const ServerObject& o) {
    return (sideOfFacing(static_cast<std::uint8_t>(viewer.facing), viewer.x, viewer.y, o.x, o.y) & 1) != 0;
}

bool behind(const ServerObject& viewer, const ServerObject& o) {
    return (sideOfFacing(static_cast<std::uint8_t>(viewer.facing), viewer.x, viewer.y, o.x, o.y) & 2) != 0;
}

// Moves the caster-to-target effect from the shown target to a new one.
void showTarget(World& w, DurationSpell& r, std::uint32_t newId) {
    if (newId == r.shownTargetId)
        return;
    if (r.shownTargetId)
        Spells::durationFx(w, r, false, r.shownTargetId);
    Spells::durationFx(w, r, true, newId);
}

void hideTarget(World& w, DurationSpell& r) {
    if (r.shownTargetId) {
        Spells::durationFx(w, r, false, r.shownTargetId);
        r.shownTargetId = 0;
    }
}

// The object the caster's player points at, when it is a foe within range.
ServerObject* selectedFoe(World& w, ServerObject& caster, float range) {
    if (!caster.playerData)
        return nullptr;
    ServerObject* selected = w.objectById(caster.playerData->cursorTarget);
    if (!selected || selected == &caster || !w.isEnemy(caster, *selected) || edgeDistance(caster, *selected) > range)
        return nullptr;
    return selected;
}

std::vector<ServerObject*> objectsNear(World& w, float x, float y, float radius) {
    std::vector<ServerObject*> out;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(radius))
        return out;
    const GridBox box{x - radius, y - radius, x + radius, y + radius};
    w.objectGrid.query(box, ObjectGrid::CellList::Centre, [&](ServerObject& o) {
        const float dx = o.x - x, dy = o.y - y;
        if (dx * dx + dy * dy < radius * radius)
            out.push_back(&o);
        return true;
    });
    return out;
}

bool spellTargetable(const ServerObject& o) {
    return (o.classes & (MONSTER | PLAYER | MONSTERGENERATOR)) && !gone(&o) && !o.deleted && o.holderId == 0 &&
           !((o.classes & MONSTER) && (o.subclasses & monsterNoSpellTarget));
}

int channelLifeFrame(Fight& f, DurationSpell& r, ServerObject* caster) {
    World& w = f.world;
    ServerObject* target = w.objectById(r.targetId);
    if (gone(target))
        return 1;
    if (r.fromGlyph) {
        target->addMana(20);
        w.killObject(f, *target, 20);
        return 1;
    }
    if (caster && runs(*caster))
        return 1;
    if ((target->classes & MONSTER) && (std::fabs(r.fromX - target->x) >= 5 || std::fabs(r.fromY - target->y) >= 5))
        return 1;
    if (!caster || target->mana() == maxManaOf(*target) || caster->health <= 1)
        return 1;
    target->addMana(wholeAmount(r, rule(f, "ChannelLifeCoeff", levelIndex(r))));
    w.killObject(f, *caster, 1);
    return 0;
}

int drainManaFrame(Fight& f, DurationSpell& r, ServerObject* caster) {
    World& w = f.world;
    if (caster && !r.fromGlyph) {
        if (runs(*caster) || (caster->playerData && caster->mana() >= maxManaOf(*caster)) || !stayed(r, *caster) ||
            wasHurt(*caster, f.frame))
            return 1;
        ServerObject* source = Spells::nearestDrainSource(f, caster, caster->x, caster->y);
        if (!source) {
            r.targetId = 0;
            if (r.shownTargetId)
                Spells::durationFx(w, r, false, r.shownTargetId);
            return 1;
        }
        r.targetId = source->id;
        const int amount = wholeAmount(r, rule(f, "ManaDrainCoeff", levelIndex(r)));
        showTarget(w, r, source->id);
        if (Spells::drainMana(f, *caster, *source, amount) && f.frame % 15 == 0) {
            w.playSound(230, *caster); // "ManaRecharge"
            w.playSound(229, *source); // "DrainMana"
        }
        r.shownTargetId = source->id;
        return 0;
    }
    if (r.fromGlyph) {
        const float x = caster ? caster->x : r.fromX, y = caster ? caster->y : r.fromY;
        ServerObject* source = Spells::nearestDrainSource(f, caster, x, y);
        if (source && source->playerData)
            source->addMana(-50);
    }
    return 1;
}

int lightningFrame(Fight& f, DurationSpell& r, ServerObject* caster) {
    World& w = f.world;
    if ((caster && runs(*caster)) || (!caster && !r.fromGlyph))
        return 1;
    const float range = rule(f, "LightningRange");
    if (r.fromGlyph) {
        ServerObject* foe = Spells::nearestFoe(f, caster, true, r.fromX, r.fromY, range);
        if (foe) {
            w.damage(f, *foe, w.objectById(r.ownerId), 0, qor::floatToInt32(rule(f, "EnergyBoltGlyphDamage")),
                     17); // DAMAGE_AIRBORNE_ELECTRIC
            w.queuePointMessageAt(*foe, fxYellowSparks);
            if (const qor::things::ThingDb* things = thingsOf(f))
                w.playSoundNamed(spellSound(*things, r.spell, 0), *foe);
        }
        return 1;
    }
    ServerObject& c = *caster;
    if (!stayed(r, c))
        return 1;
    if (f.frame - r.startFrame > 2 && wasHurt(c, f.frame))
        return 1;

    ServerObject* target = w.objectById(r.targetId);
    if (gone(target) || !inFront(c, *target) || edgeDistance(c, *target) > range || !canSeeObject(w, c, *target)) {
        r.targetId = 0;
        target = selectedFoe(w, c, range);
        if (!target)
            target = Spells::nearestFoe(f, &c, false, c.x, c.y, range);
        if (!target) {
            hideTarget(w, r);
            return 0;
        }
        r.targetId = target->id;
    }
    showTarget(w, r, target->id);
    w.damage(f, *target, &c, 0, wholeAmount(r, rule(f, "EnergyBoltDamage", levelIndex(r))), 17);
    if (gone(target))
        w.queuePointMessageAt(*target, fxYellowSparks);
    r.shownTargetId = target->id;
    if (c.playerData)
        w.setPlayerAction(c, actionChannelling, f.frame);
    if (f.frame % 10 == 0) {
        w.playSound(32, c); // "EnergyBoltSustain"
        w.playSound(32, *target);
    }
    r.endFrame = f.frame + static_cast<std::uint32_t>(qor::floatToInt32(rule(f, "LightningSearchTime")));
    if (c.playerData) {
        w.setPlayerAction(c, actionChannelling, f.frame);
        c.addMana(-1);
        if (c.mana() == 0)
            return 1;
    }
    if (target->hasFlag(DEAD))
        r.endFrame = f.frame + 1;
    return 0;
}

int greaterHealFrame(Fight& f, DurationSpell& r, ServerObject* caster) {
    World& w = f.world;
    ServerObject* target = w.objectById(r.targetId);
    if (gone(target) || !caster || runs(*caster) || !canSeeObject(w, *caster, *target) || caster->mana() <= 0)
        return 1;
    if (!stayed(r, *caster) || wasHurt(*caster, f.frame) || target->health == target->maxHealth)
        return 1;
    static constexpr float rates[] = {0.0f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f};
    const float rate = rates[std::clamp(r.level, 0, 5)];
    w.heal(*target, wholeAmount(r, rate));
    caster->addMana(-1);
    return 0;
}

// Plasma's new target: the pointed foe, else the nearest foe in sight.
ServerObject* plasmaTarget(World& w, ServerObject& caster) {
    if (ServerObject* selected = selectedFoe(w, caster, plasmaRange))
        return selected;
    ServerObject* best = nullptr;
    float bestDistance = 0;
    for (ServerObject* o : objectsNear(w, caster.x, caster.y, plasmaRange)) {
        if (o == &caster || !spellTargetable(*o) || !w.isEnemy(caster, *o) || !canSeeObject(w, caster, *o))
            continue;
        const float dx = o->x - caster.x, dy = o->y - caster.y;
        const float d = dx * dx + dy * dy;
        if (!best || d < bestDistance) {
            best = o;
            bestDistance = d;
        }
    }
    return best;
}

int plasmaHit(Fight& f, DurationSpell& r, ServerObject& c, ServerObject& target) {
    World& w = f.world;
    r.targetId = target.id;
    showTarget(w, r, target.id);
    const std::string_view type = atomName(target.typeAtom);
    const bool dodariz = type == "Dodariz" || type == "DodarizWithOrb";
    w.damage(f, target, &c, 0, qor::floatToInt32(rule(f, dodariz ? "PlasmaDamageDodariz" : "PlasmaDamage")),
             14); // DAMAGE_PLASMA
    if (gone(&target))
        w.queuePointMessageAt(target, fxCyanSparks);
    r.shownTargetId = target.id;
    if (c.playerData)
        w.setPlayerAction(c, actionPlasma, f.frame);
    if (f.frame % 10 == 0) {
        w.playSound(98, c); // "PlasmaSustain"
        w.playSound(98, target);
    }
    if (r.value == 0)
        r.endFrame = f.frame + static_cast<std::uint32_t>(qor::floatToInt32(rule(f, "PlasmaSearchTime")));
    if (r.staffId == 0)
        return 0;
    ServerObject* staff = w.objectById(r.staffId);
    if (!staff || staff->charges == 0)
        return 1;
    --staff->charges;
    if (c.playerData) {
        w.setPlayerAction(c, actionPlasma, f.frame);
        Spells::sendTo(w, c,
                       {opReportCharges, static_cast<std::uint8_t>(staff->id),
                        static_cast<std::uint8_t>(staff->id >> 8), staff->charges, staff->maxCharges});
    }
    return staff->charges == 0 ? 1 : 0;
}

int plasmaFrame(Fight& f, DurationSpell& r, ServerObject* caster) {
    World& w = f.world;
    if (!caster || !stayed(r, *caster))
        return 1;
    ServerObject& c = *caster;
    ServerObject* target = w.objectById(r.targetId);
    if (!gone(target)) {
        if (behind(c, *target)) {
            if (r.value == 0)
                r.value = 90;
        } else {
            r.value = 0;
        }
        if (edgeDistance(c, *target) <= plasmaRange && canSeeObject(w, c, *target)) {
            if (r.value != 0 && --r.value == 0) {
                r.targetId = 0;
                hideTarget(w, r);
                return 0;
            }
            return plasmaHit(f, r, c, *target);
        }
    }
    target = plasmaTarget(w, c);
    if (!target) {
        r.targetId = 0;
        hideTarget(w, r);
        return 0;
    }
    r.value = 0;
    return plasmaHit(f, r, c, *target);
}

int greaterHealBegin(Fight& f, DurationSpell& r, ServerObject* caster) {
    World& w = f.world;
    const std::uint32_t flags = spellFlags(f, r.spell);
    const RayPoint point{r.targetX, r.targetY};
    if (r.fromGlyph) {
        if (ServerObject* target = w.spellTarget(&point, nullptr, flags, 1, nullptr, 400))
            w.heal(*target, 20);
        return 1;
    }
    if (!caster)
        return 1;
    ServerObject* target = w.spellTarget(&point, caster, flags, 1, caster, 400);
    if (!target) {
        r.targetId = 0;
        if (caster->playerData)
            Spells::sendTo(w, *caster, informStringMessage("ExecDur.c:GreaterHealNoTarget", 0));
        return 1;
    }
    r.targetId = target->id;
    if (w.isEnemy(*caster, *target))
        return 1;
    Spells::durationFx(w, r, true, target->id);
    return 0;
}

int plasmaBegin(Fight& f, DurationSpell& r, ServerObject* caster) {
    World& w = f.world;
    r.value = 0;
    r.targetId = 0;
    r.staffId = 0;
    w.queuePointMessage(fxCyanSparks, r.fromX, r.fromY);
    if (!caster || !caster->playerData)
        return 0;
    ServerObject* staff = w.objectById(caster->playerData->weaponId);
    if (!staff || !(staff->subclasses & staffOblivionOrb))
        return 1;
    if (staff->casting) {
        r.withStaff = 1;
        r.staffId = staff->id;
    }
    return 0;
}

} // namespace

bool isChannelledSpell(std::uint32_t spell) noexcept {
    return spell == spellChannelLife || spell == spellDrainMana || spell == spellLightning ||
           spell == spellGreaterHeal || spell == spellPlasma;
}

int channelledBegin(Fight& f, DurationSpell& r) {
    ServerObject* caster = f.world.objectById(r.casterId);
    switch (r.spell) {
        case spellLightning:
            if (caster)
                Spells::endLastingOf(f, spellChainLightning, *caster);
            f.world.queuePointMessage(fxYellowSparks, r.fromX, r.fromY);
            return 0;
        case spellGreaterHeal:
            return greaterHealBegin(f, r, caster);
        case spellPlasma:
            return plasmaBegin(f, r, caster);
        default:
            return 0;
    }
}

int channelledFrame(Fight& f, DurationSpell& r) {
    ServerObject* caster = f.world.objectById(r.casterId);
    if (gone(caster))
        caster = nullptr;
    switch (r.spell) {
        case spellChannelLife:
            return channelLifeFrame(f, r, caster);
        case spellDrainMana:
            return drainManaFrame(f, r, caster);
        case spellLightning:
            return lightningFrame(f, r, caster);
        case spellGreaterHeal:
            return greaterHealFrame(f, r, caster);
        case spellPlasma:
            return plasmaFrame(f, r, caster);
        default:
            return 0;
    }
}

namespace Spells {

ServerObject* nearestDrainSource(Fight& f, ServerObject* drainer, float x, float y) {
    World& w = f.world;
    const float radius = rule(f, "ManaDrainRange");
    ServerObject* best = nullptr;
    float bestScore = 100000000.0f;
    for (ServerObject* o : objectsNear(w, x, y, radius)) {
        if (o->deleted || o->holderId != 0 || o == drainer || gone(o))
            continue;
        float weight = 0;
        if ((o->classes & IMMOBILE) && (o->subclasses & (immobileVisibleObelisk | immobileInvisibleObelisk))) {
            if (o->param < 1)
                continue;
            weight = 1;
        } else if (o->classes & MONSTER) {
            if (!o->monsterData || !(o->monsterData->status & monster_status::CAN_CAST_SPELLS))
                continue;
            if (drainer && !w.isEnemy(*drainer, *o))
                continue;
            weight = 1;
        } else {
            if (!o->playerData || o->playerData->mana == 0)
                continue;
            if (drainer && (!w.isEnemy(*drainer, *o) || (o->team != 0 && o->team == drainer->team) ||
                            (o->playerData->stateFlags & 1)))
                continue;
            weight = 0.5f;
        }
        if (!w.seams->motion->traceRay(w, 5, x, y, o->x, o->y))
            continue;
        const float dx = o->x - x, dy = o->y - y;
        const float score = weight * (dx * dx + dy * dy);
        if (score < bestScore) {
            best = o;
            bestScore = score;
        }
    }
    return best;
}

bool drainMana(Fight& f, ServerObject& drainer, ServerObject& source, int amount) {
    World& w = f.world;
    if (drainer.playerData && drainer.playerData->mana >= drainer.playerData->maxMana)
        return false;
    int taken = 0;
    if ((source.classes & IMMOBILE) && (source.subclasses & (immobileVisibleObelisk | immobileInvisibleObelisk))) {
        if (source.team != 0 && source.team != drainer.team)
            return false;
        taken = std::min(amount, source.param);
        if (!(w.flags & gameQuest)) {
            source.param = std::max(source.param - taken, 0);
            source.resendMask = -1;
        }
        if (taken <= 0)
            return false;
    } else if (source.classes & MONSTER) {
        taken = 1;
    } else {
        taken = amount;
        if (source.playerData)
            taken = std::min(taken, static_cast<int>(source.playerData->mana));
        source.addMana(-taken);
    }
    if (taken <= 0)
        return false;
    drainer.addMana(taken);
    return true;
}

ServerObject* nearestFoe(Fight& f, ServerObject* viewer, bool anyFacing, float x, float y, float radius) {
    World& w = f.world;
    ServerObject* best = nullptr;
    float bestDistance = 0;
    for (ServerObject* o : objectsNear(w, x, y, radius)) {
        if (o == viewer || !spellTargetable(*o))
            continue;
        if (viewer &&
            (!w.isEnemy(*viewer, *o) || (!anyFacing && (!inFront(*viewer, *o) || !canSeeObject(w, *viewer, *o)))))
            continue;
        const float dx = o->x - x, dy = o->y - y;
        const float d = dx * dx + dy * dy;
        if (!best || d < bestDistance) {
            best = o;
            bestDistance = d;
        }
    }
    return best;
}

} // namespace Spells
} // namespace qor::server
