#include "qorcontent/packs/pack_files.h"

#include "qorcontent/packs/tests/pack_game.h"
#include "qorcontent/packs/tests/winter_pack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace videotools::content;
using winter_test::FixtureGame;
namespace fs = std::filesystem;

namespace {

bool isProblem(const std::string& line) {
    return line.find("not applied") != std::string::npos || line.find("warning") != std::string::npos ||
           line.find(": a link out") != std::string::npos || line.find(" line ") != std::string::npos;
}

// Where the shipped program's check of the Winter pack finds it.
#ifdef QOR_WINTER_MODS_DIR
const fs::path kWinterMods = QOR_WINTER_MODS_DIR;
#endif

} // namespace

TEST(PackFiles, TheWinterPackIsSavedInTheExactFormsAndTheGameTakesEveryFile) {
    FixtureGame g;
    PackEditor& e = g.editor;
    ASSERT_TRUE(e.gameMessages.empty()) << e.gameMessages.front();
    const fs::path folder = g.work / "mods" / "winter" / "content";
    winter_test::makeWinter(e, folder, g.work);
    e.save();
    EXPECT_FALSE(e.dirty);

    std::map<std::string, std::string> expected = winter_test::winterFiles();
    const std::vector<std::uint8_t> high = winter_test::shortWave(660), low = winter_test::shortWave(330);
    expected["audio/barrel.wav"] = std::string(high.begin(), high.end());
    expected["dialog/WinterHello.wav"] = std::string(low.begin(), low.end());
    const std::map<std::string, std::string> saved = winter_test::folderFiles(folder);
    for (const auto& [file, text] : expected) {
        ASSERT_TRUE(saved.count(file)) << file;
        EXPECT_EQ(saved.at(file), text) << file;
    }
    EXPECT_EQ(saved.size(), expected.size());

    const std::vector<std::string> lines = winter_test::gameApplies(g.work / "mods", g.game.path());
    // One summary line a file, none a problem.
    // One summary line a file, none a problem, and the note of the added type.
    ASSERT_EQ(lines.size(), 7u);
    for (const std::string& line : lines)
        EXPECT_FALSE(isProblem(line)) << line;
    EXPECT_EQ(lines[0], "winter/gamedata.patch: 1 changed, 0 added, 1 removed");
    EXPECT_EQ(lines[1], "winter/monster.patch: 2 changed, 1 added, 1 removed");
    EXPECT_EQ(lines[5], "winter/thing.patch: 2 changed, 1 types added");
    EXPECT_EQ(lines[6].rfind("content packs add 1 object types (winter)", 0), 0u) << lines[6];

#ifdef QOR_WINTER_MODS_DIR
    // Kept for the shipped program's run over the fixture game folder.
    fs::remove_all(kWinterMods);
    fs::create_directories(kWinterMods / "winter");
    fs::copy(folder, kWinterMods / "winter" / "content", fs::copy_options::recursive);
#endif
}

TEST(PackFiles, KeyLinesOfEachTableForm) {
    struct Case {
        TableEdit edit;
        std::string indent, line;
    };
    const Case cases[] = {
        {{0, "", "", "BaseHealth", 0, "100"}, "", "BaseHealth = 100;\n"},
        {{0, "", "", "BaseMana", 1, std::nullopt}, "", "SOLO -BaseMana = ;\n"},
        {{1, "", "Ogre", "HEALTH", 2, std::nullopt}, "    ", "    ARENA -HEALTH -\n"},
        {{1, "", "Ogre", "SPEED", 0, ""}, "    ", "    SPEED \n"},
        {{2, "", "Bat", "DIE_SOUND", 0, "Boom"}, "    ", "    DIE_SOUND Boom\n"},
        {{1, "", "Bat", "HEALTH", 0, "#1"}, "    ", "    HEALTH\v#1\n"},
        {{3, "MATERIAL", "Steel", "WORTH", 0, std::nullopt}, "        ", "        -WORTH = ;\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tableEditLine(c.edit, c.indent), c.line) << c.line;
}

TEST(PackFiles, TablePatchesKeepRecordOrderAndLeaveOutWhatTheirTableHasNoPlaceFor) {
    PackEditor e;
    e.name = "";
    // modifier.bin: two records of one section, each in the order of its
    // first edit; a section modifier.bin has not is not written.
    e.tableEdits = {{3, "WEAPON_DEFINITIONS", "Sword", "DAMAGE", 0, "12"},
                    {3, "WEAPON_DEFINITIONS", "Axe", "DAMAGE", 0, "14"},
                    {3, "NOWHERE", "Ghost", "WORTH", 0, "1"},
                    {3, "WEAPON_DEFINITIONS", "Sword", "WORTH", 2, "3"},
                    {3, "ARMOR_DEFINITIONS", "Helm", "ARMOR", 0, "4"},
                    // monster.bin has no sections: an edit that names one isn't written.
                    {1, "MATERIAL", "Ogre", "HEALTH", 0, "9"}};
    EXPECT_EQ(e.tablePatchText(3),
              "# modifier.patch: changes to modifier.bin (a QoR Core content pack)\n"
              "WEAPON_DEFINITIONS\n"
              "    Sword\n"
              "        DAMAGE = 12;\n"
              "        ARENA WORTH = 3;\n"
              "    END\n"
              "    Axe\n"
              "        DAMAGE = 14;\n"
              "    END\n"
              "END\n"
              "ARMOR_DEFINITIONS\n"
              "    Helm\n"
              "        ARMOR = 4;\n"
              "    END\n"
              "END\n");
    // The file is still written: its header alone.
    EXPECT_EQ(e.tablePatchText(1), "# monster.patch: changes to monster.bin (a QoR Core content pack)\n");
    EXPECT_EQ(e.tablePatchText(0), "");
    EXPECT_EQ(e.tablePatchText(4), "");
}

TEST(PackFiles, ThePacksNameCantEndAHeaderLine) {
    PackEditor e;
    e.name = "Snow\nBaseHealth = 1;\r";
    e.tableEdits = {{0, "", "", "BaseMana", 0, "5"}};
    e.stringEdits = {{"GUI:Ok", {u"Fine"}, std::nullopt}};
    EXPECT_EQ(e.tablePatchText(0),
              "# gamedata.patch: changes to gamedata.bin (a QoR Core content pack, Snow?BaseHealth = 1;?)\n"
              "BaseMana = 5;\n");
    EXPECT_EQ(e.stringsPatchText(),
              "# strings.patch: changes to qor.csf's texts (a QoR Core content pack, Snow?BaseHealth = 1;?)\n"
              "GUI:Ok = Fine\n");
    EXPECT_EQ(packTitleText(e.name), "title = Snow?BaseHealth = 1;?\n");
    EXPECT_EQ(e.name, "Snow\nBaseHealth = 1;\r");
    // A new type without edits: its NEW line and END; no header text without records.
    EXPECT_EQ(e.thingPatchText(), "");
    e.name.clear();
    e.newTypes = {{"Frost", "Ogre"}};
    e.thingEdits = {{"frost", "HEALTH", "1"}};
    EXPECT_EQ(e.thingPatchText(),
              "# thing.patch: changes to thing.bin's object types, and new ones (a QoR Core "
              "content pack)\nNEW Frost LIKE Ogre\nEND\nfrost\n    HEALTH = 1\nEND\n");
}
