#include "qor/core/byte_reader.h"
#include "qor/things/spells.h"
#include "qor/things/tests/thing_test_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace qor::things {
namespace {

using testing::errorOf;
using testing::ThingBytes;

ThingBytes spellBytes(std::string_view name, std::vector<std::uint8_t> phonemes,
                      std::string_view description = "DESC") {
    ThingBytes b;
    b.str(name).u8(30).u16(5000).u8(static_cast<std::uint8_t>(phonemes.size()));
    for (auto p : phonemes)
        b.u8(p);
    b.imageNumber(3).imageNamed("IconOn", 2).u32(0x124);
    b.str("TITLE").str16(description).str("Cast").str("On").str("Off");
    return b;
}

TEST(ThingSpells, SpellSection) {
    ThingBytes b;
    b.u32(2).append(spellBytes("SPELL_FIREBALL", {0, 4, 8})).append(spellBytes("SPELL_BLINK", {}));
    ByteReader r(b.b, "thing.bin");
    std::vector<SpellRecord> spells;
    readSpellSection(r, spells);
    EXPECT_TRUE(r.atEnd());
    ASSERT_EQ(spells.size(), 2u);
    const SpellRecord& s = spells[0];
    EXPECT_EQ(s.name, "SPELL_FIREBALL");
    EXPECT_EQ(s.manaCost, 30);
    EXPECT_EQ(s.price, 5000);
    EXPECT_EQ(s.phonemes, (std::vector<Phoneme>{Phoneme::UpLeft, Phoneme::Centre, Phoneme::DownRight}));
    EXPECT_EQ(s.icon.index, 3);
    EXPECT_EQ(s.iconEnabled.name, "IconOn");
    EXPECT_EQ(s.flags, 0x124u);
    EXPECT_EQ(s.title, "TITLE");
    EXPECT_EQ(s.description, "DESC");
    EXPECT_EQ(s.castSound, "Cast");
    EXPECT_EQ(s.onSound, "On");
    EXPECT_EQ(s.offSound, "Off");
    EXPECT_TRUE(spells[1].phonemes.empty());
}

TEST(ThingSpells, LongDescriptionHasTwoLengthBytes) {
    std::string description(300, 'd');
    ThingBytes b;
    b.u32(1).append(spellBytes("SPELL_LIGHT", {1}, description));
    ByteReader r(b.b, "thing.bin");
    std::vector<SpellRecord> spells;
    readSpellSection(r, spells);
    EXPECT_EQ(spells.at(0).description, description);
    EXPECT_EQ(spells.at(0).offSound, "Off");
}

TEST(ThingSpells, AbilitySection) {
    ThingBytes b;
    b.u32(1).str("ABILITY_WARCRY").u8(0x5A).imageNumber(1).imageNamed("Two").imageNumber(3);
    b.str("T").str16("D").str("Start").str("").str("End");
    b.u32(0);
    ByteReader r(b.b, "thing.bin");
    std::vector<AbilityRecord> abilities;
    readAbilitySection(r, abilities);
    readAbilitySection(r, abilities);
    EXPECT_TRUE(r.atEnd());
    ASSERT_EQ(abilities.size(), 1u);
    const AbilityRecord& a = abilities[0];
    EXPECT_EQ(a.name, "ABILITY_WARCRY");
    EXPECT_EQ(a.extraByte, 0x5A);
    EXPECT_EQ(a.icons[1].name, "Two");
    EXPECT_EQ(a.icons[2].index, 3);
    EXPECT_EQ(a.title, "T");
    EXPECT_EQ(a.description, "D");
    EXPECT_EQ(a.abilitySounds, (std::array<std::string, 3>{"Start", "", "End"}));
}

TEST(ThingSpells, SoundSection) {
    ThingBytes b;
    b.u32(2);
    b.str("FireballCast").u16(40000).u8(80).u16(0xFFF6).u8(0xFF).u8(0xF6).u8(10).u8(0x80);
    b.str("a.wav").str("b.wav").u8(0);
    b.str("Quiet").u16(1).u8(2).u16(3).u8(4).u8(5).u8(6).u8(7).u8(0); // no samples
    ByteReader r(b.b, "thing.bin");
    std::vector<SoundRecord> sounds;
    readSoundSection(r, sounds);
    EXPECT_TRUE(r.atEnd());
    ASSERT_EQ(sounds.size(), 2u);
    const SoundRecord& s = sounds[0];
    EXPECT_EQ(s.hearing, 40000);
    EXPECT_EQ(s.volume, 80);
    EXPECT_EQ(s.range, -10);
    EXPECT_EQ(s.maxInstances, -1);
    EXPECT_EQ(s.pitchLow, -10);
    EXPECT_EQ(s.pitchHigh, 10);
    EXPECT_EQ(s.priority, -128);
    EXPECT_EQ(s.samples, (std::vector<std::string>{"a.wav", "b.wav"}));
    EXPECT_TRUE(sounds[1].samples.empty());
}

TEST(ThingSpells, NegativeSoundCountReadsNoRecords) {
    ThingBytes b;
    b.u32(0x80000000).raw("GNHT");
    ByteReader r(b.b, "thing.bin");
    std::vector<SoundRecord> sounds;
    readSoundSection(r, sounds);
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(r.position, 4u);
}

TEST(ThingSpells, SectionErrors) {
    ThingBytes badPhoneme;
    badPhoneme.u32(1).append(spellBytes("SPELL_X", {1, 9, 12}));
    ThingBytes hugeSpellCount;
    hugeSpellCount.u32(0xFFFFFFFF).append(spellBytes("SPELL_X", {}));
    const std::size_t oneSpell = hugeSpellCount.size();
    ThingBytes hugeAbilityCount;
    hugeAbilityCount.u32(1000000);

    EXPECT_EQ(errorOf([&] {
                  ByteReader r(badPhoneme.b, "thing.bin");
                  std::vector<SpellRecord> v;
                  readSpellSection(r, v);
              }),
              "thing.bin: invalid phoneme 9 at offset 19"); // after the last phoneme byte
    EXPECT_EQ(errorOf([&] {
                  ByteReader r(hugeSpellCount.b, "thing.bin");
                  std::vector<SpellRecord> v;
                  readSpellSection(r, v);
              }),
              "thing.bin: unexpected end of data (need 1 bytes, have 0) at offset " + std::to_string(oneSpell));
    EXPECT_EQ(errorOf([&] {
                  ByteReader r(hugeAbilityCount.b, "thing.bin");
                  std::vector<AbilityRecord> v;
                  readAbilitySection(r, v);
              }),
              "thing.bin: unexpected end of data (need 1 bytes, have 0) at offset 4");
}

TEST(ThingSpells, SpellNamesAndIds) {
    EXPECT_EQ(spellName(0), "SPELL_INVALID");
    EXPECT_EQ(spellName(27), "SPELL_FIREBALL");
    EXPECT_EQ(spellName(75), "SPELL_SUMMON_BAT");
    EXPECT_EQ(spellName(114), "SPELL_SUMMON_URCHIN_SHAMAN");
    EXPECT_EQ(spellName(136), "SPELL_TELEPORT_TO_MARKER");
    EXPECT_EQ(spellName(137), "");
    EXPECT_EQ(spellName(0xFFFFFFFF), "");

    EXPECT_EQ(spellId("SPELL_FIREBALL"), 27u);
    EXPECT_EQ(spellId("spell_fireball"), std::nullopt);
    EXPECT_EQ(spellId("SPELL_MARK"), 45u);
    EXPECT_EQ(spellId("SPELL_MARK_1"), 46u);
    EXPECT_EQ(spellId("SPELL_INVALID"), 0u);
    EXPECT_EQ(spellId("SPELL_MAR"), std::nullopt);
    EXPECT_EQ(spellId(""), std::nullopt);
    EXPECT_EQ(spellId("ZZZ"), std::nullopt);

    // Every name maps back to its own id, and the names are distinct.
    std::set<std::string_view> distinct(spellNames.begin(), spellNames.end());
    EXPECT_EQ(distinct.size(), spellCount);
    for (std::uint32_t id = 0; id < spellCount; ++id)
        EXPECT_EQ(spellId(spellNames[id]), id) << spellNames[id];
    EXPECT_TRUE(std::is_sorted(sortedSpellNames.begin(), sortedSpellNames.end(),
                               [](const auto& a, const auto& b) { return a.name < b.name; }));
}

TEST(ThingSpells, FieldGuide) {
    EXPECT_EQ(guideNames[0], "Bat");
    EXPECT_EQ(guideNames[23], "Spider");
    EXPECT_EQ(guideNames[39], "UrchinShaman");
    auto spider = guideCompanions(24);
    EXPECT_EQ(std::vector<std::uint32_t>(spider.begin(), spider.end()), (std::vector<std::uint32_t>{7, 8, 25, 26}));
    EXPECT_TRUE(guideCompanions(7).empty());
    EXPECT_TRUE(guideCompanions(0).empty());
    EXPECT_TRUE(guideCompanions(41).empty());
}

} // namespace
} // namespace qor::things
