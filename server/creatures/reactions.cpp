// A creature's reactions, tried in a fixed order once a frame between its
// sight and its dependency walk; most end the step when they act.

#include "server/creatures/reactions.h"

#include "server/creatures/ai_actions.h"
#include "server/creatures/ai_dependencies.h"
#include "server/creatures/sensing.h"
#include "server/world/frame_scratch.h"
#include "server/world/mode_hooks.h"
#include "server/world/world.h"
#include "server/world/world_services.h"

#include "qor/core/float_to_int.h"
#include "qor/core/random.h"
#include "qor/tables/monster_db.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace qor::server {

using namespace object_flag;
using namespace object_class;
using namespace monster_status;
using namespace ai;

namespace {

constexpr std::uint32_t enchantVillain = 10;
constexpr std::uint32_t spellBlink = 4;
constexpr std::uint32_t greetingBit = 0x10;
constexpr std::uint32_t greatSword = 0x400;
constexpr std::uint32_t shields = 0x1000000 | 0x2000000;
constexpr std::uint32_t foodHealthPotion = 1u << 4, foodMushroom = 1u << 7;

enum Voice : int { LISTEN = 1, FLEE_VOICE = 12, RETREAT_VOICE = 13 };
constexpr std::size_t onRetreat = 5;

bool has(const ServerObject& c, std::uint32_t bit) {
    return (c.enchantments & (1u << bit)) != 0;
}

bool isCast(std::int32_t kind) {
    return kind == ACTION_CAST_SPELL_ON_OBJECT || kind == ACTION_CAST_SPELL_ON_LOCATION ||
           kind == ACTION_CAST_DURATION_SPELL;
}

bool isMoving(std::int32_t kind) {
    return kind == ACTION_MOVE_TO || kind == ACTION_FAR_MOVE_TO || kind == ACTION_ROAM || kind == ACTION_FLEE ||
           kind == ACTION_MOVE_TO_HOME;
}

std::int32_t topKind(const MonsterData& m) {
    return m.stack[static_cast<std::size_t>(m.top)].kind;
}

void setFloatA(AiStackEntry& e, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    e.setWordA(bits);
}

// Pops the attacks, casts and turns off the top of the stack.
void popAttackActions(Fight& ctx, ServerObject& c) {
    MonsterData& m = *c.monsterData;
    for (std::size_t n = 0; n < aiStackSize; ++n) {
        switch (topKind(m)) {
            case ACTION_MELEE_ATTACK:
            case ACTION_MISSILE_ATTACK:
            case ACTION_CAST_SPELL_ON_OBJECT:
            case ACTION_CAST_SPELL_ON_LOCATION:
            case ACTION_CAST_DURATION_SPELL:
            case ACTION_FACE_LOCATION:
            case ACTION_FACE_OBJECT:
            case ACTION_FACE_ANGLE:
            case ACTION_SET_ANGLE:
                aiPopAction(ctx, c);
                break;
            default:
                return;
        }
    }
}

// The solo player walking up to a creature that may be talked to; true when
// the step ends here.
bool greet(Fight& ctx, ServerObject& c) {
    World& w = ctx.world;
    ServerObject* player = soloPlayer(w);
    const bool refused = w.modeHooks && w.modeHooks->suppressGreeting();
    if (!player || refused || (player->flags & NO_UPDATE) || !player->playerData)
        return false;
    if (aiHasAction(c, ACTION_WAIT_RELATIVE))
        return false;
    const PlayerData& pd = *player->playerData;
    const float dx = c.x - static_cast<float>(qor::floatToInt32(pd.cursorX));
    const float dy = c.y - static_cast<float>(qor::floatToInt32(pd.cursorY));
    if (!(dx * dx + dy * dy < 100.0f) || w.objectUnderCursor(*player) != &c)
        return false;
    c.forceX = c.forceY = 0;
    c.vx = c.vy = 0;
    c.pushX = c.pushY = 0;
    c.prevX = c.x;
    c.prevY = c.y;
    aiPushAction(ctx, c, DEPENDENCY_NOT_MOVED);
    if (AiStackEntry* e = aiPushAction(ctx, c, ACTION_WAIT_RELATIVE))
        e->setWordA(30);
    aiPushAction(ctx, c, DEPENDENCY_UNDER_CURSOR);
    if (AiStackEntry* e = aiPushAction(ctx, c, ACTION_WAIT_RELATIVE))
        e->setWordA(999999);
    if (AiStackEntry* e = aiPushAction(ctx, c, ACTION_FACE_OBJECT))
        e->setWordA(player->id);
    if (pd.stateFlags == 0 && pd.tradeId == 0)
        w.seams->sound->playCreatureSound(w, c, LISTEN);
    return true;
}

thread_local std::vector<ServerObject*> alertCandidates;

// An enemy close to a guard that has wandered off its post counts as an
// attack, so that the guard fights back.
void alertSearch(Fight& ctx, ServerObject& c) {
    World& w = ctx.world;
    MonsterData& m = *c.monsterData;
    auto& found = alertCandidates;
    found.clear();
    holdForObjects(found, w.objects.size());
    w.objectGrid.query({c.x - 100, c.y - 100, c.x + 100, c.y + 100}, ObjectGrid::CellList::Box, [&](ServerObject& o) {
        if (&o == &c || !(o.classes & (MONSTER | PLAYER | MONSTERGENERATOR)) || (o.flags & DEAD))
            return true;
        const float dx = o.x - c.x, dy = o.y - c.y;
        if (dx * dx + dy * dy < 10000.0f && w.isEnemy(c, o))
            found.push_back(&o);
        return true;
    });
    ServerObject* best = nullptr;
    float bestScore = 100.0f;
    for (ServerObject* o : found) {
        const float dx = o->x - c.x, dy = o->y - c.y;
        float score = std::sqrt(dx * dx + dy * dy) + 0.001f;
        if (has(*o, enchantVillain))
            score /= 3.0f;
        if (score < bestScore && canSeeObject(w, c, *o)) {
            bestScore = score;
            best = o;
        }
    }
    found.clear();
    if (best && (best->classes & (MONSTER | PLAYER))) {
        m.status |= INJURED;
        c.lastDamageType = 11;
        c.referenceId = m.enemy;
        c.lastHurtFrame = ctx.frame;
    }
}

bool guardsBelowTop(const MonsterData& m) {
    if (topKind(m) == ACTION_GUARD)
        return false;
    for (std::int32_t i = 0; i < m.top; ++i)
        if (m.stack[static_cast<std::size_t>(i)].kind == ACTION_GUARD)
            return true;
    return false;
}

} // namespace

