// The contact pass: each contact the contact step recorded this frame lets
// both sides react, with the touch rules every pair of objects obeys; and the
// seams through which the missile pass and countered missiles reach the same
// collide handlers.

#include "server/collisions/collision_rules.h"
#include "server/world/fight.h"
#include "server/world/object_records.h"
#include "server/world/script_host.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

constexpr std::uint32_t contactWall = 0xFFFFFFFF;
constexpr std::uint32_t contactLava = 0xFFFFFFFE;
constexpr int damageLava = 12;
constexpr int damageElectric = 9;
constexpr std::uint32_t soundShocked = 135;

// A MONSTER, PLAYER or MONSTERGENERATOR neither DEAD nor DESTROYED.
bool liveCreatureOrGenerator(const ServerObject& o) {
    return o.hasClass(MONSTER | PLAYER | MONSTERGENERATOR) && !o.hasFlag(DEAD | DESTROYED);
}

} // namespace

void Fight::runContacts(const std::vector<ContactEvent>& contacts) {
    World& w = world;
    for (const ContactEvent& c : contacts) {
        ServerObject* mover = w.objectById(c.mover);
        if (!mover || mover->destroyed())
            continue;
        if (c.other == contactLava) {
            w.damage(*this, *mover, nullptr, 0, 2, damageLava);
            w.queueContact(*mover);
            continue;
        }
        if (c.other == contactWall) {
            collide(*mover, nullptr);
            continue;
        }
        ServerObject* other = w.objectById(c.other);
        if (!other) {
            collide(*mover, nullptr);
            continue;
        }
        collide(*mover, other);
        touchRules(*mover, *other);
        if (!other->destroyed()) {
            collide(*other, mover);
            touchRules(*other, *mover);
        }
        if (mover->hasFlag(ALLOW_OVERLAP))
            w.queueContact(*other);
        else if (other->hasFlag(ALLOW_OVERLAP))
            w.queueContact(*mover);
    }
}

void Fight::collide(ServerObject& object, ServerObject* other) {
    if (object.playerData)
        playerCollide(object, other);
    else
        objectCollide(object, other);
}

void Fight::touchRules(ServerObject& a, ServerObject& b) {
    World& w = world;
    const std::uint32_t shock = 1u << enchant::SHOCK;
    if ((a.enchantments & shock) && !b.hasFlag(DEAD | ALLOW_OVERLAP) && b.hasClass(MONSTER | PLAYER) &&
        w.isEnemy(a, b)) {
        w.seams->sound->playSound(w, a, soundShocked);
        const std::uint8_t power = a.enchantPower[enchant::SHOCK];
        w.endEnchantment(a, enchant::SHOCK);
        const auto amount = static_cast<int>(w.gameNumber("ShockDamage", power == 0 ? 0 : power - 1u));
        w.damage(*this, b, &a, a.id, amount, damageElectric);
    }
    const std::uint32_t invisible = 1u << enchant::INVISIBLE;
    if (liveCreatureOrGenerator(b) && (a.team == 0 || a.team != b.team) && (a.enchantments & invisible))
        w.endEnchantment(a, enchant::INVISIBLE);
    if (a.hasClass(PLAYER) && b.hasClass(MONSTERGENERATOR) && !b.hasFlag(DEAD | DESTROYED) &&
        (a.enchantments & invisible))
        w.endEnchantment(a, enchant::INVISIBLE);
}

void Fight::setActionState(ServerObject& player, std::uint8_t state) {
    (void)world.setPlayerAction(player, state, frame);
}

void CollisionRules::runContacts(Fight& ctx, std::vector<ContactEvent>& contacts) {
    ctx.runContacts(contacts);
}

void CollisionRules::collide(Fight& ctx, ServerObject& object, ServerObject* other) {
    ctx.collide(object, other);
}

void CollisionRules::collideWithNothing(Fight& ctx, ServerObject& missile) {
    ctx.missileCollide(missile, nullptr, 0, 0);
}

void CollisionRules::noteWallContact(World&, ServerObject& player, std::int32_t cx, std::int32_t cy) {
    if (player.playerData)
        player.playerData->wallContact = {cx, cy};
}

} // namespace qor::server
