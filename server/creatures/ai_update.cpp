// The order of a creature's frame, the start step of an action reaching the
// top of the stack and the per-action dispatch.

#include "server/creatures/ai_update.h"
#include "server/creatures/creature_rules.h"

#include "server/combat/damage.h"
#include "server/combat/monster_death.h"
#include "server/creatures/ai_actions.h"
#include "server/creatures/ai_dependencies.h"
#include "server/creatures/creature_services.h"
#include "server/creatures/reactions.h"
#include "server/creatures/sensing.h"
#include "server/world/directions.h"
#include "server/world/player_action.h"
#include "server/world/world.h"

#include "qor/audio/sound_settings.h"
#include "qor/core/byte_writer.h"
#include "qor/core/float_to_int.h"
#include "qor/core/random.h"
#include "qor/map/ai_action_table.h"
#include "qor/tables/monster_db.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace qor::server {

using namespace object_flag;
using namespace object_class;
using namespace monster_status;
using namespace ai;

namespace {

constexpr std::int32_t lastKind = DEPENDENCY_NOT_MOVED;
constexpr std::uint32_t soundMimicMorph = 460;
constexpr std::uint32_t foodHealthPotion = 1u << 4;
constexpr std::uint32_t hasSoul = 1u << 16;
constexpr std::uint32_t hammer = 0x4000;
constexpr std::uint32_t staves = 0x7FF8000;
constexpr std::size_t startLimit = 64;

// Voice slots of a creature's sound set.
enum Voice : int {
    TAUNT = 2,
    IDLE_VOICE = 4,
    ENGAGE = 5,
    MELEE_INIT = 6,
    MELEE_HITTING = 8,
    MELEE_MISSING = 9,
    MISSILE_INIT = 10,
    DIE = 15,
    INJURED_VOICE = 16,
};

// The script handler slots of the creature record.
enum Handler : std::size_t { ON_DEATH = 1, ON_FOCUS = 3, ON_HIT = 4, ON_HEAR = 7, ON_WAYPOINT = 8 };

bool reached(std::uint32_t now, std::uint32_t frame) {
    return static_cast<std::int32_t>(now - frame) >= 0;
}

bool past(std::uint32_t now, std::uint32_t frame) {
    return static_cast<std::int32_t>(now - frame) > 0;
}

AiStackEntry& topEntry(MonsterData& m) {
    return m.stack[static_cast<std::size_t>(m.top)];
}

void voice(World& w, ServerObject& c, int slot) {
    w.seams->sound->playCreatureSound(w, c, slot);
}

void runHandler(Fight& ctx, ServerObject& c, std::size_t slot, std::uint32_t other) {
    ctx.world.seams->script->runScriptHandler(ctx, c.monsterData->handlers[slot], other, c.id);
}

void setRunning(MonsterData& m) {
    if (!(m.status & NEVER_RUN))
        m.status |= RUNNING;
}

// The four names are seeded atoms: a type of that name has that id.
bool isCritter(const ServerObject& c) {
    const std::uint16_t id = atomId(c.typeAtom);
    return id == atom::FishBig || id == atom::FishSmall || id == atom::GreenFrog || id == atom::Rat;
}

// The stack refresh's work for a kind: bit k set when argument k names an
// object, as the action table's row says, and followsBit when its point
// follows an object. A kind with none is passed over.
constexpr std::uint8_t followsBit = 4;
std::array<std::uint8_t, lastKind + 1> refreshWorkBits() {
    std::array<std::uint8_t, lastKind + 1> bits{};
    for (std::size_t kind = 0; kind < bits.size(); ++kind) {
        const auto& row = qor::map::xfer::aiActionTable[kind];
        for (std::size_t k = 0; k < 2 && k < row.argumentCount; ++k)
            if (row.argumentTypes[k] == qor::map::xfer::aiArgObject)
                bits[kind] |= static_cast<std::uint8_t>(1u << k);
    }
    for (const std::int32_t kind :
         {ACTION_ESCORT, ACTION_FIGHT, ACTION_MOVE_TO, ACTION_FAR_MOVE_TO, ACTION_MISSILE_ATTACK})
        bits[static_cast<std::size_t>(kind)] |= followsBit;
    return bits;
}

// An argument's first word and its point written, as AiStackEntry's own
// accessors do, here in line: the refresh reads and writes them for most
// entries of every creature's stack each turn.
std::uint32_t firstWord(const std::array<std::uint8_t, 8>& argument) {
    std::uint32_t v;
    std::memcpy(&v, argument.data(), 4);
    return v;
}
void setPoint(std::array<std::uint8_t, 8>& argument, float x, float y) {
    std::memcpy(argument.data(), &x, 4);
    std::memcpy(argument.data() + 4, &y, 4);
}

// Object arguments naming objects that are gone become 0; the points of
// escorts, fights, walks and shots follow their objects.
void refreshStack(Fight& ctx, ServerObject& c, TurnSight& sight) {
    World& w = ctx.world;
    MonsterData& m = *c.monsterData;
    static const std::array<std::uint8_t, lastKind + 1> refreshWork = refreshWorkBits();
    // Asked only when a walk's object is out of sight; the walk below
    // changes words, never kinds, so the answer holds for the whole walk.
    auto escorting = [&] {
        for (std::int32_t i = 0; i <= m.top; ++i)
            if (m.stack[static_cast<std::size_t>(i)].kind == ACTION_ESCORT)
                return true;
        return false;
    };
    // The walk rewrites words and only reads the world, so whether an object
    // is present holds for all of it: the last answer is kept, as most
    // entries of a plan name the same enemy.
    std::uint32_t lastId = 0;
    ServerObject* lastObject = nullptr;
    auto present = [&](std::uint32_t id) {
        if (id != lastId) {
            lastId = id;
            lastObject = presentObject(w, id);
        }
        return lastObject;
    };
    for (std::int32_t i = m.top; i >= 0; --i) {
        AiStackEntry& e = m.stack[static_cast<std::size_t>(i)];
        if (e.kind < 0 || e.kind > lastKind)
            continue;
        const std::uint8_t work = refreshWork[static_cast<std::size_t>(e.kind)];
        if (work == 0)
            continue;
        if (work & 1)
            if (const std::uint32_t id = firstWord(e.a); id != 0 && !present(id))
                e.setWordA(0);
        if (work & 2)
            if (const std::uint32_t id = firstWord(e.b); id != 0 && !present(id))
                e.setWordB(0);
        if (!(work & followsBit))
            continue;
        switch (e.kind) {
            case ACTION_ESCORT:
                if (const ServerObject* o = present(firstWord(e.b)))
                    setPoint(e.a, o->x, o->y);
                break;
            case ACTION_FIGHT:
                if (const ServerObject* o = present(m.enemy))
                    setPoint(e.a, o->x, o->y);
                break;
            case ACTION_MOVE_TO:
            case ACTION_FAR_MOVE_TO:
                if (const ServerObject* o = present(firstWord(e.b))) {
                    if (canSeeObject(w, c, *o, sight) || escorting())
                        setPoint(e.a, o->x, o->y);
                    else
                        e.setWordB(0);
                }
                break;
            case ACTION_MISSILE_ATTACK:
                if (const ServerObject* o = present(firstWord(e.b)); o && canSeeObject(w, c, *o, sight))
                    setPoint(e.a, o->x, o->y);
                break;
            default:
                break;
        }
    }
}

// (R - d) x 100 / R with d the whole part of the distance; 0 at or beyond R.
int loudness(std::int32_t range, float dx, float dy) {
    if (range <= 0)
        return 0;
    const double dist = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy + 0.1);
    if (!(dist < static_cast<double>(range)))
        return 0;
    const std::int64_t d = static_cast<std::int64_t>(dist);
    const std::int64_t l = (static_cast<std::int64_t>(range) - d) * 100 / range;
    return static_cast<int>(std::min<std::int64_t>(l, 100));
}

