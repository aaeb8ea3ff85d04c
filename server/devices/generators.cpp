#include "server/devices/generators.h"
#include "server/devices/device_rules.h"

#include "server/devices/die_handlers.h"

#include "server/combat/melee.h"
#include "server/world/directions.h"
#include "server/world/simulation.h"
#include "server/world/world.h"
#include "server/world/world_services.h"

#include "qor/core/byte_writer.h"
#include "qor/core/float_to_int.h"
#include "qor/core/random.h"
#include "qor/core/rounding.h"
#include "qor/tables/monster_db.h"
#include "qor/things/spells.h"
#include "qor/things/thing_db.h"

#include <cmath>
#include <limits>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

constexpr const char* spawnRateNames[] = {"SpawnRateHighValue", "SpawnRateNormalValue", "SpawnRateLowValue",
                                          "SpawnRateVeryLowValue", "SpawnRateVeryVeryLowValue"};
constexpr const char* maxActiveNames[] = {"GeneratorMaxActiveCreaturesHigh", "GeneratorMaxActiveCreaturesNormal",
                                          "GeneratorMaxActiveCreaturesLow", "GeneratorMaxActiveCreaturesSingular"};
constexpr std::uint32_t switchedOff = 0x800;
constexpr std::uint32_t bomberSubclass = 1u << 13;

int level(const World& w) {
    return w.generatorLevel < 0 ? 0 : (w.generatorLevel > 2 ? 2 : w.generatorLevel);
}

std::uint32_t truncU32(double v) {
    const std::int64_t i = floatToInt64(v);
    return i < 0 ? 0u : (i > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<std::uint32_t>(i));
}

// A coordinate cut to 16 bits as the message carries it (wrapping).
void putU16(std::vector<std::uint8_t>& b, float v) {
    qor::appendU16(b, static_cast<std::uint16_t>(floatToInt32(v)));
}

bool pointFree(Fight& ctx, ServerObject& g, float px, float py, std::uint32_t mask) {
    World& w = ctx.world;
    return w.seams->motion->traceRay(w, mask, g.x, g.y, px, py) && !pointCovered(w, 15, px, py) &&
           !w.seams->motion->tileBit(w, px, py);
}

} // namespace

bool pointCovered(World& w, float half, float x, float y) {
    bool covered = false;
    w.objectGrid.query(GridBox{x - half, y - half, x + half, y + half}, ObjectGrid::CellList::Box,
                       [&](ServerObject& o) {
                           if (o.hasClass(MONSTERGENERATOR) || (o.stateBits & switchedOff))
                               return true;
                           if (o.shapeKind == 2) {
                               const float dx = o.newX - x, dy = o.newY - y;
                               covered = dx * dx + dy * dy <= o.shapeRadius * o.shapeRadius;
                           } else if (o.shapeKind == 3) {
                               covered = w.seams->motion->boxCrossesSegment(o, o.newX, o.newY, x, y);
                           }
                           return !covered;
                       });
    return covered;
}

void activateGenerator(World& w, ServerObject& g) {
    GeneratorData* d = g.generatorData.get();
    if (!d)
        return;
    d->prepared = 1;
    const std::uint8_t rate = d->limitSlots[static_cast<std::size_t>(level(w))];
    if (rate <= 3)
        d->mostAlive = static_cast<std::uint8_t>(floatToInt32(w.gameNumber(maxActiveNames[rate])));
    if (g.subclasses & 0x1)
        g.facing = 160;
    else if (g.subclasses & 0x2)
        g.facing = 224;
    else if (g.subclasses & 0x4)
        g.facing = 32;
    else if (g.subclasses & 0x8)
        g.facing = 96;
}

bool findSpawnPoint(Fight& ctx, ServerObject& g, float* x, float* y, ServerObject* player, const ServerObject& templ,
                    std::uint16_t& facing) {
    const std::uint32_t mask = templ.hasFlag(AIRBORNE) ? 5 : 1;
    GeneratorData* d = g.generatorData.get();
    if (d && (d->spawnMode & 2) && player) {
        float dx = player->x - g.x, dy = player->y - g.y;
        if (dx == 0)
            dx = 1;
        if (dy == 0)
            dy = 1;
        const float len = std::sqrt(dx * dx + dy * dy);
        const float px = g.x + 45.0f * dx / len, py = g.y + 45.0f * dy / len;
        if (pointFree(ctx, g, px, py, mask)) {
            *x = px;
            *y = py;
            facing = directionOf(player->x - px, player->y - py);
            return true;
        }
    }
    double a = randomFloat(ctx.rng, -3.14159265f, 3.14159265f);
    for (int tries = 0; tries < 32; ++tries) {
        a += 1.8849557638168335;
        const float px = g.x + 45.0f * static_cast<float>(qor::cosNearest(a));
        const float py = g.y + 45.0f * static_cast<float>(qor::sinNearest(a));
        if (pointFree(ctx, g, px, py, mask)) {
            *x = px;
            *y = py;
            if (player)
                facing = directionOf(player->x - g.x, player->y - g.y);
            return true;
        }
    }
    return false;
}

