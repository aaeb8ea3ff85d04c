#include "server/items/item_modifiers.h"
#include "server/items/item_rules.h"

#include "server/world/directions.h"
#include "server/world/world.h"

#include "qor/core/float_to_int.h"
#include "qor/net/game_messages.h"
#include "qor/tables/modifier_db.h"
#include "qor/things/spells.h"
#include "qor/things/type_bits.h"

#include <algorithm>
#include <cstring>

namespace qor::server {

using namespace object_flag;
using namespace object_class;
using qor::things::EffectSlot;
using qor::things::Modifier;
using qor::things::ModifierDb;

namespace {

constexpr std::uint32_t countingClasses = WAND | WEAPON | ARMOR | FLAG;

// Sounds of the worn effects.
constexpr std::uint32_t soundLightOn = 75, soundLightOff = 76, soundHasteOn = 59, soundHasteOff = 60;
constexpr std::uint32_t soundFireOn = 102, soundFireOff = 103, soundElectricityOn = 106, soundElectricityOff = 107;
constexpr std::uint32_t soundPoisonOn = 110, soundPoisonOff = 111, soundRegenerationOn = 123,
                        soundRegenerationOff = 124;
constexpr std::uint32_t soundWeaponFire = 224, soundWeaponElectricity = 225;

bool counts(const ServerObject& item) {
    return item.hasFlag(EQUIPPED) && item.hasClass(countingClasses);
}

const Modifier* modifierIn(const ModifierDb* db, const ServerObject& item, std::size_t slot) {
    return db ? db->byId(item.modifiers[slot]) : nullptr;
}

std::uint32_t spellNumber(std::string_view name) {
    return qor::things::spellId(name).value_or(0);
}

// Whether another counting item of the unit's inventory has an engage effect
// of that kind in any slot.
bool otherItemEngages(World& w, const ModifierDb* db, const ServerObject& unit, const ServerObject& item,
                      std::uint8_t kind) {
    for (std::uint32_t id : unit.inventory) {
        const ServerObject* other = w.objectById(id);
        if (!other || other == &item || !counts(*other))
            continue;
        for (std::size_t s = 0; s < 4; ++s)
            if (const Modifier* m = modifierIn(db, *other, s); m && m->engage.effect == kind)
                return true;
    }
    return false;
}

} // namespace

void World::queueForPlayer(const ServerObject& unit, std::vector<std::uint8_t> bytes) {
    if (unit.playerData)
        queueMessage(std::move(bytes), 1, unit.id);
}

void World::reportStatModifier(const ServerObject& unit) {
    queueForPlayer(
        unit, net::encodeToBytes(net::ReportStatModifier{static_cast<std::uint16_t>(unit.id), unit.speedBonus, 0}));
}

void World::informEffect(const ServerObject& unit, std::uint8_t n) {
    queueForPlayer(unit, {0xA9, 13, n, 0, 0, 0});
}

void World::applyItemEffects(const ModifierDb* db, ServerObject& unit, const ServerObject& item) {
    for (std::size_t slot = 2; slot < 4; ++slot) {
        const Modifier* m = modifierIn(db, item, slot);
        if (!m)
            continue;
        switch (m->engage.effect) {
            case 30:
                unit.wornEffects |= worn_effect::Brilliance;
                seams->sound->playSound(*this, unit, soundLightOn);
                break;
            case 32:
                if (!unit.hasClass(PLAYER))
                    break;
                unit.wornEffects |= worn_effect::Speed;
                unit.speedBonus += m->engage.amount;
                reportStatModifier(unit);
                seams->sound->playSound(*this, unit, soundHasteOn);
                break;
            case 34:
                unit.wornEffects |= worn_effect::FireProtection;
                seams->sound->playSound(*this, unit, soundFireOn);
                break;
            case 36:
                unit.wornEffects |= worn_effect::LightningProtection;
                seams->sound->playSound(*this, unit, soundElectricityOn);
                break;
            case 38:
                unit.wornEffects |= worn_effect::PoisonProtection;
                seams->sound->playSound(*this, unit, soundPoisonOn);
                break;
            case 40:
                unit.wornEffects |= worn_effect::Regeneration;
                seams->sound->playSound(*this, unit, soundRegenerationOn);
                break;
            default:
                break;
        }
    }
}

void World::removeItemEffects(const ModifierDb* db, ServerObject& unit, const ServerObject& item) {
    struct Row {
        std::uint8_t kind, engageKind, bit;
        std::uint32_t sound;
        bool playersOnly;
    };
    static constexpr Row rows[] = {
        {31, 30, worn_effect::Brilliance, soundLightOff, false},
        {33, 32, worn_effect::Speed, soundHasteOff, true},
        {35, 34, worn_effect::FireProtection, soundFireOff, false},
        {37, 36, worn_effect::LightningProtection, soundElectricityOff, false},
        {39, 38, worn_effect::PoisonProtection, soundPoisonOff, false},
        {41, 40, worn_effect::Regeneration, soundRegenerationOff, true},
    };
    for (std::size_t slot = 2; slot < 4; ++slot) {
        const Modifier* m = modifierIn(db, item, slot);
        if (!m)
            continue;
        const auto row =
            std::find_if(std::begin(rows), std::end(rows), [&](const Row& r) { return r.kind == m->disengage.effect; });
        if (row == std::end(rows) || (row->playersOnly && !unit.hasClass(PLAYER)))
            continue;
        if (!otherItemEngages(*this, db, unit, item, row->engageKind))
            unit.wornEffects = static_cast<std::uint8_t>(unit.wornEffects & ~row->bit);
        if (row->kind == 33) {
            unit.speedBonus -= m->disengage.amount;
            reportStatModifier(unit);
        }
        seams->sound->playSound(*this, unit, row->sound);
    }
}

void World::itemModifierEffects(Fight& fight, const std::vector<std::uint32_t>& list) {
    const ModifierDb* db = fight.modifiers ? fight.modifiers : modifierTable;
    if (!db)
        return;
    const auto hasUpdate = [&](const ServerObject& item) {
        for (std::size_t s = 0; s < 4; ++s)
            if (const Modifier* m = modifierIn(db, item, s); m && (m->update.effect == 26 || m->update.effect == 29))
                return true;
        return false;
    };
    if (std::none_of(list.begin(), list.end(), [&](std::uint32_t id) {
            const ServerObject* item = objectById(id);
            return item && counts(*item) && hasUpdate(*item);
        }))
        return;
    const std::uint32_t now = fight.frame;
    const std::vector<std::uint32_t> copy = list;
    for (std::uint32_t id : copy) {
        ServerObject* item = objectById(id);
        if (!item || !counts(*item))
            continue;
        for (std::size_t s = 0; s < 4; ++s) {
            const Modifier* m = modifierIn(db, *item, s);
            if (!m || m->update.effect == 0)
                continue;
            ServerObject* holder = objectById(item->holderId);
            const EffectSlot& e = m->update;
            if (e.effect == 26) {
                if (!holder || holder->maxHealth == 0 || holder->hasFlag(DEAD | DESTROYED) ||
                    holder->health >= holder->maxHealth || now - holder->lastHurtFrame < 30)
                    continue;
                std::int64_t h = e.count;
                if (item->hasClass(ARMOR) && item->typeAtom && (qor::things::armorFlag(item->typeAtom->name) & 0x4000))
                    h /= 3;
                const std::int64_t most = holder->maxHealth;
                if (h * 30 >= most && now % static_cast<std::uint64_t>(h * 30 / most) == 0)
                    heal(*holder, 1);
            } else if (e.effect == 29) {
                if (!item->hasClass(WAND) || e.count == 0 || now % static_cast<std::uint32_t>(e.count) != 0)
                    continue;
                const auto charged = static_cast<std::uint8_t>(std::min<int>(item->maxCharges, item->charges + 1));
                if (charged == item->charges)
                    continue;
                item->charges = charged;
                if (holder && holder->hasClass(PLAYER))
                    queueForPlayer(*holder, net::encodeToBytes(net::ReportCharges{static_cast<std::uint16_t>(item->id),
                                                                                  item->charges, item->maxCharges}));
            }
        }
    }
}

float World::modifierTotal(const ModifierDb* db, const ServerObject& unit, std::uint8_t kind) const {
    float total = 0;
    const auto add = [&](const ServerObject& item) {
        if (!counts(item))
            return;
        for (std::size_t s = 0; s < 4; ++s)
            if (const Modifier* m = modifierIn(db, item, s); m && m->engage.effect == kind)
                total += m->engage.amount;
    };
    add(unit);
    for (std::uint32_t id : unit.inventory)
        if (const ServerObject* item = objectById(id))
            add(*item);
    return total;
}

bool World::hasInversion(const ModifierDb* db, const ServerObject& unit) const {
    for (std::uint32_t id : unit.inventory) {
        const ServerObject* item = objectById(id);
        if (!item || !counts(*item))
            continue;
        for (std::size_t s = 2; s < 4; ++s)
            if (const Modifier* m = modifierIn(db, *item, s);
                m && m->defendCollide.effect == 22 && m->defendCollide.count > 0)
                return true;
    }
    return false;
}

float armorValue(const ModifierDb* db, const ServerObject& item) {
    if (!db || !item.hasClass(ARMOR) || !item.typeAtom)
        return 0;
    const qor::things::ItemDef* def = db->armor(item.typeAtom->name);
    if (!def)
        return 0;
    float v = def->armorValue;
    if (const Modifier* m = modifierIn(db, item, 0)) {
        if (m->defend.effect == 19)
            v = static_cast<float>(static_cast<double>(v) * static_cast<double>(m->defend.amount));
        else if (m->defend.effect == 20)
            v = static_cast<float>(static_cast<double>(v) * (2.0 - static_cast<double>(m->defend.amount)));
    }
    return v;
}

void missileModifiers(const ModifierDb* db, const ServerObject& launcher, ServerObject& missile) {
    for (std::size_t slot = 2; slot < 4; ++slot) {
        const Modifier* m = modifierIn(db, launcher, slot);
        if (!m)
            continue;
        if (m->attackPreHit.effect == 8)
            missile.modifiers[3] = m->id;
        else if (m->attack.effect == 17)
            missile.speed *= m->attack.amount;
    }
}

void castEffectSpell(Fight& fight, std::uint32_t spell, ServerObject& caster, ServerObject* target, std::uint32_t power,
                     float x, float y) {
    if (!fight.things || spell == 0)
        return;
    fight.world.seams->spell->castAsEffect(fight, spell, caster, target,
                                           static_cast<std::uint8_t>(std::min(power, 255u)), x, y);
}

void weaponDamageEffects(Fight& fight, const ServerObject& weapon, ServerObject& wielder, float& damage) {
    const ModifierDb* db = fight.modifiers;
    for (std::size_t slot = 0; slot < 4; ++slot) {
        const Modifier* m = modifierIn(db, weapon, slot);
        if (!m)
            continue;
        const EffectSlot& e = m->attack;
        if (e.effect == 2)
            damage *= e.amount;
        else if (e.effect == 5 || e.effect == 6)
            castEffectSpell(fight, spellNumber(e.effect == 5 ? "SPELL_CLEANSING_FLAME" : "SPELL_CLEANSING_MANA_FLAME"),
                            wielder, nullptr, static_cast<std::uint32_t>(std::max(e.count, 0)), wielder.x, wielder.y);
    }
}

int weaponHitEffects(Fight& fight, ServerObject& victim, ServerObject* attacker, ServerObject* weapon, int damage) {
    if (!weapon)
        return damage;
    World& w = fight.world;
    const bool applies =
        (w.teamRules & 0x1) || !attacker || !attacker->hasClass(MONSTER | PLAYER) || w.isEnemy(*attacker, victim);
    if (!applies || (victim.enchantments & ((1u << 23) | (1u << 27))))
        return damage;
    const ModifierDb* db = fight.modifiers;
    for (std::size_t slot = 2; slot < 4; ++slot) {
        const Modifier* m = modifierIn(db, *weapon, slot);
        if (!m)
            continue;
        const EffectSlot& e = m->attackPreHit;
        const auto power = static_cast<std::uint32_t>(std::max(e.count, 0));
        switch (e.effect) {
            case 3:
            case 9:
                if (attacker && victim.hasClass(MONSTER | PLAYER)) {
                    castEffectSpell(fight, spellNumber(e.effect == 3 ? "SPELL_STUN" : "SPELL_CONFUSE"), *attacker,
                                    &victim, power, victim.x, victim.y);
                    if (victim.hasClass(PLAYER))
                        w.informEffect(victim, e.effect == 3 ? 0 : 1);
                }
                break;
            case 4:
            case 10: {
                w.damage(fight, victim, attacker, weapon->id, floatToInt32(static_cast<double>(e.amount)),
                         e.effect == 4 ? 7 : 9);
                const auto coordinate = [](float v) {
                    return static_cast<std::uint16_t>(floatToInt32(static_cast<double>(v)));
                };
                std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(e.effect == 4 ? 0x93 : 0x81)};
                for (std::uint16_t v : {coordinate(victim.x), coordinate(victim.y)}) {
                    bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
                    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
                }
                if (e.effect == 4)
                    bytes.push_back(static_cast<std::uint8_t>(floatToInt32(static_cast<double>(e.amount) * 10.0)));
                w.queueMessage(std::move(bytes), 0, 0);
                w.seams->sound->playSound(w, victim, e.effect == 4 ? soundWeaponFire : soundWeaponElectricity);
                break;
            }
            case 8:
                w.seams->motion->pushAway(w, victim, weapon->x, weapon->y, e.amount);
                break;
            default:
                break;
        }
    }
    return damage;
}