void animationCounters(Fight& ctx, ServerObject& c) {
    MonsterData& m = *c.monsterData;
    const std::int32_t top = topEntry(m).kind;
    if (c.subclasses & monster_subclass::NPC) {
        if (top == ACTION_MELEE_ATTACK || top == ACTION_MISSILE_ATTACK) {
            m.animDone = 0;
            return;
        }
        if (m.animDone != 0)
            return;
        int number;
        switch (top) {
            case ACTION_CAST_SPELL_ON_OBJECT:
            case ACTION_CAST_SPELL_ON_LOCATION:
            case ACTION_CAST_DURATION_SPELL:
                number = 21;
                break;
            case ACTION_BLOCK_ATTACK:
                number = 40;
                break;
            case ACTION_WEAPON_BLOCK:
                number = (m.weaponClasses & staves) ? 30 : 47;
                break;
            case ACTION_DYING:
                number = 1;
                break;
            case ACTION_DEAD:
                number = 2;
                break;
            default:
                m.animDone = 1;
                return;
        }
        const PlayerAnimationTable* table = ctx.world.playerAnimations;
        const PlayerAnimationTiming t =
            table ? table->entries[static_cast<std::size_t>(number)] : PlayerAnimationTiming{};
        if (t.frames <= 0) {
            m.animDone = 1;
            return;
        }
        int tick = m.animTick + 1;
        int frame = m.animFrame;
        if (tick >= t.delay + 1) {
            tick = 0;
            ++frame;
        }
        if (frame >= t.frames) {
            frame = t.frames - 1;
            m.animDone = 1;
        }
        m.animTick = static_cast<std::uint8_t>(tick);
        m.animFrame = static_cast<std::uint8_t>(std::min(frame, 255));
        return;
    }
    if (m.animDone != 0)
        return;
    if (!m.hasAnimations) {
        m.animDone = 1;
        return;
    }
    const MonsterAnimation& a = m.animations[aiActionKind(c) & 15];
    if (a.frames == 0) {
        m.animDone = 1;
        return;
    }
    int tick = m.animTick + 1;
    int frame = m.animFrame;
    if (tick >= a.ticks + 1) {
        tick = 0;
        ++frame;
    }
    if (frame >= a.frames) {
        if (a.loops) {
            frame = 0;
        } else {
            frame = a.frames - 1;
            m.animDone = 1;
        }
    }
    m.animTick = static_cast<std::uint8_t>(tick);
    m.animFrame = static_cast<std::uint8_t>(frame);
}

