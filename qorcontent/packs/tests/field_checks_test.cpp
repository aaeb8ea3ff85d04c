#include "qorcontent/packs/field_checks.h"
#include "qorcontent/packs/gamedata_docs.h"

#include "qor/audio/sound_names.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <iostream>
#include <limits>
#include <string>

using namespace videotools::content;

namespace {

const FieldDoc& thing(std::string_view key) {
    const FieldDoc* row = findThingFieldDoc(key);
    EXPECT_NE(row, nullptr) << key;
    return *row;
}

const FieldDoc& table(std::uint8_t t, std::string_view key, std::string_view section = {}) {
    const FieldDoc* row = findFieldDoc(t, key, section);
    EXPECT_NE(row, nullptr) << key;
    return *row;
}

std::string repeated(std::string_view token, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += std::string(token) + (i % 2 ? ", " : " ");
    return out;
}

struct Case {
    const FieldDoc* row;
    std::string text;
    std::string message;
};

// The value checks as the game's readers see them; run under the process
// locale of the caller.
void checkValueTable() {
    const FieldDoc* monsterHealth = &table(1, "HEALTH");                    // whole, 1 .. 65535
    const FieldDoc* thingHealth = &thing("HEALTH");                         // whole, no range
    const FieldDoc* mass = &thing("MASS");                                  // number, no range
    const FieldDoc* armour = &table(3, "ARMOR_VALUE", "ARMOR_DEFINITIONS"); // number, 0 .. 1
    const FieldDoc* worth = &table(3, "WORTH", "EFFECTIVENESS");            // whole, 0 .. 1000000
    const FieldDoc* rule = &table(0, "WarriorMaxHealth");
    const FieldDoc* loop = &thing("AUDIOLOOP");
    const FieldDoc* status = &table(1, "STATUS");
    const FieldDoc* classUse = &table(3, "CLASSUSE", "WEAPON_DEFINITIONS");
    const FieldDoc* damage = &table(1, "MELEE_ATTACK_DAMAGE_TYPE");
    const FieldDoc* damageExact = &table(3, "DAMAGE_TYPE", "WEAPON_DEFINITIONS");
    const FieldDoc* colour = &table(3, "COLOR", "EFFECTIVENESS");
    const FieldDoc* slot = &table(3, "EFFECTIVENESS", "WEAPON_DEFINITIONS");
    const FieldDoc* text = &thing("CLASS");

    const std::string notWhole = "not a whole number (the game reads ";
    const std::string notNumber = "not a number (the game reads 0)";
    const std::string badColour = "a colour is three numbers 0-255 (r g b); the game refuses the whole file otherwise";
    const std::string badSlot = "a slot is COLOR1 .. COLOR6; the game refuses the whole file otherwise";
    const auto unknown = [](std::string_view name) {
        return "'" + std::string(name) + "' is a name the game doesn't know (it counts for nothing)";
    };
    std::string sound(qor::audio::soundName(5));
    for (char& c : sound)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);