void preDamageEffects(Fight& fight, ServerObject& victim, ServerObject* attacker, const ServerObject* weapon,
                      int damage) {
    if (!weapon || !victim.hasClass(MONSTER | PLAYER))
        return;
    World& w = fight.world;
    const ModifierDb* db = fight.modifiers;
    for (std::size_t slot = 0; slot < 4; ++slot) {
        const Modifier* m = modifierIn(db, *weapon, slot);
        if (!m)
            continue;
        const EffectSlot& e = m->attackPreDamage;
        const double v = e.amount;
        if (e.effect != 13 && !attacker)
            continue;
        switch (e.effect) {
            case 11: {
                std::int64_t c = floatToInt32(v * damage);
                if (c == 0)
                    c = 1;
                const std::int64_t taken = victim.playerData ? std::min<std::int64_t>(victim.playerData->mana, c)
                                                             : std::min<std::int64_t>(c, 1000);
                if (victim.playerData)
                    victim.addMana(static_cast<int>(-taken));
                if (taken > 0)
                    attacker->addMana(static_cast<int>(taken));
                break;
            }
            case 12: {
                if (victim.hasClass(MONSTER) && (victim.subclasses & monster_subclass::UNDEAD))
                    break;
                const int amount = std::min(std::max(1, floatToInt32(v * damage)), static_cast<int>(victim.health));
                w.heal(*attacker, amount);
                break;
            }
            case 13: {
                if (victim.playerData && attacker && victim.playerData->action == 16 &&
                    (sideOfFacing(static_cast<std::uint8_t>(victim.facing), victim.x, victim.y, attacker->x,
                                  attacker->y) &
                     1))
                    break;
                const int poisoned = w.poison(fight, victim, 1, static_cast<int>(std::max(e.count, 0)));
                if (poisoned > 0 && victim.hasClass(PLAYER))
                    w.informEffect(victim, 2);
                break;
            }
            case 15: {
                const int loss = floatToInt32(std::min<double>(damage, victim.health) * v);
                w.killObject(fight, *attacker, loss);
                break;
            }
            default:
                break;
        }
    }
}

// The seams of the objects pass, of a melee blow and of a missile's hit.

void ItemRules::itemModifierEffects(Fight& fight, ServerObject& unit) {
    fight.world.itemModifierEffects(fight, unit.inventory);
}

float ItemRules::missileModifierDamage(Fight& ctx, ServerObject& weapon, ServerObject& attacker, float amount) {
    weaponDamageEffects(ctx, weapon, attacker, amount);
    return amount;
}

void ItemRules::modifierHitEffects(Fight& ctx, ServerObject& target, ServerObject& attacker, ServerObject* weapon,
                                   int damage) {
    weaponHitEffects(ctx, target, &attacker, weapon, damage);
    preDamageEffects(ctx, target, &attacker, weapon, damage);
}

} // namespace qor::server
