#include "qorcontent/packs/pack_load.h"
#include "qorcontent/packs/pack_working.h"

#include "qorcontent/packs/tests/pack_game.h"
#include "qorcontent/packs/tests/winter_pack.h"

#include "qor/content/pack_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace videotools::content;
using pack_test::OpenedGame;
namespace fs = std::filesystem;

namespace {

// The edits in one order: a saved file groups them by record.
std::vector<std::string> sorted(const std::vector<TableEdit>& edits) {
    std::vector<std::string> out;
    for (const TableEdit& e : edits)
        out.push_back(std::to_string(e.table) + "|" + e.qualifier + "|" + e.record + "|" + e.key + "|" +
                      std::to_string(e.mode) + "|" + (e.value ? "=" + *e.value : "-"));
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(PackLoad, AFolderWithoutPackFilesIsAnEmptySavedPack) {
    OpenedGame g;
    PackEditor& e = g.editor;
    e.tableEdits = {{0, "", "", "BaseMana", 0, "1"}};
    e.dirty = true;
    const qor::testdata::TempFolder pack("qor-pack-load");
    pack.write("readme.txt", "hello");
    EXPECT_TRUE(e.load(pack.path(), "empty").empty());
    EXPECT_EQ(e.changeCount(), 0u);
    EXPECT_FALSE(e.dirty);
    EXPECT_EQ(e.name, "empty");
    EXPECT_EQ(e.folder, pack.path());
    EXPECT_TRUE(e.thingsStale && e.stringsStale && e.tableStale[0] && e.tableStale[3]);
}

TEST(PackLoad, TablePatchesBecomeEditsOrKeptText) {
    OpenedGame g;
    PackEditor& e = g.editor;
    const qor::testdata::TempFolder pack("qor-pack-load");
    pack.write("GameData.Patch",
               "\xEF\xBB\xBF# mine\nBaseMana = 1;\nNoSuchRule = 2;\nBaseMana = 3;\n-BaseHealth = ;\n");
    pack.write("monster.patch",
               "ogre\n    HEALTH 60\n    SOLO HEALTH 20\n    ARENA HEALTH 70\n    HEALTH 65\nEND\n"
               "Bat\n    ARENA -HEALTH -\nEND\n"
               "Chest\n    HEALTH 5\nEND\n"
               "Dragon\n    HEALTH 500\nEND\n");
    pack.write("modifier.patch",
               "WEAPON_DEFINITIONS\n    Sword\n        DAMAGE = 12;\n    END\n"
               "    Axe\n        DAMAGE = 14; # sharp\n    END\nEND\n");
    const std::vector<std::string> messages = e.load(pack.path(), "p");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "monster.patch: Dragon isn't a thing.bin type: refused (the original game would lose "
              "every monster over it)");
    const std::vector<TableEdit> expected = {
        {0, "", "", "NoSuchRule", 0, "2"},          {0, "", "", "BaseMana", 0, "3"},
        {0, "", "", "BaseHealth", 0, std::nullopt}, {1, "", "ogre", "HEALTH", 1, "20"},
        {1, "", "ogre", "HEALTH", 2, "70"},         {1, "", "ogre", "HEALTH", 0, "65"},
        {1, "", "Bat", "HEALTH", 2, std::nullopt},  {3, "WEAPON_DEFINITIONS", "Sword", "DAMAGE", 0, "12"},
    };
    EXPECT_EQ(e.tableEdits, expected);
    // A thing.bin type that monster.bin lacks, and a record modifier.bin
    // lacks (kept inside its section, as it can only be read there).
    EXPECT_EQ(e.tableExtraText[1], "Chest\n    HEALTH 5\nEND\n");
    EXPECT_EQ(e.tableExtraText[3], "WEAPON_DEFINITIONS\nAxe\n        DAMAGE = 14;        \n    END\nEND\n");
    EXPECT_FALSE(e.dirty);
}

TEST(PackLoad, StringLinesBecomeOneEditALabel) {
    OpenedGame g;
    PackEditor& e = g.editor;
    const qor::testdata::TempFolder pack("qor-pack-load");
    pack.write("strings.patch",
               "# texts\nNew:A = x\nnew:a = y\nMsg:Two += Three %d\nGUI:Ok.speech = ok\n"
               "no equals sign\n-Say:Hello\nGUI:Ok = Fine \\\\n\n");
    const std::vector<std::string> messages = e.load(pack.path(), "p");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "strings.patch line 6: expected LABEL = text");
    const std::vector<StringEdit> expected = {
        {"New:A", {u"x", u"y"}, std::nullopt},
        {"Msg:Two", {u"One %d", u"Two %d", u"Three %d"}, std::nullopt},
        {"GUI:Ok", {u"Fine \\n"}, std::string("ok")},
        {"Say:Hello", {}, std::nullopt},
    };
    EXPECT_EQ(e.stringEdits, expected);
}

