#include "server/items/quest_item_legality.h"

#include "server/world/server_object.h"

#include "qor/core/ascii_case.h"
#include "qor/tables/modifier_db.h"
#include "qor/things/spells.h"
#include "qor/things/type_bits.h"

#include <algorithm>
#include <string>

namespace qor::server {

using namespace object_class;

namespace {

constexpr std::uint32_t potionSubclasses = 0x1FF78;
constexpr std::uint32_t spellBookSubclass = 0x1;
constexpr std::uint32_t fieldGuideSubclass = 0x2;
constexpr std::uint32_t abilityBookSubclass = 0x4;
constexpr std::uint32_t flareWandBit = 0x10000;
constexpr std::uint32_t streetClothesBits = 0x405;
constexpr std::uint8_t noModifier = 255;

std::string_view typeName(const ServerObject& item) {
    return item.typeAtom ? item.typeAtom->view() : std::string_view{};
}

bool inRewards(std::span<const RewardRow> table, std::uint32_t id) {
    return std::any_of(table.begin(), table.end(),
                       [id](const RewardRow& row) { return row.id == id && row.qualities != 0; });
}

std::string_view withoutSign(std::string_view name) {
    return !name.empty() && name.front() == '#' ? name.substr(1) : name;
}

const LootItemRow* lootRow(std::string_view type) {
    for (const LootItemRow& row : lootItems)
        if (withoutSign(row.name) == type)
            return &row;
    return nullptr;
}

bool isReplenishingStaff(std::string_view type) {
    return std::any_of(lootItems.begin(), lootItems.end(), [type](const LootItemRow& row) {
        return row.name.size() == type.size() + 1 && row.name.front() == '#' && row.name.substr(1) == type;
    });
}

bool isReplenishment(std::string_view name) {
    return name == "Replenishment1" || name == "Replenishment2" || name == "Replenishment3" || name == "Replenishment4";
}

// Allowed on the item's kind and bit, and not excluded by the row.
bool allowedBy(const ModifierRow* row, const qor::things::Modifier& record, bool weapon, std::uint32_t bit) {
    if (row == nullptr)
        return false;
    const std::uint32_t allowed = weapon ? record.allowedWeapons : record.allowedArmor;
    const std::uint32_t excluded = weapon ? row->weaponExclusion : row->armorExclusion;
    return (allowed & bit) != 0 && (excluded & bit) == 0;
}

// The creature's 1-based place in the field guide; 0 when absent.
std::uint32_t guideIndex(const ServerObject& book) {
    if (book.guideCreature == nullptr)
        return 0;
    const auto& names = qor::things::fieldGuideCreatures;
    const auto it = std::find(names.begin(), names.end(), book.guideCreature->view());
    return it == names.end() ? 0 : static_cast<std::uint32_t>(it - names.begin()) + 1;
}

bool isLegalBook(const ServerObject& book) {
    if (book.subclasses & spellBookSubclass)
        return inRewards(spellRewards, book.rewardId);
    if (book.subclasses & fieldGuideSubclass)
        return inRewards(fieldGuideRewards, guideIndex(book));
    if (book.subclasses & abilityBookSubclass)
        return book.rewardId >= 1 && book.rewardId <= 5;
    return false;
}

// The flare wand and the street clothes every character starts with.
bool isLegalStarterItem(const ServerObject& item, const qor::things::ModifierDb& table) {
    const std::string_view type = typeName(item);
    if (item.hasClass(WEAPON) && (qor::things::weaponFlag(type) & flareWandBit)) {
        const auto* replenish = table.find("Replenishment1");
        return replenish &&
               item.modifiers == std::array<std::uint8_t, 4>{noModifier, noModifier, replenish->id, noModifier};
    }
    if (item.hasClass(ARMOR) && (qor::things::armorFlag(type) & streetClothesBits)) {
        // Only the player's colours.
        constexpr std::string_view colour = "usercolo";
        for (const std::uint8_t id : item.modifiers) {
            if (id == noModifier)
                continue;
            const auto* record = table.byId(id);
            if (record == nullptr || record->name.size() < colour.size() ||
                !qor::equalsIgnoringCase(std::string_view(record->name).substr(0, colour.size()), colour))
                return false;
        }
    }
    return true;
}

} // namespace

const ModifierRow* findModifierRow(std::span<const ModifierRow> table, const qor::things::Modifier& record) {
    for (const ModifierRow& row : table)
        if (row.name == record.name)
            return &row;
    return nullptr;
}

bool hasLegalQuestModifiers(const ServerObject& item, const qor::things::ModifierDb& table) {
    const bool weapon = item.hasClass(WEAPON);
    const std::string_view type = typeName(item);
    const std::uint32_t bit = weapon ? qor::things::weaponFlag(type) : qor::things::armorFlag(type);
    for (std::size_t slot = 0; slot < item.modifiers.size(); ++slot) {
        const qor::things::Modifier* record =
            item.modifiers[slot] == noModifier ? nullptr : table.byId(item.modifiers[slot]);
        if (record == nullptr)
            continue;
        bool legal = false;
        if (slot == 0) {
            legal = allowedBy(findModifierRow(weapon ? std::span<const ModifierRow>(weaponPowerRows)
                                                     : std::span<const ModifierRow>(armorQualityRows),
                                              *record),
                              *record, weapon, bit);
        } else if (slot == 1) {
            legal = allowedBy(findModifierRow(materialRows, *record), *record, weapon, bit);
        } else {
            const std::uint8_t position = slot == 2 ? 0x1 : 0x2;
            if ((record->allowedPosition & position) != 0) {
                if (isReplenishment(record->name))
                    legal = isReplenishingStaff(type);
                else
                    legal = allowedBy(findModifierRow(enchantmentRows, *record), *record, weapon, bit);
            }
        }
        if (!legal)
            return false;
    }
    return true;
}

bool isLegalQuestItem(const ServerObject& item, const qor::things::ModifierDb* table) {
    if (item.hasClass(KEY))
        return false;
    if (item.hasClass(FOOD))
        return (item.subclasses & potionSubclasses) != 0;
    if (item.hasClass(INFO_BOOK))
        return isLegalBook(item);
    const std::string_view type = typeName(item);
    // The loot rolls make the "...Gem" kinds; maps and old characters hold the plain ones.
    if (type == "Ruby" || type == "Diamond" || type == "Emerald" || type == "RubyGem" || type == "EmeraldGem" ||
        type == "DiamondGem")
        return true;
    if (lootRow(type) != nullptr) {
        if (table == nullptr || !item.hasClass(WEAPON | ARMOR))
            return true;
        return hasLegalQuestModifiers(item, *table);
    }
    if (type == "SulphorousFlareWand" || type == "StreetSneakers" || type == "StreetShirt" || type == "StreetPants")
        return table == nullptr || isLegalStarterItem(item, *table);
    return false;
}

bool isQuestLegalSpell(std::uint32_t spell) {
    return inRewards(spellRewards, spell) || (spell >= 46 && spell <= 49) || (spell >= 122 && spell <= 125) ||
           (spell >= 75 && spell <= 114);
}

bool isQuestLegalCreature(std::uint32_t creature) {
    return inRewards(fieldGuideRewards, creature) || creature == 24 || creature == 7 || creature == 8 ||
           creature == 25 || creature == 26;
}

} // namespace qor::server