    const Case cases[] = {
        {monsterHealth, " 300\t", ""},
        {monsterHealth, "0", "0 is outside 1 .. 65535"},
        {monsterHealth, "65535", ""},
        {monsterHealth, " 65536 ", "65536 is outside 1 .. 65535"},
        {monsterHealth, "2.5", notWhole + "2)"},
        {monsterHealth, "-7.5", notWhole + "-7)"},
        {monsterHealth, "", notWhole + "0)"},
        {monsterHealth, "12f", ""},
        {monsterHealth, "0x10", ""},
        {monsterHealth, "fast", notWhole + "0)"},
        {monsterHealth, "f", notWhole + "0)"},
        {monsterHealth, "nan", notWhole + "0)"}, // not finite, so not whole
        {monsterHealth, "inf", notWhole + "0)"},
        {monsterHealth, "1e300", notWhole + "1)"},
        {monsterHealth, "99999999999", "99999999999 is outside 1 .. 65535"},
        // The game keeps the low 32 bits of what strtol reads (which saturates).
        {monsterHealth, "4294967297.5", notWhole + "1)"},
        {monsterHealth, "-2147483649.5", notWhole + "2147483647)"},
        {monsterHealth, "99999999999999999999.5", notWhole + "-1)"},
        {thingHealth, "-40", ""},
        {thingHealth, "1e300", notWhole + "1)"},
        {thingHealth, "-1e19", notWhole + "-1)"},
        {thingHealth, "nan", notWhole + "0)"},
        {worth, "2000000", "2000000 is outside 0 .. 1e+06"},
        {&table(1, "EXPERIENCE"), "-1", "-1 is outside 0 .. 1e+07"},
        {mass, "1.25f", ""},
        {mass, "1.5fx", ""},
        {mass, "1,5", notNumber},
        {mass, "1.5e", notNumber},
        {mass, "fast", notNumber},
        {mass, "f", notNumber},
        {mass, "", notNumber},
        {mass, ".", notNumber},
        {mass, "--1", notNumber},
        {mass, "+.5", ""},
        {mass, "nan", ""},
        {mass, "-infinity", ""},
        {mass, "nan(12_a)", ""},
        {mass, "nan(", notNumber},
        {mass, "1e400", ""},
        {armour, "0.5", ""},
        {armour, "0x1p-1", ""},
        {armour, "nan", "nan is outside 0 .. 1"},
        {armour, "-inf", "-inf is outside 0 .. 1"},
        {armour, "1e400", "1e400 is outside 0 .. 1"},
        {armour, "1.25f", "1.25f is outside 0 .. 1"},
        {rule, "1,2, 3\t4", ""},
        {rule, "1.5f,2\r\n3", ""},
        {rule, "1 x 3", "'x' isn't a number (the game reads 0)"},
        {rule, ", , ,", "no numbers"},
        {rule, "", "no numbers"},
        {rule, repeated("7", 255), ""},
        {rule, repeated("7", 256), "more than 255 numbers (the game reads the first 255)"},
        {rule, repeated("7", 256) + "z", "'z' isn't a number (the game reads 0)"},
        {loop, "null", ""},
        {loop, sound, ""},
        {loop, "", "'' isn't one of the game's sound names: it would be silent"},
        {loop, "NoSuchSound", "'NoSuchSound' isn't one of the game's sound names: it would be silent"},
        {&table(3, "ALLOWED_POSITION"), "SECONDARY", ""},
        {&table(3, "ALLOWED_POSITION"), "PRIMARY+SECONDARY", ""},
        {status, "can_block", ""},
        {status, "NuLl", ""},
        {status, "", ""},
        {status, "CAN_BLOCK + alert", ""},
        {status, "CAN_BLOCK+", ""},
        {status, "+CAN_BLOCK", unknown("")},
        {status, "CAN_BLOCK++ALERT", unknown("")},
        {status, "CAN_BLOCK+ FLYING +ALERT", unknown("FLYING")},
        {status, "NULL+CAN_BLOCK", unknown("NULL")},
        {classUse, "WARRIOR+WIZARD", ""},
        {classUse, "warrior", unknown("warrior")},
        {classUse, "null", ""},
        {damage, "blade", ""},
        {damage, "", ""},
        {damage, "BLADE+FLAME", unknown("BLADE+FLAME")},
        {damageExact, "DAMAGE_BLADE", ""},
        {damageExact, "damage_blade", unknown("damage_blade")},
        {colour, "255 0\t12", ""},
        {colour, "-0 0 0", ""},
        {colour, "1 2 3 4", ""},
        {colour, "1 2 3x", ""},
        {colour, "256 0 0", badColour},
        {colour, "1,2,3", badColour},
        {colour, "1 2", badColour},
        {colour, "-1 0 0", badColour},
        {colour, "+1 0 0", badColour},
        {colour, "1 - 2 3", badColour},
        {colour, "99999999999 0 0", badColour},
        {colour, "", badColour},
        {slot, "COLOR6", ""},
        {slot, " COLOR1\n", ""},
        {slot, "COLOR0", badSlot},
        {slot, "COLOR7", badSlot},
        {slot, "color1", badSlot},
        {slot, "COLOR12", badSlot},
        {slot, "", badSlot},
        {text, "anything at all + -", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkFieldValue(*c.row, c.text), c.message) << c.row->key << " '" << c.text << "'";
}

TEST(FieldChecks, ValueTable) {
    checkValueTable();
}

TEST(FieldChecks, ValueTableUnderADecimalCommaLocale) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    bool found = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8", "ru_RU.UTF-8", "de_DE"}) {
        if (std::setlocale(LC_ALL, name) && std::string_view(std::localeconv()->decimal_point) == ",") {
            found = true;
            break;
        }
    }
    if (!found)
        std::cout << "no locale with a decimal comma on this system: checking the \"C\" reading alone\n";
    checkValueTable();
    double v = 0;
    EXPECT_TRUE(parseNumber("1.5", v));
    EXPECT_EQ(v, 1.5);
    EXPECT_FALSE(parseNumber("1,5", v));
    std::setlocale(LC_ALL, before.c_str());
}

