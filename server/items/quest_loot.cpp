#include "server/items/quest_loot.h"

#include "server/items/inventory.h"
#include "server/world/fight.h"
#include "server/world/handler_atom.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include "qor/core/random.h"
#include "qor/tables/modifier_db.h"
#include "qor/things/spells.h"
#include "qor/things/thing_db.h"
#include "qor/things/type_bits.h"

#include <array>
#include <string_view>

namespace qor::server {

using namespace object_class;

namespace {

constexpr std::uint8_t noModifier = 255;

// Plan slots: quality or power, material, first and second enchantment.
enum : unsigned { SlotQuality = 0x1, SlotMaterial = 0x2, SlotFirst = 0x4, SlotSecond = 0x8 };

// Weights of the reward categories, bit 0x1 first.
constexpr std::array<std::uint32_t, 8> categoryWeights{16, 2, 2, 24, 16, 23, 16, 1};
// The percentage of the chance indexes 1 to 4.
constexpr std::array<int, 4> chancePercent{75, 50, 25, 5};
// Gold by quality level.
constexpr std::array<std::array<int, 2>, 5> goldRange{{{100, 250}, {200, 500}, {400, 1000}, {800, 2000}, {1600, 4000}}};

int randomInt(std::minstd_rand& rng, int lo, int hi) {
    return qor::uniformInt(rng, lo, hi);
}

std::string_view withoutSign(std::string_view name) {
    return !name.empty() && name.front() == '#' ? name.substr(1) : name;
}

// 1 to 5 for a quality bit.
int qualityLevel(std::uint32_t quality) {
    for (int level = 1; level <= 5; ++level)
        if (quality == (1u << (level - 1)))
            return level;
    return 1;
}

// An enchantment mask drawn by the stage; used as a quality mask as it is.
std::uint32_t enchantmentMask(std::minstd_rand& rng, std::uint32_t stage) {
    std::uint32_t t = stage / 2;
    t = t < 1 ? 1 : (t > 4 ? 4 : t);
    switch (t) {
        case 1:
            return static_cast<std::uint32_t>(randomInt(rng, 1, 2));
        case 2:
            return static_cast<std::uint32_t>(randomInt(rng, 1, 3));
        case 3:
            return static_cast<std::uint32_t>(randomInt(rng, 2, 4));
        default:
            return static_cast<std::uint32_t>(randomInt(rng, 3, 4));
    }
}

// A reward row drawn by weight among the rows of the quality; null when the
// rows of the quality weigh nothing.
const RewardRow* pickReward(std::minstd_rand& rng, std::span<const RewardRow> table, std::uint32_t quality) {
    int total = 0;
    for (const RewardRow& row : table)
        if (row.qualities & quality)
            total += row.weight;
    if (total <= 0)
        return nullptr;
    const int r = randomInt(rng, 0, total - 1);
    int sum = 0;
    for (const RewardRow& row : table) {
        if (!(row.qualities & quality))
            continue;
        sum += row.weight;
        if (sum > r)
            return &row;
    }
    return nullptr;
}

// The place of a set flag drawn evenly, or -1 when none is set (nothing drawn).
template <std::size_t N>
int pickFlag(std::minstd_rand& rng, const std::array<std::uint8_t, N>& flags) {
    int set = 0;
    for (std::uint8_t f : flags)
        set += f != 0;
    if (set == 0)
        return -1;
    int r = randomInt(rng, 0, set - 1);
    for (std::size_t i = 0; i < N; ++i)
        if (flags[i] != 0 && r-- == 0)
            return static_cast<int>(i);
    return -1;
}

// The book type of a spell by its class flags: wizards', conjurers' or both.
std::string_view spellBookType(const qor::things::ThingDb& things, std::uint32_t spell) {
    const qor::things::SpellRecord* record = things.spell(spell);
    if (record == nullptr)
        return {};
    const bool wizard = (record->flags & 0x3000000u) != 0;
    const bool conjurer = (record->flags & 0x5000000u) != 0;
    if (wizard && conjurer)
        return "CommonSpellBook";
    if (wizard)
        return "WizardSpellBook";
    if (conjurer)
        return "ConjurerSpellBook";
    return {};
}

} // namespace

const qor::things::Modifier* LootRoll::usable(const ModifierRow& row, std::uint32_t mask, std::uint8_t position) const {
    if (modifiers == nullptr || (row.qualities & mask) == 0)
        return nullptr;
    const qor::things::Modifier* record = modifiers->find(row.name);
    if (record == nullptr)
        return nullptr;
    const std::uint32_t allowed = armor ? record->allowedArmor : record->allowedWeapons;
    const std::uint32_t excluded = armor ? row.armorExclusion : row.weaponExclusion;
    if ((allowed & bit) == 0 || (excluded & bit) != 0)
        return nullptr;
    if (position != 0 && (record->allowedPosition & position) == 0)
        return nullptr;
    return record;
}

int LootRoll::countUsable(std::span<const ModifierRow> table, std::uint32_t mask, std::uint8_t position) const {
    int count = 0;
    for (const ModifierRow& row : table)
        count += usable(row, mask, position) != nullptr;
    return count;
}

namespace {

int pickUsable(const LootRoll& roll, std::span<const ModifierRow> table, std::uint32_t mask, std::uint8_t position) {
    const int count = roll.countUsable(table, mask, position);
    if (count == 0)
        return -1;
    int r = randomInt(roll.rng, 0, count - 1);
    for (std::size_t i = 0; i < table.size(); ++i)
        if (roll.usable(table[i], mask, position) && r-- == 0)
            return static_cast<int>(i);
    return -1;
}

} // namespace

int LootRoll::pickModifier(std::span<const ModifierRow> table, std::uint32_t mask) const {
    return pickUsable(*this, table, mask, 0);
}

int LootRoll::pickEnchantment(std::uint32_t mask, std::uint8_t position) const {
    return pickUsable(*this, enchantmentRows, mask, position);
}

std::uint8_t LootRoll::idOf(std::span<const ModifierRow> table, int row) const {
    if (row < 0 || modifiers == nullptr)
        return noModifier;
    const qor::things::Modifier* record = modifiers->find(table[static_cast<std::size_t>(row)].name);
    return record ? record->id : noModifier;
}

std::uint32_t Fight::rollQuality(std::uint32_t stage) {
    if (stage == 0)
        return loot_quality::Q1;
    if (stage >= 10)
        return loot_quality::Q5;
    std::array<float, 5> weights{};
    if (stage == 1) {
        weights[0] = 87.5f;
        weights[1] = 12.5f;
    } else if (stage == 9) {
        weights[3] = 12.5f;
        weights[4] = 87.5f;
    } else if (stage % 2 == 0) {
        const std::uint32_t h = stage / 2;
        weights[h - 1] = 50;
        weights[h] = 50;
    } else {
        const std::uint32_t h = stage / 2;
        weights[h - 1] = 12.5f;
        weights[h] = 75;
        weights[h + 1] = 12.5f;
    }
    const float half = static_cast<float>(randomInt(rng, 0, 200)) * 0.5f;
    float sum = 0;
    for (std::uint32_t i = 0; i < weights.size(); ++i) {
        sum += weights[i];
        if (sum >= half)
            return 1u << i;
    }
    return loot_quality::Q1;
}

const LootItemRow* Fight::pickLootItem(std::uint32_t kinds, std::uint32_t quality) {
    auto eligible = [&](const LootItemRow& row) {
        return (row.kind & kinds) != 0 && (row.qualities & quality) != 0 && things != nullptr &&
               things->find(withoutSign(row.name)) != nullptr;
    };
    int total = 0;
    for (const LootItemRow& row : lootItems)
        if (eligible(row))
            total += row.weight;
    if (total == 0)
        return nullptr;
    const int r = randomInt(rng, 0, total - 1);
    int sum = 0;
    for (const LootItemRow& row : lootItems) {
        if (!eligible(row))
            continue;
        sum += row.weight;
        if (sum > r)
            return &row;
    }
    return nullptr;
}

ServerObject* Fight::rollLootItem(bool armour, std::uint32_t stage, float x, float y) {
    const std::uint32_t q = rollQuality(stage);
    const LootItemRow* row = pickLootItem(armour ? loot_kind::Armor : loot_kind::Weapon, q);
    if (row == nullptr || things == nullptr)
        return nullptr;
    const bool replenishing = row->name.starts_with('#');
    const std::string_view type = withoutSign(row->name);
    const std::uint32_t bit = armour ? qor::things::armorFlag(type) : qor::things::weaponFlag(type);
    ServerObject* item = world.createObject(*things, type, x, y);
    if (item == nullptr)
        return nullptr;

    // A charged staff takes no rolled modifiers; the marked rows replenish.
    if (!armour && item->hasClass(WAND) && (item->subclasses & item_mask::ChargedStaffs)) {
        if (replenishing && modifiers != nullptr)
            if (const qor::things::Modifier* replenish = modifiers->find("Replenishment1"))
                item->modifiers = {noModifier, noModifier, replenish->id, noModifier};
        return item;
    }

    int kindsWanted = 0;
    switch (qualityLevel(q)) {
        case 2:
            kindsWanted = randomInt(rng, 0, 1);
            break;
        case 3:
            kindsWanted = randomInt(rng, 0, 2);
            break;
        case 4:
            kindsWanted = randomInt(rng, 1, 3);
            break;
        case 5:
            kindsWanted = randomInt(rng, 2, 4);
            break;
        default:
            return item;
    }
    if (kindsWanted == 0)
        return item;

    const LootRoll roll{modifiers, armour, bit, rng};
    const std::span<const ModifierRow> qualityRows =
        armour ? std::span<const ModifierRow>(armorQualityRows) : std::span<const ModifierRow>(weaponPowerRows);

    // The plan: which slots to fill. A kind the item cannot take gives way to
    // the next (quality to material, material to an enchantment).
    enum class Check { Quality, Material, Enchantment };
    unsigned plan = 0;
    bool fallBack = false;         // a missing quality moves on to a material and an enchantment
    bool wantsEnchantment = false; // read by the material check
    Check next = Check::Quality;
    if (kindsWanted == 1) {
        const int d = randomInt(rng, 1, 100);
        if (d <= 20) {
            plan = SlotFirst;
            next = Check::Enchantment;
        } else if (d <= 50) {
            plan = SlotQuality;
        } else {
            plan = SlotMaterial;
            next = Check::Material;
        }
    } else if (kindsWanted == 2) {
        const int d = randomInt(rng, 1, 100);
        if (d <= 12) {
            plan = SlotQuality | SlotFirst;
        } else if (d <= 25) {
            plan = SlotMaterial | SlotFirst;
            wantsEnchantment = true;
            next = Check::Material;
        } else {
            plan = SlotQuality | SlotMaterial;
            fallBack = true;
        }
    } else {
        plan = kindsWanted == 3 ? SlotQuality | SlotMaterial | SlotFirst
                                : SlotQuality | SlotMaterial | SlotFirst | SlotSecond;
        fallBack = true;
    }

    bool fill = false;
    if (next == Check::Quality) {
        if (roll.countUsable(qualityRows, q, 0) > 0) {
            if (fallBack) {
                wantsEnchantment = (plan & SlotFirst) != 0;
                next = Check::Material;
            } else if (plan & SlotFirst) {
                next = Check::Enchantment;
            } else {
                fill = true;
            }
        } else {
            plan &= ~SlotQuality;
            if (!fallBack) {
                wantsEnchantment = (plan & SlotFirst) != 0;
                plan |= SlotMaterial;
            } else {
                plan |= (plan & SlotFirst) ? SlotSecond : SlotFirst;
                wantsEnchantment = true;
            }
            next = Check::Material;
        }
    }
    if (!fill && next == Check::Material) {
        if (roll.countUsable(materialRows, q, 0) > 0) {
            if (wantsEnchantment)
                next = Check::Enchantment;
            else
                fill = true;
        } else {
            plan &= ~SlotMaterial;
            plan |= wantsEnchantment ? SlotSecond : SlotFirst;
            next = Check::Enchantment;
        }
    }
    if (!fill && next == Check::Enchantment && roll.countUsable(enchantmentRows, q, 0x1) == 0) {
        plan &= ~(SlotFirst | SlotSecond);
        if (plan == 0)
            return item;
    }

    std::array<std::uint8_t, 4> slots{noModifier, noModifier, noModifier, noModifier};
    if (plan & SlotQuality)
        slots[0] = roll.idOf(qualityRows, roll.pickModifier(qualityRows, q));
    if (plan & SlotMaterial)
        slots[1] = roll.idOf(materialRows, roll.pickModifier(materialRows, q));
    int firstRow = -1;
    if (plan & SlotFirst) {
        const std::uint32_t mask = armour ? q : enchantmentMask(rng, stage);
        firstRow = roll.pickEnchantment(mask, 0x1);
        slots[2] = roll.idOf(enchantmentRows, firstRow);
    }
    if (plan & SlotSecond) {
        const int secondRow = roll.pickEnchantment(enchantmentMask(rng, stage), 0x2);
        // Never two enchantments of one group.
        const ModifierRow& first = enchantmentRows[static_cast<std::size_t>(firstRow < 0 ? 0 : firstRow)];
        if (secondRow >= 0 && enchantmentRows[static_cast<std::size_t>(secondRow)].group != first.group)
            slots[3] = roll.idOf(enchantmentRows, secondRow);
    }
    if (item->hasClass(item_mask::Modifiable)) {
        item->modifiers = slots;
        item->resendMask = -1;
    }
    return item;
}

ServerObject* Fight::makeQuestReward(const ServerObject& marker, std::uint32_t stage, float x, float y) {
    const RewardData* data = marker.rewardData.get();
    if (data == nullptr)
        return nullptr;
    if (atomName(marker.typeAtom) == "RewardMarkerPlus")
        stage += 2;

    if (data->chance >= 1 && data->chance <= 4) {
        const int d = randomInt(rng, 0, 100);
        if (d > chancePercent[data->chance - 1])
            return nullptr;
    }

    std::uint32_t total = 0;
    for (std::size_t i = 0; i < categoryWeights.size(); ++i)
        if (data->kinds & (1u << i))
            total += categoryWeights[i];
    if (total == 0)
        return nullptr;
    const int r = randomInt(rng, 1, static_cast<int>(total));
    std::uint32_t category = 0;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < categoryWeights.size(); ++i) {
        if (!(data->kinds & (1u << i)))
            continue;
        sum += categoryWeights[i];
        if (sum >= static_cast<std::uint32_t>(r)) {
            category = 1u << i;
            break;
        }
    }