void trackPolygon(Fight& ctx, ServerObject& c) {
    World& w = ctx.world;
    MonsterData& m = *c.monsterData;
    constexpr std::uint32_t unknown = 0xDEADFACE;
    const std::uint32_t current = m.polygon;
    std::uint32_t p;
    if (w.polygons.empty())
        p = 0; // what polygonAt answers for a map without polygons
    else if (current == unknown)
        p = w.polygonAt(qor::floatToInt32(c.x), qor::floatToInt32(c.y), 0, false);
    else if (c.x != c.prevX || c.y != c.prevY)
        p = w.polygonAt(qor::floatToInt32(c.x), qor::floatToInt32(c.y), current, true);
    else
        return;
    const auto valid = [&](std::uint32_t n) { return n != 0 && n != unknown && n <= w.polygons.size(); };
    if (p == current)
        return;
    if (p == 0) {
        if (current != 0 && current != unknown) {
            if (valid(current))
                w.seams->script->runPolygonHandler(ctx, current, true, c.id);
            m.polygon = 0;
        }
        return;
    }
    if (current == unknown) {
        m.polygon = p;
        return;
    }
    if (valid(current))
        w.seams->script->runPolygonHandler(ctx, current, true, c.id);
    if (valid(p))
        w.seams->script->runPolygonHandler(ctx, p, false, c.id);
    m.polygon = p;
}

void mimicStep(Fight& ctx, ServerObject& c) {
    World& w = ctx.world;
    MonsterData& m = *c.monsterData;
    const AiStackEntry& top = topEntry(m);
    bool resting = top.kind == ACTION_IDLE;
    if (top.kind == ACTION_GUARD) {
        const float dx = argumentX(top, false) - c.x, dy = argumentY(top, false) - c.y;
        resting = dx * dx + dy * dy <= 64.0f;
    }
    if (resting) {
        if (!(m.status & MORPHED) && ctx.frame - m.actionStartFrame > 30) {
            aiPushAction(ctx, c, DEPENDENCY_UNINTERRUPTABLE);
            aiPushAction(ctx, c, ACTION_MORPH_INTO_CHEST);
            w.seams->sound->playSound(w, c, soundMimicMorph);
        }
    } else if (top.kind != ACTION_MORPH_BACK_TO_SELF && (m.status & MORPHED)) {
        aiPushAction(ctx, c, DEPENDENCY_UNINTERRUPTABLE);
        aiPushAction(ctx, c, ACTION_MORPH_BACK_TO_SELF);
        w.seams->sound->playSound(w, c, soundMimicMorph);
    }
}

