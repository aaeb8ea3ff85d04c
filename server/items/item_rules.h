#pragma once

// The shipped rules behind ItemSeams.

#include "server/world/seams/item_seams.h"

namespace qor::server {

class ItemRules : public ItemSeams {
public:
    void itemModifierEffects(Fight& fight, ServerObject& unit) override;
    void dropAll(Fight& ctx, ServerObject& carrier) override;
    void giveStartingOutfit(Fight& ctx, ServerObject& player) override;
    void cancelTrade(World& world, ServerObject& player) override;
    void equipAll(World& world, ServerObject& creature) override;
    void creatureReleasesItem(World& world, ServerObject& creature, ServerObject& item) override;
    bool pickUpSpellBook(Fight& ctx, ServerObject& unit, ServerObject& book, bool report) override;
    void pickUpOblivion(Fight& ctx, ServerObject& unit, ServerObject& staff) override;
    float equipmentModifierSum(Fight& ctx, const ServerObject& unit, int kind) override;
    void reportAllEquipped(Fight& ctx, ServerObject& holder) override;
    float missileModifierDamage(Fight& ctx, ServerObject& weapon, ServerObject& attacker, float amount) override;
    void modifierHitEffects(Fight& ctx, ServerObject& target, ServerObject& attacker, ServerObject* weapon,
                            int damage) override;
    void damageItem(Fight& ctx, ServerObject& item, ServerObject* source, ServerObject* hitter, int type, int amount,
                    bool asWeapon) override;
    void wearEquipped(Fight& fight, ServerObject& npc) override;
    bool pickUp(Fight& ctx, ServerObject& taker, ServerObject& item) override;
    void useItem(Fight& ctx, ServerObject& user, ServerObject& item) override;
    void useOther(Fight& ctx, ServerObject& unit, ServerObject& item) override;
    void reportItemBreak(Fight& ctx, ServerObject& item) override;
    void cancelAllTrades(Fight& ctx) override;
    bool playerPickUp(Fight& ctx, ServerObject& unit, ServerObject& item, bool report) override;
    void setNpcColour(World& world, ServerObject& npc, int index) override;
    std::int32_t itemEffectValue(World& world, const ServerObject& item, int kind) override;
    void takeOutForDeletion(World& world, ServerObject& holder, ServerObject& item) override;
    void creatureUnequipsWeapon(Fight& fight, ServerObject& creature, ServerObject& weapon) override;
};

} // namespace qor::server