    // What to make; the type missing from the thing database makes nothing.
    auto make = [&](std::string_view type) -> ServerObject* {
        if (things == nullptr || type.empty())
            return nullptr;
        return world.createObject(*things, type, x, y);
    };

    switch (category) {
        case reward_category::SpellBook: {
            std::uint32_t spell = 0;
            if (data->listChoice & reward_list::Spells) {
                const int chosen = pickFlag(rng, data->spells);
                if (chosen < 0)
                    return nullptr;
                spell = static_cast<std::uint32_t>(chosen);
            } else {
                const RewardRow* row = pickReward(rng, spellRewards, rollQuality(stage));
                spell = row ? row->id : 0;
            }
            if (spell == 0 || things == nullptr)
                return nullptr;
            ServerObject* book = make(spellBookType(*things, spell));
            if (book)
                book->rewardId = static_cast<std::uint8_t>(spell);
            return book;
        }
        case reward_category::AbilityBook: {
            std::uint32_t ability = 0;
            if (data->listChoice & reward_list::Abilities) {
                // Flag i is ability i; a marker that lists ability 0 may
                // draw it, and then gives nothing.
                const int chosen = pickFlag(rng, data->abilities);
                if (chosen < 0)
                    return nullptr;
                ability = static_cast<std::uint32_t>(chosen);
            } else {
                ability = static_cast<std::uint32_t>(randomInt(rng, 1, 5));
            }
            if (ability == 0)
                return nullptr;
            ServerObject* book = make("AbilityBook");
            if (book)
                book->rewardId = static_cast<std::uint8_t>(ability);
            return book;
        }
        case reward_category::FieldGuide: {
            std::uint32_t creature = 0;
            if (data->listChoice & reward_list::Creatures) {
                // Flag i is creature index i + 1.
                const int chosen = pickFlag(rng, data->guides);
                if (chosen < 0)
                    return nullptr;
                creature = static_cast<std::uint32_t>(chosen) + 1;
            } else {
                const RewardRow* row = pickReward(rng, fieldGuideRewards, rollQuality(stage));
                creature = row ? row->id : 0;
            }
            if (creature == 0)
                return nullptr;
            ServerObject* guide = make("FieldGuide");
            if (guide && creature <= qor::things::fieldGuideCreatures.size())
                guide->guideCreature = handlerAtom(qor::things::fieldGuideCreatures[creature - 1]);
            return guide;
        }
        case reward_category::Weapon:
            return rollLootItem(false, stage, x, y);
        case reward_category::Armor:
            return rollLootItem(true, stage, x, y);
        case reward_category::Potion: {
            const LootItemRow* row = pickLootItem(loot_kind::Potion, rollQuality(stage));
            return row ? make(withoutSign(row->name)) : nullptr;
        }
        case reward_category::Treasure:
        case reward_category::RareTreasure: {
            const std::uint32_t q = rollQuality(stage);
            if (q >= loot_quality::Q3 && randomInt(rng, 1, 100) > 90) {
                const int d = randomInt(rng, 1, 100);
                return make(d <= 49 ? "RubyGem" : (d <= 89 ? "EmeraldGem" : "DiamondGem"));
            }
            ServerObject* gold = make(randomInt(rng, 1, 2) == 1 ? "QuestGoldChest" : "QuestGoldPile");
            if (gold) {
                const auto& range = goldRange[static_cast<std::size_t>(qualityLevel(q) - 1)];
                gold->goldAmount = static_cast<std::uint32_t>(randomInt(rng, range[0], range[1]));
            }
            return gold;
        }
        default:
            return nullptr;
    }
}

} // namespace qor::server
