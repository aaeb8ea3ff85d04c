#include "qor/tables/modifier_db.h"

#include "qor/core/files.h"
#include "qor/core/format_error.h"
#include "qor/core/rounding.h"
#include "qor/core/tests/rounding_mode.h"
#include "qor/crypto/cipher.h"
#include "qor/things/type_bits.h"
#include "testdata/byte_builder.h"
#include "testdata/test_key_table.h"
#include "testdata/text_table_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qor::things::ModifierDb;
using qor::things::Rgb;

std::string parseError(std::string_view text) {
    return qor::testdata::errorOf([&] { ModifierDb db(text); });
}

// One ENCHANTMENT record holding the given statement lines.
ModifierDb enchantment(std::string_view statements) {
    return ModifierDb("ENCHANTMENT\nTest\n" + std::string(statements) + "\nEND\nEND\n");
}

TEST(ModifierTable, EmptyTables) {
    using namespace std::literals;
    for (std::string_view text :
         {""sv, "MATERIAL\nEND"sv, "\n\n  MATERIAL \r\n\tEND\n\0\0\0"sv, "\0MATERIAL\0\nEND"sv}) {
        const ModifierDb db(text);
        EXPECT_TRUE(db.modifiers.empty() && db.weapons.empty() && db.armors.empty());
        EXPECT_EQ(db.byId(0), nullptr);
        EXPECT_EQ(db.find("Steel"), nullptr);
    }
    const ModifierDb none;
    EXPECT_EQ(none.byId(0), nullptr);
    EXPECT_EQ(none.weapon("Sword"), nullptr);
}

TEST(ModifierTable, ErrorsNameTheLine) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"MATERIAL\nSteel", "modifier.bin ends inside a section"},
        {"MATERIAL\nSteel\nWORTH = 5;\nEND\n", "modifier.bin ends inside a section"},
        {"MATERIAL\nSteel\nWORTH = 5\nEND\nEND\n", "modifier.bin ends inside a section"},
        {"Junk\nMATERIAL\nEND", "modifier.bin line 1: unknown section"},
        {"\n\nJunk", "modifier.bin line 3: unknown section"},
        {"material\nEND", "modifier.bin line 1: unknown section"},
        {"MATERIAL\nEND\nEND", "modifier.bin line 3: unknown section"},
        {"MATERIAL\nSteel\n  WORTH 5;  \nEND\nEND", "modifier.bin line 3: expected KEY = value, got 'WORTH 5;'"},
        {"MATERIAL\nSteel\nWORTH\n5;\nEND\nEND", "modifier.bin line 4: expected KEY = value, got 'WORTH 5;'"},
        {"MATERIAL\nSteel\nCOLOR = 1 2\n\n300;\nEND\nEND", "modifier.bin line 5: bad colour"},
        {"WEAPON_DEFINITIONS\nSword\nCOLOR2 = 1;\nEND\nEND", "modifier.bin line 3: bad colour"},
        {"ARMOR_DEFINITIONS\nHelm\nMATERIAL = COLOR7;\nEND\nEND", "modifier.bin line 3: bad colour slot"},
        {"ARMOR_DEFINITIONS\nHelm\nMATERIAL = color3;\nEND\nEND", "modifier.bin line 3: bad colour slot"},
        {"ARMOR_DEFINITIONS\nHelm\nEFFECTIVENESS = COLOR0;\nEND\nEND", "modifier.bin line 3: bad colour slot"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseError(c.text), c.error) << c.text;
}

