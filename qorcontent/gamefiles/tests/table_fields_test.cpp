#include "qorcontent/gamefiles/table_fields.h"
#include "qorcontent/gamefiles/record_fields.h"

#include "qorcontent/gamefiles/tests/record_files.h"

#include "qor/audio/sound_names.h"
#include "testdata/fixture_game.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace videotools::content;
using namespace records_test;

namespace {

std::vector<std::string> labels(const std::vector<FieldRow>& rows) {
    std::vector<std::string> out;
    for (const FieldRow& r : rows)
        out.push_back(r.label);
    return out;
}

// The value of the first row of that label, or "(no row)".
std::string value(const std::vector<FieldRow>& rows, std::string_view label) {
    for (const FieldRow& r : rows)
        if (r.label == label)
            return r.value;
    return "(no row)";
}

const FieldRow* row(const std::vector<FieldRow>& rows, std::string_view label) {
    for (const FieldRow& r : rows)
        if (r.label == label)
            return &r;
    return nullptr;
}

std::vector<FieldRow> fields(const GameFiles& files, TableType table, RecordKind kind, std::uint32_t id) {
    return recordFields(files, {table, kind, id});
}

TEST(TableFields, WeaponAndArmourDefinitions) {
    GameFiles files;
    setModifiers(files,
                 "WEAPON_DEFINITIONS\nSword\nCOLOR1 = 1 2 3;\nCOLOR6 = 4 5 6;\nMATERIAL = COLOR3;\n"
                 "DESC = Weapon:Sword;\nDAMAGE_MIN = 4;\nDAMAGE_COEFFICIENT = 0.5;\nREQUIRED_STRENGTH = 12;\n"
                 "RANGE = 2;\nDURABILITY = 80;\nEND\n"
                 "Club\nCLASSUSE = WARRIOR+CONJURER;\nEND\nEND\n"
                 "ARMOR_DEFINITIONS\nHelm\nARMOR_VALUE = 3.5;\nDURABILITY = -1;\nDESC = Armor:Helm;\nEND\nEND\n");
    setStrings(files, {{"weapon:sword", {{u"A sword", ""}}}});
    const auto sword = fields(files, TableType::Modifiers, RecordKind::Weapon, 0);
    EXPECT_EQ(labels(sword), (std::vector<std::string>{
                                 "COLOR1", "COLOR2", "COLOR3", "COLOR4", "COLOR5", "COLOR6", "EFFECTIVENESS",
                                 "MATERIAL", "PRIMARYENCHANTMENT", "SECONDARYENCHANTMENT", "CLASSUSE", "DESC",
                                 "DAMAGE_MIN", "DAMAGE_COEFFICIENT", "REQUIRED_STRENGTH", "RANGE", "DURABILITY"}));
    EXPECT_EQ(value(sword, "COLOR1"), "1 2 3");
    EXPECT_EQ(value(sword, "COLOR2"), "0 0 0");
    EXPECT_EQ(value(sword, "COLOR6"), "4 5 6");
    EXPECT_EQ(value(sword, "MATERIAL"), "COLOR3");
    EXPECT_EQ(value(sword, "EFFECTIVENESS"), "none");
    EXPECT_EQ(value(sword, "CLASSUSE"), "anyone");
    EXPECT_EQ(value(sword, "DESC"), "Weapon:Sword");
    EXPECT_EQ(row(sword, "DESC")->note, "A sword");
    EXPECT_EQ(value(sword, "DAMAGE_COEFFICIENT"), "0.5");
    EXPECT_EQ(value(sword, "RANGE"), "2");
    EXPECT_EQ(value(sword, "DURABILITY"), "80");
    for (const FieldRow& r : sword) {
        if (r.label != "DESC") {
            EXPECT_TRUE(r.note.empty()) << r.label;
        }
    }
    EXPECT_EQ(value(fields(files, TableType::Modifiers, RecordKind::Weapon, 1), "CLASSUSE"), "5");

    const auto helm = fields(files, TableType::Modifiers, RecordKind::Armour, 0);
    EXPECT_EQ(helm.size(), 14u);
    EXPECT_EQ(value(helm, "ARMOR_VALUE"), "3.5");
    EXPECT_EQ(value(helm, "DURABILITY"), "-1");
    EXPECT_EQ(row(helm, "DESC")->note, "Armor:Helm");
    for (const char* weaponOnly : {"DAMAGE_MIN", "DAMAGE_COEFFICIENT", "REQUIRED_STRENGTH", "RANGE"})
        EXPECT_EQ(row(helm, weaponOnly), nullptr) << weaponOnly;
    EXPECT_EQ(row(sword, "ARMOR_VALUE"), nullptr);

    EXPECT_TRUE(fields(files, TableType::Modifiers, RecordKind::Weapon, 2).empty());
    EXPECT_TRUE(fields(files, TableType::Modifiers, RecordKind::Armour, 1).empty());
}

TEST(TableFields, Modifiers) {
    GameFiles files;
    setModifiers(
        files,
        "MATERIAL\nSteel\nCOLOR = 9 8 7;\nDESC = Mat:Steel;\nSECONDARYDESC = Mat:Two;\n"
        "ALLOWED_WEAPONS = 0x3F;\nALLOWED_ARMOR = 0;\nALLOWED_POSITION = PRIMARY+SECONDARY;\nWORTH = -17;\nEND\n"
        "Iron\nDESC = Mat:Iron;\nEND\nEND\n");
    const auto steel = fields(files, TableType::Modifiers, RecordKind::Modifier, 0);
    ASSERT_FALSE(steel.empty());
    EXPECT_EQ(value(steel, "Section"), "MATERIAL");
    EXPECT_EQ(value(steel, "Id"), "0");
    EXPECT_EQ(row(steel, "Id")->note,
              "The number items carry for it (network and saves): its place among all modifiers.");
    EXPECT_EQ(value(steel, "COLOR"), "9 8 7");
    EXPECT_EQ(value(steel, "SECONDARYDESC"), "Mat:Two");
    EXPECT_EQ(row(steel, "IDENTIFYDESC"), nullptr);
    EXPECT_EQ(value(steel, "WORTH"), "-17");
    EXPECT_EQ(value(steel, "ALLOWED_ARMOR"), "0x0");
    EXPECT_EQ(value(steel, "ALLOWED_POSITION"), "3");

    const auto iron = fields(files, TableType::Modifiers, RecordKind::Modifier, 1);
    EXPECT_EQ(labels(iron), (std::vector<std::string>{"Section", "Id", "COLOR", "DESC", "ALLOWED_WEAPONS",
                                                      "ALLOWED_ARMOR", "ALLOWED_POSITION", "WORTH"}));
    EXPECT_EQ(value(iron, "Id"), "1");
    EXPECT_TRUE(fields(files, TableType::Modifiers, RecordKind::Modifier, 2).empty());
}

TEST(TableFields, EffectsInTheOrderOfTheirNames) {
    GameFiles files;
    files.modifiers.emplace();
    qor::things::Modifier modifier;
    modifier.name = "Fire";
    modifier.section = "ENCHANTMENT";
    modifier.amounts = {{"ATTACK", 2.5f}, {"ARMOR", 1.0f}, {"Zed", 0.25f}};
    files.modifiers->modifiers.push_back(modifier);
    std::vector<std::string> effects;
    for (const FieldRow& r : fields(files, TableType::Modifiers, RecordKind::Modifier, 0))
        if (r.label == "Effect")
            effects.push_back(r.value);
    EXPECT_EQ(effects, (std::vector<std::string>{"ARMOR 1", "ATTACK 2.5", "Zed 0.25"}));
}

TEST(TableFields, TuningEntries) {
    GameFiles files;
    setGameData(files, "Speed = 0.5;\nSOLO Triple = 1 2 3.25;\nARENA Empty = ;\nBoth = 2;\n");
    const std::string help =
        "SOLO lines are for the solo game, ARENA lines for network games, unprefixed lines for both.";
    const auto one = fields(files, TableType::GameData, RecordKind::Tuning, 0);
    EXPECT_EQ(labels(one), (std::vector<std::string>{"Name", "Game", "Value"}));
    EXPECT_EQ(value(one, "Game"), "both");
    EXPECT_EQ(row(one, "Game")->note, help);
    EXPECT_EQ(value(one, "Value"), "0.5");
    const auto three = fields(files, TableType::GameData, RecordKind::Tuning, 1);
    EXPECT_EQ(labels(three), (std::vector<std::string>{"Name", "Game", "Value 1", "Value 2", "Value 3"}));
    EXPECT_EQ(value(three, "Game"), "SOLO");
    EXPECT_EQ(value(three, "Value 3"), "3.25");
    const auto empty = fields(files, TableType::GameData, RecordKind::Tuning, 2);
    EXPECT_EQ(labels(empty), (std::vector<std::string>{"Name", "Game"}));
    EXPECT_EQ(value(empty, "Game"), "ARENA");
    EXPECT_EQ(value(fields(files, TableType::GameData, RecordKind::Tuning, 3), "Value"), "2");
    EXPECT_TRUE(fields(files, TableType::GameData, RecordKind::Tuning, 4).empty());
}

TEST(TableFields, MonstersSoloBesideArena) {
    GameFiles files;
    setMonsters(files,
                "Same\nHEALTH 100\nEND\n"
                "Split\nHEALTH 100\nARENA HEALTH 120\nEND\n"
                "SOLO SoloOnly\nHEALTH 100\nEND\n");
    struct Case {
        std::uint32_t id;
        const char* health;
    };
    for (const Case& c : {Case{0, "100"}, Case{1, "solo 100   arena 120"}}) {
        const auto rows = fields(files, TableType::Monsters, RecordKind::Monster, c.id);
        ASSERT_EQ(rows.size(), 29u);
        EXPECT_EQ(value(rows, "HEALTH"), c.health);
    }
    // A record missing from one reading.
    files.arenaMonsters.emplace();
    EXPECT_EQ(value(fields(files, TableType::Monsters, RecordKind::Monster, 0), "HEALTH"), "solo 100   arena -");
    // Every row shows "-" without monster.bin, and past its end.
    GameFiles none;
    for (const GameFiles* f : {&none, &files}) {
        const auto rows = fields(*f, TableType::Monsters, RecordKind::Monster, 99);
        ASSERT_EQ(rows.size(), 29u);
        for (const FieldRow& r : rows)
            EXPECT_EQ(r.value, "-") << r.label;
    }
}

TEST(TableFields, FixtureOgre) {
    qor::testdata::TempFolder folder("qor-table-fields");
    qor::testdata::writeFixtureGame(folder.path());
    const GameFiles files = GameFiles::load({folder.path(), {}, {}});
    ASSERT_TRUE(files.soloMonsters);
    std::uint32_t ogre = 0;
    while (ogre < files.soloMonsters->records.size() && files.soloMonsters->records[ogre].name != "Ogre")
        ++ogre;
    const auto rows = fields(files, TableType::Monsters, RecordKind::Monster, ogre);
    ASSERT_EQ(rows.size(), 29u);
    EXPECT_EQ(value(rows, "HEALTH"), "solo 30   arena 50");
    EXPECT_EQ(value(rows, "MISSILE_NAME"), "NULL");
}

TEST(TableFields, SoundSets) {
    GameFiles files;
    setSoundSets(files, "Bat\nDIE_SOUND BarrelBreak\nEND\n");
    files.soundSets->records[0].sounds[1] = 1;
    files.soundSets->records[0].sounds[18] = 1023;
    const auto rows = fields(files, TableType::SoundSets, RecordKind::SoundSet, 0);
    EXPECT_EQ(labels(rows),
              (std::vector<std::string>{"LISTEN_SOUND", "TAUNT_SOUND", "THREATEN_SOUND", "IDLE_SOUND", "ENGAGE_SOUND",
                                        "MELEE_ATTACK_INIT_SOUND", "MELEE_ATTACK_SOUND", "MELEE_ATTACK_HITTING_SOUND",
                                        "MELEE_ATTACK_MISSING_SOUND", "MISSILE_ATTACK_INIT_SOUND",
                                        "MISSILE_ATTACK_SOUND", "FLEE_SOUND", "RETREAT_SOUND", "SPELL_INIT_SOUND",
                                        "DIE_SOUND", "INJURED_SOUND", "RECOGNIZE_SOUND", "MOVE_SOUND"}));
    EXPECT_EQ(value(rows, "LISTEN_SOUND"), std::string(qor::audio::soundName(1)));
    EXPECT_EQ(value(rows, "TAUNT_SOUND"), "none");
    EXPECT_EQ(value(rows, "DIE_SOUND"), "BarrelBreak");
    EXPECT_EQ(value(rows, "MOVE_SOUND"), "#1023");
    EXPECT_TRUE(fields(files, TableType::SoundSets, RecordKind::SoundSet, 1).empty());
}

TEST(TableFields, Strings) {
    GameFiles files;
    setStrings(
        files,
        {{"Menu:One", {{u"Caf\u00e9", ""}}}, {"Menu:Two", {{u"first", "hello1"}, {u"second", ""}}}, {"Menu:None", {}}});
    const auto one = fields(files, TableType::Strings, RecordKind::String, 0);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[0].label, "Label");
    EXPECT_EQ(one[0].value, "Menu:One");
    EXPECT_EQ(one[1].label, "Text");
    EXPECT_EQ(one[1].value, "Caf\xC3\xA9");
    const auto two = fields(files, TableType::Strings, RecordKind::String, 1);
    EXPECT_EQ(labels(two), (std::vector<std::string>{"Label", "Variant 1", "Speech file", "Variant 2"}));
    EXPECT_EQ(two[2].value, "hello1");
    EXPECT_EQ(labels(fields(files, TableType::Strings, RecordKind::String, 2)), std::vector<std::string>{"Label"});
    EXPECT_TRUE(fields(files, TableType::Strings, RecordKind::String, 3).empty());
}