// Waits on top of an attack that is not ready while the enemy stays in reach.
void waitForAttack(Fight& ctx, ServerObject& c, float range) {
    MonsterData& m = *c.monsterData;
    const std::uint32_t enemy = m.enemy, until = m.nextAttackFrame;
    if (AiStackEntry* d = aiPushAction(ctx, c, DEPENDENCY_OBJECT_CLOSER_THAN)) {
        const float reach = 1.2f * range;
        std::uint32_t bits;
        std::memcpy(&bits, &reach, 4);
        d->setWordA(bits);
        d->setWordB(enemy);
    }
    if (AiStackEntry* e = aiPushAction(ctx, c, ACTION_WAIT))
        e->setWordA(until);
}

void attackReady(Fight& ctx, ServerObject& c) {
    World& w = ctx.world;
    w.endEnchantment(c, enchant::INVISIBLE);
    w.endEnchantment(c, enchant::INVULNERABLE);
    // The attack's animation is timed from here (an NPC's weapon attack).
    c.timer = ctx.frame;
}

void startMeleeAttack(Fight& ctx, ServerObject& c) {
    World& w = ctx.world;
    MonsterData& m = *c.monsterData;
    const auto* r = m.monsterRecord;
    if (!reached(ctx.frame, m.nextAttackFrame)) {
        waitForAttack(ctx, c, r ? r->meleeAttackRange : 0.0f);
        return;
    }
    const bool npc = (c.subclasses & monster_subclass::NPC) != 0;
    if (npc) {
        const int cost = staminaCost(m.weaponClasses);
        m.stamina = m.stamina < cost ? 0 : static_cast<std::uint8_t>(m.stamina - cost);
    }
    // A friend in front of an NPC swinging a hammer: it backs off instead.
    const DirectionVector f = directionVector(static_cast<std::uint8_t>(c.facing));
    ServerObject* nearest = nullptr;
    float best = 0;
    w.objectGrid.query({c.x - 50, c.y - 50, c.x + 50, c.y + 50}, ObjectGrid::CellList::Box, [&](ServerObject& o) {
        if (&o == &c || !(o.classes & (MONSTER | PLAYER)) || (o.flags & DEAD))
            return true;
        const float dx = o.x - c.x, dy = o.y - c.y;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (!(d + 0.0001f < 51.0f) || !((f.x * dx + f.y * dy) / d > 0.5f))
            return true;
        if (!nearest || d < best) {
            nearest = &o;
            best = d;
        }
        return true;
    });
    if (nearest && !w.isEnemy(c, *nearest) && npc && (m.weaponClasses & hammer)) {
        const float fx = nearest->x, fy = nearest->y;
        const std::uint16_t facing = c.facing;
        aiPopAction(ctx, c);
        if (AiStackEntry* e = aiPushAction(ctx, c, ACTION_FACE_ANGLE))
            e->setWordA(facing);
        if (AiStackEntry* e = aiPushAction(ctx, c, DEPENDENCY_TIME))
            e->setWordA(ctx.frame + static_cast<std::uint32_t>(qor::uniformInt(ctx.rng, 7, 15)));
        if (AiStackEntry* e = aiPushAction(ctx, c, ACTION_FLEE)) {
            e->setPointA(fx, fy);
            e->setWordB(0);
        }
        return;
    }
    attackReady(ctx, c);
    if (r)
        m.nextAttackFrame = ctx.frame + static_cast<std::uint32_t>(
                                            qor::uniformInt(ctx.rng, r->meleeAttackMinDelay, r->meleeAttackMaxDelay));
    voice(w, c, MELEE_INIT);
}

void startDead(Fight& ctx, ServerObject& c) {
    World& w = ctx.world;
    MonsterData& m = *c.monsterData;
    if (c.lastDamageType == damage_type::PLASMA && (c.subclasses & hasSoul) && ctx.things)
        if (ServerObject* soul = w.spawnObject(*ctx.things, "ReleasedSoul", ctx.frame, c.x, c.y))
            soul->facing = c.facing;
    c.vx = c.vy = 0;
    c.forceX = c.forceY = 0;
    if (m.monsterRecord)
        runDeathFunction(ctx, c, m.monsterRecord->deadFunction);
    if (isZombie(c)) {
        const int lo = qor::floatToInt32(w.gameNumber("ZombieDeadDuration", 0));
        const int hi = qor::floatToInt32(w.gameNumber("ZombieDeadDuration", 1));
        m.stayDeadFrames = static_cast<std::uint32_t>(qor::uniformInt(ctx.rng, lo, hi));
        c.flags |= SHORT;
    } else {
        c.flags |= ALLOW_OVERLAP | SHORT;
    }
}

