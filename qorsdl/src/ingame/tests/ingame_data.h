#pragma once

// The data of a small game for the in-game screens: a thing database with
// potions, weapons, armour, books and creatures, a modifier table, a string
// table and an image bag of solid squares. No test framework: the fuzz
// target builds on it too.

#include "qor/strings/string_table.h"
#include "qor/tables/modifier_db.h"
#include "qor/things/thing_db.h"
#include "testdata/byte_builder.h"
#include "testdata/draw_record_builder.h"
#include "testdata/image_bag_builder.h"
#include "testdata/thing_db_builder.h"

#include <string>
#include <utility>
#include <vector>

namespace qorsdl::test {

// Type numbers of the fixture, in the order they are added.
enum FixtureType : std::uint16_t {
    kGold = 1,
    kRedPotion,
    kBluePotion,
    kCurePoison,
    kRedApple,
    kMeat,
    kSword,
    kBow,
    kQuiver,
    kHelm,
    kShield,
    kSpellBook,
    kFieldGuide,
    kBat,
    kPlant,
    kRock,
    kBattleAxe,
    kOblivionOrb,
    kMystery,
    kCrossBow,
};

// Images of the bag: 0 a white 30 x 30 square, 1 a green 10 x 10 square
// drawn with offsets (-5, -5).
inline std::vector<qor::testdata::DrawnImage> fixtureImages() {
    return {qor::testdata::drawSolidImage(30, 30, 0x7FFF), qor::testdata::drawSolidImage(10, 10, 0x03E0, -5, -5)};
}

inline qor::strings::StringTable stringTable(const std::vector<std::pair<std::string, std::u16string>>& entries) {
    qor::testdata::ByteBuilder out;
    out.u32(0x43534620).u32(3).u32(static_cast<std::uint32_t>(entries.size()));
    out.u32(static_cast<std::uint32_t>(entries.size())).u32(0).u32(0);
    for (const auto& [label, text] : entries) {
        out.u32(0x4C424C20).u32(1).str32(label);
        out.u32(0x53545220).u32(static_cast<std::uint32_t>(text.size()));
        for (const char16_t unit : text)
            out.u16(static_cast<std::uint16_t>(unit));
    }
    return qor::strings::StringTable(out.b.data(), out.b.size());
}

inline qor::things::ThingDb fixtureThings() {
    using qor::testdata::imageNumber;
    qor::testdata::ThingDbBuilder b;
    auto staticDraw = [](int image) {
        qor::things::DrawData data;
        data.images = {imageNumber(image)};
        return qor::testdata::encodeDrawRecord("StaticDraw", data);
    };
    auto add = [&](std::string name, std::string classes, std::vector<std::string> lines) {
        lines.insert(lines.begin(), "CLASS = " + classes);
        b.addType(std::move(name), std::move(lines)).draw = staticDraw(1);
    };
    add("Gold", "PICKUP", {"WEIGHT = 0"});
    add("RedPotion", "FOOD+PICKUP", {"SUBCLASS = HEALTH_POTION", "WEIGHT = 1"});
    add("BluePotion", "FOOD+PICKUP", {"SUBCLASS = MANA_POTION", "WEIGHT = 1"});
    add("CurePoisonPotion", "FOOD+PICKUP", {"SUBCLASS = CURE_POISON_POTION", "WEIGHT = 1"});
    add("RedApple", "FOOD+PICKUP", {"SUBCLASS = APPLE", "WEIGHT = 1"});
    add("Meat", "FOOD+PICKUP", {"WEIGHT = 2"});
    add("Sword", "WEAPON+NOT_STACKABLE+PICKUP", {"WEIGHT = 10"});
    add("Bow", "WEAPON+NOT_STACKABLE+PICKUP", {"SUBCLASS = BOW", "WEIGHT = 5"});
    add("Quiver", "WEAPON+NOT_STACKABLE+PICKUP", {"SUBCLASS = QUIVER", "WEIGHT = 3"});
    add("LeatherHelm", "ARMOR+NOT_STACKABLE+PICKUP", {"SUBCLASS = HELMET", "WEIGHT = 4"});
    add("WoodenShield", "ARMOR+NOT_STACKABLE+PICKUP", {"SUBCLASS = SHIELD", "WEIGHT = 6"});
    add("SpellBook", "INFO_BOOK+PICKUP", {"SUBCLASS = SPELL_BOOK", "WEIGHT = 1"});
    add("FieldGuide", "INFO_BOOK+PICKUP", {"SUBCLASS = FIELD_GUIDE", "WEIGHT = 1"});
    add("Bat", "MONSTER", {"SUBCLASS = SMALL_MONSTER"});
    add("CarnivorousPlant", "MONSTER", {"SUBCLASS = MEDIUM_MONSTER", "PRETTYNAME = thing.db:PlantName"});
    add("Rock", "OBSTACLE", {});
    add("BattleAxe", "WEAPON+NOT_STACKABLE+PICKUP", {"WEIGHT = 12"});
    add("OblivionOrb", "WEAPON+NOT_STACKABLE+PICKUP", {"SUBCLASS = STAFF_OBLIVION_ORB", "WEIGHT = 1"});
    add("Mystery", "ARMOR+PICKUP", {"WEIGHT = 1"});
    add("CrossBow", "WEAPON+NOT_STACKABLE+PICKUP", {"SUBCLASS = CROSSBOW", "WEIGHT = 5"});
    auto& fireball = b.addSpell(27, 30);
    fireball.icon = imageNumber(0);
    fireball.iconEnabled = imageNumber(0);
    auto& lightning = b.addSpell(24, 20);
    lightning.icon = imageNumber(0);
    auto& warcry = b.addAbility("ABILITY_WARCRY");
    warcry.icons = {imageNumber(0), imageNumber(0), imageNumber(0)};
    warcry.title = "ability:Warcry";
    b.addNamedImage("Spark", imageNumber(1));
    qor::things::Animation move;
    move.frames = {imageNumber(0), imageNumber(1)};
    b.addNamedAnimation("CursorMove", move);
    return b.parsed();
}

inline const char* fixtureModifiers() {
    return "WEAPON_DEFINITIONS\n"
           "Sword\nDESC = weapon:Sword;\nDAMAGE_MIN = 10;\nDAMAGE_COEFFICIENT = 0.5;\nREQUIRED_STRENGTH = 20;\nEND\n"
           "Bow\nDESC = weapon:Bow;\nDAMAGE_MIN = 5;\nEND\n"
           "Quiver\nDESC = weapon:Quiver;\nEND\n"
           "BattleAxe\nDESC = weapon:Axe;\nEND\n"
           "OblivionOrb\nDESC = weapon:Orb;\nEND\n"
           "END\n"
           "ARMOR_DEFINITIONS\n"
           "LeatherHelm\nDESC = armor:Helm;\nARMOR_VALUE = 0.15;\nEND\n"
           "WoodenShield\nDESC = armor:Shield;\nARMOR_VALUE = 0.1;\nEND\n"
           "END\n"
           "MATERIAL\n"
           "Steel\nDESC = mod:Steel;\nEND\n"
           "END\n"
           "ENCHANTMENT\n"
           "Fire\nDESC = mod:Fire;\nSECONDARYDESC = mod:FireAfter;\nIDENTIFYDESC = mod:FireId;\n"
           "ATTACKEFFECT = FireEffect 3;\nEND\n"
           "Silent\nDESC = mod:Missing;\nEND\n"
           "END\n";
}

// Modifier ids: Steel 0, Fire 1, Silent 2; 255 none.
inline constexpr std::uint8_t kSteel = 0, kFire = 1, kSilent = 2, kNone = 255;

} // namespace qorsdl::test
