#include "qorcontent/gamefiles/record_tree.h"

#include "qor/core/ascii_case.h"
#include "qorcontent/gamefiles/display_text.h"
#include "qorcontent/gamefiles/record_index.h"
#include "qorcontent/gamefiles/tests/record_files.h"

#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace videotools::content;
using namespace records_test;
namespace things = qor::things;

namespace {

std::vector<std::string> titles(const RecordIndex& index) {
    std::vector<std::string> out;
    for (const RecordTable& t : index.tables)
        out.push_back(t.title);
    return out;
}

std::vector<std::string> groupNames(const RecordTable& table) {
    std::vector<std::string> out;
    for (const RecordGroup& g : table.groups)
        out.push_back(g.name);
    return out;
}

const RecordTable& table(const RecordIndex& index, std::string_view title) {
    for (const RecordTable& t : index.tables)
        if (t.title == title)
            return t;
    ADD_FAILURE() << "no table " << title;
    static const RecordTable none;
    return none;
}

// The names of a group's records.
std::vector<std::string> members(const RecordTable& table, std::string_view group) {
    std::vector<std::string> out;
    for (const RecordGroup& g : table.groups)
        if (g.name == group)
            for (const std::uint32_t m : g.members)
                out.push_back(table.records.at(m).name);
    return out;
}

// Each record of a table with groups lies in exactly one of them.
void expectPartition(const RecordTable& table) {
    std::vector<int> seen(table.records.size(), 0);
    for (const RecordGroup& g : table.groups)
        for (const std::uint32_t m : g.members) {
            ASSERT_LT(m, table.records.size()) << table.title;
            ++seen[m];
        }
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], 1) << table.title << " record " << i;
}

const std::vector<std::string> kFileHeadings = {"Dialog", "Windows (.wnd)",   "Maps",  "Rules (.rul)", "Characters",
                                                "Mods",   "Map cycle / MOTD", "Fonts", "Palette"};

TEST(RecordTree, FixtureFolderHeadingsAndSections) {
    qor::testdata::TempFolder folder("qor-record-tree");
    qor::testdata::writeFixtureGame(folder.path());
    const GameFiles files = GameFiles::load({folder.path(), {}, folder / "mods"});
    ASSERT_TRUE(files.things && files.strings && files.soloMonsters && files.audio);
    const RecordIndex index = RecordIndex::build(files);

    std::vector<std::string> expected = {"Things",   "Spells",     "Abilities",    "Sound events",     "Floors",
                                         "Edges",    "Walls",      "Named images", "Weapons & armour", "Tuning",
                                         "Monsters", "Sound sets", "Strings",      "Images / HD",      "Audio"};
    expected.insert(expected.end(), kFileHeadings.begin(), kFileHeadings.end());
    EXPECT_EQ(titles(index), expected);
    for (const RecordTable& t : index.tables)
        EXPECT_TRUE(t.loaded) << t.title;

    const RecordTable& types = index.tables[0];
    EXPECT_EQ(types.records.size(), files.things->types.size());
    expectPartition(types);
    const std::vector<std::string> sections = groupNames(types);
    EXPECT_TRUE(std::is_sorted(sections.begin(), sections.end(), qor::lessIgnoringCase));
    EXPECT_NE(std::find(sections.begin(), sections.end(), "Monsters"), sections.end());
    expectPartition(table(index, "Strings"));
    const std::vector<std::string> stringSections = groupNames(table(index, "Strings"));
    EXPECT_TRUE(std::is_sorted(stringSections.begin(), stringSections.end(), qor::lessIgnoringCase));

    // Ogre's solo reading has its SOLO health.
    const auto ogre = index.find(RecordKind::Monster, "ogre");
    ASSERT_TRUE(ogre);
    EXPECT_EQ(index.record(*ogre)->detail, "30 health");
    EXPECT_EQ(index.record(*ogre)->table, TableType::Monsters);

    const RecordTable& views = table(index, "Images / HD");
    ASSERT_EQ(views.records.size(), 2u);
    EXPECT_EQ(views.records[0].name, "Images (video.bag and HD pack)");
    EXPECT_EQ(views.records[0].detail, "every image by index");
    EXPECT_EQ(views.records[1].name, "Sprites (by thing)");
    EXPECT_EQ(views.records[1].detail, "animations, as thing.bin draws them");
    EXPECT_EQ(views.records[1].kind, RecordKind::ImageView);

    EXPECT_EQ(table(index, "Maps").records.size(), files.maps.size());
    EXPECT_EQ(table(index, "Audio").records.size(), files.audio->entries.size());
    EXPECT_EQ(index.recordCount(), [&] {
        std::size_t n = 0;
        for (const RecordTable& t : index.tables)
            n += t.records.size();
        return n;
    }());
}