void runDead(Fight& ctx, ServerObject& c) {
    World& w = ctx.world;
    MonsterData& m = *c.monsterData;
    if (isZombie(c)) {
        if (m.status & ON_FIRE) {
            std::vector<std::uint8_t> b{0x93};
            qor::appendU16Clamped(b, c.x);
            qor::appendU16Clamped(b, c.y);
            b.push_back(100);
            w.queueMessage(std::move(b), 0, 0);
            w.seams->creature->burnAway(ctx, c);
        } else if (ctx.frame - m.actionStartFrame > m.stayDeadFrames && !(m.status & STAY_DEAD) && m.enemy != 0) {
            raiseZombie(ctx, c);
        }
        return;
    }
    w.moveObject(c, nullptr, c.x, c.y);
    c.updating = 0;
    m.countdown = 0;
    m.route.fill(0);
    m.routeLength = m.routeIndex = 0;
    m.seen.fill(0);
    m.seenCount = 0;
    m.enemy = 0;
    if (m.monsterRecord && (m.monsterRecord->status & DESTROY_WHEN_DEAD))
        w.deleteObject(c);
}

void faceAngle(Fight& ctx, ServerObject& c, AiStackEntry& e) {
    MonsterData& m = *c.monsterData;
    const DirectionVector want = directionVector(static_cast<std::uint8_t>(e.wordA() & 0xFF));
    const DirectionVector f = directionVector(static_cast<std::uint8_t>(c.facing));
    const std::int32_t target = m.wantedDirection >= 0 ? m.wantedDirection : c.facing;
    const int step = want.y * f.x - want.x * f.y >= 0 ? 8 : -8;
    m.wantedDirection = (target + step) & 0xFF;
    if (f.x * want.x + f.y * want.y > 0.9f)
        aiPopAction(ctx, c);
}

void popWhenFinished(Fight& ctx, ServerObject& c) {
    if (c.monsterData->animDone == 1)
        aiPopAction(ctx, c);
}

void meleeAttack(Fight& ctx, ServerObject& c) {
    World& w = ctx.world;
    MonsterData& m = *c.monsterData;
    if (c.subclasses & monster_subclass::NPC) {
        if (!w.seams->creature->npcWeaponAttack(ctx, c))
            aiPopAction(ctx, c);
        return;
    }
    const auto* r = m.monsterRecord;
    if (!r || !(r->meleeAttackRange > 0)) {
        aiPopAction(ctx, c);
        return;
    }
    if (m.animFrame == r->meleeAttackFrame && m.animTick == 0)
        voice(w, c, meleeStrike(ctx, c) ? MELEE_HITTING : MELEE_MISSING);
    popWhenFinished(ctx, c);
}

void pickUpObject(Fight& ctx, ServerObject& c, const AiStackEntry& e) {
    World& w = ctx.world;
    ServerObject* item = presentObject(w, e.wordA());
    if (item && ctx.things) {
        const float dx = item->x - c.x, dy = item->y - c.y;
        if (dx * dx + dy * dy < 5625.0f && canSeeObject(w, c, *item) && w.seams->item->pickUp(ctx, c, *item) &&
            (item->subclasses & foodHealthPotion))
            w.seams->item->useItem(ctx, c, *item);
    }
    aiPopAction(ctx, c);
}

} // namespace