TEST(ModifierTable, ErrorsCarryTheirLineAndTheFile) {
    const struct {
        std::string text;
        std::uint64_t line;
    } cases[] = {
        {"\n\nJunk", 3},
        {"MATERIAL\nSteel\nCOLOR = 1 2\n\n300;\nEND\nEND", 5},
        {"MATERIAL\nSteel", 2}, // the end comes inside the section: the last line
    };
    for (const auto& c : cases) {
        try {
            ModifierDb db(c.text);
            ADD_FAILURE() << "no error: " << c.text;
        } catch (const qor::FormatError& e) {
            EXPECT_EQ(e.line(), c.line) << c.text;
            EXPECT_EQ(e.label(), "modifier.bin");
            EXPECT_EQ(std::string(e.what()), parseError(c.text));
        }
    }

    const auto bad = qor::testdata::writeEncipheredTable("lined-modifier.bin", qor::kModifierKey,
                                                         "MATERIAL\r\nSteel\r\nWORTH 5;\r\nEND\r\nEND\r\n");
    try {
        qor::things::loadModifierDb(bad, {}, qor::testdata::testKeyTable());
        ADD_FAILURE() << "no error";
    } catch (const qor::FormatError& e) {
        EXPECT_STREQ(e.what(), "modifier.bin line 3: expected KEY = value, got 'WORTH 5;'");
        EXPECT_EQ(e.line(), 3u);
        ASSERT_NE(e.find(qor::FormatContext::Kind::file), nullptr);
        EXPECT_EQ(e.find(qor::FormatContext::Kind::file)->name, bad.string());
        EXPECT_EQ(qor::describe(e), bad.string() + ": modifier.bin line 3: expected KEY = value, got 'WORTH 5;'");
    }
}

TEST(ModifierTable, ColourValues) {
    const Rgb bad{42, 42, 42}; // the value must fail
    const struct {
        const char* value;
        Rgb colour;
    } cases[] = {
        {"255 128 0", {255, 128, 0}},
        {"10 20 30 extra", {10, 20, 30}},
        {"\t1\t2 \t3", {1, 2, 3}},
        {"-0 0 007", {0, 0, 7}},
        {"255,128,0", bad},
        {"255 128", bad},
        {"", bad},
        {"+1 2 3", bad},
        {"256 0 0", bad},
        {"-1 0 0", bad},
        {"4294967297 0 0", bad},
        {"1 2 x", bad},
    };
    for (const auto& c : cases) {
        const std::string statement = std::string("COLOR = ") + c.value + ";";
        if (c.colour == bad) {
            EXPECT_EQ(parseError("MATERIAL\nM\n" + statement + "\nEND\nEND"), "modifier.bin line 3: bad colour")
                << c.value;
        } else {
            EXPECT_EQ(enchantment(statement).modifiers.at(0).colour, c.colour) << c.value;
        }
    }
}

TEST(ModifierTable, Definitions) {
    const ModifierDb db(
        "WEAPON_DEFINITIONS\n"
        "Sword\n"
        "COLOR1 = 1 2 3;\nCOLOR6 = 4 5 6;\nCOLOR7 = 9 9 9;\nCOLOR0 = 9 9 9;\n"
        "MATERIAL = COLOR3;\nSECONDARYENCHANTMENT = COLOR6;\n"
        "CLASSUSE = WARRIOR+CONJURER;\n"
        "DESC = A  blade\n  of steel;\n"
        "DURABILITY = 99.9;\nDAMAGE_MIN = -2.5;\nREQUIRED_STRENGTH = 12abc;\n"
        "DAMAGE_COEFFICIENT = 0.25;\nRANGE = 1e2;\nWORTH = 5;\n"
        "END\n"
        "Sword\nDURABILITY = 1;\nEND\n"
        "END\n"
        "ARMOR_DEFINITIONS\n"
        "Helm\nARMOR_VALUE = 3.5;\nCLASSUSE = ALL;\nDURABILITY = 1e30;\nEND\n"
        "END\n");
    ASSERT_EQ(db.weapons.size(), 2u);
    const auto* sword = db.weapon("Sword");
    ASSERT_EQ(sword, &db.weapons[0]); // the first of a name wins
    EXPECT_EQ(db.weapon("sword"), nullptr);
    EXPECT_EQ(db.armor("Sword"), nullptr);
    EXPECT_EQ(sword->colours[0], (Rgb{1, 2, 3}));
    EXPECT_EQ(sword->colours[5], (Rgb{4, 5, 6}));
    EXPECT_EQ(sword->colours[1], (Rgb{0, 0, 0}));
    EXPECT_EQ(sword->colourSlots, (std::array<std::uint8_t, 4>{0, 3, 0, 6}));
    EXPECT_EQ(sword->classes, 5);
    EXPECT_EQ(sword->classesGiven, 1);
    EXPECT_EQ(sword->description, "A  blade of steel");
    EXPECT_EQ(sword->durability, 99);
    EXPECT_EQ(sword->damageMin, -2);
    EXPECT_EQ(sword->requiredStrength, 12);
    EXPECT_EQ(sword->damageCoefficient, 0.25f);
    EXPECT_EQ(sword->range, 100.0f);

    const auto* helm = db.armor("Helm");
    ASSERT_NE(helm, nullptr);
    EXPECT_EQ(helm->armorValue, 3.5f);
    EXPECT_EQ(helm->classes, 0);
    EXPECT_EQ(helm->classesGiven, 1);
    EXPECT_EQ(helm->durability, INT32_MIN); // no 32-bit value
    EXPECT_EQ(db.weapons[1].durability, 1);
}

