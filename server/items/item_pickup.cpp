// Picking items up: the checks every pickup passes, the mode hooks and the
// item's one-shot script handler, then the item's pickup handler, which
// decides whether the item is eaten, drunk, banked, merged into a stack or
// carried, and which duplicate and class rules of network games it meets.

#include "server/items/inventory.h"
#include "server/items/item_rules.h"
#include "server/world/fight.h"
#include "server/world/mode_hooks.h"
#include "server/world/server_object.h"
#include "server/world/world.h"
#include "server/world/world_sounds.h"

#include "qor/core/float_to_int.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace qor::server {

using namespace object_class;
using namespace object_flag;

namespace {

constexpr std::uint32_t kMultiplayer = 0x2000;
constexpr std::uint32_t kWeaponsRespawn = 0x2;
// Food subclasses.
constexpr std::uint32_t kJug = 0x4, kMushroom = 0x80, kHealthPotion = 0x10, kManaPotion = 0x20, kCurePoison = 0x40;
// Weapon subclasses.
constexpr std::uint32_t kQuiverSubclass = 0x2, kChakram = 0x40, kShuriken = 0x80;
constexpr std::uint32_t kForceOfNature = 0x200000; // wand subclass
constexpr std::uint32_t kSpellCurePoison = 14;
// Stacks of ammunition hold at most this many charges between them.
constexpr int kMostStackCharges = 250;
constexpr std::string_view kSoundPrefix = "AudEventPickup ";

std::string_view nameOf(const HandlerAtom* atom) {
    return atom ? std::string_view(atom->name) : std::string_view();
}

bool soloOrQuest(const World& w) {
    return (w.flags & (world_flag::Solo | world_flag::Quest)) != 0;
}

// trunc(amount x scale), the product rounded to single precision.
int scaled(std::int32_t amount, float scale) {
    return qor::floatToInt32(static_cast<float>(static_cast<double>(amount) * static_cast<double>(scale)));
}

} // namespace

bool Items::playerPickUp(ServerObject& unit, ServerObject& item, bool report) const {
    if (!unit.hasClass(MONSTER | PLAYER) || unit.carryCapacity == 0 || item.destroyed() || unit.hasFlag(DEAD) ||
        item.holderId != 0)
        return false;
    if (world->respawnTypes.count(nameOf(item.typeAtom)) != 0)
        return false;
    if (world->modeHooks && !world->modeHooks->mayPickUp(*world, unit, item))
        return false;
    const float x = item.x, y = item.y;
    if (!pickUpByHandler(unit, item, report))
        return false;
    if (world->mapScript && item.pickupHandler.atom &&
        world->seams->script->scriptHasFunction(*world, item.pickupHandler.atom->name)) {
        // Cleared first: the handler runs on the first pickup only, even when
        // it drops the item again.
        ScriptHandlerSlot handler = item.pickupHandler;
        item.pickupHandler = {};
        std::minstd_rand fallback;
        Fight ctx = fight(fallback);
        world->seams->script->runScriptHandler(ctx, handler, unit.id, item.id);
    }
    if (world->modeHooks)
        world->modeHooks->pickedUp(*world, unit, item, x, y);
    return true;
}