void aiHear(Fight& ctx, ServerObject& c) {
    World& w = ctx.world;
    if (!w.soundTable)
        return;
    MonsterData& m = *c.monsterData;
    const std::uint32_t now = ctx.frame;
    auto& list = w.creatureNoises;
    std::erase_if(list, [&](const CreatureNoise& s) { return now - s.frame > 2; });
    std::size_t best = list.size();
    int bestLoudness = 0;
    for (std::size_t k = list.size(); k-- > 0;) {
        CreatureNoise& s = list[k];
        ServerObject* source = nullptr;
        if (s.objectId != 0) {
            source = presentObject(w, s.objectId);
            if (!source)
                s.objectId = 0;
        }
        if (!reached(std::min(s.frame, now), m.soundFrame))
            continue;
        const qor::audio::SoundSetting& record = w.soundTable[s.sound < 1024 ? s.sound : 0];
        const auto hearing = static_cast<std::uint32_t>(record.hearing);
        bool heard = hearing != 0;
        if (source) {
            ServerObject* top = w.owningPlayer(source);
            if (!w.isEnemy(c, *top))
                heard = (hearing & 0x10) != 0;
        }
        if (!heard)
            continue;
        const SoundEvent where{s.sound, s.x, s.y, s.objectId, 0, 0};
        if (const std::uint8_t group = w.soundRegionTag(where); group != 0) {
            const std::uint32_t p = w.polygonAt(qor::floatToInt32(c.x), qor::floatToInt32(c.y), 0, false);
            if (p != 0 && p <= w.polygons.size() && w.polygons[p - 1].minimapGroup != group)
                continue;
        }
        int l = loudness(record.range, s.x - c.x, s.y - c.y);
        const int threshold = (hearing & 0x20) ? 88 : ((hearing & 0x40) ? 19 : 49);
        if (!(l > threshold))
            continue;
        if (!w.seams->motion->traceRay(w, 5, c.x, c.y, s.x, s.y)) {
            l /= 2;
            if (!(l > threshold))
                continue;
        }
        if (l > bestLoudness) {
            bestLoudness = l;
            best = k;
        }
    }
    if (best == list.size())
        return;
    const CreatureNoise& s = list[best];
    if (!(static_cast<std::int32_t>(m.soundFrame - s.frame) < 0 || m.soundLoudness < bestLoudness))
        return;
    m.soundFrame = now;
    m.soundLoudness = bestLoudness;
    m.sound = s.sound;
    m.soundSource = s.objectId;
    m.soundX = s.x;
    m.soundY = s.y;
    ServerObject* source = presentObject(w, s.objectId);
    ServerObject* top = source ? w.owningPlayer(source) : nullptr;
    runHandler(ctx, c, ON_HEAR, top ? top->id : 0);
}

void aiStartAction(Fight& ctx, ServerObject& c, std::int32_t action) {
    World& w = ctx.world;
    MonsterData& m = *c.monsterData;
    switch (action) {
        case ACTION_IDLE:
            topEntry(m).setWordA(ctx.frame);
            break;
        case ACTION_ROAM:
            m.route[0] = 0;
            m.routeIndex = 0;
            break;
        case ACTION_RETREAT_TO_MASTER:
        case ACTION_FLEE:
        case ACTION_MOVE_TO_HOME:
            setRunning(m);
            break;
        case ACTION_FIGHT:
            voice(w, c, ENGAGE);
            runHandler(ctx, c, ON_FOCUS, m.enemy);
            m.status |= ALERT;
            w.lastFightFrame = ctx.frame;
            aiLookAround(ctx, c);
            setRunning(m);
            break;
        case ACTION_MELEE_ATTACK:
            startMeleeAttack(ctx, c);
            break;
        case ACTION_MISSILE_ATTACK: {
            const auto* r = m.monsterRecord;
            if (!reached(ctx.frame, m.nextAttackFrame)) {
                waitForAttack(ctx, c, r ? r->missileAttackRange : 0.0f);
                break;
            }
            attackReady(ctx, c);
            if (r)
                m.nextAttackFrame = ctx.frame + static_cast<std::uint32_t>(qor::uniformInt(
                                                    ctx.rng, r->missileAttackMinDelay, r->missileAttackMaxDelay));
            voice(w, c, MISSILE_INIT);
            break;
        }
        case ACTION_DYING:
            voice(w, c, DIE);
            runHandler(ctx, c, ON_DEATH, 0);
            if (m.monsterRecord)
                runDeathFunction(ctx, c, m.monsterRecord->dieFunction);
            break;
        case ACTION_DEAD:
            startDead(ctx, c);
            break;
        default:
            break;
    }
}

