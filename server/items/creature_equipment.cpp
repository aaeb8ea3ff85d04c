// Monsters and NPCs wear what they carry, like players but quietly: no
// reports to a wearer's client, no class or strength checks and no mode
// hooks. An NPC's worn bits tell clients how to draw it and the AI what it
// fights with.

#include "server/items/creature_equipment.h"
#include "server/items/item_rules.h"

#include "qor/core/byte_writer.h"
#include "server/items/inventory.h"
#include "server/items/item_modifiers.h"
#include "server/world/fight.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <algorithm>
#include <random>

namespace qor::server {

using namespace object_class;
using namespace object_flag;

namespace {

constexpr std::uint32_t kSpellChainLightning = 43;
constexpr std::uint32_t kSpellPlasma = 59;
constexpr std::uint32_t kStaffLightning = 0x40000;
constexpr std::uint32_t kStaffOblivionOrb = 0x4000000;

bool carries(const ServerObject& creature, const ServerObject& item) {
    return std::find(creature.inventory.begin(), creature.inventory.end(), item.id) != creature.inventory.end();
}

bool twoHanded(const ServerObject& item) {
    return item.hasClass(item_mask::WeaponOrWand) && (weaponBitOf(item) & item_mask::TwoHanded);
}

bool shield(const ServerObject& item) {
    return item.hasClass(ARMOR) && (item.subclasses & item_mask::ShieldSubclass);
}

bool bowOrCrossbow(const ServerObject& item) {
    return (item.subclasses & item_mask::BowOrCrossbow) != 0;
}

bool quiver(const ServerObject& item) {
    return (item.subclasses & item_mask::QuiverBit) != 0;
}

// The two passes of equipAll over `ids`, in their order: a two-handed weapon
// and a shield cannot both stay worn, the first in the list wins; then each
// item still marked is worn again.
void equipListed(World& world, const qor::things::ModifierDb* db, ServerObject& creature,
                 const std::vector<std::uint32_t>& ids) {
    enum class Kept { None, TwoHanded, Shield } kept = Kept::None;
    for (std::uint32_t id : ids) {
        ServerObject* o = world.objectById(id);
        if (!o || !o->hasFlag(EQUIPPED))
            continue;
        const Kept kind = twoHanded(*o) ? Kept::TwoHanded : shield(*o) ? Kept::Shield : Kept::None;
        if (kind == Kept::None)
            continue;
        if (kept == Kept::None)
            kept = kind;
        else if (kind != kept)
            o->flags &= ~EQUIPPED;
    }
    for (std::uint32_t id : ids) {
        ServerObject* o = world.objectById(id);
        if (!o || !o->hasFlag(EQUIPPED))
            continue;
        o->flags &= ~EQUIPPED;
        if (o->hasClass(item_mask::WeaponOrWand))
            world.equipWeapon(db, creature, *o);
        else
            world.equipArmor(db, creature, *o);
    }
}

} // namespace

bool isNpc(const ServerObject& object) {
    return object.hasClass(MONSTER) && (object.subclasses & (monster_subclass::NPC | monster_subclass::FEMALE_NPC));
}

std::vector<std::uint8_t> reportNpc(const ServerObject& object) {
    std::vector<std::uint8_t> bytes{creature_message::ReportNpc};
    qor::appendU16(bytes, object.networkNumber() | (object.poison != 0 ? 0x8000u : 0u));
    for (std::size_t i = 0; i < 6; ++i)
        for (std::size_t k = 0; k < 3; ++k)
            bytes.push_back(object.monsterData ? object.monsterData->colours[i][k] : 0);
    return bytes;
}

std::vector<std::uint8_t> reportEquipped(const ServerObject& holder, const ServerObject& item) {
    if (!item.hasClass(item_mask::Modifiable))
        return {};
    const bool modified =
        std::any_of(item.modifiers.begin(), item.modifiers.end(), [](std::uint8_t m) { return m != 255; });
    const bool weapon = item.hasClass(item_mask::WeaponWandFlag);
    std::vector<std::uint8_t> bytes;
    if (weapon)
        bytes.push_back(modified ? item_message::ReportModifiableWeaponEquip : item_message::ReportMundaneWeaponEquip);
    else
        bytes.push_back(modified ? item_message::ReportModifiableArmorEquip : item_message::ReportMundaneArmorEquip);
    qor::appendU16(bytes, holder.networkNumber() | (holder.hasClass(PLAYER) ? 0x8000u : 0u));
    qor::appendU32(bytes, weapon ? weaponBitOf(item) : armorBitOf(item));
    if (modified)
        bytes.insert(bytes.end(), item.modifiers.begin(), item.modifiers.end());
    return bytes;
}

std::vector<std::uint8_t> reportDequipped(const ServerObject& holder, bool weapon, std::uint32_t bits) {
    std::vector<std::uint8_t> bytes{weapon ? item_message::ReportWeaponDequip : item_message::ReportArmorDequip};
    qor::appendU16(bytes, static_cast<std::uint16_t>(holder.id));
    qor::appendU32(bytes, bits);
    return bytes;
}

void World::equipAll(const qor::things::ModifierDb* db, ServerObject& creature) {
    const std::vector<std::uint32_t> ids = creature.inventory;
    equipListed(*this, db, creature, ids);
}

bool World::equipWeapon(const qor::things::ModifierDb* db, ServerObject& creature, ServerObject& item) {
    if (!item.hasClass(item_mask::WeaponOrWand) || item.hasFlag(EQUIPPED) || !creature.monsterData ||
        !carries(creature, item))
        return false;
    creature.monsterData->unarmedAction = 0;
    const bool bow = bowOrCrossbow(item);
    if (!bow)
        unequipQuiver(db, creature);
    if (!quiver(item)) {
        for (ServerObject* o : inventoryObjects(creature)) {
            if (!o->hasFlag(EQUIPPED) || !o->hasClass(item_mask::WeaponOrWand) || (bow && quiver(*o)))
                continue;
            unequipWeapon(db, creature, *o);
            break;
        }
    }
    item.flags |= EQUIPPED;
    if (isNpc(creature))
        setWornBit(creature, item, true);
    if (!quiver(item))
        creature.monsterData->weaponId = item.id;
    applyItemEffects(db, creature, item);
    if (weaponBitOf(item) & item_mask::TwoHanded)
        for (ServerObject* o : inventoryObjects(creature))
            if (o->hasFlag(EQUIPPED) && shield(*o))
                unequipArmor(db, creature, *o);
    return true;
}

bool World::equipArmor(const qor::things::ModifierDb* db, ServerObject& creature, ServerObject& item) {
    if (!item.hasClass(ARMOR) || item.hasFlag(EQUIPPED) || !carries(creature, item))
        return false;
    for (ServerObject* o : inventoryObjects(creature)) {
        if (o->hasClass(ARMOR) && o->hasFlag(EQUIPPED) && o->subclasses == item.subclasses) {
            unequipArmor(db, creature, *o);
            break;
        }
    }
    item.flags |= EQUIPPED;
    if (isNpc(creature))
        setWornBit(creature, item, true);
    // Under-clothes stay on a body.
    if (armorBitOf(item) & item_mask::BaseClothes)
        item.flags |= NO_AUTO_DROP;
    updateNpcArmorValue(db, creature);
    applyItemEffects(db, creature, item);
    if (shield(item))
        for (ServerObject* o : inventoryObjects(creature))
            if (o->hasFlag(EQUIPPED) && twoHanded(*o))
                unequipWeapon(db, creature, *o);
    return true;
}

bool World::unequipWeapon(const qor::things::ModifierDb* db, ServerObject& creature, ServerObject& item) {
    if (!item.hasClass(item_mask::WeaponOrWand) || !item.hasFlag(EQUIPPED) || !creature.monsterData ||
        !carries(creature, item))
        return false;
    creature.monsterData->unarmedAction = 0;
    item.flags &= ~EQUIPPED;
    if (isNpc(creature))
        setWornBit(creature, item, false);
    if (bowOrCrossbow(item))
        unequipQuiver(db, creature);
    if (!quiver(item))
        creature.monsterData->weaponId = 0;
    removeItemEffects(db, creature, item);
    if (item.hasClass(WAND) && (item.subclasses & (kStaffLightning | kStaffOblivionOrb))) {
        std::minstd_rand fallback;
        Fight ctx{*this, rng ? *rng : fallback, frame, thingDb, db, modeHooks};
        if (item.subclasses & kStaffLightning)
            seams->lasting->endLastingOf(ctx, creature, kSpellChainLightning);
        if (item.subclasses & kStaffOblivionOrb)
            seams->lasting->endLastingOf(ctx, creature, kSpellPlasma);
    }
    return true;
}

bool World::unequipArmor(const qor::things::ModifierDb* db, ServerObject& creature, ServerObject& item) {
    if (!item.hasClass(ARMOR) || !item.hasFlag(EQUIPPED) || !carries(creature, item))
        return false;
    item.flags &= ~(EQUIPPED | NO_AUTO_DROP);
    if (isNpc(creature))
        setWornBit(creature, item, false);
    updateNpcArmorValue(db, creature);
    removeItemEffects(db, creature, item);
    return true;
}

void World::unequipQuiver(const qor::things::ModifierDb* db, ServerObject& creature) {
    for (ServerObject* o : inventoryObjects(creature)) {
        if (o->hasFlag(EQUIPPED) && weaponBitOf(*o) == item_mask::QuiverBit) {
            unequipWeapon(db, creature, *o);
            return;
        }
    }
}

std::vector<ServerObject*> World::inventoryObjects(const ServerObject& creature) const {
    std::vector<ServerObject*> out;
    out.reserve(creature.inventory.size());
    for (std::uint32_t id : creature.inventory)
        if (ServerObject* o = objectById(id))
            out.push_back(o);
    return out;
}

void World::updateNpcArmorValue(const qor::things::ModifierDb* db, ServerObject& creature) {
    if (!creature.monsterData)
        return;
    float sum = 0;
    for (const ServerObject* o : inventoryObjects(creature))
        if (o->hasClass(ARMOR) && o->hasFlag(EQUIPPED))
            sum += armorValue(db, *o);
    creature.monsterData->armorValue = std::min(sum, 1.0f);
}

void World::setWornBit(ServerObject& creature, const ServerObject& item, bool on) {
    creature.resendMask = -1;
    if (MonsterData* m = creature.monsterData.get()) {
        // A flag is worn in the weapon slot, as its equip report says.
        const bool weapon = item.hasClass(item_mask::WeaponWandFlag);
        std::uint32_t& bits = weapon ? m->weaponClasses : m->armourClasses;
        const std::uint32_t bit = weapon ? weaponBitOf(item) : armorBitOf(item);
        bits = on ? (bits | bit) : (bits & ~bit);
    }
    if (creature.hasClass(PLAYER | IMMOBILE | CLIENT_PERSIST)) {
        creature.lookDirty = 0xFFFFFFFFu;
    } else {
        creature.lookChanged = 1;
        creature.lookDirty |= creature.knownTo;
    }
}

void ItemRules::equipAll(World& world, ServerObject& creature) {
    world.equipAll(world.modifierTable, creature);
}

// A generator's NPC was given copies of its template's items, each put in
// front of the inventory from the template's last item to its first: they are
// worn in the order they were added.
void ItemRules::wearEquipped(Fight& fight, ServerObject& npc) {
    const std::vector<std::uint32_t> ids(npc.inventory.rbegin(), npc.inventory.rend());
    equipListed(fight.world, fight.modifiers, npc, ids);
}

void ItemRules::setNpcColour(World&, ServerObject& npc, int index) {
    std::array<std::uint8_t, 3> colour{};
    if (npc.monsterData && index >= 0 && index < 6)
        colour = npc.monsterData->colours[static_cast<std::size_t>(index)];
    npc.setColour(index, colour[0], colour[1], colour[2]);
}

// A creature giving up an item takes it off first; an NPC letting go of the
// flag in a flag game loses the flag's worn bit.
void ItemRules::creatureReleasesItem(World& world, ServerObject& creature, ServerObject& item) {
    if ((creature.subclasses & monster_subclass::NPC) && item.hasClass(FLAG) &&
        (world.flags & world_flag::CaptureTheFlag))
        world.setWornBit(creature, item, false);
    if (item.hasClass(ARMOR) && item.hasFlag(EQUIPPED))
        world.unequipArmor(world.modifierTable, creature, item);
    world.unequipWeapon(world.modifierTable, creature, item);
}

} // namespace qor::server