TEST(FieldChecks, ParseNumberValues) {
    struct Number {
        std::string_view text;
        bool accepted;
        double value;
    };
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (const Number& n :
         {Number{" 2.5f ", true, 2.5}, Number{"0x10", true, 16}, Number{"-0X1.8p1", true, -3},
          Number{"1e400", true, inf}, Number{"-1e400", true, -inf}, Number{"1e-400", true, 0},
          Number{"100000e-400", true, 0}, Number{"0.001e312", true, inf}, Number{"1e99999999999999999999", true, inf},
          Number{"0x1p99999", true, inf}, Number{"0x1p-99999", true, 0}, Number{"1e-310", true, 1e-310},
          Number{"5.", true, 5}, Number{"5e+", false, 5}, Number{"0x", false, 0}, Number{"0xg", false, 0},
          Number{"infin", false, inf}, Number{"fast", false, 0}, Number{"+-1", false, 0}}) {
        double v = -123;
        EXPECT_EQ(parseNumber(n.text, v), n.accepted) << n.text;
        EXPECT_EQ(v, n.value) << n.text;
    }
    double v = -123;
    EXPECT_FALSE(parseNumber("", v));
    EXPECT_FALSE(parseNumber(" \t\r\n\v\f", v));
    EXPECT_EQ(v, -123); // nothing to read leaves the number alone
    EXPECT_TRUE(parseNumber("-nan", v));
    EXPECT_TRUE(std::isnan(v));
}

TEST(FieldChecks, Scopes) {
    EXPECT_EQ(readByName(ReadBy::none), "?");
    EXPECT_EQ(readByName(ReadBy::server), "server");
    EXPECT_EQ(readByName(ReadBy::client), "client");
    EXPECT_EQ(readByName(ReadBy::both), "both");
    EXPECT_EQ(readByName(static_cast<ReadBy>(9)), "?");
    EXPECT_EQ(scopeOfReadBy(ReadBy::none), Scope::serverOnly);
    EXPECT_EQ(scopeOfReadBy(static_cast<ReadBy>(9)), Scope::serverOnly);

    EXPECT_EQ(scopeOf(thing("CLASS")), Scope::structural);
    EXPECT_EQ(scopeOf(thing("SIZE")), Scope::clientVisible);
    EXPECT_EQ(scopeOf(thing("WEIGHT")), Scope::serverShownByClients);
    EXPECT_EQ(scopeOf(thing("PREPROCESS")), Scope::serverOnly);
    EXPECT_EQ(scopeOf(thing("HEALTH")), Scope::serverOnly);

    EXPECT_EQ(scopeName(Scope::serverShownByClients), "server, shown by clients");
    EXPECT_EQ(scopeName(static_cast<Scope>(4)), "?");
    EXPECT_EQ(scopeHelp(static_cast<Scope>(4)), "");
    for (int s = 0; s < 4; ++s)
        EXPECT_FALSE(scopeHelp(static_cast<Scope>(s)).empty());

    struct Pair {
        Scope a, b, wider;
    };
    const auto bad = static_cast<Scope>(7);
    for (const Pair& p : {Pair{Scope::clientVisible, Scope::serverOnly, Scope::serverOnly},
                          Pair{Scope::serverOnly, Scope::clientVisible, Scope::serverOnly},
                          Pair{Scope::structural, Scope::serverShownByClients, Scope::structural},
                          Pair{Scope::serverShownByClients, Scope::structural, Scope::structural},
                          Pair{Scope::serverOnly, bad, Scope::serverOnly}, Pair{bad, Scope::clientVisible, bad},
                          Pair{bad, Scope::serverOnly, Scope::serverOnly}})
        EXPECT_EQ(widerScope(p.a, p.b), p.wider)
            << int(static_cast<std::uint8_t>(p.a)) << " " << int(static_cast<std::uint8_t>(p.b));
}

} // namespace