TEST(RecordTree, WithoutThingBin) {
    GameFiles files;
    FileStatus missing;
    missing.kind = TableType::Things;
    missing.error = "not found";
    files.status.push_back(missing);
    const RecordIndex index = RecordIndex::build(files);
    std::vector<std::string> expected = {"Things",     "Weapons & armour", "Tuning",      "Monsters",
                                         "Sound sets", "Strings",          "Images / HD", "Audio"};
    expected.insert(expected.end(), kFileHeadings.begin(), kFileHeadings.end());
    EXPECT_EQ(titles(index), expected);
    EXPECT_FALSE(index.tables[0].loaded);
    EXPECT_TRUE(index.tables[0].records.empty());
    EXPECT_TRUE(index.tables[0].groups.empty());
    EXPECT_TRUE(index.tables[1].loaded); // no report of its own
    EXPECT_EQ(index.recordCount(), 2u);  // the two image views
}

TEST(RecordTree, ThingSectionsByClass) {
    struct Case {
        std::uint32_t bits;
        const char* group;
    };
    const std::vector<Case> cases = {
        {0x4 | 0x2, "Players"},
        {0x1000000 | 0x1, "Weapons"},
        {0x800, "HOLE"},
        {0, "No class"},
        {0x2, "Monsters"},
        {0x2000000, "Armour"},
        {0x1000, "Wands"},
        {0x10, "Food & potions"},
        {0x1, "Missiles"},
        {0x80, "Doors"},
        {0x40, "Keys"},
        {0x100, "Books"},
        {0x20000, "Generators"},
        {0x20, "Exits"},
        {0x400, "Teleporters"},
        {0x4000, "Elevators"},
        {0x200, "Triggers"},
        {0x8000000, "Treasure"},
        {0x80000, "Lights"},
        {0x2000, "Fire"},
        {0x8, "Obstacles"},
        {0x400000, "Scenery"},
        {0x8000, "ELEVATOR_SHAFT"},
        {0x80000000u | 0x800, "HOLE"},
        {0x80000000u, "PICKUP"},
        {0x400000 | 0x8, "Obstacles"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(thingClassGroup(c.bits), c.group) << std::hex << c.bits;

    qor::testdata::ThingDbBuilder db;
    db.addTypeOfClass("Hero", "PLAYER + MONSTER");
    db.addTypeOfClass("Arrow", "MISSILE + WEAPON");
    db.addTypeOfClass("Pit", "HOLE");
    db.addType("Nothing", {"HEALTH = 3"});
    db.addTypeOfClass("apple", "FOOD");
    db.addTypeOfClass("Gate", "DOOR");
    GameFiles files;
    files.things = db.parsed();
    const RecordIndex index = RecordIndex::build(files);
    const RecordTable& types = index.tables[0];
    EXPECT_EQ(groupNames(types),
              (std::vector<std::string>{"Doors", "Food & potions", "HOLE", "No class", "Players", "Weapons"}));
    EXPECT_EQ(members(types, "Players"), std::vector<std::string>{"Hero"});
    EXPECT_EQ(members(types, "Weapons"), std::vector<std::string>{"Arrow"});
    EXPECT_EQ(members(types, "HOLE"), std::vector<std::string>{"Pit"});
    EXPECT_EQ(members(types, "No class"), std::vector<std::string>{"Nothing"});
    expectPartition(types);
}

TEST(RecordTree, ThingBinHeadingsNumbersAndPictures) {
    qor::testdata::ThingDbBuilder db;
    db.addTypeOfClass("First", "MONSTER").menuIcon = things::ImageRef{12, 0, ""};
    db.addType("Second").menuIcon = things::ImageRef{-1, 0, "ByName"};
    db.addFloor("Plain", 1, 1, 1, 40);
    db.addFloor("Bare", 1, 1, 1, 41).images.clear();
    db.addEdge("Border", 1, 1, 1, 50);
    db.addWall("Stone", 1, 0, 60);
    things::WallRecord& late = db.addWall("Late", 1, 0, 70);
    late.directions[3] = late.directions[0];
    late.directions[3][0][0].image.index = 71;
    late.directions[0].clear();
    db.addWall("Empty").directions[0].clear();
    db.addSound("Hit", {"a.wav", "b.wav"});
    db.addSoundOverride("Hit");
    db.addSpell(1, 25).icon = things::ImageRef{33, 0, ""};
    db.addAbility("ABILITY_WARCRY").icons[0] = things::ImageRef{44, 0, ""};
    db.addNamedImage("Spark", things::ImageRef{80, 0, ""});
    things::Animation animation;
    animation.frames = {things::ImageRef{81, 0, ""}, things::ImageRef{82, 0, ""}};
    db.addNamedAnimation("Birdies", animation);
    db.addNamedAnimation("NoFrames", things::Animation{});
    GameFiles files;
    files.things = db.db;
    files.things->buildIndex();
    const RecordIndex index = RecordIndex::build(files);

    struct Case {
        const char* table;
        std::size_t at;
        RecordKind kind;
        const char* name;
        const char* detail;
        std::int32_t image;
    };
    const std::vector<Case> cases = {
        {"Things", 0, RecordKind::Type, "First", "type 1", 12},
        {"Things", 1, RecordKind::Type, "Second", "type 2", -1},
        {"Spells", 0, RecordKind::Spell, things::spellName(1).data(), "25 mana", 33},
        {"Abilities", 0, RecordKind::Ability, "ABILITY_WARCRY", "", 44},
        {"Sound events", 0, RecordKind::SoundEvent, "Hit", "2 files", -1},
        {"Sound events", 1, RecordKind::Avnt, "Hit", "AVNT", -1},
        {"Floors", 0, RecordKind::Floor, "Plain", "floor 0", 40},
        {"Floors", 1, RecordKind::Floor, "Bare", "floor 1", -1},
        {"Edges", 0, RecordKind::Edge, "Border", "edge 0", 50},
        {"Walls", 0, RecordKind::Wall, "Stone", "wall 0", 60},
        {"Walls", 1, RecordKind::Wall, "Late", "wall 1", 71},
        {"Walls", 2, RecordKind::Wall, "Empty", "wall 2", -1},
        {"Named images", 0, RecordKind::NamedImage, "Spark", "image", 80},
        {"Named images", 1, RecordKind::NamedImage, "Birdies", "animation", 81},
        {"Named images", 2, RecordKind::NamedImage, "NoFrames", "animation", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + std::to_string(c.at));
        const RecordTable& t = table(index, c.table);
        ASSERT_LT(c.at, t.records.size());
        const Record& r = t.records[c.at];
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.table, TableType::Things);
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.detail, c.detail);
        EXPECT_EQ(r.image, c.image);
        EXPECT_TRUE(t.groups.empty() || std::string_view(c.table) == "Things");
    }
    // The sound event and its AVNT record share a name, not a reference.
    EXPECT_EQ(table(index, "Sound events").records[1].id, 0u);
    EXPECT_NE(index.record({TableType::Things, RecordKind::Avnt, 0}), nullptr);
}