std::vector<std::string> sampleRowsOf(const GameFiles& files, std::uint32_t id) {
    std::vector<std::string> out;
    for (const FieldRow& r : fields(files, TableType::Audio, RecordKind::Audio, id))
        out.push_back(r.label + ": " + r.value + (r.note.empty() ? "" : " | " + r.note));
    return out;
}

TEST(TableFields, SampleLengthAndLoudness) {
    qor::testdata::TempFolder folder;
    GameFiles files;
    std::vector<std::int16_t> stereo(44100, 1000);
    setAudio(files, folder,
             {{"a_loud", 22050, 4, 0, pcmBytes({-32768, 0}), {}},
              {"b_silent", 11025, 4, 0, pcmBytes(std::vector<std::int16_t>(100, 0)), {}},
              {"c_stereo", 22050, 5, 0, pcmBytes(stereo), {}},
              {"d_bytes", 8000, 0, 0, {0x80, 0x80, 0xFF}, {}},
              {"e_past", 22050, 4, 0, pcmBytes({1, 2}), 4000},
              {"f_adpcm", 22050, 8 | 1, 36, {}, {}}});
    EXPECT_EQ(sampleRowsOf(files, 0),
              (std::vector<std::string>{"Name: a_loud", "Rate: 22050 Hz", "Channels: 1", "Format: 16-bit PCM",
                                        "Size: 4 bytes", "Length: 0.00 s",
                                        "Loudness: peak 0.0 dB, RMS -3.0 dB | Full scale is 0 dB."}));
    EXPECT_EQ(sampleRowsOf(files, 1).back(), "Loudness: peak -120.0 dB, RMS -120.0 dB | Full scale is 0 dB.");
    const auto stereoRows = sampleRowsOf(files, 2);
    EXPECT_EQ(stereoRows[2], "Channels: 2");
    EXPECT_EQ(stereoRows[5], "Length: 1.00 s");
    EXPECT_EQ(sampleRowsOf(files, 3)[3], "Format: 8-bit PCM");
    const auto past = sampleRowsOf(files, 4);
    ASSERT_EQ(past.size(), 6u);
    EXPECT_EQ(past[4], "Size: 4000 bytes");
    EXPECT_EQ(past[5], "Loudness: can't decode: Audio.bag: sample e_past runs past the end of the file");
    const auto adpcm = sampleRowsOf(files, 5);
    EXPECT_EQ(adpcm[3], "Format: IMA ADPCM, 36-byte blocks");
    EXPECT_EQ(adpcm[2], "Channels: 2");
    EXPECT_TRUE(fields(files, TableType::Audio, RecordKind::Audio, 6).empty());
    files.audio.reset();
    EXPECT_TRUE(fields(files, TableType::Audio, RecordKind::Audio, 0).empty());
}

