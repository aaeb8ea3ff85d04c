#include "server/saves/inventory_host.h"

#include "server/items/inventory.h"
#include "server/items/quest_item_legality.h"
#include "server/maps/map_records.h"
#include "server/maps/object_sections.h"
#include "server/saves/apply_refusal.h"
#include "server/saves/player_apply.h"
#include "server/world/fight.h"
#include "server/world/host_client.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include "qor/core/float_to_int.h"
#include "qor/map/object_xfer.h"
#include "qor/player/inventory_section.h"
#include "qor/things/thing_db.h"

#include <array>
#include <string>
#include <string_view>

namespace qor::server {

namespace {

using Data = std::optional<std::vector<std::uint8_t>>;
using namespace object_flag;

constexpr std::uint32_t soloFlag = world_flag::Solo, questFlag = world_flag::Quest, arenaFlag = world_flag::Arena;
constexpr std::uint8_t hostPlayerSlot = 31;
constexpr std::uint8_t reportInventoryLoaded = 0x71;

constexpr std::array<std::string_view, 12> limitedPotions{
    "RedPotion",          "BluePotion",          "CurePoisonPotion",      "HastePotion",
    "InvisibilityPotion", "ShieldPotion",        "VampirismPotion",       "FireProtectPotion",
    "ShockProtectPotion", "PoisonProtectPotion", "InvulnerabilityPotion", "InfravisionPotion"};

std::string_view typeNameOf(const qor::things::ThingDb& things, const ServerObject& item) {
    return item.typeId != 0 && item.typeId <= things.types.size()
               ? std::string_view(things.types[item.typeId - 1u].name)
               : std::string_view{};
}

bool isKeyOrGlyph(const qor::things::ThingDb& things, const ServerObject& item) {
    if (item.classes & object_class::KEY)
        return true;
    return item.typeId != 0 && item.typeId <= things.types.size() && things.types[item.typeId - 1u].name == "Glyph";
}

bool arenaOnly(const World& w) {
    return (w.flags & arenaFlag) && !(w.flags & questFlag);
}

} // namespace

bool withinCarryLimits(const World& world, const qor::things::ThingDb& things, const ServerObject& unit) {
    std::array<int, limitedPotions.size()> potions{};
    int staffs = 0;
    for (std::uint32_t id : unit.inventory) {
        const ServerObject* o = world.objectById(id);
        if (!o || o->destroyed())
            continue;
        const std::string_view name = typeNameOf(things, *o);
        for (std::size_t i = 0; i < limitedPotions.size(); ++i)
            if (name == limitedPotions[i] && ++potions[i] > 9)
                return false;
        if (name == "InfinitePainWand")
            ++staffs;
    }
    return staffs <= qor::floatToInt32(static_cast<double>(world.gameNumber("ForceOfNatureStaffLimit")));
}

Data collectInventory(Fight& fight, ServerObject& player) {
    World& w = fight.world;
    const qor::things::ThingDb& things = *fight.things;
    const PlayerData& pd = *player.playerData;
    const bool quest = (w.flags & questFlag) != 0;
    qor::player::Inventory inv;
    inv.version = 3;
    if (!arenaOnly(w)) {
        if (!(w.flags & (soloFlag | questFlag)))
            return std::nullopt;
        qor::player::InventoryBody body;
        body.gold = pd.gold;
        std::vector<ServerObject*> items;
        for (std::uint32_t id : player.inventory)
            if (ServerObject* o = w.objectById(id); o && !o->destroyed())
                items.push_back(o);
        const InventoryLayout layout = w.hostClient ? w.hostClient->playerGui() : InventoryLayout{};
        std::size_t counted = 0;
        for (const ServerObject* o : items)
            if (!quest || !isKeyOrGlyph(things, *o))
                ++counted;
        auto withNumber = [&items](std::uint16_t number) -> ServerObject* {
            for (ServerObject* o : items)
                if (o->networkNumber() == number)
                    return o;
            return nullptr;
        };
        std::vector<ServerObject*> listed;
        if ((w.flags & soloFlag) && counted == layout.order.size() && (pd.slot & 31) == hostPlayerSlot) {
            for (std::uint16_t number : layout.order) {
                ServerObject* o = withNumber(number);
                if (!o)
                    return std::nullopt;
                listed.push_back(o);
            }
        } else {
            for (ServerObject* o : items)
                if (!quest || !isKeyOrGlyph(things, *o))
                    listed.push_back(o);
        }
        for (ServerObject* o : listed)
            body.items.push_back(
                {std::string(typeNameOf(things, *o)), objectRecordOf(w, things, fight.modifiers, fight.frame, *o)});
        for (const ServerObject* o : items)
            if (o->flags & EQUIPPED)
                body.equipped.push_back(o->linkId);
        if (layout.secondaryWeapon != 0)
            if (const ServerObject* o = withNumber(layout.secondaryWeapon))
                body.secondaryWeapon = o->linkId;
        if (layout.lastQuiver != 0)
            if (const ServerObject* o = withNumber(layout.lastQuiver))
                body.lastQuiver = o->linkId;
        body.inventoryByte = pd.inventoryByte;
        inv.body = std::move(body);
        if (quest && (player.classes & object_class::PLAYER) && !withinCarryLimits(w, things, player))
            return std::nullopt;
    }
    w.queueMessage({reportInventoryLoaded}, 1, player.id);
    return qor::player::writeInventorySection(inv);
}

void resetField(const ServerObject* source, std::uint32_t& field, std::uint8_t kind) {
    if (!source) {
        if (kind != 6)
            field = 0;
        return;
    }
    if (kind == 2)
        field = field != 0 ? 0xFFFFFFFFu : 0;
    else if (kind < 4)
        field = 0;
}

namespace {

// A restored item refers to nothing of the world it came from: the objects
// its per-kind data names are not this world's.
void clearRestoredReferences(ServerObject& item) {
    std::uint32_t owner = item.ownerId;
    resetField(nullptr, owner, kObjectReference);
    item.ownerId = owner;
    for (std::uint32_t* id :
         {&item.holderId, &item.partnerId, &item.referenceId, &item.spellTargetId, &item.homingTargetId})
        resetField(nullptr, *id, kObjectReference);
    resetField(nullptr, item.recordLink, kExtentLink);
    if (item.altShape)
        resetField(nullptr, item.altShape->objectId, kObjectReference);
    if (item.chakramData) {
        resetField(nullptr, item.chakramData->target, kObjectReference);
        resetField(nullptr, item.chakramData->lastHit, kObjectReference);
    }
    if (item.glyphData)
        for (std::uint32_t& id : item.glyphData->target)
            resetField(nullptr, id, kObjectReference);
    if (item.transporterData)
        resetField(nullptr, item.transporterData->target, kObjectReference);
}

} // namespace

void applyInventory(Fight& fight, ServerObject& player, const qor::player::Inventory& inventory) {
    World& w = fight.world;
    const qor::things::ThingDb& things = *fight.things;
    const bool quest = (w.flags & questFlag) != 0;
    PlayerData& pd = *player.playerData;
    const Items items = Items::of(fight);
    setLevelFromExperience(w, player);
    if (inventory.body) {
        const qor::player::InventoryBody& body = *inventory.body;
        pd.gold = 0;
        w.giveGold(player, body.gold);
        for (std::uint32_t id : std::vector<std::uint32_t>(player.inventory))
            if (ServerObject* o = w.objectById(id)) {
                items.takeOutOfInventory(player, *o);
                o->flags |= DESTROYED;
                w.deleteObject(*o);
            }
        for (const qor::player::InventoryItem& entry : body.items) {
            const qor::map::ObjectXfer record(entry.record);
            ServerObject made;
            objectFromSavedRecord(made, w, record, entry.typeName, things, fight.modifiers);
            if (quest && !isLegalQuestItem(made, fight.modifiers))
                throw ApplyRefused{};
            if (w.respawnTypes.count(entry.typeName) != 0) {
                if (quest)
                    continue;
                throw ApplyRefused{};
            }
            made.id = w.newObjectId();
            clearRestoredReferences(made);
            made.inventory.clear();
            made.x = made.newX = made.prevX = made.frameStartX = made.targetX = 2944.0f;
            made.y = made.newY = made.prevY = made.frameStartY = made.targetY = 2944.0f;
            made.timer = made.createdFrame = static_cast<std::uint32_t>(fight.frame);
            made.flags &=
                ~(ACTIVE | DESTROYED | EQUIPPED | FALLING | IN_HOLE | ON_OBJECT | PENDING | STILL | SELECTED | MARKED);
            made.flags |= ACTIVE;
            if ((w.flags & arenaFlag) && !quest && !(made.classes & object_class::MISSILE) &&
                (entry.typeName == "Gold" ||
                 (made.classes & (object_class::FOOD | object_class::INFO_BOOK | object_class::WAND |
                                  object_class::WEAPON | object_class::ARMOR))))
                made.flags |= NO_COLLIDE;
            const std::uint32_t id = made.id;
            w.placeKeptObject(std::move(made), false);
            ServerObject* item = w.objectById(id);
            if (!item) {
                if (!quest)
                    throw ApplyRefused{};
                continue;
            }
            if (!items.playerPickUp(player, *item, false)) {
                if (!quest)
                    throw ApplyRefused{};
                item->flags |= DESTROYED;
                w.deleteObject(*item);
            } else if (item->hasFlag(EQUIPPED) && !item->destroyed()) {
                // Taken up silently, it may have been put on at once; it
                // comes off, so that only what the file wears is put on
                // below, with the reports that tell every client.
                items.unequipIfWorn(player, *item);
            }
        }
        for (std::uint32_t extent : body.equipped)
            for (std::uint32_t id : std::vector<std::uint32_t>(player.inventory))
                if (ServerObject* o = w.objectById(id); o && o->linkId == extent)
                    items.equip(player, *o);
        if ((w.flags & soloFlag) && w.hostClient)
            w.hostClient->clearInventoryWeapons();
        auto withExtent = [&](std::uint32_t extent) -> ServerObject* {
            for (std::uint32_t id : player.inventory)
                if (ServerObject* o = w.objectById(id); o && o->linkId == extent)
                    return o;
            return nullptr;
        };
        if (body.secondaryWeapon != 0)
            if (const ServerObject* o = withExtent(body.secondaryWeapon)) {
                const std::uint16_t n = o->networkNumber();
                w.queueMessage({0xE0, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), 0}, 1,
                               player.id);
            }
        if (inventory.version > 1 && body.lastQuiver != 0)
            if (const ServerObject* o = withExtent(body.lastQuiver)) {
                const std::uint16_t n = o->networkNumber();
                w.queueMessage({0xE1, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8)}, 1, player.id);
            }
        if (quest)
            for (std::uint32_t id : player.inventory)
                if (ServerObject* o = w.objectById(id))
                    o->linkId = w.nextScriptId++;
        pd.inventoryByte = inventory.version == 3 && !quest ? body.inventoryByte : 0;
    }
    if (quest && !withinCarryLimits(w, things, player))
        throw ApplyRefused{};
    w.queueMessage({reportInventoryLoaded}, 1, player.id);
}

} // namespace qor::server
