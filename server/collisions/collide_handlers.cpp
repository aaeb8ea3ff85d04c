// The player collide (the Berserker Charge crash and the passing on of the
// Death enchantment) and the dispatch of objects' collide handlers.

#include "server/collisions/collide_handlers.h"

#include "server/combat/walls.h"
#include "server/creatures/creature_services.h"
#include "server/devices/generators.h"
#include "server/items/books_signs.h"
#include "server/items/locks.h"
#include "server/world/fight.h"
#include "server/world/mode_hooks.h"
#include "server/world/monster_data.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <cmath>
#include <limits>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

constexpr std::uint32_t abilityBerserkerCharge = 1;
constexpr std::uint32_t enchantHeld = 5;
constexpr int damageCrush = 2;
constexpr std::uint8_t actionAfterCrash = 13;

bool countsAlive(const ServerObject& o) {
    return o.hasClass(MONSTER | PLAYER) && (o.maxHealth == 0 || o.health != 0);
}

int truncated(float value) {
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return 0;
    return static_cast<int>(value);
}

ServerObject* topPlayer(World& w, ServerObject& object) {
    ServerObject* top = w.owningPlayer(&object);
    return top ? top : &object;
}

// Step 4 of a crash: the player is stunned and hurt by its own charge.
void stunAndPain(Fight& ctx, ServerObject& p) {
    World& w = ctx.world;
    const int stun = truncated(w.gameNumber("BerserkerStunDuration"));
    w.enchant(p, enchantHeld, static_cast<std::uint16_t>(stun), 5);
    const double loss = static_cast<double>(p.health) * static_cast<double>(w.gameNumber("BerserkerPainRatio"));
    int amount = 1;
    if (loss >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
        loss <= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        amount = std::max(1, static_cast<int>(loss));
    w.killObject(ctx, p, amount);
}

// Step 5: back to where the frame started.
void putBack(World& w, ServerObject& p) {
    p.x = p.newX = p.prevX;
    p.y = p.newY = p.prevY;
    w.moveObject(p, nullptr, p.prevX, p.prevY);
    p.resendMask = -1;
}

void crashBegins(Fight& ctx, ServerObject& p) {
    World& w = ctx.world;
    ctx.setActionState(p, actionAfterCrash);
    w.seams->player->jiggle(w, 10, p.x, p.y);
    w.seams->ability->endAbility(w, p, abilityBerserkerCharge);
}

void crashIntoObject(Fight& ctx, ServerObject& p, ServerObject& o) {
    World& w = ctx.world;
    crashBegins(ctx, p);
    if (!o.hasClass(IMMOBILE)) {
        const float m1 = p.mass, m2 = o.mass, total = m1 + m2;
        const float v1x = p.vx, v1y = p.vy, v2x = o.vx, v2y = o.vy;
        p.vx = (m1 - m2) / total * v1x + 2 * m2 / total * v2x;
        p.vy = (m1 - m2) / total * v1y + 2 * m2 / total * v2y;
        o.vx = 2 * m1 / total * v1x + (m2 - m1) / total * v2x;
        o.vy = 2 * m1 / total * v1y + (m2 - m1) / total * v2y;
    }
    w.damage(ctx, o, topPlayer(w, p), p.id, truncated(w.gameNumber("BerserkerDamage")), damageCrush);
    if (!o.hasClass(MONSTER | PLAYER | MONSTERGENERATOR))
        stunAndPain(ctx, p);
    putBack(w, p);
}

// A wall of a material without bits 0 and 2 (or of no known material) stops
// the charge quietly.
bool quietWall(const World& w, const ServerObject& p) {
    const auto& cell = p.playerData->wallContact;
    if (cell[0] < 0)
        return false;
    const WallCell* record = w.wallCell(cell[0], cell[1]);
    if (!record)
        return false;
    if (record->material >= w.wallMaterialFlags.size())
        return true;
    return (w.wallMaterialFlags[record->material] & 0x5) == 0;
}

void crashIntoWall(Fight& ctx, ServerObject& p) {
    World& w = ctx.world;
    crashBegins(ctx, p);
    if (quietWall(w, p)) {
        putBack(w, p);
        return;
    }
    w.seams->sound->playSound(w, p, contact_sound::BerserkerCrash);
    if (ctx.things)
        Walls{w, *ctx.things, ctx.rng, ctx.frame}.damageWall(static_cast<std::int32_t>(p.newX / 23),
                                                             static_cast<std::int32_t>(p.newY / 23), 100, &p);
    stunAndPain(ctx, p);
    putBack(w, p);
}

// Fists strike when they reach the ground.
void fistCollide(Fight& ctx, ServerObject& fist, ServerObject* other) {
    if (!other || fist.z > 0)
        return;
    World& w = ctx.world;
    w.damage(ctx, *other, topPlayer(w, fist), fist.id, fist.param, damageCrush);
}

void mimicOrMonsterCollide(Fight& ctx, ServerObject& o, ServerObject* other, bool mimic) {
    World& w = ctx.world;
    if (!o.monsterData)
        return;
    if (mimic && other && !other->hasFlag(DEAD) && other->hasClass(MONSTER | PLAYER) && w.isEnemy(o, *other)) {
        const MonsterData& m = *o.monsterData;
        bool fighting = false;
        for (std::int32_t i = m.top - 1; i >= 0 && !fighting; --i)
            fighting = m.stack[static_cast<std::size_t>(i)].kind == ai::ACTION_FIGHT;
        if (!fighting) {
            if (AiStackEntry* e = aiPushAction(ctx, o, ai::DEPENDENCY_UNDER_ATTACK))
                e->setWordA(ctx.frame);
            aiPushFight(ctx, o, *other, ctx.frame);
        }
    }
    if (w.mapScript)
        w.seams->script->runScriptHandler(ctx, o.monsterData->handlers[6], other ? other->id : 0, o.id);
}

void ownCollide(Fight& ctx, ServerObject& o, ServerObject* other) {
    if (!other || !other->hasClass(PLAYER) || o.ownerId != 0 || o.ownerId == other->id)
        return;
    o.timer = ctx.frame;
    o.ownerId = other->id;
    ctx.world.objectGrid.refreshPlainMark(o);
}

void audioEventCollide(Fight& ctx, ServerObject& o, ServerObject* other) {
    if (!other || !other->hasClass(PLAYER) || ctx.frame - o.timer <= 30)
        return;
    o.timer = ctx.frame;
    ctx.world.seams->sound->playSound(ctx.world, o, static_cast<std::uint32_t>(o.collideNumber1));
}

void dieCollide(Fight& ctx, ServerObject& o, ServerObject* other) {
    World& w = ctx.world;
    if (!other || w.sameSide(o, *other) || !other->hasClass(MONSTER | PLAYER))
        return;
    o.flags |= DEAD;
    w.objectGrid.refreshPlainMark(o);
    w.seams->device->objectDies(ctx, o);
}

void pentagramCollide(ServerObject& o) {
    TransporterData& t = o.transporterData ? *o.transporterData : o.transporterData.make();
    t.touched = 1;
}

} // namespace