void aiReact(Fight& ctx, ServerObject& c) {
    if (!c.monsterData)
        return;
    World& w = ctx.world;
    MonsterData& m = *c.monsterData;
    const std::uint32_t now = ctx.frame;
    const std::int32_t top = topKind(m);

    if ((top == ACTION_IDLE || top == ACTION_GUARD) && (now - m.actionStartFrame + c.id) % 16 != 0)
        return;
    for (std::int32_t i = 0; i < m.top; ++i)
        if (m.stack[static_cast<std::size_t>(i)].kind == DEPENDENCY_UNINTERRUPTABLE)
            return;
    if (c.flags & DEAD)
        return;

    if ((w.flags & world_flag::Solo) && (c.stateBits & greetingBit) && greet(ctx, c))
        return;

    if (has(c, enchant::CONFUSED) && !aiHasAction(c, ACTION_CONFUSED)) {
        if (AiStackEntry* e = aiPushAction(ctx, c, DEPENDENCY_IS_ENCHANTED))
            e->setWordA(enchant::CONFUSED);
        aiPushAction(ctx, c, ACTION_CONFUSED);
    }

    if (!has(c, enchant::ANTI_MAGIC) && w.seams->spell->aiCastReaction(ctx, c))
        return;

    const bool canMove = c.speed >= 0.01f;
    if (has(c, enchant::AFRAID) && canMove && !aiHasAction(c, ACTION_FLEE)) {
        if (AiStackEntry* e = aiPushAction(ctx, c, DEPENDENCY_IS_ENCHANTED))
            e->setWordA(enchant::AFRAID);
        if (AiStackEntry* e = aiPushAction(ctx, c, ACTION_FLEE)) {
            e->setPointA(c.x, c.y);
            e->setWordB(0);
        }
        w.seams->sound->playCreatureSound(w, c, FLEE_VOICE);
        return;
    }

    if (now % 16 == 0 && m.aggression > 0.33f && m.aggression != 0.66f && guardsBelowTop(m) &&
        !aiHasAction(c, ACTION_FIGHT))
        alertSearch(ctx, c);

    // Flee from an enemy too close; the checks on casts, confusion and the
    // cornered frame spare the retreat its speed test when they fail.
    bool skipSpeed = false;
    ServerObject* enemy = presentObject(w, m.enemy);
    if (m.aggression >= 0.08f && canMove) {
        const bool busy = isCast(topKind(m)) || has(c, enchant::CONFUSED) || !(now - m.corneredFrame > 89);
        skipSpeed = busy;
        if (!busy && enemy) {
            const float d = edgeDistance(c, *enemy);
            if (d < m.fleeRange) {
                const bool blinkReady = (m.status & CAN_CAST_SPELLS) && m.spellFlags[spellBlink] != 0 &&
                                        !has(c, enchant::ANTI_MAGIC) &&
                                        static_cast<std::int32_t>(now - m.nextCastFrames[0]) >= 0;
                if (blinkReady && d < m.fleeRange / 2) {
                    w.seams->spell->aiReleaseSpell(ctx, c, static_cast<int>(spellBlink), &c, c.x, c.y);
                    m.nextCastFrames[0] = now + static_cast<std::uint32_t>(qor::uniformInt(
                                                    ctx.rng, m.spellDelays[0].min, m.spellDelays[0].max));
                    return;
                }
                if (!aiHasAction(c, ACTION_FLEE) && m.fleeRange != 0.0f) {
                    const float ex = enemy->x, ey = enemy->y;
                    if (AiStackEntry* e = aiPushAction(ctx, c, ACTION_SET_ANGLE))
                        e->setWordA((c.facing + 128u) & 0xFFu);
                    aiPushAction(ctx, c, DEPENDENCY_NOT_CORNERED);
                    if (AiStackEntry* e = aiPushAction(ctx, c, DEPENDENCY_ENEMY_CLOSER_THAN))
                        setFloatA(*e, m.fleeRange + 30.0f);
                    if (AiStackEntry* e = aiPushAction(ctx, c, ACTION_FLEE)) {
                        e->setPointA(ex, ey);
                        e->setWordB(0);
                    }
                    if (qor::uniformInt(ctx.rng, 0, 1) == 1)
                        w.seams->sound->playCreatureSound(w, c, FLEE_VOICE);
                    return;
                }
            }
        }
    }

    if (c.maxHealth > 0 && (skipSpeed || canMove) && now - m.corneredFrame > 89) {
        const float h = static_cast<float>(c.health) / static_cast<float>(c.maxHealth);
        const bool caster = (m.status & CAN_CAST_SPELLS) != 0;
        // The stack is searched only when the creature would retreat: the
        // tests ask nothing of the world, so their order changes no answer.
        if ((h <= m.retreatLevel || (caster && has(c, enchant::ANTI_MAGIC))) && !aiHasAction(c, ACTION_RETREAT) &&
            !aiHasAction(c, ACTION_RETREAT_TO_MASTER)) {
            popAttackActions(ctx, c);
            aiPushAction(ctx, c, DEPENDENCY_NOT_CORNERED);
            const bool toMaster =
                ((m.status & SUMMONED) || (c.subclasses & monster_subclass::MONITOR)) && (w.flags & world_flag::Solo);
            aiPushAction(ctx, c, toMaster ? ACTION_RETREAT_TO_MASTER : ACTION_RETREAT);
            w.seams->sound->playCreatureSound(w, c, RETREAT_VOICE);
            w.seams->script->runScriptHandler(ctx, m.handlers[onRetreat], 0, c.id);
            return;
        }
    }

    const std::int32_t nowTop = topKind(m);
    bool threatTested = false;
    ServerObject* threat = nullptr;
    auto threatened = [&] {
        if (!threatTested) {
            threat = w.incomingMissile(c);
            threatTested = true;
        }
        return threat != nullptr;
    };
    if (nowTop != ACTION_MELEE_ATTACK && nowTop != ACTION_MISSILE_ATTACK) {
        const bool npc = (c.subclasses & monster_subclass::NPC) != 0;
        if (npc && (m.weaponClasses & greatSword)) {
            if (threatened()) {
                if (nowTop != ACTION_WAIT && nowTop != ACTION_WEAPON_BLOCK) {
                    popAttackActions(ctx, c);
                    if (AiStackEntry* e = aiPushAction(ctx, c, ACTION_WAIT))
                        e->setWordA(now + 30);
                }
                return;
            }
        } else if (npc ? (m.armourClasses & shields) != 0 : (m.status & CAN_BLOCK) != 0) {
            if (threatened()) {
                if (!aiHasAction(c, ACTION_BLOCK_ATTACK)) {
                    popAttackActions(ctx, c);
                    if (AiStackEntry* e = aiPushAction(ctx, c, ACTION_BLOCK_ATTACK))
                        e->setWordA(now + 15);
                }
                return;
            }
        }
    }

    if ((w.flags & world_flag::Solo) && m.aggression >= 0.08f && !has(c, enchant::CONFUSED) && m.monsterRecord &&
        (m.monsterRecord->status & CAN_DODGE) && !aiHasAction(c, ACTION_DODGE) && threatened() && aiTryDodge(ctx, c))
        return;

    if (isMoving(topKind(m))) {
        const float dx = c.x - m.checkpointX, dy = c.y - m.checkpointY;
        if (dx * dx + dy * dy > 225.0f) {
            m.checkpointX = c.x;
            m.checkpointY = c.y;
            m.checkpointFrame = now;
        } else if (now - m.checkpointFrame > 15) {
            m.status |= FRUSTRATED;
            if (aiHasAction(c, ACTION_RETREAT) || aiHasAction(c, ACTION_RETREAT_TO_MASTER) ||
                aiHasAction(c, ACTION_FLEE))
                m.corneredFrame = now;
            if (aiHasAction(c, ACTION_FIGHT)) {
                aiTryDodge(ctx, c);
            } else {
                const int draw = qor::uniformInt(ctx.rng, 0, 100);
                const bool dodged = draw <= 32 && aiTryDodge(ctx, c);
                if (draw > 32 || !dodged)
                    if (AiStackEntry* e = aiPushAction(ctx, c, ACTION_WAIT))
                        e->setWordA(now + static_cast<std::uint32_t>(qor::uniformInt(ctx.rng, 15, 60)));
            }
            m.checkpointX = c.x;
            m.checkpointY = c.y;
            m.checkpointFrame = now;
            return;
        }
    }

    if (m.aggression >= 0.08f && c.maxHealth > 0 && c.health < c.maxHealth && now % 16 == 0 && ctx.things) {
        if (ServerObject* food = findFood(w, c, 75.0f))
            if (w.seams->item->pickUp(ctx, c, *food) && (food->subclasses & (foodHealthPotion | foodMushroom)))
                w.seams->item->useItem(ctx, c, *food);
    }
}

} // namespace qor::server