void aiRunAction(Fight& ctx, ServerObject& c, std::int32_t action) {
    World& w = ctx.world;
    MonsterData& m = *c.monsterData;
    AiStackEntry& e = topEntry(m);
    const std::uint32_t now = ctx.frame;
    switch (action) {
        case ACTION_IDLE:
            aiIdle(ctx, c);
            break;
        case ACTION_WAIT:
            if (reached(now, e.wordA()))
                aiPopAction(ctx, c);
            break;
        case ACTION_WAIT_RELATIVE:
            if (past(now, m.actionStartFrame + e.wordA()))
                aiPopAction(ctx, c);
            break;
        case ACTION_ESCORT:
            aiEscort(ctx, c);
            break;
        case ACTION_GUARD:
            aiGuard(ctx, c);
            break;
        case ACTION_HUNT:
            m.aggression = 0.83f;
            if (AiStackEntry* r = aiPushAction(ctx, c, ACTION_ROAM)) {
                r->setWordA(0);
                r->b[0] = 0x80;
            }
            break;
        case ACTION_RETREAT:
            aiRetreat(ctx, c);
            break;
        case ACTION_MOVE_TO:
        case ACTION_MOVE_TO_HOME:
            aiMoveTo(ctx, c);
            break;
        case ACTION_FAR_MOVE_TO:
            if (m.aggression > 0.33f && m.aggression != 0.66f && aiFightBack(ctx, c))
                break;
            if (m.aggression > 0.66f)
                if (const ServerObject* enemy = presentObject(w, m.enemy))
                    if (AiStackEntry* f = aiPushAction(ctx, c, ACTION_FIGHT)) {
                        f->setPointA(enemy->x, enemy->y);
                        f->setWordB(now);
                    }
            aiMoveTo(ctx, c);
            break;
        case ACTION_DODGE:
            aiDodge(ctx, c);
            break;
        case ACTION_ROAM:
            aiRoam(ctx, c);
            break;
        case ACTION_PICKUP_OBJECT:
            pickUpObject(ctx, c, e);
            break;
        case ACTION_RETREAT_TO_MASTER:
            aiRetreatToMaster(ctx, c);
            break;
        case ACTION_FIGHT:
            aiFight(ctx, c);
            break;
        case ACTION_MELEE_ATTACK:
            meleeAttack(ctx, c);
            break;
        case ACTION_MISSILE_ATTACK:
            aiMissileAttack(ctx, c);
            break;
        case ACTION_CAST_SPELL_ON_OBJECT:
            if (e.wordB() != 0) {
                w.seams->spell->aiCastSpell(ctx, c, false);
                popWhenFinished(ctx, c);
            } else {
                aiPopAction(ctx, c);
            }
            break;
        case ACTION_CAST_DURATION_SPELL:
            // Its time limit ends it, not its animation.
            if (e.wordB() != 0)
                w.seams->spell->aiCastSpell(ctx, c, false);
            else
                aiPopAction(ctx, c);
            break;
        case ACTION_CAST_SPELL_ON_LOCATION:
            w.seams->spell->aiCastSpell(ctx, c, true);
            popWhenFinished(ctx, c);
            break;
        case ACTION_BLOCK_ATTACK:
            if (w.incomingMissile(c)) {
                e.setWordA(now + 15);
            } else if (past(now, e.wordA())) {
                aiPopAction(ctx, c);
                if (!(c.subclasses & monster_subclass::NPC))
                    aiPushAction(ctx, c, ACTION_BLOCK_FINISH);
            }
            break;
        case ACTION_BLOCK_FINISH:
        case ACTION_WEAPON_BLOCK:
        case ACTION_DYING:
        case ACTION_GET_UP:
            popWhenFinished(ctx, c);
            break;
        case ACTION_FLEE:
            aiFlee(ctx, c);
            break;
        case ACTION_FACE_LOCATION:
            aiTurnTowards(ctx, c, argumentX(e, false), argumentY(e, false));
            break;
        case ACTION_FACE_OBJECT:
            if (const ServerObject* o = presentObject(w, e.wordA()))
                aiTurnTowards(ctx, c, o->x, o->y);
            else
                aiPopAction(ctx, c);
            break;
        case ACTION_FACE_ANGLE:
            faceAngle(ctx, c, e);
            break;
        case ACTION_SET_ANGLE:
            c.facing = static_cast<std::uint16_t>(e.wordA() & 0xFF);
            m.wantedDirection = -1;
            c.resendMask = -1;
            aiPopAction(ctx, c);
            break;
        case ACTION_RANDOM_WALK:
            aiRandomWalk(ctx, c);
            break;
        case ACTION_DEAD:
            runDead(ctx, c);
            break;
        case ACTION_REPORT:
            aiPopAction(ctx, c);
            runHandler(ctx, c, ON_WAYPOINT, 0);
            break;
        case ACTION_MORPH_INTO_CHEST:
        case ACTION_MORPH_BACK_TO_SELF:
            if (m.animDone == 1) {
                aiPopAction(ctx, c);
                if (action == ACTION_MORPH_INTO_CHEST)
                    m.status |= MORPHED;
                else
                    m.status &= ~MORPHED;
                c.resendMask = -1;
            }
            break;
        default:
            // DROP_OBJECT, FIND_OBJECT, CONFUSED, INVALID and anything else.
            break;
    }
}