TEST(PackLoad, NewTypesAndTypeEditsAsTheGameWouldTakeThem) {
    OpenedGame g;
    PackEditor& e = g.editor;
    const qor::testdata::TempFolder pack("qor-pack-load");
    pack.write("thing.patch",
               "NEW Frost LIKE Ogre\n    HEALTH = 90\nEND\n"
               "NEW frost LIKE Ogre\n    HEALTH = 1\nEND\n"
               "NEW Ice LIKE Frost\nEND\n"
               "NEW Slush LIKE Melt\nEND\n"
               "NEW Melt LIKE Barrel\nEND\n"
               "NEW barrel LIKE Ogre\nEND\n"
               "Nobody\n    SPEED = 3\nEND\n"
               "Barrel\n    HEALTH = 1\n    -WEIGHT\n    HEALTH = 2\nEND\n"
               "Chest\n    HEALTH\nEND\n");
    const std::vector<std::string> messages = e.load(pack.path(), "p");
    const std::vector<std::string> expectedMessages = {
        "thing.patch line 24: \"HEALTH\" in Chest has no '=' (END missing?)",
        "thing.patch: NEW frost: there's a type of that name already (left out)",
        "thing.patch: NEW Slush: there's no type Melt to make it like (left out)",
        "thing.patch: NEW barrel: there's a type of that name already (left out)",
        "thing.patch: thing.bin has no type Nobody (a new one is added with NEW Nobody LIKE <type>)",
    };
    EXPECT_EQ(messages, expectedMessages);
    const std::vector<NewType> types = {{"Frost", "Ogre"}, {"Ice", "Frost"}, {"Melt", "Barrel"}};
    EXPECT_EQ(e.newTypes, types);
    const std::vector<ThingEdit> edits = {{"Frost", "HEALTH", "90"},
                                          {"Nobody", "SPEED", "3"},
                                          {"Barrel", "WEIGHT", std::nullopt},
                                          {"Barrel", "HEALTH", "2"}};
    EXPECT_EQ(e.thingEdits, edits);
}

TEST(PackLoad, SoundsOfAnyCaseAndWhatIsNotRead) {
    OpenedGame g;
    PackEditor& e = g.editor;
    const qor::testdata::TempFolder work("qor-pack-load");
    const fs::path pack = work / "pack";
    work.write("pack/AUDIO/X.WAV", "wave");
    work.write("pack/AUDIO/notes.txt", "not a sound");
    work.write("pack/Dialog/b.wav", "wave");
    work.write("pack/Dialog/a.wav", "wave");
    const fs::path secret = work.write("home/secret.wav", "the user's own");
    fs::create_symlink(secret, pack / "Dialog" / "c.wav");
    work.write("home/huge.patch", "");
    fs::create_symlink(work / "home" / "huge.patch", pack / "soundset.patch");
    fs::resize_file(work.write("pack/monster.patch", ""), qor::content::kMaxPatchFileBytes + 1);
    const std::vector<std::string> messages = e.load(pack, "p");
    const std::vector<std::string> expected = {
        "monster.patch: not applied: 16777217 bytes, more than 16777216",
        "soundset.patch: a link out of the pack (not read)",
        "Dialog/c.wav: a link out of the pack (left out)",
    };
    EXPECT_EQ(messages, expected);
    const std::vector<SoundFile> sounds = {{0, "X", pack / "AUDIO" / "X.WAV", true},
                                           {1, "a", pack / "Dialog" / "a.wav", true},
                                           {1, "b", pack / "Dialog" / "b.wav", true}};
    EXPECT_EQ(e.soundFiles, sounds);
}

