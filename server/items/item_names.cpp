// Item names built from their modifiers, the report of a broken weapon or
// armour piece, and the modifier lookups the attack and damage rules ask
// for (an item's readiness bonus, the resistances of what a unit wears).

#include "server/items/item_names.h"
#include "server/items/item_rules.h"

#include "server/items/inventory.h"
#include "server/world/fight.h"
#include "server/world/server_object.h"
#include "server/world/text_messages.h"
#include "server/world/world.h"

#include "qor/strings/text_conversion.h"
#include "qor/tables/modifier_db.h"

#include <array>
#include <string_view>

namespace qor::server {

using namespace object_class;

namespace {

constexpr std::uint8_t kReadiness = 16;
// The engage effects that protect their wearer: fire, electricity, poison.
constexpr std::array<std::uint8_t, 3> kProtectionEngage{34, 36, 38};

constexpr std::uint16_t kCloth = 0x2, kLeather = 0x4, kWood = 0x8, kMetal = 0x10;

std::string_view nameOf(const HandlerAtom* atom) {
    return atom ? std::string_view(atom->name) : std::string_view();
}

// The whole-number value of the first slot-2 or slot-3 modifier whose attack
// effect has that kind (the line a readiness bonus is written on).
std::int32_t attackEffectCount(const ServerObject& item, const qor::things::ModifierDb* table, std::uint8_t kind) {
    if (!table || !item.hasClass(item_mask::Modifiable))
        return 0;
    for (std::size_t slot = 2; slot < 4; ++slot)
        if (const qor::things::Modifier* m = table->byId(item.modifiers[slot]); m && m->attack.effect == kind)
            return m->attack.count;
    return 0;
}

const qor::things::ItemDef* definitionOf(const Items& ctx, const ServerObject& item) {
    if (!ctx.modifiers)
        return nullptr;
    const std::string_view type = nameOf(item.typeAtom);
    return item.hasClass(item_mask::WeaponWandFlag) ? ctx.modifiers->weapon(type) : ctx.modifiers->armor(type);
}

// The text with its first "%s" (either case) replaced by the argument.
std::u16string replaceStringMark(std::u16string text, std::u16string_view argument) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == u'%' && (text[i + 1] == u's' || text[i + 1] == u'S')) {
            text.replace(i, 2, argument);
            break;
        }
    return text;
}

} // namespace

std::int32_t itemEffectValue(const ServerObject& item, const qor::things::ModifierDb* table) {
    return attackEffectCount(item, table, kReadiness);
}

namespace {

std::int32_t readiness(const qor::things::Modifier& m) {
    for (const qor::things::EffectSlot* e : {&m.attack, &m.attackPreHit, &m.attackPreDamage, &m.defend,
                                             &m.defendCollide, &m.update, &m.engage, &m.disengage})
        if (e->effect == kReadiness)
            return e->count;
    return -1;
}

} // namespace

std::int32_t wandDelayBonus(const qor::things::ModifierDb* table, const ServerObject& item) {
    if (!table || !item.hasClass(object_class::WAND | object_class::WEAPON | object_class::ARMOR | object_class::FLAG))
        return 0;
    for (std::size_t slot = 2; slot < 4; ++slot)
        if (const qor::things::Modifier* m = table->byId(item.modifiers[slot]))
            if (const std::int32_t value = readiness(*m); value >= 0)
                return value;
    return 0;
}

std::u16string modifierText(const Items& ctx, const ServerObject& item, int slot, bool useDescription) {
    if (!ctx.modifiers || slot < 0 || slot > 3)
        return {};
    const qor::things::Modifier* m = ctx.modifiers->byId(item.modifiers[static_cast<std::size_t>(slot)]);
    if (!m)
        return {};
    const std::string& key = useDescription ? m->secondaryDesc : m->primaryDesc;
    if (key.empty())
        return {};
    return lookupText(*ctx.world, key).text;
}

