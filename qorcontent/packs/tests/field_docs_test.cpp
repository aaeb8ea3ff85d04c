#include "qorcontent/packs/field_docs.h"
#include "qorcontent/packs/gamedata_docs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

using namespace videotools::content;

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

struct NamedArray {
    const char* name;
    std::span<const FieldDoc> rows;
    std::size_t size;
};

std::vector<NamedArray> allArrays() {
    return {{"thing", thingFieldDocs(), 40},
            {"modifier", fieldDocsOf(3, ""), 17},
            {"weaponArmor", fieldDocsOf(3, "WEAPON_DEFINITIONS"), 19},
            {"soundSet", fieldDocsOf(2, ""), 18},
            {"monster", fieldDocsOf(1, ""), 29},
            {"gamedata", gamedataFieldDocs(), 184}};
}

TEST(FieldDocs, SizesAndEnds) {
    for (const NamedArray& a : allArrays())
        EXPECT_EQ(a.rows.size(), a.size) << a.name;
    EXPECT_EQ(thingFieldDocs().front().key, "CLASS");
    EXPECT_EQ(thingFieldDocs().back().key, "DESTROY");
    EXPECT_EQ(fieldDocsOf(1, "").front().key, "HEALTH");
    EXPECT_EQ(fieldDocsOf(1, "").back().key, "EXPERIENCE");
    EXPECT_EQ(fieldDocsOf(2, "").front().key, "LISTEN_SOUND");
    EXPECT_EQ(fieldDocsOf(2, "").back().key, "MOVE_SOUND");

    // The rules come in 54 groups, each a run of rows sharing one help line.
    const auto rules = gamedataFieldDocs();
    std::size_t groups = 0;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        groups += i == 0 || rules[i].help != rules[i - 1].help ? 1 : 0;
        EXPECT_TRUE(rules[i].readBy == ReadBy::server || rules[i].readBy == ReadBy::both);
        EXPECT_EQ(rules[i].kind, FieldKind::numberList);
    }
    EXPECT_EQ(groups, 54u);
    EXPECT_EQ(rules[0].key, "WarriorMaxHealth");
    EXPECT_EQ(rules[1].key, "WizardMaxHealth");
    EXPECT_EQ(rules[2].key, "ConjurerMaxHealth");
    EXPECT_EQ(rules.back().key, "RepairCoefficient");
    // The enchantment lengths share one help line.
    const auto enchantments = std::count_if(
        rules.begin(), rules.end(), [](const FieldDoc& r) { return r.help == "The enchantment's length in frames."; });
    EXPECT_EQ(enchantments, 17);
}

TEST(FieldDocs, Invariants) {
    std::size_t structural = 0, exactCase = 0;
    for (const NamedArray& a : allArrays()) {
        std::set<std::string> seen;
        for (const FieldDoc& r : a.rows) {
            SCOPED_TRACE(std::string(a.name) + " " + std::string(r.key));
            EXPECT_TRUE(seen.insert(lower(r.key)).second) << "duplicate key";
            EXPECT_FALSE(r.help.empty());
            const bool ranged = r.min != 0 || r.max != 0;
            if (ranged) {
                EXPECT_TRUE(r.kind == FieldKind::wholeNumber || r.kind == FieldKind::number);
                EXPECT_LE(r.min, r.max);
            }
            const bool named = r.kind == FieldKind::flagNames || r.kind == FieldKind::oneName;
            EXPECT_EQ(!r.choices.empty(), named);
            if (std::string_view(a.name) == "gamedata") {
                EXPECT_EQ(r.kind, FieldKind::numberList);
                EXPECT_FALSE(ranged);
                EXPECT_TRUE(r.readIn.empty());
            } else {
                EXPECT_EQ(r.readBy == ReadBy::none, r.readIn.empty());
            }
            if (r.structural) {
                ++structural;
                EXPECT_STREQ(a.name, "thing");
                EXPECT_TRUE(r.key == "CLASS" || r.key == "FLAGS" || r.key == "COLLIDE" || r.key == "XFER");
            }
            if (r.exactCase) {
                ++exactCase;
                EXPECT_STREQ(a.name, "weaponArmor");
                EXPECT_TRUE(r.key == "CLASSUSE" || r.key == "DAMAGE_TYPE");
            }
            if (r.min > 0) {
                EXPECT_TRUE(std::string_view(a.name) == "monster" && r.key == "HEALTH");
            }
        }
    }
    EXPECT_EQ(structural, 4u);
    EXPECT_EQ(exactCase, 2u);
}

