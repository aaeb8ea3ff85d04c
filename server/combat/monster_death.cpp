#include "server/combat/monster_death.h"
#include "server/world/rock_pieces.h"

#include "server/combat/damage.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include "qor/core/byte_writer.h"
#include "qor/core/float_to_int.h"
#include "qor/core/random.h"
#include "qor/tables/modifier_db.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

constexpr std::array<const char*, 2> boneTable = {"ArmBone", "LegBone"};
constexpr std::array<const char*, 8> mechParts = {"MechGear", "MechHead", "MechArm",  "MechGear",
                                                  "MechLeg",  "MechLeg",  "MechGear", "MechGear"};
constexpr std::uint32_t bomberSubclass = 1u << 13;
constexpr std::uint32_t migrateSubclass = 1u << 8;

bool solo(const World& w) {
    return (w.flags & world_flag::Solo) != 0;
}

std::uint32_t decayAt(Fight& ctx, int lo, int hi) {
    return ctx.frame + 30u * static_cast<std::uint32_t>(qor::uniformInt(ctx.rng, lo, hi));
}

// A piece of debris at a spot near the creature; null when the type is
// missing or the spawn fails.
ServerObject* spawnNear(Fight& ctx, ServerObject& creature, const char* type, float radius) {
    World& w = ctx.world;
    float x = creature.x, y = creature.y;
    w.seams->motion->clearPointNear(w, ctx.rng, x, y, radius);
    return w.spawnObject(*ctx.things, type, ctx.frame, x, y);
}

void bounce(Fight& ctx, ServerObject& o, float zLo, float zHi, float factor) {
    o.z = randomFloat(ctx.rng, zLo, zHi);
    o.zDirty = o.reportMask(o.zDirty);
    o.vz = randomFloat(ctx.rng, -2.0f, 0.0f);
    o.flags |= BOUNCY;
    o.bounce = factor;
}

void demon(Fight& ctx, ServerObject& c, bool ember) {
    World& w = ctx.world;
    if (ember)
        w.blastTargets(ctx, nullptr, c.x, c.y, 96, 10, 100);
    else
        w.blastTargets(ctx, nullptr, c.x, c.y, 150, 10, 150);
    const int amount = ember ? (solo(w) ? 30 : 96) : 148;
    const float outer = ember ? 96.0f : 150.0f;
    w.damageAt(ctx, amount, damage_type::EXPLOSION, &c, nullptr, false, c.x, c.y, outer, 10);
    std::vector<std::uint8_t> b{0x93};
    qor::appendU16Clamped(b, c.x);
    qor::appendU16Clamped(b, c.y);
    b.push_back(ember ? 128 : 255);
    w.queueMessage(std::move(b), 0, 0);
    w.seams->sound->playSound(w, c, 42);
    w.deleteObject(c);
}

void golem(Fight& ctx, ServerObject& c) {
    World& w = ctx.world;
    w.seams->sound->playSound(w, c, 487);
    w.queuePointMessage(0x8A, c.x, c.y);
    const int n = solo(w) ? qor::uniformInt(ctx.rng, 20, 30) : 6;
    for (int k = 0; k < n; ++k) {
        const std::uint32_t i = w.rockIndex % 12;
        const RockPiece& row = rockPieces[i];
        if (!ctx.things->find(row.type))
            return;
        if (ServerObject* rock = spawnNear(ctx, c, row.type, 30)) {
            bounce(ctx, *rock, 10, 70, row.bounce);
            w.seams->motion->pushAway(w, *rock, c.x, c.y, randomFloat(ctx.rng, 5, 20));
            rock->resendMask = -1;
            rock->decayFrame = solo(w) ? decayAt(ctx, 10, 20) : decayAt(ctx, 5, 10);
        }
        w.rockIndex = (i + 1) % 12;
    }
}