TEST(RecordTree, WeaponsAndArmourInOrderOfFirstAppearance) {
    GameFiles files;
    setModifiers(files,
                 "ARMOR_DEFINITIONS\nHelm\nEND\nEND\n"
                 "WEAPON_DEFINITIONS\nSword\nEND\nAxe\nEND\nEND\n"
                 "MATERIAL\nSteel\nEND\nEND\n"
                 "EFFECTIVENESS\nFine\nEND\nEND\n"
                 "ENCHANTMENT\nFire\nEND\nEND\n"
                 "MATERIAL\nIron\nEND\nEND\n");
    const RecordIndex index = RecordIndex::build(files);
    const RecordTable& t = table(index, "Weapons & armour");
    EXPECT_EQ(groupNames(t),
              (std::vector<std::string>{"Weapons", "Armour", "Materials", "Effectiveness", "Enchantments"}));
    EXPECT_EQ(members(t, "Weapons"), (std::vector<std::string>{"Sword", "Axe"}));
    EXPECT_EQ(members(t, "Materials"), (std::vector<std::string>{"Steel", "Iron"}));
    expectPartition(t);
    ASSERT_EQ(t.records.size(), 7u);
    EXPECT_EQ(t.records[0].detail, "weapon");
    EXPECT_EQ(t.records[2].detail, "armour");
    EXPECT_EQ(t.records[2].kind, RecordKind::Armour);
    EXPECT_EQ(t.records[3].detail, "id 0");
    EXPECT_EQ(t.records[6].detail, "id 3");
    EXPECT_EQ(t.records[6].id, 3u);
}

