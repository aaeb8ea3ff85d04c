#pragma once

// Items: pickup, use, dropping, equipment with its modifiers and wear, outfits,
// trades, and the gear creatures carry.

#include "server/world/fight.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qor::map {
class MapFile;
}

namespace qor::server {

class ServerObject;
struct ScriptHandlerSlot;
class World;
class Simulation;
struct ContactEvent;
struct PlayerAnimationTable;
class ScriptHost;
struct MeleeBlow;
struct DurationSpell;
struct SpellCost;
struct WallHit;
// Old object id to new object id, the result of a map change.
using IdMap = std::unordered_map<std::uint32_t, std::uint32_t>;

class ItemSeams {
public:
    virtual ~ItemSeams() = default;

    // Items.
    virtual void itemModifierEffects(Fight& fight, ServerObject& unit) = 0;
    virtual void dropAll(Fight& ctx, ServerObject& carrier) = 0;
    virtual void giveStartingOutfit(Fight& ctx, ServerObject& player) = 0;
    virtual void cancelTrade(World& world, ServerObject& player) = 0;
    virtual void equipAll(World& world, ServerObject& creature) = 0;
    // Items leaving and used: a creature gives up a carried item; the flag
    // and crown games' drops; the use handlers of wands, books and the rest.
    virtual void creatureReleasesItem(World& world, ServerObject& creature, ServerObject& item) = 0;
    virtual void useOther(Fight&, ServerObject& /*unit*/, ServerObject& /*item*/) {}
    // Pickups other rules serve: spell and ability books (whether taken),
    // the crown game's crown, and what follows an Oblivion staff's pickup.
    // The defaults are the book and Oblivion rules (books_signs.cpp).
    virtual bool pickUpSpellBook(Fight& ctx, ServerObject& unit, ServerObject& book, bool report) = 0;
    virtual void pickUpOblivion(Fight& ctx, ServerObject& unit, ServerObject& staff) = 0;
    virtual void wearWeapon(Fight&, ServerObject& /*weapon*/, int /*amount*/) {}
    // The sum of a kind of modifier over a unit's equipped items (0 fire,
    // 1 electricity, 2 poison resistance).
    virtual float equipmentModifierSum(Fight& ctx, const ServerObject& unit, int kind) = 0;
    virtual void reportAllEquipped(Fight& ctx, ServerObject& holder) = 0;
    // Blows and missile hits: the weapon's modifiers on the blow's amount, and
    // on what it hits and on the attacker before the damage (of `damage`)
    // is dealt.
    virtual float missileModifierDamage(Fight& ctx, ServerObject& weapon, ServerObject& attacker, float amount) = 0;
    virtual void modifierHitEffects(Fight& ctx, ServerObject& target, ServerObject& attacker, ServerObject* weapon,
                                    int damage) = 0;
    // The source and the object that carried the hit (either may be absent);
    // asWeapon spares the Oblivion staffs, which a parry does not wear.
    virtual void damageItem(Fight& ctx, ServerObject& item, ServerObject* source, ServerObject* hitter, int type,
                            int amount, bool asWeapon) = 0;
    virtual void wearEquipped(Fight& fight, ServerObject& npc) = 0;
    virtual bool pickUp(Fight& ctx, ServerObject& taker, ServerObject& item) = 0;
    virtual void useItem(Fight& ctx, ServerObject& user, ServerObject& item) = 0;
    virtual void reportItemBreak(Fight& ctx, ServerObject& item) = 0;
    virtual void cancelAllTrades(Fight& ctx) = 0;
    virtual bool playerPickUp(Fight& ctx, ServerObject& unit, ServerObject& item, bool report) = 0;
    virtual void setNpcColour(World& world, ServerObject& npc, int index) = 0;
    // The value of an item's modifier effect of a kind (its readiness bonus: 16).
    virtual std::int32_t itemEffectValue(World& world, const ServerObject& item, int kind) = 0;
    // A deleted object leaves its holder's inventory with the reports any
    // taking-out sends.
    virtual void takeOutForDeletion(World& world, ServerObject& holder, ServerObject& item) = 0;
    // A creature puts away the weapon it wields (a spent staff).
    virtual void creatureUnequipsWeapon(Fight& fight, ServerObject& creature, ServerObject& weapon) = 0;
};

} // namespace qor::server
