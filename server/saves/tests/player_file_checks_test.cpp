#include "server/saves/player_file_checks.h"

#include "server/maps/object_sections.h"
#include "server/world/world.h"

#include "qor/player/game_data_section.h"
#include "qor/player/identity_sections.h"
#include "qor/player/inventory_section.h"
#include "qor/player/list_sections.h"
#include "qor/things/thing_db.h"
#include "testdata/player_file_builder.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace qor::server {
namespace {

using qor::player::PlayerFile;
using Bytes = std::vector<std::uint8_t>;

qor::things::ThingDb checkThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("RedPotion", "FOOD", {});
    return b.parsed();
}

Bytes attrib(std::uint32_t kind, std::uint16_t version = 5, std::size_t nameLength = 4) {
    qor::player::Attrib a;
    a.version = version;
    a.characterKind = kind;
    a.characterClass = 1;
    a.name = std::u16string(nameLength, u'x');
    return qor::player::writeAttribSection(a);
}

Bytes status(float experience) {
    qor::player::Status s;
    s.body = qor::player::StatusBody{};
    s.body->experience = experience;
    return qor::player::writeStatusSection(s);
}

Bytes spellbook(std::uint32_t level, const char* spell = "SPELL_FIREBALL") {
    qor::player::Spellbook b;
    b.entries = std::vector<qor::player::Spellbook::Entry>{{spell, level}};
    return qor::player::writeSpellbookSection(b);
}

Bytes fieldGuide(const char* creature) {
    qor::player::FieldGuide g;
    g.names = std::vector<std::string>{creature};
    return qor::player::writeFieldGuideSection(g);
}

Bytes potions(const qor::things::ThingDb& things, int count, const char* type = "RedPotion") {
    World world;
    ServerObject& potion = *world.createObject(things, "RedPotion", 10, 10);
    const Bytes record = objectRecordOf(world, things, nullptr, 0, potion);
    qor::player::Inventory inv;
    inv.body = qor::player::InventoryBody{};
    for (int i = 0; i < count; ++i)
        inv.body->items.push_back({type, record});
    return qor::player::writeInventorySection(inv);
}

TEST(CheckPlayerFile, TheFileAloneDecidesTheseRefusals) {
    const qor::things::ThingDb things = checkThings();
    struct Case {
        const char* what;
        std::uint32_t flags;
        std::vector<PlayerFile::Section> sections;
        bool refused;
        bool wrongKind;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases{
        {"solo character in a solo game", 0x800, {{2, attrib(1)}, {3, status(10)}}, false, false},
        {"quest character in a solo game", 0x800, {{2, attrib(4)}}, true, true},
        {"solo character in a quest game", 0x1800, {{2, attrib(1)}}, true, true},
        {"no kind in a quest game", 0x1800, {{2, attrib(0, 4)}}, true, true},
        {"no kind in a solo game", 0x800, {{2, attrib(0, 4)}}, false, false},
        {"Attrib version 6", 0x800, {{2, attrib(1, 6)}}, true, false},
        {"name of 24", 0x800, {{2, attrib(1, 5, 24)}}, false, false},
        {"name of 25", 0x800, {{2, attrib(1, 5, 25)}}, true, false},
        {"Status body outside solo", 0x100, {{3, status(1)}}, true, false},
        {"negative experience", 0x800, {{3, status(-1)}}, true, false},
        {"experience not a number", 0x800, {{3, status(nan)}}, true, false},
        {"quest wizard above level 3", 0x1800, {{2, attrib(4)}, {5, spellbook(4)}}, true, false},
        {"quest wizard at level 3", 0x1800, {{2, attrib(4)}, {5, spellbook(3)}}, false, false},
        {"solo wizard at level 4", 0x800, {{2, attrib(1)}, {5, spellbook(4)}}, false, false},
        {"quest wizard with a spell no quest gives",
         0x1800,
         {{2, attrib(4)}, {5, spellbook(1, "SPELL_DETONATE_GLYPHS")}},
         true,
         false},
        {"quest wizard with an unknown spell", 0x1800, {{2, attrib(4)}, {5, spellbook(1, "SPELL_NONE")}}, true, false},
        {"solo wizard with that spell",
         0x800,
         {{2, attrib(1)}, {5, spellbook(1, "SPELL_DETONATE_GLYPHS")}},
         false,
         false},
        {"quest guide with a creature no quest gives", 0x1800, {{2, attrib(4)}, {8, fieldGuide("Bat")}}, true, false},
        {"quest guide with a quest creature", 0x1800, {{2, attrib(4)}, {8, fieldGuide("BlackBear")}}, false, false},
        {"solo guide with that creature", 0x800, {{2, attrib(1)}, {8, fieldGuide("Bat")}}, false, false},
        {"nine potions in a quest", 0x1800, {{4, potions(things, 9)}}, false, false},
        {"ten potions in a quest", 0x1800, {{4, potions(things, 10)}}, true, false},
        {"ten potions solo", 0x800, {{4, potions(things, 10)}}, false, false},
        {"an unknown item type", 0x800, {{4, potions(things, 1, "Nothing")}}, true, false},
        {"a section that ends early", 0x800, {{9, Bytes{1, 0, 1, 5, 0}}}, true, false},
        {"unknown sections are skipped", 0x800, {{40, Bytes{1}}, {7, Bytes{}}}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        world.flags = c.flags;
        PlayerFile file;
        file.sections = c.sections;
        const FileRefusal r = checkPlayerFile(file, world, things);
        EXPECT_EQ(r.refused, c.refused) << r.reason;
        EXPECT_EQ(r.wrongKind, c.wrongKind);
    }
}

// What the fixture writes for a character of each class is what a solo host
// takes: the ability cooldowns in a warrior's Enchantment section only.
TEST(CheckPlayerFile, TheBuildersCharacterOfEachClassPassesSolo) {
    const qor::things::ThingDb things = checkThings();
    for (const std::uint8_t characterClass : {0, 1, 2}) {
        SCOPED_TRACE(int{characterClass});
        World world;
        world.flags = 0x800;
        const PlayerFile file = qor::testdata::hostSections(u"Jack", characterClass, "Estate");
        const FileRefusal r = checkPlayerFile(file, world, things);
        EXPECT_FALSE(r.refused) << r.reason;
        const auto* section = file.find(qor::player::enchantmentSection);
        ASSERT_NE(section, nullptr);
        const auto e = qor::player::readEnchantment(section->data.data(), section->data.size(), characterClass != 0);
        EXPECT_EQ(e.cooldowns.has_value(), characterClass == 0);
        ASSERT_TRUE(e.entries);
        EXPECT_EQ(e.entries->size(), 1u);
    }
}

} // namespace
} // namespace qor::server
