#include "qorcontent/gamefiles/record_fields.h"

#include "qorcontent/gamefiles/display_text.h"
#include "qorcontent/gamefiles/tests/record_files.h"

#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace videotools::content;
using namespace records_test;
namespace things = qor::things;

namespace {

struct Row {
    std::string label;
    std::string value;
    std::string note = {};
    FieldRow::Kind kind = FieldRow::Plain;
    std::vector<std::string> files = {};
};

void expectRows(const std::vector<FieldRow>& got, const std::vector<Row>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].label);
        EXPECT_EQ(got[i].label, want[i].label);
        EXPECT_EQ(got[i].value, want[i].value);
        EXPECT_EQ(got[i].note, want[i].note);
        EXPECT_EQ(got[i].kind, want[i].kind);
        EXPECT_EQ(got[i].files, want[i].files);
    }
}

things::ImageRef image(std::int32_t index, std::string name = {}) {
    return things::ImageRef{index, 0, std::move(name)};
}

RecordRef ref(RecordKind kind, std::uint32_t id) {
    return {TableType::Things, kind, id};
}

// One record of each kind of thing.bin, with the values the cases show.
GameFiles thingFiles() {
    qor::testdata::ThingDbBuilder db;
    things::ThingType& type =
        db.addType("Goblin", {"CLASS = MONSTER", "IMMOBILE", "  HEALTH   =  40 ", "SPEECH = a=b", "", "\tKEY\t=\t"});
    type.draw = things::DrawRecord{"MonsterDraw", std::vector<std::uint8_t>(17)};
    type.menuIcon = image(12);
    type.prettyImage = image(-1, "Pretty");
    db.addType("Plain");

    things::SpellRecord& spell = db.addSpell(1, 30);
    spell.price = 1500;
    spell.phonemes = {things::Phoneme::Up, things::Phoneme::UpLeft, things::Phoneme::DownRight};
    spell.flags = 0x2A;
    spell.title = "SPELL:Title";
    spell.description = "SPELL:Missing";
    spell.icon = image(5);
    spell.iconEnabled = image(-1);
    spell.castSound = "Cast";
    spell.onSound = "";
    spell.offSound = "NULL";
    db.addSpell(2).description.clear();

    things::AbilityRecord& ability = db.addAbility("ABILITY_WARCRY");
    ability.title = "ABIL:Title";
    ability.icons = {image(1), image(-1, "Two"), image(-1)};
    ability.abilitySounds = {"S1", "S2", "S3"};

    things::SoundRecord& sound = db.addSound("Hit", {"hit1.wav", "sub/Hit2.WAV"});
    sound.volume = 80;
    sound.range = -1;
    sound.hearing = 300;
    sound.maxInstances = -2;
    sound.pitchLow = -10;
    sound.pitchHigh = 25;
    sound.priority = 3;

    db.addSoundOverride("OnlyVolume").volume = 50;
    things::SoundOverrideRecord& full = db.addSoundOverride("Full");
    full.priority = 1;
    full.flags = 200;
    full.volume = 90;
    full.maxInstances = 4;
    full.loops = 2;
    full.pitch = {static_cast<std::uint8_t>(-5), 7};
    full.samples = std::vector<std::string>{"x.wav"};
    full.delay = {{100, 2500}};
    full.range = -3;
    full.hearing = 0xFFFF;

    things::FloorRecord& floor = db.addFloor("Grass", 2, 3, 1, 1);
    floor.minimapColour = {10, 200, 30};
    floor.material = 0x1F;
    floor.flags = 0;
    things::EdgeRecord& edge = db.addEdge("Border", 1, 2, 2, 1);
    edge.material = 0xAB;
    edge.flags = 5;
    things::WallRecord& wall = db.addWall("Stone", 5, 250, 1);
    wall.material = 0x10;
    wall.debris = {"Rubble", "Dust"};
    wall.openSound = "Open";
    wall.breakSound = "Crash";
    wall.randomVariations = 3;
    wall.directions[0] = std::vector<things::WallVariant>(3);
    wall.directions[4] = std::vector<things::WallVariant>(2);

    db.addNamedImage("Spark", image(60));
    things::Animation animation;
    animation.kindName = "Loop";
    animation.frameDelay = 4;
    animation.frames = {image(1), image(2), image(3)};
    db.addNamedAnimation("Birdies", animation);
    db.db.images.push_back(things::ImageRecord{"Neither", std::nullopt, std::nullopt});

    GameFiles files;
    files.things = db.db;
    setStrings(files, {{"spell:title", {{u"Fire ball", ""}}}, {"ABIL:Title", {{u"War cry", ""}}}});
    return files;
}