void aiUpdate(Fight& ctx, ServerObject& c) {
    if (!c.monsterData)
        return;
    World& w = ctx.world;
    MonsterData& m = *c.monsterData;
    const std::uint32_t now = ctx.frame;
    // A restored state may hold any top and count; keep them in the stack.
    if (m.top < 0 || m.top >= static_cast<std::int32_t>(aiStackSize))
        m.top = 0;
    if (m.seenCount > m.seen.size())
        m.seenCount = static_cast<std::uint8_t>(m.seen.size());

    if (m.setUpDone == 0)
        aiSetUp(ctx, c);
    if (m.countdown > 0)
        --m.countdown;
    if (c.generatorId != 0) {
        const ServerObject* g = presentObject(w, c.generatorId);
        if (!g || (g->flags & DEAD))
            c.generatorId = 0;
    }
    // The sight answer of the walk's object, kept for the dependency walk.
    TurnSight sight;
    refreshStack(ctx, c, sight);
    if (w.soundTable && !(c.health == 0 && c.maxHealth != 0) && !isCritter(c))
        aiHear(ctx, c);
    if (!(c.flags & ENABLED) || !m.monsterRecord)
        return;
    m.stackChanged = 0;

    if (!(c.flags & (DEAD | DESTROYED))) {
        if (m.status & INJURED) {
            voice(w, c, INJURED_VOICE);
            runHandler(ctx, c, ON_HIT, c.referenceId);
        }
        if (m.tauntTriggerFrame != 0 && now - m.tauntTriggerFrame > 29) {
            m.tauntTriggerFrame = 0;
            if (reached(now, m.tauntFrame)) {
                m.tauntFrame = now + static_cast<std::uint32_t>(qor::uniformInt(ctx.rng, 60, 120));
                voice(w, c, TAUNT);
            }
        }
        const std::int32_t top = topEntry(m).kind;
        if (m.aggression <= 0.66f && m.enemy == 0 && m.nearestEnemyDistance <= 300.0f &&
            (top == ACTION_IDLE || top == ACTION_GUARD) && reached(now, m.idleVoiceFrame)) {
            m.idleVoiceFrame = now + static_cast<std::uint32_t>(qor::uniformInt(ctx.rng, 600, 1800));
            voice(w, c, IDLE_VOICE);
        }
    }

    if (c.maxHealth > 0 && !(c.flags & DEAD) && now - c.lastHurtFrame > 30 && c.health < c.maxHealth &&
        c.maxHealth <= 5400 && now % (5400u / c.maxHealth) == 0)
        w.heal(c, 1);

    aiLookAround(ctx, c);
    aiReact(ctx, c);
    aiCheckDependencies(ctx, c, sight);
    animationCounters(ctx, c);

    const std::uint8_t changedBefore = m.stackChanged;
    bool changed = false;
    for (std::size_t n = 0; n < startLimit && topEntry(m).started == 0; ++n) {
        topEntry(m).started = 1;
        m.stackChanged = 0;
        aiStartAction(ctx, c, topEntry(m).kind);
        if (m.stackChanged == 0)
            break;
        changed = true;
    }
    m.stackChanged = changed ? 1 : changedBefore;

    aiRunAction(ctx, c, topEntry(m).kind);
    m.status &= ~INJURED;
    trackPolygon(ctx, c);
    if (m.stamina <= 99)
        m.stamina = static_cast<std::uint8_t>(m.stamina + 3);
    if (atomName(c.typeAtom) == "Mimic")
        mimicStep(ctx, c);
    if (now - c.lastHurtFrame > 90)
        m.status &= ~ON_FIRE;
}

void CreatureRules::aiUpdate(Fight& ctx, ServerObject& creature) {
    qor::server::aiUpdate(ctx, creature);
}

} // namespace qor::server