TEST(ModifierTable, ModifierTexts) {
    const ModifierDb db(
        "MATERIAL\nSteel\n"
        "PRIMARYDESC = First\nSecond;\n"
        "SECONDARYDESC = Two;\nIDENTIFYDESC = Three\nEND\n;\n"
        "WORTH = -17 gold;\nCOLOR1 = 9 9 9;\n"
        "END\n"
        "Iron\nDESC = Plain;\nWORTH = 99999999999999999999;\nEND\n"
        "END\n");
    const auto* steel = db.find("Steel");
    ASSERT_NE(steel, nullptr);
    EXPECT_EQ(steel->section, "MATERIAL");
    EXPECT_EQ(steel->primaryDesc, "First Second");
    EXPECT_EQ(steel->secondaryDesc, "Two");
    EXPECT_EQ(steel->identifyDesc, "Three END"); // "END" inside a statement is text
    EXPECT_EQ(steel->worth, -17);
    EXPECT_EQ(steel->colour, (Rgb{0, 0, 0})); // COLOR1 is no modifier key
    const auto* iron = db.find("Iron");
    ASSERT_NE(iron, nullptr);
    EXPECT_EQ(iron->primaryDesc, "Plain");
    EXPECT_EQ(iron->worth, -1); // held at the 64-bit limit, low 32 bits kept
    EXPECT_EQ(db.find("steel"), nullptr);
}