TEST(RecordFields, ThingType) {
    const GameFiles files = thingFiles();
    expectRows(recordFields(files, ref(RecordKind::Type, 0)),
               {{"Type id", "1", "The number maps and the network use for this type: its place in thing.bin."},
                {"CLASS", "MONSTER"},
                {"IMMOBILE", "(set)"},
                {"HEALTH", "40"},
                {"SPEECH", "a=b"},
                {"", "(set)"},
                {"KEY", ""},
                {"DRAW", "MonsterDraw (17 bytes)"},
                {"MENUICON", "#12"},
                {"PRETTYIMAGE", "Pretty"}});
    expectRows(recordFields(files, ref(RecordKind::Type, 1)),
               {{"Type id", "2", "The number maps and the network use for this type: its place in thing.bin."}});
}

TEST(RecordFields, SpellAndAbility) {
    const GameFiles files = thingFiles();
    expectRows(recordFields(files, ref(RecordKind::Spell, 0)), {{"Id", std::string(things::spellName(1))},
                                                                {"Mana cost", "30"},
                                                                {"Price", "1500"},
                                                                {"Phonemes", "1 0 8"},
                                                                {"Flags", "0x2A"},
                                                                {"Title", "SPELL:Title", "Fire ball"},
                                                                {"Description", "SPELL:Missing", "SPELL:Missing"},
                                                                {"Icon", "#5"},
                                                                {"Icon (enabled)", "none"},
                                                                {"Cast sound", "Cast", "", FieldRow::Sound},
                                                                {"On sound", "", "", FieldRow::Sound},
                                                                {"Off sound", "NULL", "", FieldRow::Sound}});
    const std::vector<FieldRow> second = recordFields(files, ref(RecordKind::Spell, 1));
    ASSERT_EQ(second.size(), 12u);
    EXPECT_EQ(second[3].value, "none");
    EXPECT_EQ(second[4].value, "0x0");
    EXPECT_EQ(second[6].value, "");
    EXPECT_EQ(second[6].note, ""); // an empty key has no text

    expectRows(recordFields(files, ref(RecordKind::Ability, 0)), {{"Name", "ABILITY_WARCRY"},
                                                                  {"Title", "ABIL:Title", "War cry"},
                                                                  {"Description", "", ""},
                                                                  {"Icon 1", "#1"},
                                                                  {"Sound 1", "S1", "", FieldRow::Sound},
                                                                  {"Icon 2", "Two"},
                                                                  {"Sound 2", "S2", "", FieldRow::Sound},
                                                                  {"Icon 3", "none"},
                                                                  {"Sound 3", "S3", "", FieldRow::Sound}});

    // Without a string table a key's help is the key itself.
    GameFiles bare = thingFiles();
    bare.strings.reset();
    EXPECT_EQ(recordFields(bare, ref(RecordKind::Spell, 0))[5].note, "SPELL:Title");
    EXPECT_EQ(recordFields(bare, ref(RecordKind::Spell, 1))[6].note, "");
}

TEST(RecordFields, SoundEventAndAvnt) {
    const GameFiles files = thingFiles();
    expectRows(recordFields(files, ref(RecordKind::SoundEvent, 0)),
               {{"Volume", "80%"},
                {"Range", "-1", "In 15-unit steps; 0 or less keeps the default 600 units."},
                {"Hearing", "300"},
                {"Max instances", "-2", "Voices at once, 0 = no limit."},
                {"Pitch", "-10 .. 25", "Playback-rate percent added to 100, picked per play."},
                {"Priority", "3"},
                {"Files", "hit1.wav, sub/Hit2.WAV", "", FieldRow::Files, {"hit1", "Hit2"}}});
    expectRows(recordFields(files, ref(RecordKind::Avnt, 0)), {{"Volume", "50"}});
    expectRows(recordFields(files, ref(RecordKind::Avnt, 1)), {{"Priority", "1"},
                                                               {"Flags", "200"},
                                                               {"Volume", "90"},
                                                               {"Max instances", "4"},
                                                               {"Loops", "2"},
                                                               {"Pitch", "-5 .. 7"},
                                                               {"Files", "x.wav", "", FieldRow::Files, {"x"}},
                                                               {"Delay", "100 .. 2500 ms"},
                                                               {"Range", "-3"},
                                                               {"Hearing", "-1"}});
}