bool yieldsToCharge(const ServerObject& p, const ServerObject& o) {
    if (!o.hasClass(IMMOBILE) && !o.hasFlag(MISSILE_HIT) && o.mass <= p.mass && !countsAlive(o))
        return true;
    if (o.hasClass(DOOR))
        return o.doorLock == 0;
    return o.hasFlag(BELOW | ALLOW_OVERLAP) || o.hasClass(MISSILE);
}

void Fight::playerCollide(ServerObject& p, ServerObject* other) {
    World& w = world;
    if (w.seams->ability->abilityActive(w, p, abilityBerserkerCharge)) {
        if (!other)
            crashIntoWall(*this, p);
        else if (!yieldsToCharge(p, *other))
            crashIntoObject(*this, p, *other);
    }
    const std::uint32_t death = 1u << enchant::DEATH;
    if (other && other->hasClass(PLAYER) && !other->hasFlag(DEAD) && (p.enchantments & death) &&
        p.enchantFrames[enchant::DEATH] <= 419) {
        w.enchant(*other, enchant::DEATH, 450, p.enchantPower[enchant::DEATH]);
        w.endEnchantment(p, enchant::DEATH);
    }
}

void Fight::objectCollide(ServerObject& o, ServerObject* other) {
    World& w = world;
    switch (atomId(o.collideAtom)) {
        case atom::PentagramCollide:
            pentagramCollide(o);
            break;
        case atom::MonsterCollide:
            mimicOrMonsterCollide(*this, o, other, false);
            break;
        case atom::MimicCollide:
            mimicOrMonsterCollide(*this, o, other, true);
            break;
        case atom::BearTrapCollide:
            trapCollide(*this, o, other, true);
            break;
        case atom::PoisonGasTrapCollide:
            trapCollide(*this, o, other, false);
            break;
        case atom::MonsterGeneratorCollide:
            generatorCollide(*this, o, other);
            break;
        case atom::OwnCollide:
            ownCollide(*this, o, other);
            break;
        case atom::SignCollide:
            if (other && other->hasClass(PLAYER))
                readSign(w, frame, *other, o);
            break;
        case atom::TriggerCollide:
            triggerCollide(*this, o, other);
            break;
        case atom::UndeadKillerCollide:
            undeadKillerCollide(*this, o, other);
            break;
        case atom::ModeCollide:
            // The mode's rule hears of a touched thing and of a wall (none).
            if (modeHooks)
                modeHooks->collide(*this, o, other);
            break;
        case atom::AnkhCollide:
            w.seams->quest->ankhTouch(*this, o, other);
            break;
        case atom::TeleportWakeCollide:
            teleportWakeCollide(*this, o, other);
            break;
        case atom::TrapDoorCollide:
            trapDoorCollide(*this, o, other);
            break;
        case atom::SoulGateCollide:
            w.seams->quest->soulGateTouch(*this, o, other);
            break;
        case atom::BallCollide:
            w.seams->mode->ballTouch(*this, o, other);
            break;
        case atom::AudioEventCollide:
            audioEventCollide(*this, o, other);
            break;
        case atom::AwardSpellCollide:
            awardSpellTouch(*this, o, other);
            break;
        case atom::DieCollide:
            dieCollide(*this, o, other);
            break;
        case atom::DoorCollide:
            doorCollide(*this, o, other);
            break;
        case atom::ExitCollide:
            exitCollide(*this, o, other);
            break;
        case atom::FlagCollide:
            w.seams->mode->flagTouch(*this, o, other);
            break;
        case atom::FistCollide:
            fistCollide(*this, o, other);
            break;
        case atom::BombCollide:
            bombCollide(*this, o, other);
            break;
        case atom::ChestCollide:
            chestCollide(*this, o, other);
            break;
        case atom::HomeBaseCollide:
            w.seams->mode->homeBaseTouch(*this, o, other);
            break;
        case atom::CrownCollide:
            w.seams->mode->crownTouch(*this, o, other);
            break;
        case atom::DamageCollide:
            damageCollide(*this, o, other);
            break;
        case atom::GlyphCollide:
            glyphCollide(*this, o, other);
            break;
        case atom::ManaDrainCollide:
            manaDrainCollide(*this, o, other);
            break;
        default:
            break;
    }
}

} // namespace qor::server