TEST(FieldDocs, ThingLookups) {
    const FieldDoc* health = findThingFieldDoc("health");
    ASSERT_NE(health, nullptr);
    EXPECT_EQ(health, &thingFieldDocs()[11]);
    EXPECT_EQ(findThingFieldDoc("HEALTH "), nullptr);
    EXPECT_EQ(findThingFieldDoc(" HEALTH"), nullptr);
    EXPECT_EQ(findThingFieldDoc(""), nullptr);
    // A zero byte or bytes past ASCII never match, whatever the locale folds.
    EXPECT_EQ(findThingFieldDoc(std::string_view("HEALTH\0", 7)), nullptr);
    EXPECT_EQ(findThingFieldDoc(std::string_view("HEALT\0", 6)), nullptr);
    EXPECT_EQ(findThingFieldDoc("HEALT\xC8"), nullptr);
    EXPECT_EQ(findThingFieldDoc("\xE9"), nullptr);
    EXPECT_EQ(findThingFieldDoc("z")->key, "Z");
}

TEST(FieldDocs, TableLookups) {
    const FieldDoc* monsterHealth = findFieldDoc(1, "health");
    ASSERT_NE(monsterHealth, nullptr);
    EXPECT_EQ(monsterHealth, &fieldDocsOf(1, "")[0]);
    EXPECT_EQ(monsterHealth->min, 1);
    EXPECT_EQ(monsterHealth->max, 65535);

    struct Case {
        std::string_view section;
        std::size_t rows;
    };
    for (const Case& c : {Case{"WEAPON_DEFINITIONS", 19}, Case{"ARMOR_DEFINITIONS", 19}, Case{"weapon_definitions", 17},
                          Case{"EFFECTIVENESS", 17}, Case{"", 17}, Case{"ARMOR_DEFINITIONS ", 17}})
        EXPECT_EQ(fieldDocsOf(3, c.section).size(), c.rows) << c.section;

    for (const std::uint8_t table : {std::uint8_t{4}, std::uint8_t{255}}) {
        EXPECT_TRUE(fieldDocsOf(table, "").empty());
        EXPECT_EQ(findFieldDoc(table, "HEALTH"), nullptr);
        EXPECT_EQ(findFieldDoc(table, "WarcryDelay"), nullptr);
    }

    const FieldDoc* classUse = findFieldDoc(3, "CLASSUSE", "ARMOR_DEFINITIONS");
    ASSERT_NE(classUse, nullptr);
    EXPECT_TRUE(classUse->exactCase);
    EXPECT_EQ(findFieldDoc(3, "CLASSUSE", "EFFECTIVENESS"), nullptr);
    const FieldDoc* weaponDesc = findFieldDoc(3, "DESC", "WEAPON_DEFINITIONS");
    const FieldDoc* modifierDesc = findFieldDoc(3, "DESC", "EFFECTIVENESS");
    ASSERT_NE(weaponDesc, nullptr);
    ASSERT_NE(modifierDesc, nullptr);
    EXPECT_NE(weaponDesc, modifierDesc);
    EXPECT_NE(weaponDesc->help, modifierDesc->help);

    const FieldDoc* damageType = findFieldDoc(3, "DAMAGE_TYPE", "WEAPON_DEFINITIONS");
    ASSERT_NE(damageType, nullptr);
    EXPECT_EQ(damageType->readBy, ReadBy::none);
    EXPECT_TRUE(damageType->readIn.empty());
    // The monster table names the same damages without the prefix.
    const FieldDoc* meleeType = findFieldDoc(1, "MELEE_ATTACK_DAMAGE_TYPE");
    ASSERT_NE(meleeType, nullptr);
    ASSERT_EQ(meleeType->choices.size(), damageType->choices.size());
    for (std::size_t i = 0; i < meleeType->choices.size(); ++i)
        EXPECT_EQ("DAMAGE_" + std::string(meleeType->choices[i]), damageType->choices[i]);
}

TEST(FieldDocs, GamedataRules) {
    for (const std::string_view section : {"", "WEAPON_DEFINITIONS", "anything"}) {
        const FieldDoc* warcry = findFieldDoc(0, "warcrydelay", section);
        ASSERT_NE(warcry, nullptr);
        EXPECT_EQ(warcry->key, "WarcryDelay");
        EXPECT_EQ(warcry->kind, FieldKind::numberList);
        EXPECT_EQ(warcry->readBy, ReadBy::both);
    }
    EXPECT_EQ(findGamedataFieldDoc("REPAIRCOEFFICIENT"), &gamedataFieldDocs().back());
    EXPECT_EQ(findGamedataFieldDoc(""), nullptr);
    EXPECT_EQ(findGamedataFieldDoc("HEALTH"), nullptr);
    const auto first = gamedataFieldDocs();
    const auto second = gamedataFieldDocs();
    EXPECT_EQ(first.data(), second.data());
    EXPECT_EQ(first.size(), second.size());
    EXPECT_EQ(fieldDocsOf(0, "").data(), first.data());
}

} // namespace