bool Items::pickUpByHandler(ServerObject& unit, ServerObject& item, bool report) const {
    World& w = *world;
    const std::string_view handler = nameOf(item.pickupAtom);
    // A refusal the unit's player reads and hears alone.
    auto refuse = [&](std::string_view key) {
        inform(unit, key);
        if (unit.playerData)
            w.playSoundNamed("NoCanDo", unit, 2, unit.id);
        return false;
    };
    auto usedUp = [&](bool destroy) {
        if (destroy)
            item.flags |= DESTROYED;
        w.deleteObject(item);
        return true;
    };
    std::minstd_rand fallback;

    if (handler == "FoodPickup") {
        if (!(item.subclasses & (kJug | kMushroom)))
            use(unit, item);
        if (item.deleted)
            return true;
        if (!carry(unit, item, report))
            return false;
        if (const std::string_view sound = foodSound(item, true); !sound.empty())
            w.playSoundNamed(sound, unit);
        return true;
    }
    if (handler == "GoldPickup") {
        if (unit.hasClass(PLAYER)) {
            w.giveGold(unit, item.goldAmount);
            usedUp(false);
            const std::string digits = std::to_string(item.goldAmount);
            const std::u16string amount(digits.begin(), digits.end());
            w.informText(unit, "pickup.c:GoldPickup", amount);
        } else if (!carry(unit, item, report)) {
            return false;
        }
        w.playSoundNamed("TreasurePickup", unit);
        return true;
    }
    if (handler == "PotionPickup") {
        const bool multiplayerNotQuest = (w.flags & (world_flag::Quest | kMultiplayer)) == kMultiplayer;
        if (multiplayerNotQuest && unit.playerData && !w.anyClassPickup && !classCanUse(unit, item))
            return refuse("pickup.c:ObjectEquipClassFail");
        const std::size_t k = unit.playerData ? std::min<std::size_t>(unit.playerData->characterClass, 2) : 0;
        const std::int32_t a = item.useAmount;
        bool drunk = false;
        if ((item.subclasses & kHealthPotion) && unit.maxHealth != 0) {
            const int amount = unit.playerData ? scaled(a, w.healthPotionScale[k]) : a;
            if (static_cast<std::int64_t>(unit.health) + amount < unit.maxHealth) {
                w.heal(unit, amount);
                w.playSoundNamed("RestoreHealth", unit);
                drunk = true;
            }
        }
        if (unit.playerData) {
            PlayerData& pd = *unit.playerData;
            if (item.subclasses & kManaPotion) {
                const std::size_t j = pd.allClasses ? 2 : k;
                const std::int64_t mana = static_cast<std::int64_t>(pd.mana) + scaled(a, w.manaPotionScale[j]);
                if (mana < pd.maxMana) {
                    pd.mana = static_cast<std::uint16_t>(std::max<std::int64_t>(mana, 0));
                    w.playSoundNamed("RestoreMana", unit);
                    drunk = true;
                }
            }
            if ((item.subclasses & kCurePoison) && unit.poison != 0) {
                w.seams->combat->curePoison(w, unit);
                if (things)
                    if (const std::string_view sound = spellSound(*things, kSpellCurePoison, 1); !sound.empty())
                        w.playSoundNamed(sound, unit);
                drunk = true;
            }
        }
        if (drunk)
            return usedUp(true);
        if (item.decayFrame != 0) {
            item.timer = item.decayFrame;
            item.decayFrame = 0;
        }
        if (!carry(unit, item, report))
            return false;
        w.playSoundNamed("PotionPickup", unit);
        return true;
    }
    if (handler == "AnkhTradablePickup") {
        if (!unit.playerData)
            return false;
        ++unit.playerData->extraLives;
        usedUp(false);
        w.playSoundNamed("AwardLife", unit);
        return true;
    }
    if (handler == "SpellBookPickup" || handler == "AbilityBookPickup") {
        Fight ctx = fight(fallback);
        return w.seams->item->pickUpSpellBook(ctx, unit, item, report);
    }
    if (handler == "CrownPickup") {
        Fight ctx = fight(fallback);
        return w.seams->mode->pickUpCrown(ctx, unit, item);
    }
    if (handler == "TrapPickup") {
        // Only the trap's owner chain may take it back. A chain that loops
        // is walked no further than the world has objects.
        bool owner = false;
        std::size_t steps = w.objects.size();
        for (std::uint32_t id = item.ownerId; id != 0 && steps-- > 0;) {
            const ServerObject* o = w.objectById(id);
            if (!o)
                break;
            if (o == &unit) {
                owner = true;
                break;
            }
            id = o->ownerId;
        }
        if (!owner) {
            if (unit.playerData)
                w.playSoundNamed("NoCanDo", unit, 2, unit.id);
            return false;
        }
        if (!carry(unit, item, report))
            return false;
        w.playSoundNamed("TrapPickup", unit);
        return true;
    }

    const bool duplicatesAllowed = w.allowDuplicates && unit.playerData;
    const bool classFree = w.anyClassPickup && unit.playerData;
    if (handler == "AmmoPickup" && unit.playerData) {
        const std::uint32_t bit = weaponBitOf(item);
        if (bit & item_mask::ChargesShown) {
            for (std::uint32_t id : unit.inventory) {
                ServerObject* stack = w.objectById(id);
                if (!stack || stack == &item || stack->typeId != item.typeId || !stack->hasClass(WEAPON) ||
                    !(weaponBitOf(*stack) & bit) || stack->modifiers != item.modifiers || stack->endlessCharges != 0 ||
                    stack->maxCharges + item.maxCharges > kMostStackCharges)
                    continue;
                stack->charges = static_cast<std::uint8_t>(std::min(stack->charges + item.charges, 255));
                stack->maxCharges = static_cast<std::uint8_t>(stack->maxCharges + item.maxCharges);
                reportCharges(unit, *stack);
                usedUp(true);
                w.playWeaponPickupSound(unit, item);
                return true;
            }
        }
    }
    if (handler == "WeaponPickup" || handler == "OblivionPickup" || handler == "AmmoPickup") {
        if (unit.hasClass(PLAYER) && (w.flags & world_flag::Quest) && (item.subclasses & kForceOfNature)) {
            const std::int32_t limit = qor::floatToInt32(w.gameNumber("ForceOfNatureStaffLimit"));
            std::int32_t same = 0;
            for (std::uint32_t id : unit.inventory)
                if (const ServerObject* o = w.objectById(id); o && o->typeId == item.typeId && !o->destroyed())
                    ++same;
            if (same >= limit) {
                inform(unit, "pickup.c:MaxSameItem");
                w.playSoundNamed("NoCanDo", unit);
                return false;
            }
        }
        if (!soloOrQuest(w)) {
            if (w.ruleFlags & kWeaponsRespawn) {
                bool duplicate = false;
                const bool stackable = item.hasClass(WEAPON) && (item.subclasses & (kQuiverSubclass | kShuriken));
                if (!stackable && !duplicatesAllowed && hasSameItem(unit, item))
                    duplicate = true;
                if (item.hasClass(WEAPON) && (item.subclasses & kChakram))
                    for (const auto& [id, o] : w.objects)
                        if (o.ownerId == unit.id && o.hasClass(WEAPON) && (o.subclasses & kChakram)) {
                            duplicate = true;
                            break;
                        }
                if (duplicate)
                    return refuse("weapon.c:CannotPickupDuplicateWeapon");
            }
            if (!classFree && !classCanUse(unit, item))
                return refuse("weapon.c:WeaponEquipClassFail");
        }
        if (!carry(unit, item, report))
            return false;
        w.playWeaponPickupSound(unit, item);
        if (handler == "OblivionPickup") {
            Fight ctx = fight(fallback);
            w.seams->item->pickUpOblivion(ctx, unit, item);
        }
        return true;
    }
    if (handler == "ArmorPickup") {
        if (!soloOrQuest(w)) {
            if ((w.ruleFlags & kWeaponsRespawn) && !duplicatesAllowed && hasSameItem(unit, item))
                return refuse("armor.c:CannotPickupDuplicateArmor");
            if (!classFree && !classCanUse(unit, item))
                return refuse("armor.c:ArmorEquipClassFail");
        }
        if (!carry(unit, item, report))
            return false;
        w.playArmorPickupSound(unit, item);
        return true;
    }

    if (!carry(unit, item, report))
        return false;
    if (handler.starts_with(kSoundPrefix))
        w.playSoundNamed(handler.substr(kSoundPrefix.size()), unit);
    return true;
}

bool ItemRules::playerPickUp(Fight& ctx, ServerObject& unit, ServerObject& item, bool report) {
    return Items::of(ctx).playerPickUp(unit, item, report);
}

bool ItemRules::pickUp(Fight& ctx, ServerObject& taker, ServerObject& item) {
    return Items::of(ctx).playerPickUp(taker, item, true);
}

void ItemRules::useItem(Fight& ctx, ServerObject& user, ServerObject& item) {
    Items::of(ctx).use(user, item);
}

// The use handlers other rules serve: a wand shoots its missile, a casting
// wand casts its spell; signs, guides and rewards were served before this.
void ItemRules::useOther(Fight& ctx, ServerObject& unit, ServerObject& item) {
    const std::string_view handler = atomName(item.useAtom);
    if (handler == "WandUse")
        ctx.world.seams->ability->fireStaff(ctx, unit, item);
    else if (handler == "WandCastUse")
        ctx.world.seams->spell->useStaff(ctx, unit, item);
}

} // namespace qor::server