TEST(TableFields, AHugeSampleIsNotDecoded) {
    qor::testdata::TempFolder folder;
    GameFiles files;
    // The index claims more than the bag holds: had the sample been decoded,
    // its row would say so.
    setAudio(files, folder,
             {{"huge", 22050, 8, 512, {1, 2, 3}, kMaxMeasuredSampleBytes + 1},
              {"edge", 22050, 4, 0, {1, 2, 3}, kMaxMeasuredSampleBytes}});
    const auto huge = sampleRowsOf(files, 1);
    ASSERT_EQ(huge.size(), 6u);
    EXPECT_EQ(huge[5], "Loudness: not measured (a sample of 16777217 bytes)");
    const auto edge = sampleRowsOf(files, 0);
    ASSERT_EQ(edge.size(), 6u);
    EXPECT_EQ(edge[5].rfind("Loudness: can't decode: ", 0), 0u) << edge[5];
}

TEST(TableFields, LoudnessText) {
    EXPECT_EQ(loudnessText({}), "peak -120.0 dB, RMS -120.0 dB");
    EXPECT_EQ(loudnessText({32767, -32767}), "peak 0.0 dB, RMS 0.0 dB");
    EXPECT_EQ(loudnessText({16384, -16384}), "peak -6.0 dB, RMS -6.0 dB");
    EXPECT_EQ(loudnessText({3277, 0, 0, 0}), "peak -20.0 dB, RMS -26.0 dB");
}

} // namespace