std::u16string Items::displayName(const ServerObject& item) const {
    if (!item.hasClass(item_mask::Modifiable))
        return lookupText(*world, "objutil.c:NoDescription").text;
    const qor::things::ItemDef* def = definitionOf(*this, item);
    if (!def)
        return replaceStringMark(lookupText(*world, "objutil.c:NoInfo").text,
                                 qor::strings::toUtf16(nameOf(item.typeAtom)));
    std::u16string name;
    for (int slot = 0; slot < 2; ++slot)
        if (const std::u16string part = modifierText(*this, item, slot, false); !part.empty())
            name += part + u' ';
    if (!def->description.empty())
        name += lookupText(*world, def->description).text;
    if (const std::u16string part = modifierText(*this, item, 2, false); !part.empty())
        name += u' ' + part;
    if (const std::u16string part = modifierText(*this, item, 3, true); !part.empty())
        name += u' ' + part;
    return name;
}

void Items::reportBreak(const ServerObject& item) const {
    World& w = *world;
    const ServerObject* holder = item.holderId ? w.objectById(item.holderId) : nullptr;
    const float x = holder ? holder->x : item.x;
    const float y = holder ? holder->y : item.y;
    const std::uint16_t m = item.material;
    if (nameOf(item.dieHandler) == "WeaponDie") {
        if (m & kMetal)
            w.playSoundNamedAt("MetalWeaponBreak", 0, 0, x, y);
        else if (m & kWood)
            w.playSoundNamedAt("WoodWeaponBreak", 0, 0, x, y);
        if (!holder)
            return;
        if (m & (kMetal | kWood))
            w.informText(*holder, (m & kMetal) ? "die.c:WeaponDieMetal" : "die.c:WeaponDieWood", displayName(item));
        else
            w.informText(*holder, "die.c:WeaponDieGeneric", lookupText(w, "result:ERROR").text);
        return;
    }
    struct Row {
        std::uint16_t material;
        std::string_view sound, key, pluralKey;
    };
    static constexpr std::array<Row, 4> rows{{
        {kMetal, "MetalArmorBreak", "die.c:ArmorDieMetal", "die.c:ArmorDieMetalPlural"},
        {kWood, "WoodenArmorBreak", "die.c:ArmorDieWood", "die.c:ArmorDieWoodPlural"},
        {kLeather, "LeatherArmorBreak", "die.c:ArmorDieHide", "die.c:ArmorDieHidePlural"},
        {kCloth, "ClothArmorBreak", "die.c:ArmorDieCloth", "die.c:ArmorDieClothPlural"},
    }};
    const Row* row = nullptr;
    for (const Row& r : rows)
        if (m & r.material) {
            row = &r;
            break;
        }
    if (row)
        w.playSoundNamedAt(row->sound, 0, 0, x, y);
    if (!holder)
        return;
    if (!row) {
        w.informText(*holder, "die.c:ArmorDieGeneric", displayName(item));
        return;
    }
    bool plural = false;
    if (modifiers)
        if (const qor::things::ItemDef* def = modifiers->armor(nameOf(item.typeAtom));
            def && !def->description.empty()) {
            const std::u16string text = lookupText(w, def->description).text;
            plural = !text.empty() && (text.back() == u's' || text.back() == u'S');
        }
    w.informText(*holder, plural ? row->pluralKey : row->key, displayName(item));
}

void ItemRules::reportItemBreak(Fight& ctx, ServerObject& item) {
    Items::of(ctx).reportBreak(item);
}

std::int32_t ItemRules::itemEffectValue(World& world, const ServerObject& item, int kind) {
    if (kind < 0 || kind > 255)
        return 0;
    return attackEffectCount(item, world.modifierTable, static_cast<std::uint8_t>(kind));
}

float ItemRules::equipmentModifierSum(Fight& ctx, const ServerObject& unit, int kind) {
    if (kind < 0 || kind >= static_cast<int>(kProtectionEngage.size()))
        return 0;
    const qor::things::ModifierDb* db = ctx.modifiers ? ctx.modifiers : ctx.world.modifierTable;
    return ctx.world.modifierTotal(db, unit, kProtectionEngage[static_cast<std::size_t>(kind)]);
}

} // namespace qor::server