TEST(RecordTree, OneTuningRecordPerName) {
    GameFiles files;
    setGameData(files, "Speed = 5 0.5;\nSOLO Speed = 3;\nARENA SPEED = 7;\nOther = ;\nspeed = 1;\nLast = 2;\n");
    const RecordIndex index = RecordIndex::build(files);
    const RecordTable& t = table(index, "Tuning");
    ASSERT_EQ(t.records.size(), 3u);
    EXPECT_EQ(t.records[0].name, "Speed");
    EXPECT_EQ(t.records[0].id, 0u);
    EXPECT_EQ(t.records[0].detail, "5, 0.5");
    EXPECT_EQ(t.records[1].name, "Other");
    EXPECT_EQ(t.records[1].detail, "");
    EXPECT_EQ(t.records[2].name, "Last");
    EXPECT_EQ(t.records[2].id, 5u);
    EXPECT_TRUE(t.groups.empty());
}

TEST(RecordTree, StringSectionsAndDetails) {
    const std::u16string sixty(60, u'a');
    const std::u16string sixtyOne(61, u'b');
    // A three-byte character at bytes 56 to 58.
    const std::u16string wide = std::u16string(56, u'c') + u"\u20AC" + std::u16string(5, u'd');
    GameFiles files;
    setStrings(files, {{"Menu:Sixty", {{sixty, ""}}},
                       {"Bare", {{sixtyOne, ""}}},
                       {"gui.wnd:Wide", {{wide, ""}}},
                       {"1st:None", {}},
                       {"menu:Two", {{u"Caf\u00e9", ""}, {u"second", ""}}}});
    const RecordIndex index = RecordIndex::build(files);
    const RecordTable& t = table(index, "Strings");
    EXPECT_EQ(groupNames(t), (std::vector<std::string>{"(no file)", "1st", "gui.wnd", "Menu", "menu"}));
    EXPECT_EQ(members(t, "(no file)"), std::vector<std::string>{"Bare"});
    expectPartition(t);
    ASSERT_EQ(t.records.size(), 5u);
    EXPECT_EQ(t.records[0].detail, std::string(60, 'a'));
    EXPECT_EQ(t.records[1].detail, std::string(57, 'b') + "...");
    EXPECT_EQ(t.records[2].detail, std::string(56, 'c') + "...");
    EXPECT_EQ(t.records[3].detail, "");
    EXPECT_EQ(t.records[4].detail, "Caf\xC3\xA9");
    for (const Record& r : t.records)
        EXPECT_TRUE(isValidUtf8(r.detail)) << r.name;
}

TEST(RecordTree, SampleDetails) {
    qor::testdata::TempFolder folder;
    GameFiles files;
    setAudio(files, folder,
             {{"adpcm", 22050, 9, 512, std::vector<std::uint8_t>(512), {}},
              {"plain", 11025, 0, 0, {1, 2}, {}},
              {"wide", 44100, 5, 0, {0, 0, 0, 0}, {}}});
    const RecordIndex index = RecordIndex::build(files);
    const RecordTable& t = table(index, "Audio");
    ASSERT_EQ(t.records.size(), 3u);
    EXPECT_EQ(t.records[0].detail, "22050 Hz ADPCM stereo");
    EXPECT_EQ(t.records[1].detail, "11025 Hz");
    EXPECT_EQ(t.records[2].detail, "44100 Hz stereo");
    EXPECT_EQ(t.records[1].kind, RecordKind::Audio);
}

TEST(RecordTree, FileHeadingsDetails) {
    qor::testdata::TempFolder folder;
    folder.write("mods/Pack/content/pack.txt", "x");
    folder.write("mods/Plain/mode.json", "{}");
    GameFiles files;
    files.ruleFiles = {folder / "top.rul", folder / "maps/Arena/arena.rul", "bare.rul"};
    files.mods = {folder / "mods/Pack", folder / "mods/Plain", folder / "mods/Gone"};
    files.dialogFiles = {folder / "Dialog/Hello.wav"};
    const RecordIndex index = RecordIndex::build(files);
    const RecordTable& rules = table(index, "Rules (.rul)");
    ASSERT_EQ(rules.records.size(), 3u);
    EXPECT_EQ(rules.records[0].detail, folder.path().filename().string());
    EXPECT_EQ(rules.records[1].detail, "Arena");
    EXPECT_EQ(rules.records[1].name, "arena.rul");
    EXPECT_EQ(rules.records[2].detail, "");
    const RecordTable& mods = table(index, "Mods");
    ASSERT_EQ(mods.records.size(), 3u);
    EXPECT_EQ(mods.records[0].detail, "content pack");
    EXPECT_EQ(mods.records[1].detail, "mod");
    EXPECT_EQ(mods.records[2].detail, "mod");
    EXPECT_TRUE(mods.loaded);
    EXPECT_EQ(index.find(RecordKind::File, "HELLO.WAV"), (RecordRef{TableType::Dialog, RecordKind::File, 0}));
}

