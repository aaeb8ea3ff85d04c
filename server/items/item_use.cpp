// Using an item by its use handler: potions, drinks, food and mushrooms;
// every other handler belongs to the wand, book and spell rules.

#include "server/items/books_signs.h"
#include "server/items/inventory.h"
#include "server/world/fight.h"
#include "server/world/mode_hooks.h"
#include "server/world/server_object.h"
#include "server/world/world.h"
#include "server/world/world_sounds.h"

#include "qor/core/float_to_int.h"

#include <algorithm>
#include <array>

namespace qor::server {

using namespace object_class;
using namespace object_flag;

namespace {

constexpr std::uint32_t kSimple = 0x1, kApple = 0x2, kJug = 0x4, kPotion = 0x8, kHealthPotion = 0x10,
                        kManaPotion = 0x20, kCurePoison = 0x40, kShieldPotion = 0x400;
constexpr std::uint32_t kSpellCurePoison = 14;
constexpr std::uint32_t kSpellShield = 51;
constexpr std::uint16_t kPotionFrames = 3600;

// Potion bits that put an enchantment on the drinker, in the order they act
// (the shield potion casts a spell instead and sits in this order too).
struct PotionEnchant {
    std::uint32_t bit;
    std::uint32_t enchantment; // 255: the shield spell
};
constexpr std::array<PotionEnchant, 9> kPotionEnchants{{{0x100, enchant::HASTED},
                                                        {0x200, enchant::INVISIBLE},
                                                        {kShieldPotion, 255},
                                                        {0x800, enchant::PROTECT_FROM_FIRE},
                                                        {0x1000, enchant::PROTECT_FROM_ELECTRICITY},
                                                        {0x2000, enchant::PROTECT_FROM_POISON},
                                                        {0x4000, enchant::INVULNERABLE},
                                                        {0x8000, enchant::INFRAVISION},
                                                        {0x10000, enchant::VAMPIRISM}}};

std::string_view handlerName(const HandlerAtom* atom) {
    return atom ? std::string_view(atom->name) : std::string_view();
}

// trunc(amount x scale), the product rounded to single precision.
int scaled(std::int32_t amount, float scale) {
    return qor::floatToInt32(static_cast<float>(static_cast<double>(amount) * static_cast<double>(scale)));
}

void cureWithSound(const Items& items, ServerObject& unit) {
    World& w = *items.world;
    w.seams->combat->curePoison(w, unit);
    if (items.things)
        if (const std::string_view sound = spellSound(*items.things, kSpellCurePoison, 1); !sound.empty())
            w.playSoundNamed(sound, unit);
}

std::string_view eatingSound(const ServerObject& unit, const ServerObject& item) {
    if (!unit.hasClass(PLAYER))
        return "MonsterEatFood";
    const bool female = unit.typeAtom && unit.typeAtom->name == "PlayerFemale";
    if (item.subclasses & kSimple)
        return female ? "HumanFemaleEatFood" : "HumanMaleEatFood";
    if (item.subclasses & kApple)
        return female ? "HumanFemaleEatApple" : "HumanMaleEatApple";
    if (item.subclasses & kJug)
        return female ? "HumanFemaleDrinkJug" : "HumanMaleDrinkJug";
    return {};
}

} // namespace

void Items::use(ServerObject& unit, ServerObject& item) const {
    if (unit.playerData && unit.playerData->quiet)
        return;
    if (world->modeHooks && (item.watchBits & 0x20) && !world->modeHooks->mayUse(*world, unit, item))
        return;
    const std::size_t k = unit.playerData ? std::min<std::size_t>(unit.playerData->characterClass, 2) : 0;
    const std::string_view handler = handlerName(item.useAtom);
    auto consume = [&]() {
        if (item.holderId)
            if (ServerObject* holder = world->objectById(item.holderId))
                takeOutOfInventory(*holder, item);
        world->deleteObject(item);
    };
    auto eat = [&]() {
        if (!item.hasClass(FOOD) || (item.subclasses & kPotion) || unit.maxHealth == 0 || unit.health >= unit.maxHealth)
            return;
        world->heal(unit, item.useAmount);
        if (const std::string_view sound = eatingSound(unit, item); !sound.empty())
            world->playSoundNamed(sound, unit);
        consume();
    };

    if (handler == "PotionUse") {
        if (unit.hasClass(PLAYER) && unit.hasFlag(DEAD))
            return;
        bool used = false;
        if ((item.subclasses & kHealthPotion) && unit.maxHealth != 0 && unit.health < unit.maxHealth) {
            const int amount = unit.playerData ? scaled(item.useAmount, world->healthPotionScale[k]) : item.useAmount;
            world->heal(unit, amount);
            world->playSoundNamed("RestoreHealth", unit);
            used = true;
        }
        if (unit.playerData) {
            PlayerData& pd = *unit.playerData;
            if ((item.subclasses & kManaPotion) && pd.mana < pd.maxMana) {
                const std::size_t j = pd.allClasses ? 2 : k;
                const auto w = static_cast<std::int16_t>(scaled(item.useAmount, world->manaPotionScale[j]));
                const int mana = std::clamp(static_cast<int>(pd.mana) + w, 0, static_cast<int>(pd.maxMana));
                pd.mana = static_cast<std::uint16_t>(mana);
                world->playSoundNamed("RestoreMana", unit);
                used = true;
            }
            if ((item.subclasses & kCurePoison) && unit.poison != 0) {
                cureWithSound(*this, unit);
                used = true;
            }
        }
        for (const PotionEnchant& p : kPotionEnchants) {
            if (!(item.subclasses & p.bit))
                continue;
            if (p.enchantment == 255) {
                std::minstd_rand fallback;
                Fight ctx = fight(fallback);
                world->seams->spell->castSpell(ctx, kSpellShield, unit, &unit,
                                               static_cast<std::uint8_t>(std::clamp(item.useAmount, 0, 255)), unit.x,
                                               unit.y);
            } else {
                world->enchant(unit, p.enchantment, kPotionFrames, 3);
            }
            used = true;
        }
        if (used)
            consume();
        return;
    }
    if (handler == "ConsumeConfuseUse") {
        if (unit.maxHealth == 0)
            return;
        world->enchant(unit, enchant::CONFUSED, 150, 4);
        inform(unit, "Use.c:CiderConfuse");
        eat();
        return;
    }
    if (handler == "ConsumeUse") {
        eat();
        return;
    }
    if (handler == "MushroomUse") {
        if (unit.poison != 0) {
            cureWithSound(*this, unit);
            inform(unit, "Use.c:MushroomClean");
        } else {
            inform(unit, "Use.c:MushroomConfuse");
        }
        world->enchant(unit, enchant::CONFUSED, 300, 5);
        consume();
        return;
    }
    // Signs, field guides and spell and ability rewards.
    if (rewardUse(*this, unit, item))
        return;
    std::minstd_rand fallback;
    Fight ctx = fight(fallback);
    world->seams->item->useOther(ctx, unit, item);
}

} // namespace qor::server