TEST(PackLoad, SaveLoadSaveGivesTheSameBytesAndTheSameLists) {
    winter_test::FixtureGame g;
    PackEditor& e = g.editor;
    const fs::path first = g.work / "first";
    winter_test::makeWinter(e, first, g.work);
    e.save();
    const std::vector<TableEdit> tables = e.tableEdits;
    const std::vector<ThingEdit> things = e.thingEdits;
    const std::vector<NewType> types = e.newTypes;
    const std::vector<StringEdit> strings = e.stringEdits;
    const auto extra = e.tableExtraText;

    EXPECT_TRUE(e.load(first, "Winter").empty());
    EXPECT_EQ(sorted(e.tableEdits), sorted(tables));
    EXPECT_EQ(e.thingEdits, things);
    EXPECT_EQ(e.newTypes, types);
    EXPECT_EQ(e.stringEdits, strings);
    EXPECT_EQ(e.tableExtraText, extra);
    ASSERT_EQ(e.soundFiles.size(), 2u);
    e.folder = g.work / "second";
    e.save();
    EXPECT_EQ(winter_test::folderFiles(g.work / "second"), winter_test::folderFiles(first));
}

TEST(PackLoad, KeptRecordsReadBackAsSavedAndTheReadersWordHolds) {
    OpenedGame g;
    PackEditor& e = g.editor;
    const qor::testdata::TempFolder work("qor-pack-load");
    // A modifier.bin record the stock lacks, the last one without its END
    // (the file's END lines go into its last statement), and a line the
    // strings reader reads as appending to an empty label.
    work.write("a/modifier.patch",
               "MATERIAL\n    Iron\n        WORTH = 2;\n    END\n    Tin\n        WORTH = 1\nEND\nEND\n");
    work.write("a/monster.patch", "Chest\n    HEALTH 5\n");
    work.write("a/strings.patch", "+= z\n");
    EXPECT_TRUE(e.load(work / "a", "p").empty());
    const auto kept = e.tableExtraText;
    ASSERT_EQ(e.stringEdits.size(), 1u);
    EXPECT_EQ(e.stringEdits[0].label, "");
    e.folder = work / "b";
    e.save();
    const std::vector<std::string> messages = e.load(work / "b", "p");
    EXPECT_EQ(e.tableExtraText, kept);
    EXPECT_EQ(kept[3],
              "MATERIAL\nIron\n        WORTH = 2;\n    END\nEND\nMATERIAL\nTin\n        WORTH = 1\nEND\nEND\n");
    EXPECT_EQ(kept[1], "Chest\n    HEALTH 5\n");
    // Written as " = z", which the game's reader refuses (a line may not
    // start with '='), though it read "+= z" as a line of the label "": the
    // reader holds, and the game refuses such a label anyway ("no label").
    const std::vector<std::string> expected = {"strings.patch line 2: expected LABEL = text"};
    EXPECT_EQ(messages, expected);
    EXPECT_TRUE(e.stringEdits.empty());
}