bool World::spawnAllowed(float x, float y) {
    const int limit = floatToInt32(gameNumber("MaxOnscreenMonsterCount"));
    const auto players = playerObjects();
    for (ServerObject* pp : *players) {
        ServerObject& p = *pp;
        if (!p.playerData || !p.hasClass(PLAYER))
            continue;
        const PlayerData& pd = *p.playerData;
        if (pd.viewHalfWidth == 0 && pd.viewHalfHeight == 0)
            continue;
        const GridBox box{p.x - (pd.viewHalfWidth + 100), p.y - (pd.viewHalfHeight + 100),
                          p.x + (pd.viewHalfWidth + 100), p.y + (pd.viewHalfHeight + 100)};
        if (x < box.minX || x > box.maxX || y < box.minY || y > box.maxY)
            continue;
        int count = 0;
        objectGrid.query(box, ObjectGrid::CellList::Box, [&](ServerObject& o) {
            if (o.hasClass(MONSTER) && !o.destroyed() && !o.deleted && (!o.hasFlag(DEAD) || isZombie(o)) &&
                seams->motion->traceRay(*this, 0x45, p.x, p.y, o.x, o.y))
                ++count;
            return true;
        });
        if (count >= limit)
            return false;
    }
    return true;
}

void World::unlinkFromGenerator(ServerObject& creature) {
    if (!creature.generatorId)
        return;
    ServerObject* g = objectById(creature.generatorId);
    if (g && g->generatorData && g->generatorData->aliveCount > 0)
        --g->generatorData->aliveCount;
    creature.generatorId = 0;
}

