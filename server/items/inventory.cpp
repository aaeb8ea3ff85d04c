#include "server/items/inventory.h"

#include "server/world/fight.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include "qor/core/byte_writer.h"
#include "qor/things/type_bits.h"

#include <algorithm>

namespace qor::server {

using namespace object_class;
using namespace object_flag;

namespace {

constexpr std::uint32_t kArmorShield = 0x2;
constexpr std::uint32_t kWizardRobe = 0x4000;
constexpr std::uint32_t kWoodenShield = 0x1000000;
constexpr std::uint32_t kSteelShield = 0x2000000;
constexpr std::uint32_t kStreetSneakers = 0x1;

bool unmodified(const ServerObject& item) {
    return std::all_of(item.modifiers.begin(), item.modifiers.end(), [](std::uint8_t m) { return m == 255; });
}

} // namespace

void eraseId(std::vector<std::uint32_t>& ids, std::uint32_t id) {
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

std::uint32_t weaponBitOf(const ServerObject& item) {
    return item.typeAtom ? qor::things::weaponFlag(item.typeAtom->name) : 0;
}

std::uint32_t armorBitOf(const ServerObject& item) {
    return item.typeAtom ? qor::things::armorFlag(item.typeAtom->name) : 0;
}

void ServerObject::setModifiers(std::uint32_t packed) noexcept {
    const std::array<std::uint8_t, 4> bytes{
        static_cast<std::uint8_t>(packed & 0xFF), static_cast<std::uint8_t>((packed >> 8) & 0xFF),
        static_cast<std::uint8_t>((packed >> 16) & 0xFF), static_cast<std::uint8_t>((packed >> 24) & 0xFF)};
    bool applies = false;
    if (packed == 0xFFFFFFFFu)
        applies = hasClass(WAND) && (subclasses & item_mask::ChargedStaffs);
    else
        applies = hasClass(item_mask::Modifiable) || (typeAtom && typeAtom->name == "TeamBase");
    if (!applies)
        return;
    resendMask = -1;
    modifiers = bytes;
    modifiersDirty = (classes & (PLAYER | IMMOBILE | CLIENT_PERSIST)) ? 0xFFFFFFFFu : (modifiersDirty | knownTo);
}

Items Items::of(Fight& ctx) {
    return Items{&ctx.world, ctx.things, ctx.modifiers, &ctx.rng, static_cast<std::int32_t>(ctx.frame)};
}

Items Items::of(World& world) {
    return Items{&world, world.thingDb, world.modifierTable, world.rng, static_cast<std::int32_t>(world.frame)};
}

Fight Items::fight(std::minstd_rand& fallback) const {
    return Fight{*world, rng ? *rng : fallback, static_cast<std::uint32_t>(frame), things, modifiers, world->modeHooks};
}

void Items::sendTo(const ServerObject& unit, std::vector<std::uint8_t> bytes) const {
    if (!unit.playerData)
        return;
    world->clientMessages.push_back(OutgoingMessage{std::move(bytes), 1, unit.id});
}

void Items::sendToAll(std::vector<std::uint8_t> bytes) const {
    world->clientMessages.push_back(OutgoingMessage{std::move(bytes), 1, 0});
}

void Items::inform(const ServerObject& unit, std::string_view key) const {
    std::vector<std::uint8_t> bytes{item_message::Inform, 0x0F, 0x00};
    bytes.insert(bytes.end(), key.begin(), key.end());
    bytes.push_back(0);
    sendTo(unit, std::move(bytes));
}

void Items::reportCharges(const ServerObject& unit, const ServerObject& item) const {
    std::vector<std::uint8_t> bytes{item_message::ReportCharges};
    qor::appendU16(bytes, item.id);
    bytes.push_back(item.charges);
    bytes.push_back(item.maxCharges);
    sendTo(unit, std::move(bytes));
}

bool Items::hasSameItem(const ServerObject& unit, const ServerObject& item) const {
    for (std::uint32_t id : unit.inventory) {
        const ServerObject* other = world->objectById(id);
        if (!other || other == &item || other->typeId != item.typeId)
            continue;
        if (!other->hasClass(item_mask::Modifiable) || other->modifiers == item.modifiers)
            return true;
    }
    return false;
}

std::vector<std::uint8_t> dropReport(std::uint32_t id, std::uint32_t typeId) {
    std::vector<std::uint8_t> bytes{item_message::ReportDrop};
    qor::appendU16(bytes, id);
    qor::appendU16(bytes, typeId);
    return bytes;
}

std::vector<std::uint8_t> pickupReport(const ServerObject& item) {
    const bool modifiable = item.hasClass(item_mask::Modifiable);
    std::vector<std::uint8_t> bytes{modifiable ? item_message::ReportModifiablePickup : item_message::ReportPickup};
    qor::appendU16(bytes, item.id);
    qor::appendU16(bytes, item.typeId);
    if (modifiable)
        bytes.insert(bytes.end(), item.modifiers.begin(), item.modifiers.end());
    return bytes;
}

void Items::addToInventory(ServerObject& unit, ServerObject& item, bool report) const {
    world->objectGrid.releaseEntry(item);
    item.holderId = unit.id;
    world->changeOwner(&unit, item);
    item.vx = item.vy = 0;
    unit.inventory.insert(unit.inventory.begin(), item.id);
    if (report) {
        sendTo(unit, pickupReport(item));
        if (item.maxHealth != 0) {
            std::vector<std::uint8_t> health{item_message::ReportItemHealth};
            qor::appendU16(health, item.id);
            qor::appendU16(health, item.health);
            qor::appendU16(health, item.maxHealth);
            sendTo(unit, std::move(health));
        }
    }
    if (item.hasClass(KEY))
        world->playSoundNamed("KeyPickup", unit);
}

bool Items::carry(ServerObject& unit, ServerObject& item, bool report) const {
    if (item.holderId != 0)
        return false;
    if (!(world->flags & world_flag::Quest) && item.team != 0 && (unit.team == 0 || item.team != unit.team)) {
        const std::uint8_t slot = world->seams->team->activeTeamSlot(*world, item.team);
        if (slot != 0) {
            sendTo(unit, {item_message::Inform, 0x10, slot, 0, 0, 0});
            return false;
        }
    }
    std::int32_t load = 0;
    for (std::uint32_t id : unit.inventory)
        if (const ServerObject* o = world->objectById(id))
            load += o->weight;
    if (2 * static_cast<std::int32_t>(unit.carryCapacity) - load < static_cast<std::int32_t>(item.weight)) {
        inform(unit, "pickup.c:CarryingTooMuch");
        return false;
    }
    if (item.hasClass(FOOD)) {
        int same = 0;
        for (std::uint32_t id : unit.inventory)
            if (const ServerObject* o = world->objectById(id); o && o->typeId == item.typeId)
                ++same;
        const int limit = (world->flags & (world_flag::Solo | world_flag::Quest)) ? 9 : 3;
        if (same >= limit) {
            inform(unit, "pickup.c:MaxSameItem");
            return false;
        }
    }
    world->takenIds.push_back(item.id);
    item.flags &= ~ACTIVE;
    if (item.decayFrame != 0)
        item.timer = item.decayFrame;
    item.decayFrame = 0;
    putInInventory(unit, item, report);
    item.flags &= ~NO_COLLIDE;
    return true;
}

void Items::putInInventory(ServerObject& unit, ServerObject& item, bool announce) const {
    addToInventory(unit, item, true);
    if (!unit.playerData)
        return;
    PlayerData& pd = *unit.playerData;
    const bool usable = world->anyClassPickup ? classCanUse(unit, item) : true;
    if (item.hasClass(WEAPON | WAND)) {
        const bool quiver = weaponBitOf(item) == item_mask::QuiverBit;
        bool tryQuiver = false;
        if (pd.weaponId == 0 && pd.quiet == 0) {
            if (quiver)
                tryQuiver = true;
            else if (usable && equipWeapon(unit, item, announce, false))
                return;
        } else if (pd.weaponId != 0 && pd.quiet == 0 && quiver) {
            tryQuiver = true;
        }
        if (tryQuiver && (pd.weaponClasses & item_mask::BowOrCrossbow) && !(pd.weaponClasses & item_mask::QuiverBit) &&
            usable && equipWeapon(unit, item, announce, false))
            return;
        if ((item.hasClass(WAND) && (item.subclasses & item_mask::ChargedStaffs)) ||
            (item.hasClass(WEAPON) && (item.subclasses & item_mask::StackedMissiles)))
            reportCharges(unit, item);
        return;
    }
    if (!item.hasClass(ARMOR) || pd.quiet == 1 || !usable)
        return;
    ServerObject* worn = nullptr;
    for (std::uint32_t id : unit.inventory) {
        ServerObject* o = world->objectById(id);
        if (o && o != &item && o->hasClass(ARMOR) && o->hasFlag(EQUIPPED) && o->subclasses == item.subclasses) {
            worn = o;
            break;
        }
    }
    const bool shield = (item.subclasses & kArmorShield) != 0;
    if (!worn) {
        if (shield && pd.weaponId != 0) {
            const ServerObject* weapon = world->objectById(pd.weaponId);
            if (weapon && (weapon->subclasses & item_mask::TwoHanded))
                return;
        }
        equipArmor(unit, item, announce, false);
        return;
    }
    const std::uint32_t w = armorBitOf(*worn);
    bool replace = false;
    if (w == kWizardRobe)
        replace = unmodified(*worn);
    else if (w == kWoodenShield)
        replace = shield ? unmodified(*worn) : true;
    else if (w == kSteelShield || w == kStreetSneakers) {
        if (!shield)
            replace = true;
        else {
            const std::uint32_t a = armorBitOf(item);
            replace = w == kSteelShield && unmodified(*worn) &&
                      (a == kSteelShield || (a == kWoodenShield && !unmodified(item)));
        }
    }
    if (replace)
        equipArmor(unit, item, announce, false);
}

ServerObject* Items::giveNewItem(ServerObject& unit, std::string_view typeName, std::uint32_t packed, bool report,
                                 const std::function<bool(ServerObject&)>& accept) const {
    if (!unit.playerData || !things)
        return nullptr;
    ServerObject* item = world->createObject(*things, typeName, unit.x, unit.y);
    if (!item)
        return nullptr;
    item->setModifiers(packed);
    if ((accept && !accept(*item)) || (item->hasClass(item_mask::Equippable) && !classCanUse(unit, *item))) {
        world->deleteObject(*item);
        return nullptr;
    }
    putInInventory(unit, *item, report);
    item->flags &= ~RESPAWN;
    if (item->hasClass(item_mask::Equippable))
        item->itemFlags |= 1;
    return item;
}

} // namespace qor::server
