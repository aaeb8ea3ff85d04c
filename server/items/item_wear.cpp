// Weapons and armour wearing out: the material's effect on the wear, the
// fraction carried between blows, and health reports when a quarter mark is
// crossed.

#include "server/items/inventory.h"
#include "server/items/item_rules.h"
#include "server/world/fight.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include "qor/core/float_to_int.h"
#include "qor/tables/modifier_db.h"

namespace qor::server {

using namespace object_class;

namespace {

constexpr std::uint32_t kOblivionStaffs = 0x7800000;
constexpr std::uint8_t kArmorMultiplier = 19;
constexpr std::uint8_t kDurabilityMultiplier = 20;

// 0 whole, 1 at least half, 2 at least a quarter, 3 below.
int band(std::uint16_t health, std::uint16_t maxHealth) {
    if (health == maxHealth)
        return 0;
    if (static_cast<double>(health) >= maxHealth * 0.5)
        return 1;
    if (static_cast<double>(health) >= maxHealth * 0.25)
        return 2;
    return 3;
}

} // namespace

bool Items::wear(ServerObject* holder, ServerObject& item, ServerObject* source, ServerObject* attacker, double amount,
                 int type, bool exemptOblivion) const {
    if (!item.takesDamage && item.maxHealth == 0 && !item.hasClass(MONSTER | PLAYER))
        return false;
    if (exemptOblivion && item.hasClass(WEAPON) && (item.subclasses & kOblivionStaffs))
        return false;
    float f = static_cast<float>(amount);
    if (modifiers)
        if (const qor::things::Modifier* material = modifiers->byId(item.modifiers[1])) {
            // The material's effect on durability is its defend effect.
            const qor::things::EffectSlot& effect = material->defend;
            if (effect.effect == kDurabilityMultiplier)
                f = static_cast<float>(static_cast<double>(f) * (2.0 - effect.amount));
            else if (effect.effect == kArmorMultiplier)
                f = f * effect.amount;
        }
    f += item.wearCarry;
    const std::int32_t n = qor::floatToInt32(f);
    item.wearCarry = f - static_cast<float>(n);
    if (n <= 0)
        return false;
    const std::uint16_t before = item.health;
    std::minstd_rand fallback;
    Fight ctx = fight(fallback);
    world->damage(ctx, item, source, attacker ? attacker->id : 0, n, type);
    if (holder && holder->hasClass(PLAYER) && item.health != before &&
        ((world->flags & world_flag::Solo) || band(before, item.maxHealth) != band(item.health, item.maxHealth))) {
        sendTo(*holder,
               {item_message::ReportItemHealth, static_cast<std::uint8_t>(item.id & 0xFF),
                static_cast<std::uint8_t>((item.id >> 8) & 0xFF), static_cast<std::uint8_t>(item.health & 0xFF),
                static_cast<std::uint8_t>(item.health >> 8), static_cast<std::uint8_t>(item.maxHealth & 0xFF),
                static_cast<std::uint8_t>(item.maxHealth >> 8)});
    }
    return item.deleted != 0;
}

void ItemRules::damageItem(Fight& ctx, ServerObject& item, ServerObject* source, ServerObject* hitter, int type,
                           int amount, bool asWeapon) {
    ServerObject* holder = item.holderId ? ctx.world.objectById(item.holderId) : nullptr;
    Items::of(ctx).wear(holder, item, source, hitter, amount, type, asWeapon);
}

} // namespace qor::server
