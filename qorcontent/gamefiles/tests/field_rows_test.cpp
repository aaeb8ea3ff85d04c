#include "qorcontent/gamefiles/field_rows.h"

#include "qor/audio/sound_names.h"
#include "testdata/string_table_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace videotools::content;
using qor::things::MonsterRecord;

namespace {

TEST(FieldRows, JoinText) {
    EXPECT_EQ(joinText({"", "a", "", "b"}, ", "), "a, , b");
    EXPECT_EQ(joinText({}, ", "), "");
    EXPECT_EQ(joinText({"only"}, ", "), "only");
    EXPECT_EQ(joinText({"", ""}, "|"), "");
}

TEST(FieldRows, NumbersInTheirShortestForm) {
    struct Case {
        float value;
        const char* text;
    };
    for (const Case& c : {Case{2.0f, "2"}, Case{0.5f, "0.5"}, Case{100000.0f, "1e+05"}, Case{0.00001f, "1e-05"},
                          Case{1234.5f, "1234.5"}, Case{-3.25f, "-3.25"}, Case{0.1f, "0.1"}, Case{0.0f, "0"},
                          Case{123456.0f, "123456"}, Case{1.5e-7f, "1.5e-07"}, Case{3e38f, "3e+38"}})
        EXPECT_EQ(floatText(c.value), c.text) << c.text;
    EXPECT_EQ(joinNumbers({}), "");
    EXPECT_EQ(joinNumbers({1.0f, 0.5f}), "1, 0.5");
    EXPECT_EQ(joinNumbers({1.0f, 0.5f, 2.25f}), "1, 0.5, 2.25");
    EXPECT_EQ(joinNumbers({100000.0f}), "1e+05");
}

TEST(FieldRows, SoundText) {
    EXPECT_EQ(soundText(0), "none");
    EXPECT_EQ(soundText(1), std::string(qor::audio::soundName(1)));
    EXPECT_EQ(soundText(1022), std::string(qor::audio::soundName(1022)));
    EXPECT_EQ(soundText(1023), "#1023");
    EXPECT_EQ(soundText(-1), "#4294967295");
}

TEST(FieldRows, ImageText) {
    qor::things::ImageRef ref;
    ref.index = 0;
    ref.name = "Ignored";
    EXPECT_EQ(imageText(ref), "#0");
    ref.index = -1;
    ref.name = "Foo";
    EXPECT_EQ(imageText(ref), "Foo");
    ref.name.clear();
    EXPECT_EQ(imageText(ref), "none");
}

TEST(FieldRows, StringText) {
    qor::testdata::CsfWriter csf(3, 3, 2);
    csf.label("Menu:Title", 1).text(u"Caf\u00e9");
    csf.label("Menu:Broken", 1).text(std::u16string(1, char16_t(0xD800)));
    csf.label("Menu:None", 0);
    const qor::strings::StringTable table(csf.out.b.data(), csf.out.b.size());
    EXPECT_EQ(stringText(nullptr, "Menu:Title"), "Menu:Title");
    EXPECT_EQ(stringText(&table, ""), "");
    EXPECT_EQ(stringText(&table, "menu:title"), "Caf\xC3\xA9");
    EXPECT_EQ(stringText(&table, "Menu:Broken"), "\xEF\xBF\xBD");
    EXPECT_EQ(stringText(&table, "Menu:Missing"), "Menu:Missing");
    EXPECT_EQ(stringText(&table, "Menu:None"), "Menu:None");
}

TEST(FieldRows, WriterAppendsInOrder) {
    std::vector<FieldRow> rows;
    FieldRowWriter out(rows);
    out.add("HEALTH", "40", "how much it takes");
    out.addSound("Cast sound", "FireballCast");
    out.addIfSet("Range", std::optional<std::int16_t>{});
    out.addIfSet("Range", std::optional<std::int16_t>{-5});
    out.addIfSet("Volume", std::optional<std::uint8_t>{200});
    out.addIfSet("Volume", std::optional<std::uint8_t>{});
    out.addFiles({"Foo.wav", "sub/Bar.WAV"});
    out.addFiles({});
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].note, "how much it takes");
    EXPECT_EQ(rows[0].kind, FieldRow::Plain);
    EXPECT_EQ(rows[1].kind, FieldRow::Sound);
    EXPECT_EQ(rows[1].value, "FireballCast");
    EXPECT_TRUE(rows[1].note.empty());
    EXPECT_EQ(rows[2].label, "Range");
    EXPECT_EQ(rows[2].value, "-5");
    EXPECT_EQ(rows[3].value, "200");
    EXPECT_EQ(rows[4].label, "Files");
    EXPECT_EQ(rows[4].kind, FieldRow::Files);
    EXPECT_EQ(rows[4].value, "Foo.wav, sub/Bar.WAV");
    EXPECT_EQ(rows[4].files, (std::vector<std::string>{"Foo", "Bar"}));
    EXPECT_EQ(rows[5].kind, FieldRow::Files);
    EXPECT_EQ(rows[5].value, "");
    EXPECT_TRUE(rows[5].files.empty());
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(rows[i].files.empty());
}

