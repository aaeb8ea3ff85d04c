// Putting weapons and armour on and taking them off: class and strength
// checks, the rules between two-handed weapons and shields and between bows
// and quivers, armour by body slot, and the reports to the wearer and to
// every client.

#include "server/items/creature_equipment.h"
#include "server/items/inventory.h"
#include "server/items/item_modifiers.h"
#include "server/items/item_rules.h"
#include "server/world/fight.h"
#include "server/world/mode_hooks.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include "qor/core/byte_writer.h"
#include "qor/tables/modifier_db.h"

#include <algorithm>

namespace qor::server {

using namespace object_class;
using namespace object_flag;

namespace {

constexpr std::uint32_t kAbilityBerserkerCharge = 1;
constexpr std::uint32_t kAbilityWarcry = 2;
constexpr std::uint32_t kSpellChainLightning = 43;
constexpr std::uint32_t kSpellPlasma = 59;
constexpr std::uint32_t kStaffLightning = 0x40000;
constexpr std::uint32_t kStaffOblivionOrb = 0x4000000;
constexpr std::uint8_t kActionAttack = 1;
constexpr std::uint8_t kActionIdle = 13;
constexpr std::uint32_t kManaPotion = 0x20;

bool anyModifier(const ServerObject& item) {
    return std::any_of(item.modifiers.begin(), item.modifiers.end(), [](std::uint8_t m) { return m != 255; });
}

void noteEquipChange(const Items& items, ServerObject& unit, ServerObject& item, bool worn) {
    if (items.world->modeHooks && (item.watchBits & 0x40))
        items.world->modeHooks->equipChanged(*items.world, unit, item, worn);
}

} // namespace

// The class and strength checks of equipping; a refusal tells the unit why
// (and plays "NoCanDo" when asked).
bool Items::mayEquip(ServerObject& unit, const ServerObject& item, std::string_view classFail,
                     std::string_view strengthFail, bool failSound) const {
    const std::string_view refusal = !classCanUse(unit, item)    ? classFail
                                     : !strongEnough(unit, item) ? strengthFail
                                                                 : std::string_view{};
    if (refusal.empty())
        return true;
    inform(unit, refusal);
    if (failSound)
        world->playSoundNamed("NoCanDo", unit, 2, unit.id);
    return false;
}

bool Items::classCanUse(const ServerObject& unit, const ServerObject& item) const {
    if (!unit.playerData || unit.playerData->allClasses)
        return true;
    const std::uint8_t cls = unit.playerData->characterClass;
    if (item.hasClass(item_mask::Equippable)) {
        if (!modifiers)
            return true;
        const std::string_view name = item.typeAtom ? std::string_view(item.typeAtom->name) : std::string_view();
        const qor::things::ItemDef* def =
            item.hasClass(item_mask::WeaponOrWand) ? modifiers->weapon(name) : modifiers->armor(name);
        if (!def || !def->classesGiven || cls > 7)
            return false;
        return (def->classes >> cls) & 1;
    }
    if (item.hasClass(FOOD) && (item.subclasses & kManaPotion))
        return cls != 0;
    return true;
}

bool Items::strongEnough(const ServerObject& unit, const ServerObject& item) const {
    if (!unit.hasClass(PLAYER) || !unit.playerData)
        return false;
    if (!modifiers)
        return true;
    const std::string_view name = item.typeAtom ? std::string_view(item.typeAtom->name) : std::string_view();
    const qor::things::ItemDef* def = item.hasClass(ARMOR) ? modifiers->armor(name) : modifiers->weapon(name);
    if (!def)
        return false;
    return static_cast<std::int64_t>(def->requiredStrength) <= static_cast<std::int64_t>(unit.playerData->strength);
}

bool Items::equipWeapon(ServerObject& unit, ServerObject& item, bool report, bool failSound) const {
    if (!item.hasClass(item_mask::WeaponOrWand) || item.hasFlag(EQUIPPED) || !unit.playerData)
        return false;
    const WorldSeams& seams = *world->seams;
    // Only while the cry's own animation plays (its running value is set)
    // or the charge runs: after the cry's animation a warrior may take up a
    // weapon again, though the cry's time goes on.
    if (seams.ability->activeAbility(*world, unit, kAbilityWarcry) != 0 ||
        seams.ability->activeAbility(*world, unit, kAbilityBerserkerCharge) != 0)
        return false;
    if (!mayEquip(unit, item, "weapon.c:WeaponEquipClassFail", "weapon.c:WeaponEquipStrengthFail", failSound))
        return false;
    if (item.holderId != unit.id)
        return false;
    PlayerData& pd = *unit.playerData;
    const std::uint32_t w = weaponBitOf(item);
    if (pd.action == kActionAttack)
        pd.action = kActionIdle;
    if (w == item_mask::QuiverBit) {
        if (!(pd.weaponClasses & item_mask::BowOrCrossbow)) {
            ServerObject* bow = nullptr;
            for (std::uint32_t id : unit.inventory) {
                ServerObject* o = world->objectById(id);
                if (o && (weaponBitOf(*o) & item_mask::BowOrCrossbow)) {
                    bow = o;
                    break;
                }
            }
            if (!bow || !equipWeapon(unit, *bow, report, false)) {
                inform(unit, "weapon.c:BowNotFound");
                return false;
            }
        }
        unequipQuiver(unit, true, true);
    } else if (pd.weaponId != 0) {
        if (ServerObject* held = world->objectById(pd.weaponId))
            unequip(unit, *held, true, true);
    }
    item.flags |= EQUIPPED;
    pd.weaponClasses |= w;
    std::vector<std::uint8_t> bytes{item_message::ReportEquip};
    qor::appendU16(bytes, item.id);
    sendTo(unit, std::move(bytes));
    if (report)
        reportEquip(unit, item);
    if (w != item_mask::QuiverBit)
        pd.weaponId = item.id;
    if ((item.hasClass(WAND) && (item.subclasses & item_mask::ChargedStaffs)) || (w & item_mask::ChargesShown))
        reportCharges(unit, item);
    world->applyItemEffects(modifiers, unit, item);
    if (w & item_mask::TwoHanded) {
        const std::vector<std::uint32_t> ids = unit.inventory;
        for (std::uint32_t id : ids) {
            ServerObject* o = world->objectById(id);
            if (o && o->hasClass(ARMOR) && o->hasFlag(EQUIPPED) && (armorBitOf(*o) & item_mask::ShieldBits))
                unequip(unit, *o, true, true);
        }
    }
    noteEquipChange(*this, unit, item, true);
    return true;
}

bool Items::equipArmor(ServerObject& unit, ServerObject& item, bool report, bool failSound) const {
    if (!item.hasClass(ARMOR) || item.hasFlag(EQUIPPED) || !unit.playerData)
        return false;
    if (!mayEquip(unit, item, "armor.c:ArmorEquipClassFail", "armor.c:ArmorEquipStrengthFail", failSound))
        return false;
    for (std::uint32_t id : unit.inventory) {
        ServerObject* o = world->objectById(id);
        if (o && o != &item && o->hasClass(ARMOR) && o->hasFlag(EQUIPPED) && o->subclasses == item.subclasses) {
            unequip(unit, *o, true, true);
            break;
        }
    }
    PlayerData& pd = *unit.playerData;
    const std::uint32_t a = armorBitOf(item);
    item.flags |= EQUIPPED;
    pd.armourClasses |= a;
    std::vector<std::uint8_t> bytes{item_message::ReportEquip};
    qor::appendU16(bytes, item.id);
    sendTo(unit, std::move(bytes));
    if (report)
        reportEquip(unit, item);
    if (a & item_mask::BaseClothes)
        item.flags |= NO_AUTO_DROP;
    updateArmorValue(unit);
    world->applyItemEffects(modifiers, unit, item);
    if (item.subclasses & item_mask::ShieldSubclass) {
        const std::vector<std::uint32_t> ids = unit.inventory;
        for (std::uint32_t id : ids) {
            ServerObject* o = world->objectById(id);
            if (o && o->hasClass(item_mask::WeaponOrWand) && o->hasFlag(EQUIPPED) &&
                (weaponBitOf(*o) & item_mask::TwoHanded))
                unequip(unit, *o, true, true);
        }
    }
    noteEquipChange(*this, unit, item, true);
    return true;
}

bool Items::equip(ServerObject& unit, ServerObject& item) const {
    if (!unit.playerData || item.holderId != unit.id)
        return false;
    return equipWeapon(unit, item, true, true) || equipArmor(unit, item, true, true);
}

void Items::unequip(ServerObject& unit, ServerObject& item, bool report, bool broadcast) const {
    if (!item.hasFlag(EQUIPPED) || !unit.playerData)
        return;
    PlayerData& pd = *unit.playerData;
    std::uint32_t bit = 0;
    const bool armour = item.hasClass(ARMOR);
    if (armour) {
        bit = armorBitOf(item);
        item.flags &= ~(EQUIPPED | NO_AUTO_DROP);
        pd.armourClasses &= ~bit;
    } else if (item.hasClass(item_mask::WeaponOrWand)) {
        if (pd.action == kActionAttack)
            pd.action = kActionIdle;
        bit = weaponBitOf(item);
        if (pd.weaponId == 0)
            return;
        if (pd.weaponId == item.id) {
            if (bit & item_mask::BowOrCrossbow)
                unequipQuiver(unit, report, broadcast);
        } else if (bit != item_mask::QuiverBit) {
            return;
        }
        if (item.hasClass(WAND) && (item.subclasses & (kStaffLightning | kStaffOblivionOrb))) {
            std::minstd_rand fallback;
            Fight ctx = fight(fallback);
            if (item.subclasses & kStaffLightning)
                world->seams->lasting->endLastingOf(ctx, unit, kSpellChainLightning);
            if (item.subclasses & kStaffOblivionOrb)
                world->seams->lasting->endLastingOf(ctx, unit, kSpellPlasma);
        }
        item.flags &= ~EQUIPPED;
        pd.weaponClasses &= ~bit;
        if (bit != item_mask::QuiverBit)
            pd.weaponId = 0;
    } else {
        return;
    }
    if (report) {
        std::vector<std::uint8_t> bytes{item_message::ReportDequip};
        qor::appendU16(bytes, item.id);
        sendTo(unit, std::move(bytes));
    }
    if (broadcast)
        sendToAll(reportDequipped(unit, !armour, bit));
    if (armour)
        updateArmorValue(unit);
    world->removeItemEffects(modifiers, unit, item);
    if (armour && (item.subclasses & item_mask::ShieldSubclass) && pd.action >= 15 && pd.action <= 17) {
        pd.previousAction = pd.action;
        pd.action = kActionIdle;
        pd.animFrame = 0;
        pd.actionStart = static_cast<std::uint32_t>(frame);
    }
    noteEquipChange(*this, unit, item, false);
}

bool Items::unequipIfWorn(ServerObject& unit, ServerObject& item) const {
    if (!unit.playerData || item.holderId != unit.id || !item.hasFlag(EQUIPPED))
        return false;
    if (unit.playerData->action == kActionAttack && item.hasClass(WEAPON) &&
        (item.subclasses & item_mask::CrossbowSubclass))
        return false;
    unequip(unit, item, true, true);
    return true;
}

void Items::unequipQuiver(ServerObject& unit, bool report, bool broadcast) const {
    for (std::uint32_t id : unit.inventory) {
        ServerObject* o = world->objectById(id);
        if (o && o->hasFlag(EQUIPPED) && o->hasClass(item_mask::WeaponOrWand) &&
            weaponBitOf(*o) == item_mask::QuiverBit) {
            unequip(unit, *o, report, broadcast);
            return;
        }
    }
}

void Items::reportEquip(const ServerObject& unit, const ServerObject& item) const {
    const std::uint32_t unitWord = (unit.id & 0xFFFF) | (unit.hasClass(PLAYER) ? 0x8000u : 0u);
    const bool modified = anyModifier(item);
    std::vector<std::uint8_t> bytes;
    std::uint32_t bit = 0;
    if (item.hasClass(item_mask::WeaponWandFlag)) {
        bytes.push_back(modified ? item_message::ReportModifiableWeaponEquip : item_message::ReportMundaneWeaponEquip);
        bit = weaponBitOf(item);
    } else if (item.hasClass(ARMOR)) {
        bytes.push_back(modified ? item_message::ReportModifiableArmorEquip : item_message::ReportMundaneArmorEquip);
        bit = armorBitOf(item);
    } else {
        return;
    }
    qor::appendU16(bytes, unitWord);
    qor::appendU32(bytes, bit);
    if (modified)
        bytes.insert(bytes.end(), item.modifiers.begin(), item.modifiers.end());
    sendToAll(std::move(bytes));
}

void Items::reportAllEquipped(const ServerObject& unit) const {
    for (std::uint32_t id : unit.inventory) {
        const ServerObject* o = world->objectById(id);
        if (!o || !o->hasFlag(EQUIPPED))
            continue;
        if (o->hasClass(item_mask::WeaponWandFlag) ||
            (o->hasClass(ARMOR) && !(armorBitOf(*o) & item_mask::BaseClothes)))
            reportEquip(unit, *o);
    }
}

float Items::armorValue(const ServerObject& item) const {
    return qor::server::armorValue(modifiers, item);
}

void Items::updateArmorValue(ServerObject& unit) const {
    if (!unit.playerData)
        return;
    float sum = 0;
    for (std::uint32_t id : unit.inventory) {
        const ServerObject* o = world->objectById(id);
        if (o && o->hasClass(ARMOR) && o->hasFlag(EQUIPPED))
            sum += armorValue(*o);
    }
    unit.playerData->armorValue = std::min(sum, 1.0f);
}

void ItemRules::reportAllEquipped(Fight& ctx, ServerObject& holder) {
    Items::of(ctx).reportAllEquipped(holder);
}

} // namespace qor::server