void mechGolem(Fight& ctx, ServerObject& c) {
    World& w = ctx.world;
    w.seams->sound->playSound(w, c, 494);
    w.queuePointMessage(0x8A, c.x, c.y);
    for (const char* part : mechParts) {
        if (!ctx.things->find(part))
            return;
        if (ServerObject* o = spawnNear(ctx, c, part, 30)) {
            bounce(ctx, *o, 10, 70, 2.0f);
            o->resendMask = -1;
            o->decayFrame = decayAt(ctx, 10, 20);
        }
    }
}

void troll(Fight& ctx, ServerObject& c) {
    World& w = ctx.world;
    ServerObject* cloud = w.spawnObject(*ctx.things, "SmallToxicCloud", ctx.frame, c.x, c.y);
    if (!cloud)
        return;
    w.seams->sound->playSound(w, c, 644);
    cloud->ownerId = c.id;
    cloud->param = floatToInt32(static_cast<double>(w.gameNumber("SmallToxicCloudLifetime")) * 30.0);
}

void bomber(Fight& ctx, ServerObject& c) {
    World& w = ctx.world;
    w.queuePointMessage(0x85, c.x, c.y);
    w.seams->sound->playSound(w, c, 368);
    ServerObject* glyph = c.inventory.empty() ? nullptr : w.objectById(c.inventory.front());
    if (glyph) {
        const std::uint32_t gid = glyph->id;
        c.inventory.erase(std::remove(c.inventory.begin(), c.inventory.end(), gid), c.inventory.end());
        glyph->flags |= ACTIVE;
        glyph->holderId = 0;
        if (glyph->glyphData) {
            glyph->glyphData->target = {0, 0};
            glyph->glyphData->pointX = c.x;
            glyph->glyphData->pointY = c.y;
        }
        glyph->facing = c.facing;
        glyph->x = glyph->newX = glyph->prevX = c.x;
        glyph->y = glyph->newY = glyph->prevY = c.y;
        w.newObjectIds.push_back(gid);
        const std::uint32_t setter = c.monsterData ? c.monsterData->bomberSetter : 0;
        ServerObject* target = setter ? w.objectById(setter) : nullptr;
        w.seams->spell->springGlyph(ctx, *glyph, target);
        return;
    }
    w.damageAt(ctx, 10, damage_type::EXPLOSION, &c, nullptr, false, c.x, c.y, 50, 30);
    w.blastTargets(ctx, nullptr, c.x, c.y, 50, 30, 30);
}

void skeleton(Fight& ctx, ServerObject& c, bool lord) {
    World& w = ctx.world;
    const int r = qor::uniformInt(ctx.rng, 0, 100);
    w.seams->sound->playSound(w, c, 356);
    w.queuePointMessage(0x8A, c.x, c.y);
    if (ctx.things->find("Skull")) {
        if (ServerObject* skull = spawnNear(ctx, c, "Skull", 20)) {
            skull->z = 40;
            skull->zDirty = skull->reportMask(skull->zDirty);
            skull->vz = randomFloat(ctx.rng, -2.0f, 0.0f);
            skull->flags |= BOUNCY;
            skull->bounce = 4.0f;
            w.seams->motion->pushAway(w, *skull, c.x, c.y, randomFloat(ctx.rng, 5, 25));
            skull->resendMask = -1;
            skull->decayFrame = solo(w) ? decayAt(ctx, 10, 20) : decayAt(ctx, 2, 5);
            const int m = solo(w) ? qor::uniformInt(ctx.rng, 10, 20) : qor::uniformInt(ctx.rng, 5, 10);
            for (int k = 0; k < m; ++k) {
                const char* type = boneTable[w.boneIndex & 1u];
                if (!ctx.things->find(type))
                    break;
                ServerObject* bone = spawnNear(ctx, c, type, 20);
                if (!bone)
                    break;
                bounce(ctx, *bone, 10, 35, 4.0f);
                w.seams->motion->pushAway(w, *bone, c.x, c.y, randomFloat(ctx.rng, 5, 25));
                bone->resendMask = -1;
                bone->decayFrame = solo(w) ? decayAt(ctx, 10, 20) : decayAt(ctx, 2, 5);
                w.boneIndex ^= 1u;
            }
        }
    }
    if (!solo(w) || r <= 20)
        return;
    const char* type = r <= 50 ? "Sword" : (lord ? "SteelShield" : "WoodenShield");
    if (!ctx.things->find(type))
        return;
    ServerObject* item = spawnNear(ctx, c, type, 50);
    if (!item)
        return;
    if (ctx.modifiers && item->hasClass(WAND | WEAPON | ARMOR | FLAG)) {
        const auto idOf = [&](std::string_view name) -> std::uint8_t {
            const auto* m = ctx.modifiers->find(name);
            return m ? m->id : 255;
        };
        item->modifiers = {static_cast<std::uint8_t>(r <= 50 ? idOf("WeaponPower1") : 255), idOf("Material2"), 255,
                           255};
        item->markModifiersChanged();
    }
    w.seams->sound->dropSound(w, *item, r <= 50);
}

} // namespace

