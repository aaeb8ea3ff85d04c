#include "server/creatures/creature_services.h"
#include "server/creatures/creature_rules.h"
#include "server/devices/blasts.h"
#include "server/world/monster_data.h"

#include "server/world/world.h"

#include "qor/tables/modifier_db.h"
#include "qor/tables/monster_db.h"
#include "qor/things/thing_db.h"

namespace qor::server {

using namespace object_flag;

namespace {
constexpr std::int32_t dependencyUninterruptable = 61;
constexpr std::uint32_t soundZombieGetUp = 469;
constexpr std::uint32_t missileWeapons = 0x047F00FE; // bows, throwing weapons and the magic staves
} // namespace

std::int32_t modifierId(Fight& ctx, const char* name) {
    if (!name || !ctx.modifiers)
        return -1;
    const auto* m = ctx.modifiers->find(name);
    return m ? m->id : -1;
}

void aiPushFight(Fight& ctx, ServerObject& creature, const ServerObject& target, std::uint32_t frame) {
    if (AiStackEntry* e = aiPushAction(ctx, creature, ai::ACTION_FIGHT)) {
        e->setPointA(target.x, target.y);
        e->setWordB(frame);
    }
}

void raiseZombie(Fight& ctx, ServerObject& creature) {
    MonsterData* m = creature.monsterData.get();
    if (!m || !isZombie(creature) || m->stack[static_cast<std::size_t>(m->top)].kind != ai::ACTION_DEAD)
        return;
    World& w = ctx.world;
    aiPopAction(ctx, creature);
    aiPushAction(ctx, creature, dependencyUninterruptable);
    aiPushAction(ctx, creature, ai::ACTION_GET_UP);
    w.seams->sound->playSound(w, creature, soundZombieGetUp);
    creature.health = creature.maxHealth;
    w.reportHealthToOwner(creature);
    creature.flags &= ~(DEAD | NO_COLLIDE | SHORT | ALLOW_OVERLAP);
    w.objectGrid.refreshPlainMark(creature);
    creature.updating = 1;
    creature.resendMask = -1;
}

bool hasMeleeAttack(const ServerObject& creature) {
    const MonsterData* m = creature.monsterData.get();
    if (!m || (m->status & monster_status::CAN_CAST_SPELLS))
        return false;
    if (creature.subclasses & monster_subclass::NPC)
        return !(m->weaponClasses & missileWeapons);
    return m->monsterRecord && m->monsterRecord->meleeAttackRange > 0;
}

bool hasMissileAttack(const ServerObject& creature) {
    const MonsterData* m = creature.monsterData.get();
    if (!m)
        return false;
    if (creature.subclasses & monster_subclass::NPC)
        return (m->weaponClasses & missileWeapons) != 0;
    return m->monsterRecord && !m->monsterRecord->missileName.empty();
}

void CreatureRules::giveBomberGlyph(World& world, ServerObject& bomber) {
    if (world.thingDb)
        world.giveBomberGlyph(*world.thingDb, bomber, false);
}

// The map load starts every creature whose AI has not been set up yet; the
// first AI frame would do the same.
void CreatureRules::aiStart(Fight& ctx, ServerObject& creature) {
    if (creature.monsterData && creature.monsterData->setUpDone == 0)
        aiSetUp(ctx, creature);
}

// A zombie that died burning does not rise: its player loses it, it leaves a
// scorch mark and it goes at the end of the frame.
void CreatureRules::burnAway(Fight& ctx, ServerObject& zombie) {
    World& w = ctx.world;
    w.loseCreature(zombie);
    if (ctx.things)
        spawnScorchMark(w, *ctx.things, 1, ctx.rng, ctx.frame, zombie.x, zombie.y);
    w.deleteObject(zombie);
}

bool CreatureRules::incomingMissile(World& world, const ServerObject& unit) {
    ServerObject* self = world.objectById(unit.id);
    return self == &unit && world.incomingMissile(*self) != nullptr;
}

} // namespace qor::server