void generatorUpdate(Fight& ctx, ServerObject& g) {
    World& w = ctx.world;
    GeneratorData* d = g.generatorData.get();
    if (!d)
        return;
    if (!d->prepared)
        activateGenerator(w, g);
    if ((g.stateBits & switchedOff) || !g.hasFlag(ENABLED) || g.hasFlag(DEAD | DESTROYED))
        return;
    g.resendMask = -1;
    const int k = level(w);
    const std::uint8_t rate = d->rateSlots[static_cast<std::size_t>(k)];
    std::uint32_t period = rate <= 4 ? truncU32(w.gameNumber(spawnRateNames[rate])) : 0xFFFFFFFFu;
    const std::uint32_t stage = truncU32(w.gameNumber("QuestHardcoreStage"));
    if ((w.flags & world_flag::Quest) && w.questStage >= stage) {
        const std::uint64_t inc = truncU32(w.gameNumber("QuestHardcoreSpawnRateIncrease"));
        const std::uint64_t dec = inc * (static_cast<std::uint64_t>(w.questStage) + 1 - stage);
        std::uint32_t reduced = dec <= period ? static_cast<std::uint32_t>(period - dec) : 0;
        const double cap = w.gameNumber("QuestHardcoreSpawnCap");
        if (period != 0 && static_cast<double>(reduced) / period < cap) {
            const std::int64_t v = floatToInt64(static_cast<double>(period) * cap);
            reduced =
                (v < 0 || v > std::numeric_limits<std::int32_t>::max()) ? 2147483648u : static_cast<std::uint32_t>(v);
        }
        period = reduced;
    }
    const auto& templates = d->templates[static_cast<std::size_t>(k)];
    if (!(ctx.frame - d->lastSpawnFrame > period && d->aliveCount < d->mostAlive && (ctx.frame & 8) &&
          !templates.empty()))
        return;
    const GeneratorTemplate& entry =
        templates[static_cast<std::size_t>(qor::uniformInt(ctx.rng, 0, static_cast<int>(templates.size()) - 1))];
    if (!entry.creature)
        return;
    const ServerObject& templ = *entry.creature;
    std::uint16_t facing = templ.facing;
    float sx = 0, sy = 0;
    bool found = false;
    std::vector<ServerObject*> candidates;
    // The players in slot order: the candidates a spawn is drawn among come
    // in the same order on every host. One whose input is locked, or who
    // watches as an observer, calls up no creatures.
    for (ServerObject* pp : w.playersBySlot()) {
        ServerObject& p = *pp;
        if (p.hasFlag(DEAD | DESTROYED) || (p.playerData->inputLock & 1) || (p.playerData->stateFlags & 1))
            continue;
        // Measured between the two outlines: a large generator reaches as
        // far past its own edge as a small one.
        const float dist = edgeDistance(g, p);
        if (d->spawnMode & 1) {
            if (dist <= 300) {
                if (!findSpawnPoint(ctx, g, &sx, &sy, nullptr, templ, facing))
                    return;
                found = true;
                break;
            }
        } else if (d->spawnMode & 2) {
            const float sq = p.playerData->viewHalfWidth * p.playerData->viewHalfWidth +
                             p.playerData->viewHalfHeight * p.playerData->viewHalfHeight;
            const float v = std::sqrt(std::floor(sq));
            if (dist <= v && w.seams->motion->traceRay(w, 0x45, g.x, g.y, p.x, p.y))
                candidates.push_back(&p);
        } else {
            return;
        }
    }
    if (!found) {
        if (candidates.empty())
            return;
        ServerObject* player =
            candidates[static_cast<std::size_t>(qor::uniformInt(ctx.rng, 0, static_cast<int>(candidates.size()) - 1))];
        if (!findSpawnPoint(ctx, g, &sx, &sy, player, templ, facing))
            return;
    }
    if (!ctx.things)
        return;
    d->lastSpawnFrame = ctx.frame;
    if (!w.spawnAllowed(sx, sy))
        return;
    if (!templ.typeAtom)
        return;
    ServerObject* c = w.spawnObject(*ctx.things, templ.typeAtom->name, ctx.frame, sx, sy);
    if (!c)
        return;
    if (templ.monsterData && c->monsterData)
        c->monsterData = Owned<MonsterData>(copyMonsterData(*templ.monsterData));
    if (c->subclasses & monster_subclass::NPC) {
        std::vector<std::uint32_t> added;
        for (auto it = entry.carried.rbegin(); it != entry.carried.rend(); ++it) {
            const ServerObject& t = **it;
            if (!t.typeAtom)
                continue;
            ServerObject* item = w.spawnObject(*ctx.things, t.typeAtom->name, ctx.frame, c->x, c->y);
            if (!item)
                continue;
            if (item->hasClass(WAND | WEAPON | ARMOR | FLAG)) {
                item->modifiers = t.modifiers;
                item->markModifiersChanged();
            }
            item->flags = (item->flags & ~(ACTIVE | EQUIPPED)) | (t.flags & EQUIPPED);
            // Into the creature's inventory as any carried thing goes: held,
            // owned by it and still, without a word to any client.
            w.objectGrid.releaseEntry(*item);
            item->holderId = c->id;
            w.changeOwner(c, *item);
            item->vx = item->vy = 0;
            c->inventory.insert(c->inventory.begin(), item->id);
            if (item->hasClass(KEY))
                w.playSoundNamed("KeyPickup", *c);
        }
        w.seams->item->wearEquipped(ctx, *c);
    }
    c->facing = facing;
    const qor::things::MonsterRecord* rec = c->monsterData ? c->monsterData->monsterRecord : nullptr;
    int h = rec ? floatToInt32(static_cast<double>(static_cast<float>(rec->questHealth) * w.creatureHealthFactor))
                : floatToInt32(static_cast<double>(static_cast<float>(c->maxHealth) * w.creatureHealthFactor));
    if (h <= 0)
        h = 1;
    if (h > 0xFFFF)
        h = 0xFFFF;
    c->health = c->maxHealth = static_cast<std::uint16_t>(h);
    if (atomIs(c->typeAtom, "Beholder") && c->monsterData) {
        if (auto blink = qor::things::spellId("SPELL_BLINK"); blink && *blink < 137)
            c->monsterData->spellFlags[*blink] = 0;
    }
    c->generatorId = g.id;
    ++d->aliveCount;
    if (c->subclasses & bomberSubclass)
        w.giveBomberGlyph(*ctx.things, *c, true);
    w.seams->script->runScriptHandler(ctx, d->handlers[3], c->id, g.id);
    float ex = sx - g.x, ey = sy - g.y;
    const float len = std::sqrt(ex * ex + ey * ey);
    if (len > 0) {
        ex = sx + ex / len * 30.0f;
        ey = sy + ey / len * 30.0f;
    } else {
        ex = sx;
        ey = sy;
    }
    std::vector<std::uint8_t> b{0xF0, 0x10};
    putU16(b, g.x);
    putU16(b, g.y - 50.0f);
    putU16(b, ex);
    putU16(b, ey);
    putU16(b, 10.0f);
    w.queueMessage(std::move(b), 0, 0);
    w.seams->sound->playSound(w, *c, 1002);
}

void generatorCollide(Fight& ctx, ServerObject& g, ServerObject* other) {
    if (!other || !other->hasClass(PLAYER) || !g.generatorData)
        return;
    ctx.world.seams->script->runScriptHandler(ctx, g.generatorData->handlers[2], other->id, g.id);
}

void generatorDies(Fight& ctx, ServerObject& g) {
    World& w = ctx.world;
    if (g.generatorData)
        w.seams->script->runScriptHandler(ctx, g.generatorData->handlers[1], g.referenceId, g.id);
    w.seams->sound->playSound(w, g, 1000);
    std::vector<std::uint8_t> b{0xF0, 0x19};
    putU16(b, g.x);
    putU16(b, g.y);
    b.push_back(200);
    w.queueMessage(std::move(b), 0, 0);
    if (ctx.things)
        w.spawnObject(*ctx.things, "DestroyedGenerator", ctx.frame, g.x, g.y);
    w.deleteObject(g);
}

// A death by the type's die handler; a type without one is deleted.
void DeviceRules::objectDies(Fight& ctx, ServerObject& object) {
    die(ctx, object);
}

} // namespace qor::server