const FieldRow& row(const std::vector<FieldRow>& rows, std::string_view label) {
    for (const FieldRow& r : rows)
        if (r.label == label)
            return r;
    static const FieldRow none;
    ADD_FAILURE() << "no row " << label;
    return none;
}

TEST(FieldRows, SoloAndArenaValues) {
    MonsterRecord solo;
    solo.name = "Ogre";
    solo.health = 40;
    solo.experience = 7;
    solo.status = 32;
    solo.runMultiplier = 1.5f;
    solo.dieFunction = "OgreDie";
    MonsterRecord arena = solo;
    arena.health = 60;
    arena.runMultiplier = 100000.0f;

    std::vector<FieldRow> rows;
    monsterRows(rows, &solo, &arena);
    ASSERT_EQ(rows.size(), 29u);
    EXPECT_EQ(row(rows, "HEALTH").value, "solo 40   arena 60");
    EXPECT_EQ(row(rows, "EXPERIENCE").value, "7");
    EXPECT_EQ(row(rows, "RUN_MULTIPLIER").value, "solo 1.5   arena 1e+05");
    EXPECT_EQ(row(rows, "STATUS").value, "0x20");
    EXPECT_EQ(row(rows, "MISSILE_NAME").value, "NULL");
    EXPECT_EQ(row(rows, "DIE_FUNCTION").value, "OgreDie");
    EXPECT_EQ(row(rows, "DEAD_FUNCTION").value, "");
    for (const FieldRow& r : rows) {
        EXPECT_EQ(r.kind, FieldRow::Plain);
        EXPECT_TRUE(r.note.empty());
    }

    rows.clear();
    monsterRows(rows, &solo, nullptr);
    EXPECT_EQ(row(rows, "HEALTH").value, "solo 40   arena -");
    EXPECT_EQ(row(rows, "STATUS").value, "solo 0x20   arena -");
    EXPECT_EQ(row(rows, "DEAD_FUNCTION").value, "solo    arena -");

    solo.status = 418;
    solo.missileName = "OgreAxe";
    rows.clear();
    monsterRows(rows, nullptr, &solo);
    EXPECT_EQ(row(rows, "STATUS").value, "solo -   arena 0x1A2");
    EXPECT_EQ(row(rows, "MISSILE_NAME").value, "solo -   arena OgreAxe");
}

TEST(FieldRows, MonsterRowsInKeyOrder) {
    std::vector<FieldRow> rows;
    monsterRows(rows, nullptr, nullptr);
    const std::vector<std::string> labels = {"EXPERIENCE",
                                             "HEALTH",
                                             "QUESTHEALTH",
                                             "SPEED",
                                             "RUN_MULTIPLIER",
                                             "RETREAT_RATIO",
                                             "RESUME_RATIO",
                                             "FLEE_RANGE",
                                             "STATUS",
                                             "MELEE_ATTACK_FRAME",
                                             "MELEE_ATTACK_RANGE",
                                             "MELEE_ATTACK_DAMAGE",
                                             "MELEE_ATTACK_IMPACT",
                                             "MELEE_ATTACK_DAMAGE_TYPE",
                                             "MELEE_ATTACK_MIN_DELAY",
                                             "MELEE_ATTACK_MAX_DELAY",
                                             "MELEE_ATTACK_POISON_CHANCE",
                                             "MELEE_ATTACK_POISON_STRENGTH",
                                             "MELEE_ATTACK_POISON_MAX",
                                             "MISSILE_NAME",
                                             "MISSILE_ATTACK_RANGE",
                                             "MISSILE_ATTACK_FRAME",
                                             "MISSILE_ATTACK_MIN_DELAY",
                                             "MISSILE_ATTACK_MAX_DELAY",
                                             "MOVE_SOUND_FRAME_A",
                                             "MOVE_SOUND_FRAME_B",
                                             "MELEE_STRIKE_FUNCTION",
                                             "DIE_FUNCTION",
                                             "DEAD_FUNCTION"};
    ASSERT_EQ(rows.size(), labels.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].label, labels[i]);
        EXPECT_EQ(rows[i].value, "-") << labels[i];
    }

    // Each row reads its own field.
    MonsterRecord m;
    m.experience = 1, m.health = 2, m.questHealth = 3, m.speed = 4, m.runMultiplier = 5, m.retreatRatio = 6;
    m.resumeRatio = 7, m.fleeRange = 8, m.status = 9, m.meleeAttackFrame = 10, m.meleeAttackRange = 11;
    m.meleeAttackDamage = 12, m.meleeAttackImpact = 13, m.meleeAttackDamageType = 14, m.meleeAttackMinDelay = 15;
    m.meleeAttackMaxDelay = 16, m.meleeAttackPoisonChance = 17, m.meleeAttackPoisonStrength = 18;
    m.meleeAttackPoisonMax = 19, m.missileName = "20", m.missileAttackRange = 21, m.missileAttackFrame = 22;
    m.missileAttackMinDelay = 23, m.missileAttackMaxDelay = 24, m.moveSoundFrameA = 25, m.moveSoundFrameB = 26;
    m.meleeStrikeFunction = "27", m.dieFunction = "28", m.deadFunction = "29";
    rows.clear();
    monsterRows(rows, &m, &m);
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].value, i + 1 == 9 ? "0x9" : std::to_string(i + 1)) << labels[i];
}

} // namespace
