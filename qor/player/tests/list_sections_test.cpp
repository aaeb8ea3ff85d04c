#include "qor/player/list_sections.h"

#include "section_round_trip.h"
#include "testdata/byte_builder.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::player;
using qor::player::test::Bytes;
using qor::player::test::errorOf;
using qor::player::test::rewrite;
using qor::testdata::ByteBuilder;

TEST(ListSections, SpellbookLevelsArriveInVersionTwo) {
    const Bytes v1 = ByteBuilder().u16(1).u8(1).u8(2).u8(1).put("A").u8(1).put("B").b;
    const Spellbook book = readSpellbook(v1.data(), v1.size());
    ASSERT_EQ(book.entries->size(), 2u);
    EXPECT_EQ((*book.entries)[1], (Spellbook::Entry{"B", 1}));
    EXPECT_EQ(writeSpellbookSection(book), v1);
    const Bytes v3 = ByteBuilder().u16(3).u8(1).u8(1).u8(1).put("A").u32(3).b;
    EXPECT_EQ(readSpellbook(v3.data(), v3.size()).entries->front().level, 3u);
    EXPECT_EQ(rewrite(v3, readSpellbook, writeSpellbookSection), v3);
}

// Enchantment bytes: version, presence, entries, then the block when asked.
Bytes enchantmentBytes(std::uint16_t version, std::uint8_t presence, bool block, const std::string& name = "X") {
    ByteBuilder b;
    b.u16(version).u8(presence);
    if (presence) {
        b.u8(1).u8(static_cast<std::uint8_t>(name.size())).put(name).u16(30);
        if (version > 1)
            b.u8(2);
        if (name == "ENCHANT_SHIELD" && version > 2)
            b.u32(99);
    }
    if (block)
        b.u8(0).u8(1).i32(20).i32(1).i32(2).i32(3).i32(4).i32(5);
    return b.b;
}

TEST(ListSections, EnchantmentBlockFollowsVersionAndPresence) {
    struct Case {
        std::uint16_t version;
        std::uint8_t presence;
        bool block;
    };
    for (Case c : {Case{4, 0, true}, Case{4, 1, true}, Case{5, 1, true}, Case{5, 0, false}, Case{3, 1, false},
                   Case{3, 0, false}}) {
        SCOPED_TRACE(testing::Message() << c.version << " " << int(c.presence));
        const Bytes bytes = enchantmentBytes(c.version, c.presence, c.block);
        const Enchantment e = readEnchantment(bytes.data(), bytes.size());
        EXPECT_EQ(e.cooldowns.has_value(), c.block);
        EXPECT_EQ(writeEnchantmentSection(e), bytes);
        // A block where the layout has none is left over.
        const Bytes extra = enchantmentBytes(c.version, c.presence, true);
        if (!c.block) {
            EXPECT_NE(errorOf([&] { readEnchantment(extra.data(), extra.size()); }), "no error");
        }
    }
    const Bytes v5 = enchantmentBytes(5, 1, true);
    EXPECT_EQ(errorOf([&] { readEnchantment(v5.data(), v5.size(), true); }),
              "Enchantment: 26 unread trailing bytes at offset 9");
}

TEST(ListSections, OnlyTheExactShieldNameCarriesAValueFromVersionThree) {
    struct Case {
        std::uint16_t version;
        std::string name;
        std::uint32_t value;
    };
    for (const Case& c : {Case{3, "ENCHANT_SHIELD", 99}, Case{5, "ENCHANT_SHIELD", 99}, Case{2, "ENCHANT_SHIELD", 0},
                          Case{5, "ENCHANT_SHIELDS", 0}, Case{5, "ENCHANT_SHIEL", 0}}) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.version));
        const Bytes bytes = enchantmentBytes(c.version, 1, c.version == 4 || c.version == 5, c.name);
        const Enchantment e = readEnchantment(bytes.data(), bytes.size());
        EXPECT_EQ(e.entries->front().shieldValue, c.value);
        EXPECT_EQ(writeEnchantmentSection(e), bytes);
    }
}

TEST(ListSections, BerserkHoldsFourCooldowns) {
    const Bytes block = ByteBuilder().u16(4).u8(0).u8(1).u8(0).i32(5).i32(2).i32(3).i32(4).i32(5).b;
    const Enchantment e = readEnchantment(block.data(), block.size());
    EXPECT_EQ(e.cooldowns->cooldowns, (std::vector<std::int32_t>{2, 3, 4, 5}));
    Enchantment five;
    five.version = 4;
    five.cooldowns = Enchantment::Cooldowns{1, 0, 0, {1, 2, 3, 4, 5}};
    EXPECT_EQ(errorOf([&] { writeEnchantmentSection(five); }),
              "Enchantment: cooldown count doesn't match berserkActive");
}

TEST(ListSections, GuiTrapSlotsOnlyForCastersAndVersionedTail) {
    Gui warrior;
    warrior.characterClass = 0;
    // version, class, 25 slots of an empty name and a flag, three tail bytes
    EXPECT_EQ(writeGuiSection(warrior).size(), 2u + 1 + 25 * 2 + 3);
    Gui wizard;
    wizard.characterClass = 1;
    wizard.sets[4][4] = {"SPELL_BLINK", 1};
    wizard.trapSets[2][2] = {"SPELL_FIREBALL", 0};
    const Bytes bytes = writeGuiSection(wizard);
    EXPECT_EQ(bytes.size(), 2u + 1 + 34 * 2 + 11 + 14 + 3);
    EXPECT_EQ(readGui(bytes.data(), bytes.size()), wizard);

    ByteBuilder v1;
    v1.u16(1).u8(0);
    for (int i = 0; i < 25; ++i)
        v1.u8(0).u8(0);
    const Gui old = readGui(v1.b.data(), v1.b.size());
    EXPECT_EQ(old.currentSet, 0);
    EXPECT_EQ(old.currentTrapSet, 0);
    EXPECT_EQ(old.creatureCommand, 4);
    EXPECT_EQ(writeGuiSection(old), v1.b);
}

TEST(ListSections, FieldGuideAndJournalCountsAndTheirLimits) {
    const Bytes guide = ByteBuilder().u16(1).u8(1).u8(2).u8(3).put("Bat").u8(4).put("Wolf").b;
    EXPECT_EQ(readFieldGuide(guide.data(), guide.size()).names,
              (std::optional<std::vector<std::string>>{{"Bat", "Wolf"}}));
    EXPECT_EQ(rewrite(guide, readFieldGuide, writeFieldGuideSection), guide);
    const Bytes journal = ByteBuilder().u16(1).u8(1).u16(1).u8(1).put("J").u16(7).b;
    EXPECT_EQ(rewrite(journal, readJournal, writeJournalSection), journal);

    FieldGuide many;
    many.names = std::vector<std::string>(256, "Bat");
    EXPECT_EQ(errorOf([&] { writeFieldGuideSection(many); }), ".plr: too many creatures");
    Journal long_;
    long_.entries = std::vector<Journal::Entry>(65536);
    EXPECT_EQ(errorOf([&] { writeJournalSection(long_); }), ".plr: too many journal entries");
    Spellbook spells;
    spells.entries = std::vector<Spellbook::Entry>(256);
    EXPECT_EQ(errorOf([&] { writeSpellbookSection(spells); }), ".plr: too many spells");
}

} // namespace