TEST(RecordTree, TheFirstOfALookupKeyKeepsIt) {
    GameFiles files;
    setSoundSets(files, "Bat\nDIE_SOUND BarrelBreak\nEND\nBAT\nEND\n");
    const RecordIndex index = RecordIndex::build(files);
    EXPECT_EQ(table(index, "Sound sets").records.size(), 2u);
    EXPECT_EQ(index.find(RecordKind::SoundSet, "bat"), (RecordRef{TableType::SoundSets, RecordKind::SoundSet, 0}));
}

TEST(RecordTree, MakeGroups) {
    RecordTable t;
    for (std::uint32_t i = 0; i < 5; ++i)
        t.records.emplace_back(TableType::Things, RecordKind::Type, i, "r" + std::to_string(i));
    t.makeGroups({"b", "A", "b", "a", "C"}, false);
    EXPECT_EQ(groupNames(t), (std::vector<std::string>{"b", "A", "a", "C"}));
    EXPECT_EQ(t.groups[0].members, (std::vector<std::uint32_t>{0, 2}));
    t.makeGroups({"b", "A", "b", "a", "C"}, true);
    const std::vector<std::string> sorted = groupNames(t);
    EXPECT_EQ(sorted.size(), 4u);
    EXPECT_EQ(sorted[2], "b");
    EXPECT_EQ(sorted[3], "C");
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), qor::lessIgnoringCase));
    t.makeGroups({}, true);
    EXPECT_TRUE(t.groups.empty());
}

std::vector<std::string> names(const RecordTable& t) {
    std::vector<std::string> out;
    for (const Record& r : t.records)
        out.push_back(r.name + "/" + r.detail);
    return out;
}

TEST(RecordTree, PackTypesHaveTheirOwnFirstSection) {
    qor::testdata::ThingDbBuilder db;
    db.addTypeOfClass("Orc", "MONSTER");
    db.addTypeOfClass("Sword", "WEAPON");
    GameFiles files;
    files.things = db.parsed();
    RecordIndex index = RecordIndex::build(files);
    const std::vector<std::string> stockGroups = groupNames(index.tables[0]);

    qor::testdata::ThingDbBuilder working = db;
    working.addTypeOfClass("OrcChief", "MONSTER").menuIcon = things::ImageRef{9, 0, ""};
    working.addType("Rock");
    for (int round = 0; round < 2; ++round) {
        index.addPackTypes(working.db, 2);
        const RecordTable& types = index.tables[0];
        EXPECT_EQ(names(types),
                  (std::vector<std::string>{"Orc/type 1", "Sword/type 2", "OrcChief/type 3, new", "Rock/type 4, new"}));
        std::vector<std::string> expected = {std::string(kNewTypesGroup)};
        expected.insert(expected.end(), stockGroups.begin(), stockGroups.end());
        EXPECT_EQ(groupNames(types), expected);
        EXPECT_EQ(members(types, kNewTypesGroup), (std::vector<std::string>{"OrcChief", "Rock"}));
        expectPartition(types);
        EXPECT_EQ(types.records[2].image, 9);
        EXPECT_EQ(index.find(RecordKind::Type, "orcchief"), (RecordRef{TableType::Things, RecordKind::Type, 2}));
    }

    index.addPackTypes(db.db, 2);
    EXPECT_EQ(groupNames(index.tables[0]), stockGroups);
    EXPECT_EQ(index.tables[0].records.size(), 2u);
    EXPECT_FALSE(index.find(RecordKind::Type, "Rock"));
    EXPECT_EQ(index.record({TableType::Things, RecordKind::Type, 3}), nullptr);

    // Fewer working types than the stock count: only the old ones go.
    index.addPackTypes(working.db, 2);
    things::ThingDb few;
    index.addPackTypes(few, 2);
    EXPECT_EQ(index.tables[0].records.size(), 2u);
    EXPECT_EQ(groupNames(index.tables[0]), stockGroups);

    // A stock count below the folder's own types: no section keeps a record
    // that went.
    index.addPackTypes(working.db, 1);
    expectPartition(index.tables[0]);
    EXPECT_EQ(names(index.tables[0]), (std::vector<std::string>{"Orc/type 1", "Sword/type 2, new",
                                                                "OrcChief/type 3, new", "Rock/type 4, new"}));

    // Without a "Things" heading nothing changes.
    RecordIndex bare;
    bare.addPackTypes(working.db, 0);
    EXPECT_TRUE(bare.tables.empty());
}

} // namespace
