#include "server/combat/enchantments.h"
#include "server/combat/combat_rules.h"

#include "server/combat/damage.h"
#include "server/world/world.h"

#include "qor/things/thing_db.h"

#include <array>

namespace qor::server {

using namespace object_class;

namespace {

constexpr std::uint32_t seenByAll = PLAYER | IMMOBILE | CLIENT_PERSIST;
constexpr std::uint32_t allClients = 0xFFFFFFFFu;
constexpr std::uint32_t soundDeathTimer = 26;
constexpr std::uint32_t soundDodarizTaunt = 582;
constexpr std::uint32_t soundNecromancerTaunt = 595;
constexpr std::uint32_t soundMysticChant = 779;
constexpr std::uint32_t immuneFear = 1u << 12;

// Marks a change of the bits for the clients; `added` when one was put on.
void markChange(ServerObject& o, bool added) {
    o.resendMask = -1;
    if (o.classes & seenByAll)
        o.enchantmentsDirty = allClients;
    else if (added || o.enchantments != 0)
        o.enchantmentsDirty |= o.knownTo;
    else
        o.enchantmentsDirty = o.knownTo;
}

void spellSound(World& w, const ServerObject& o, std::uint32_t bit, bool on) {
    if (!w.thingDb)
        return;
    const qor::things::SpellRecord* spell = w.thingDb->spell(enchantmentSpell(bit));
    if (!spell)
        return;
    const std::string& name = on ? spell->onSound : spell->offSound;
    if (!name.empty())
        w.seams->sound->playSoundNamed(w, o, name);
}

} // namespace

void World::enchant(ServerObject& object, std::uint32_t bit, std::uint16_t frames, std::uint8_t power) {
    bit %= 32;
    const bool dodariz = atomIs(object.typeAtom, "Dodariz");
    const bool necromancer = atomIs(object.typeAtom, "Necromancer");
    if (bit == enchant::ANTI_MAGIC && dodariz)
        return;
    if (bit == enchant::CONFUSED && (flags & world_flag::Quest) && (dodariz || necromancer)) {
        seams->sound->playSound(*this, object, dodariz ? soundDodarizTaunt : soundNecromancerTaunt);
        return;
    }
    if (bit == enchant::AFRAID && object.hasClass(MONSTER) && (object.subclasses & immuneFear) &&
        !(flags & world_flag::Solo)) {
        if (dodariz || necromancer)
            seams->sound->playSound(*this, object, dodariz ? soundDodarizTaunt : soundNecromancerTaunt);
        return;
    }
    if (object.hasFlag(object_flag::NO_UPDATE | object_flag::DESTROYED | object_flag::DEAD))
        return;
    const std::uint32_t mask = 1u << bit;
    if ((object.enchantments & mask) && object.enchantFrames[bit] == 0)
        return;
    if (bit != enchant::INVISIBLE)
        endEnchantment(object, enchant::INVISIBLE);
    object.enchantFrames[bit] = frames;
    object.enchantPower[bit] = power;
    object.enchantments |= mask;
    markChange(object, true);
    spellSound(*this, object, bit, true);
}

void World::endEnchantment(ServerObject& object, std::uint32_t bit) {
    bit %= 32;
    if (!(object.enchantments & (1u << bit)))
        return;
    object.enchantments &= ~(1u << bit);
    markChange(object, false);
    object.enchantFrames[bit] = 0;
    object.enchantPower[bit] = 0;
    if (bit != enchant::DEATH && bit != enchant::CROWN)
        spellSound(*this, object, bit, false);
}

void ServerObject::clearEnchantments() noexcept {
    resendMask = -1;
    enchantments = 0;
    enchantmentsDirty = (classes & seenByAll) ? allClients : knownTo;
    enchantFrames.fill(0);
    enchantPower.fill(0);
}

void ServerObject::setEnchantments(std::uint32_t bits) noexcept {
    resendMask = -1;
    enchantments = bits;
    if (classes & seenByAll)
        enchantmentsDirty = allClients;
    else
        enchantmentsDirty = bits != 0 ? (knownTo | enchantmentsDirty) : knownTo;
}

void ServerObject::tickEnchantments(Fight& ctx) {
    World& w = ctx.world;
    for (std::uint32_t bit = 0; bit < 32; ++bit) {
        if (!(enchantments & (1u << bit)))
            continue;
        std::uint16_t& left = enchantFrames[bit];
        if (bit == enchant::DEATH) {
            if (left % 30 == 29)
                w.seams->sound->playSound(w, *this, soundDeathTimer);
            if (left > 0 && --left == 0) {
                referenceId = 0;
                lastDamageType = damage_type::DEATH_MAGIC;
                w.killObject(ctx, *this, 9999999);
                w.seams->sound->playSound(w, *this, soundMysticChant);
                if (hasClass(PLAYER)) {
                    w.seams->team->addDeath(ctx, *this);
                    w.seams->team->reportLessons(ctx, *this);
                }
                w.endEnchantment(*this, enchant::DEATH);
            }
            continue;
        }
        if (left > 0 && --left == 0) {
            if (bit == enchant::ETHEREAL)
                flags &= ~object_flag::NO_COLLIDE;
            w.endEnchantment(*this, bit);
        }
    }
    if (enchantments & (1u << enchant::HASTED))
        speed *= 1.25f;
}

void CombatRules::clearEnchantments(World&, ServerObject& object) {
    object.clearEnchantments();
}

} // namespace qor::server