void World::monsterDies(Fight& ctx, ServerObject& creature) {
    MonsterData* m = creature.monsterData.get();
    if (!m)
        return;
    // Only players watch: their list, not a walk of every object, as a
    // crowd's deaths come many a frame.
    const auto players = playerObjects();
    for (ServerObject* o : *players)
        if (o->playerData && o->hasClass(PLAYER) && o->playerData->watchedId == creature.id)
            seams->team->stopWatching(ctx, *o);
    for (int guard = 0; guard < 32 && (m->top > 0 || m->stack[0].kind != ai::ACTION_IDLE); ++guard)
        aiPopAction(ctx, creature);
    aiPushAction(ctx, creature, ai::ACTION_DEAD);
    aiPushAction(ctx, creature, ai::ACTION_DYING);
    if (isZombie(creature))
        return;
    creature.flags &= ~MISSILE_HIT;
    creature.setEnchantments(0);
    creature.clearEnchantments();
    if (m->status & monster_status::SUMMONED)
        creature.decayFrame = ctx.frame + 30u * static_cast<std::uint32_t>(qor::uniformInt(ctx.rng, 10, 20));
    else if (flags & world_flag::Quest)
        creature.decayFrame = ctx.frame + 30u * static_cast<std::uint32_t>(qor::uniformInt(ctx.rng, 5, 8));
    loseCreature(creature);
    creature.subclasses &= ~migrateSubclass;
    handOnOwnedObjects(creature);
    clearOwner(creature);
    if (!(creature.subclasses & bomberSubclass) && ctx.things)
        seams->item->dropAll(ctx, creature);
    if (!(flags & world_flag::Solo) && m->hitKind == 2 && m->hitDetail == damage_type::CRUSH) {
        ServerObject* top = owningPlayer(objectById(creature.referenceId));
        if (top && top->hasClass(PLAYER))
            seams->ability->resetAbility(*this, *top, 1);
    }
    if (flags & world_flag::Quest) {
        if (creature.generatorId) {
            ServerObject* gen = objectById(creature.generatorId);
            if (gen && gen->generatorData && gen->generatorData->aliveCount > 0)
                --gen->generatorData->aliveCount;
            creature.generatorId = 0;
        }
        if (creature.referenceId) {
            ServerObject* top = owningPlayer(objectById(creature.referenceId));
            if (top && top->playerData)
                seams->quest->countQuestKill(*this, *top);
        }
    }
}

void runDeathFunction(Fight& ctx, ServerObject& c, const std::string& name) {
    if (name.empty() || !ctx.things)
        return;
    if (name == "ImpDead" || name == "SpiderDead")
        ctx.world.queuePointMessage(0x81, c.x, c.y);
    else if (name == "DemonDead")
        demon(ctx, c, false);
    else if (name == "EmberDemonDead")
        demon(ctx, c, true);
    else if (name == "GolemDead")
        golem(ctx, c);
    else if (name == "MechGolemDead")
        mechGolem(ctx, c);
    else if (name == "TrollDead")
        troll(ctx, c);
    else if (name == "BomberDead")
        bomber(ctx, c);
    else if (name == "SkeletonDead")
        skeleton(ctx, c, false);
    else if (name == "SkeletonLordDead")
        skeleton(ctx, c, true);
}

} // namespace qor::server