TEST(PackLoad, AValueThatStartsLikeACommentKeepsTheEditAfterIt) {
    // A zero byte divides words of monster.bin but starts no comment before
    // '#': "HEALTH" is "#1" and "SPEED" is 2. Saved and read back, both stay.
    pack_test::OpenedGame g;
    PackEditor& e = g.editor;
    const qor::testdata::TempFolder pack("qor-pack-load");
    pack.write("monster.patch", std::string("Ogre\n    HEALTH\0#1\n    SPEED 2\nEND\n", 35));
    e.load(pack.path(), "p");
    const std::vector<TableEdit> expected = {{1, "", "Ogre", "HEALTH", 0, "#1"}, {1, "", "Ogre", "SPEED", 0, "2"}};
    ASSERT_EQ(e.tableEdits, expected);
    e.folder = pack / "saved";
    e.save();
    e.load(pack / "saved", "p");
    EXPECT_EQ(e.tableEdits, expected);
}

TEST(PackLoad, AKeyTheFileEndsOnWithoutAValueIsLeftOutAndTheRecordsBeforeItKept) {
    // Written back as "SPEED " before the next record, the key would take
    // that record's name for its value and the record's edits would go.
    pack_test::OpenedGame g;
    PackEditor& e = g.editor;
    const qor::testdata::TempFolder pack("qor-pack-load");
    pack.write("monster.patch", "Ogre\n    HEALTH 35\nEND\nBat\n    ARENA -HEALTH -\nEND\nOgre\n    SPEED");
    const std::vector<std::string> messages = e.load(pack.path(), "p");
    EXPECT_EQ(messages, std::vector<std::string>{"monster.patch: Ogre: SPEED has no value: left out"});
    const std::vector<TableEdit> expected = {{1, "", "Ogre", "HEALTH", 0, "35"},
                                             {1, "", "Bat", "HEALTH", 2, std::nullopt}};
    ASSERT_EQ(e.tableEdits, expected);
    e.folder = pack / "saved";
    e.save();
    EXPECT_TRUE(e.load(pack / "saved", "p").empty());
    EXPECT_EQ(e.tableEdits, expected);
}

TEST(PackLoad, LabelsWhoseSetLineReadsAsAnotherLineReadBackAsSaved) {
    // "Say:Hi.speech" and "Odd+" can only come as appends: a set line of
    // either would name a speech file or append to another label. A speech
    // line of a label without texts is refused by the game: left out here.
    OpenedGame g;
    PackEditor& e = g.editor;
    const qor::testdata::TempFolder pack("qor-pack-load");
    pack.write("strings.patch",
               "Say:Hi.speech += hi\nOdd++= one\nOdd+ += two\nNone:Here.speech = x.wav\n"
               "GUI:Ok.speech.speech = no.wav\n");
    const std::vector<std::string> messages = e.load(pack.path(), "p");
    const std::vector<std::string> expectedMessages = {
        "strings.patch: None:Here.speech: no text to give a speech file (left out)",
        "strings.patch: GUI:Ok.speech.speech: no text to give a speech file (left out)",
    };
    EXPECT_EQ(messages, expectedMessages);
    const std::vector<StringEdit> expected = {
        {"Say:Hi.speech", {u"hi"}, std::nullopt},
        {"Odd+", {u"one", u"two"}, std::nullopt},
    };
    ASSERT_EQ(e.stringEdits, expected);
    e.folder = pack / "saved";
    e.save();
    EXPECT_TRUE(e.load(pack / "saved", "p").empty());
    EXPECT_EQ(e.stringEdits, expected);
    // Where the stock has such a label, its texts are taken away first.
    e.stockStrings->labels.push_back(e.stockStrings->labels.front());
    e.stockStrings->labels.back().name = "Odd+";
    EXPECT_EQ(stringPatchLines(e.stringEdits, &*e.stockStrings),
              (std::vector<qor::content::StringPatchLine>{
                  {"Say:Hi.speech", qor::content::StringPatchOp::Append, u"hi"},
                  {"Odd+", qor::content::StringPatchOp::Remove, u""},
                  {"Odd+", qor::content::StringPatchOp::Append, u"one"},
                  {"Odd+", qor::content::StringPatchOp::Append, u"two"},
              }));
}