TEST(RecordFields, TilesWallsAndImages) {
    const GameFiles files = thingFiles();
    expectRows(recordFields(files, ref(RecordKind::Floor, 0)),
               {{"Index", "0", "Maps' floor tiles name the floor by this number."},
                {"Minimap colour", "10 200 30"},
                {"Material", "0x1F"},
                {"Flags", "0x0"},
                {"Columns x rows", "2 x 3"},
                {"Frames", "1"},
                {"Images", "6"}});
    expectRows(recordFields(files, ref(RecordKind::Edge, 0)), {{"Index", "0"},
                                                               {"Material", "0xAB"},
                                                               {"Flags", "0x5"},
                                                               {"Columns x rows", "1 x 2"},
                                                               {"Frames", "2"},
                                                               {"Images", "12"}});
    expectRows(recordFields(files, ref(RecordKind::Wall, 0)),
               {{"Index", "0", "Maps' walls name the material by this number."},
                {"Flags", "0x5", "1 blocks sight, 2 ignored by the line trace, 4 see-through and sprite-sorted."},
                {"Material", "0x10"},
                {"Health", "250"},
                {"Debris", "Rubble, Dust"},
                {"Open sound", "Open", "", FieldRow::Sound},
                {"Close sound", "", "", FieldRow::Sound},
                {"Break sound", "Crash", "", FieldRow::Sound},
                {"Random variations", "3"},
                {"Variants", "5"}});
    expectRows(recordFields(files, ref(RecordKind::NamedImage, 0)), {{"Image", "#60"}});
    expectRows(recordFields(files, ref(RecordKind::NamedImage, 1)),
               {{"Kind", "Loop"}, {"Frame delay", "4"}, {"Frames", "3"}});
    EXPECT_TRUE(recordFields(files, ref(RecordKind::NamedImage, 2)).empty());
}

TEST(RecordFields, NothingPastATableOrWithoutIt) {
    const GameFiles files = thingFiles();
    const things::ThingDb& db = *files.things;
    const struct {
        RecordKind kind;
        std::size_t size;
    } kinds[] = {{RecordKind::Type, db.types.size()},          {RecordKind::Spell, db.spells.size()},
                 {RecordKind::Ability, db.abilities.size()},   {RecordKind::SoundEvent, db.sounds.size()},
                 {RecordKind::Avnt, db.soundOverrides.size()}, {RecordKind::Floor, db.floors.size()},
                 {RecordKind::Edge, db.edges.size()},          {RecordKind::Wall, db.walls.size()},
                 {RecordKind::NamedImage, db.images.size()}};
    GameFiles none;
    for (const auto& k : kinds) {
        SCOPED_TRACE(static_cast<int>(k.kind));
        EXPECT_FALSE(recordFields(files, ref(k.kind, 0)).empty());
        EXPECT_TRUE(recordFields(files, ref(k.kind, static_cast<std::uint32_t>(k.size))).empty());
        EXPECT_TRUE(recordFields(files, ref(k.kind, 0xFFFFFFFFu)).empty());
        EXPECT_TRUE(recordFields(none, ref(k.kind, 0)).empty());
    }
    for (const RecordKind kind :
         {RecordKind::File, RecordKind::ImageView, static_cast<RecordKind>(19), static_cast<RecordKind>(255)})
        EXPECT_TRUE(recordFields(files, ref(kind, 0)).empty());
}

TEST(RecordFields, BytesThatAreNoTextAreShownAsText) {
    qor::testdata::ThingDbBuilder db;
    db.addType("Bad\xFF", {"KEY\xC3 = value\xE2\x82", "\xF5"});
    db.addSound("S\x80", {"a\xFF.wav"});
    GameFiles files;
    files.things = db.db;
    for (const RecordKind kind : {RecordKind::Type, RecordKind::SoundEvent})
        for (const FieldRow& row : recordFields(files, ref(kind, 0))) {
            EXPECT_TRUE(isValidUtf8(row.label) && isValidUtf8(row.value) && isValidUtf8(row.note)) << row.label;
            for (const std::string& f : row.files)
                EXPECT_TRUE(isValidUtf8(f));
        }
    EXPECT_EQ(recordFields(files, ref(RecordKind::Type, 0))[1].label, "KEY\xEF\xBF\xBD");
}

} // namespace
