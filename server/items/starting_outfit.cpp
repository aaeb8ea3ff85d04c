// The outfit a player starts a map, a respawn or an intermission end in: its
// worn street clothes stay, coloured new ones fill the gaps, and the class's
// first weapon (or robe) follows by the kind of game.

#include "server/items/inventory.h"
#include "server/items/item_rules.h"
#include "server/world/fight.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include "qor/tables/modifier_db.h"

#include <array>
#include <string_view>

namespace qor::server {

using namespace object_class;
using namespace object_flag;

namespace {

constexpr std::uint8_t kPlayerRespawn = 0xE9;
constexpr std::uint32_t kStreetShirt = 0x400, kStreetPants = 0x4, kStreetSneakers = 0x1;
constexpr std::uint32_t kCoop = 0x200;
constexpr std::uint32_t kNoQuestKitMapFlag = 0x80000000u;

std::uint32_t pack(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    return static_cast<std::uint32_t>(a) | (static_cast<std::uint32_t>(b) << 8) |
           (static_cast<std::uint32_t>(c) << 16) | (static_cast<std::uint32_t>(d) << 24);
}

} // namespace

void Items::giveStartingOutfit(ServerObject& unit) const {
    if (!unit.playerData)
        return;
    const std::vector<std::uint32_t> ids = unit.inventory;
    for (std::uint32_t id : ids) {
        ServerObject* item = world->objectById(id);
        if (!item)
            continue;
        const std::uint32_t bit = armorBitOf(*item);
        if (item->hasClass(ARMOR) && item->hasFlag(EQUIPPED) &&
            (bit == kStreetShirt || bit == kStreetPants || bit == kStreetSneakers))
            continue;
        unequip(unit, *item, false, false);
        sendTo(unit, dropReport(item->id, item->typeId));
        eraseId(unit.inventory, item->id);
        item->holderId = 0;
        world->deleteObject(*item);
    }
    const std::uint32_t f = static_cast<std::uint32_t>(frame);
    sendToAll({kPlayerRespawn, static_cast<std::uint8_t>(unit.id & 0xFF),
               static_cast<std::uint8_t>((unit.id >> 8) & 0xFF), static_cast<std::uint8_t>(f & 0xFF),
               static_cast<std::uint8_t>((f >> 8) & 0xFF), static_cast<std::uint8_t>((f >> 16) & 0xFF),
               static_cast<std::uint8_t>((f >> 24) & 0xFF), 0xFF, 0x01});

    auto modifierId = [&](std::string_view name) -> std::uint8_t {
        const qor::things::Modifier* m = modifiers ? modifiers->find(name) : nullptr;
        return m ? m->id : 255;
    };
    const PlayerData& pd = *unit.playerData;
    const std::uint8_t cls = pd.characterClass;
    const qor::things::Modifier* userColour = modifiers ? modifiers->find("UserColor1") : nullptr;
    auto colour = [&](std::size_t c) -> std::uint8_t {
        return userColour ? static_cast<std::uint8_t>(userColour->id + pd.colours[c]) : 255;
    };
    const std::uint32_t flags = world->flags;
    if (!(pd.armourClasses & kStreetShirt) && ((flags & (kCoop | world_flag::Solo)) || cls == 1 || cls == 2))
        giveNewItem(unit, "StreetShirt", pack(255, colour(1), colour(2), 255), false);
    if (!(unit.playerData->armourClasses & kStreetPants))
        giveNewItem(unit, "StreetPants", pack(255, colour(0), 255, 255), false);
    if (!(unit.playerData->armourClasses & kStreetSneakers))
        giveNewItem(unit, "StreetSneakers", pack(colour(4), colour(3), 255, 255), false);

    const std::uint8_t quality = modifierId("ArmorQuality1");
    if (flags & world_flag::Solo) {
        if (cls % 3 == 0)
            giveNewItem(unit, "Sword", pack(quality, modifierId("Material1"), 255, 255), false);
        else
            giveNewItem(unit, "StaffWooden", pack(quality, 255, 255, 255), false);
    } else if ((flags & world_flag::Quest) && !(world->mapFlags & kNoQuestKitMapFlag)) {
        static constexpr std::array<std::string_view, 3> kits{"Sword", "SulphorousFlareWand", "Bow"};
        const std::uint32_t slots = cls % 3 == 1 ? pack(255, 255, modifierId("Replenishment1"), 255) : 0xFFFFFFFFu;
        giveNewItem(unit, kits[cls % 3], slots, false);
    } else if (cls == 0) {
        giveNewItem(unit, "Longsword", 0xFFFFFFFFu, false);
        giveNewItem(unit, "WoodenShield", 0xFFFFFFFFu, false);
    } else if (cls == 1) {
        giveNewItem(unit, "WizardRobe", 0xFFFFFFFFu, false);
    }
}

void ItemRules::giveStartingOutfit(Fight& ctx, ServerObject& player) {
    Items::of(ctx).giveStartingOutfit(player);
}

} // namespace qor::server