TEST(ModifierTable, Effects) {
    const struct {
        const char* statement;
        const char* function;
        int effect;
        float amount;
        int count;
        const char* amountsName;
        float amountsValue;
    } cases[] = {
        {"ATTACKEFFECT = FireEffect 12.5;", "FireEffect", 4, 12.5f, 0, "FireEffect", 12.5f},
        {"ATTACKEFFECT = StunEffect;", "StunEffect", 3, 0, -1, "StunEffect", 0},
        {"ATTACKEFFECT = StunEffect 7 9;", "StunEffect", 3, 0, 7, "StunEffect", 7},
        {"ATTACKEFFECT = FireEffect;", "FireEffect", 4, -1.0f, 0, "FireEffect", 0},
        {"ATTACKEFFECT = Unknown 3;", "Unknown", 1, 0, 0, "Unknown", 3},
        {"ATTACKEFFECT = ;", "", 0, 0, 0, "", 0},
        {"ATTACKEFFECT = DamageMultiplierEffect 0.1;", "DamageMultiplierEffect", 2, 0.1f, 0, "DamageMultiplierEffect",
         0.1f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        const auto db = enchantment(c.statement);
        const auto& m = db.modifiers.at(0);
        EXPECT_EQ(m.attack.function, c.function);
        EXPECT_EQ(m.attack.effect, c.effect);
        EXPECT_EQ(m.attack.amount, c.amount);
        EXPECT_EQ(m.attack.count, c.count);
        ASSERT_EQ(m.amounts.size(), 1u);
        EXPECT_EQ(m.amounts.at(c.amountsName), c.amountsValue);
    }

    // A key ending in EFFECT that names no slot fills `amounts` only.
    const auto own = enchantment("MYEFFECT = FireEffect 2;");
    const auto& o = own.modifiers.at(0);
    for (const auto* slot : {&o.attack, &o.attackPreHit, &o.attackPreDamage, &o.defend, &o.defendCollide, &o.update,
                             &o.engage, &o.disengage}) {
        EXPECT_EQ(slot->effect, 0);
        EXPECT_EQ(slot->function, "");
    }
    EXPECT_EQ(o.amounts.at("FireEffect"), 2.0f);

    const auto db = enchantment(
        "ENGAGEEFFECT = RegenerationEngage;\nDISENGAGEEFFECT = SpeedDisengage 2;\n"
        "UPDATEEFFECT = RegenerationUpdate 4;\nDEFENDEFFECT = PoisonProtectEngage 1;\n"
        "DEFENDCOLLIDEEFFECT = RecoilEffect 3;\nATTACKPREHITEFFECT = StunEffect 1;\n"
        "ATTACKPREDAMAGEEFFECT = ConfuseEffect 2;\nMYEFFECT = FireEffect 2;\nEFFECT = GripEffect 6;\n"
        "ATTACKEFFECT = FireEffect 1;\nATTACKEFFECT = FireEffect 5;\n");
    const auto& m = db.modifiers.at(0);
    EXPECT_EQ(m.engage.effect, 40);
    EXPECT_EQ(m.engage.amount, 0.0f);
    EXPECT_EQ(m.engage.count, 0);
    EXPECT_EQ(m.disengage.effect, 33);
    EXPECT_EQ(m.disengage.amount, 2.0f);
    EXPECT_EQ(m.update.effect, 26);
    EXPECT_EQ(m.update.count, 4);
    EXPECT_EQ(m.defend.effect, 38);
    EXPECT_EQ(m.defendCollide.effect, 8);
    EXPECT_EQ(m.attackPreHit.effect, 3);
    EXPECT_EQ(m.attackPreDamage.effect, 9);
    EXPECT_EQ(m.attack.amount, 5.0f); // the later line wins
    EXPECT_EQ(m.amounts.at("FireEffect"), 5.0f);
    EXPECT_EQ(m.amounts.at("GripEffect"), 6.0f); // filled by EFFECT and MYEFFECT alike
    EXPECT_EQ(m.amounts.size(), 9u);
}

TEST(ModifierTable, AllowedItemsAndPositions) {
    const struct {
        const char* value;
        std::uint32_t bits;
    } expressions[] = {
        {"ALL_WEAPONS - BOW", 0x7fffffa},
        {"PLATE_HELM + BOW", 0x400004},
        {"BOW+CROSSBOW", 0},
        {"BOW CROSSBOW", 0x4},
        {"BOW + bow", 0x4},
        {"NO_WEAPONS", 0},
        {"BOW + CROSSBOW - BOW + ARROW", 0x18},
        {"= SWORD", 0x100},
        {"", 0},
        {"ALL_ARMOR - ALL_HELM_ARMOR", 0x303ffff},
    };
    for (const auto& e : expressions) {
        const auto db =
            enchantment(std::string("ALLOWED_WEAPONS = ") + e.value + ";\nALLOWED_ARMOR = " + e.value + ";");
        EXPECT_EQ(db.modifiers.at(0).allowedWeapons, e.bits) << e.value;
        EXPECT_EQ(db.modifiers.at(0).allowedArmor, e.bits) << e.value;
    }
    const struct {
        const char* value;
        int set;
    } positions[] = {
        {"NULL", 0},    {"", 0},          {"PRIMARY+secondary", 3}, {"PRIMARY + SECONDARY", 0},
        {"Primary", 1}, {"SECONDARY", 2}, {"NULLPRIMARY", 0},       {"PRIMARY+PRIMARY", 1},
    };
    for (const auto& p : positions) {
        const auto db = enchantment(std::string("ALLOWED_POSITION = ") + p.value + ";");
        EXPECT_EQ(db.modifiers.at(0).allowedPosition, p.set) << p.value;
    }
}

TEST(ModifierTable, IdsWrapAndFirstOfAnIdWins) {
    std::string text = "MATERIAL\n";
    for (int i = 0; i < 200; ++i)
        text += "M" + std::to_string(i) + "\nEND\n";
    text += "END\nEFFECTIVENESS\n";
    for (int i = 200; i < 257; ++i)
        text += "M" + std::to_string(i) + "\nEND\n";
    text += "END\n";
    const ModifierDb db(text);
    ASSERT_EQ(db.modifiers.size(), 257u);
    EXPECT_EQ(db.modifiers[255].id, 255);
    EXPECT_EQ(db.modifiers[256].id, 0);
    EXPECT_EQ(db.modifiers[256].section, "EFFECTIVENESS");
    EXPECT_EQ(db.byId(0), &db.modifiers[0]);
    EXPECT_EQ(db.byId(254), &db.modifiers[254]);
    EXPECT_EQ(db.byId(255), nullptr);
    EXPECT_EQ(db.find("M256"), &db.modifiers[256]);
}

TEST(ModifierTable, DerivedTypesBorrowTheirBaseDefinition) {
    const ModifierDb db(
        "WEAPON_DEFINITIONS\nLongsword\nDURABILITY = 7;\nEND\nEND\n"
        "ARMOR_DEFINITIONS\nSteelHelm\nEND\nEND\n");
    qor::things::setDerivedTypes({{"MyBlade", "Longsword"}, {"MyHelm", "SteelHelm"}, {"Twice", "MyBlade"}});
    EXPECT_EQ(db.weapon("MyBlade"), db.weapon("Longsword"));
    EXPECT_EQ(db.armor("MyBlade"), nullptr);
    EXPECT_EQ(db.armor("MyHelm"), &db.armors[0]);
    EXPECT_EQ(db.weapon("Twice"), nullptr); // one step only
    qor::things::setDerivedTypes({});
    EXPECT_EQ(db.weapon("MyBlade"), nullptr);
}

TEST(ModifierTable, ParsingKeepsTheThreadsRounding) {
    for (bool truncate : {false, true}) {
        SCOPED_TRACE(truncate);
        const int saved = qor::setTruncation(truncate);
        // The slot's amount goes through a double: under round-toward-zero
        // 0.1 would come out one step low.
        const auto db = enchantment("ATTACKEFFECT = FireEffect 0.1;");
        const bool afterSuccess = qor::truncationOn();
        EXPECT_NE(parseError("Junk"), "(no error)");
        const bool afterFailure = qor::truncationOn();
        if (saved != -1)
            qor::restoreRounding(saved);
        EXPECT_EQ(afterSuccess, truncate);
        EXPECT_EQ(afterFailure, truncate);
        EXPECT_EQ(db.modifiers.at(0).attack.amount, 0.1f);
    }
}

TEST(ModifierTable, LoadsEncipheredFile) {
    const auto path =
        qor::testdata::writeEncipheredTable("modifier.bin", qor::kModifierKey,
                                            "WEAPON_DEFINITIONS\r\nLongsword\r\nDAMAGE_MIN = 12;\r\nEND\r\nEND\r\n"
                                            "MATERIAL\r\nSteel\r\nCOLOR = 1 2 3;\r\nEND\r\nEND\r\n");
    const ModifierDb db = qor::things::loadModifierDb(path, {}, qor::testdata::testKeyTable());
    ASSERT_NE(db.weapon("Longsword"), nullptr);
    EXPECT_EQ(db.weapon("Longsword")->damageMin, 12);
    EXPECT_EQ(db.byId(0)->colour, (Rgb{1, 2, 3}));

    const auto bad = qor::testdata::writeEncipheredTable("bad-modifier.bin", qor::kModifierKey,
                                                         "MATERIAL\nSteel\nWORTH 5;\nEND\nEND\n");
    EXPECT_THROW(qor::things::loadModifierDb(bad, {}, qor::testdata::testKeyTable()), qor::FormatError);
    const auto cut = path.parent_path() / "cut-modifier.bin";
    qor::writeFile(cut, "12345", 5);
    EXPECT_THROW(qor::things::loadModifierDb(cut, {}, qor::testdata::testKeyTable()), std::invalid_argument);
}

} // namespace
