#include "qorsdl/src/mode_screens/mode_ui_table.h"
#include "qorsdl/src/mode_screens/mods_folder.h"

#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace qorsdl {
namespace {

// A campaign entry and a switch for the tests, added once to the table.
void addTestEntries() {
    static bool added = false;
    if (std::exchange(added, true))
        return;
    ModeUiEntry campaign;
    campaign.name = "testcamp";
    campaign.switches = {"--fake-test"};
    campaign.campaign = ModeUiEntry::Campaign{std::filesystem::path("Save") / "Test", "test", {}};
    modeUis().push_back(std::move(campaign));
    registerScriptModeUi(modeUis());
}

TEST(ModeUiTable, SwitchesAndNamesAreExact) {
    registerModeUisOnce();
    registerModeUisOnce(); // once only
    addTestEntries();
    EXPECT_TRUE(isModeSwitch("--fake-test"));
    EXPECT_FALSE(isModeSwitch("--FAKE-test"));
    EXPECT_FALSE(isModeSwitch("--fake-tes"));
    ASSERT_NE(findModeUi("@script-ui"), nullptr);
    EXPECT_TRUE(findModeUi("@script-ui")->makeUi);
    EXPECT_TRUE(findModeUi("@script-ui")->makeClient);
    EXPECT_EQ(findModeUi("@Script-UI"), nullptr);
    EXPECT_EQ(findModeUi("TestCamp"), nullptr);
}

TEST(ModeUiTable, PlayersFolderOfACampaignModeIsItsOwn) {
    addTestEntries();
    qor::testdata::TempFolder base;
    const auto folder = modePlayersFolder(base.path(), "testcamp");
    EXPECT_EQ(folder, base.path() / "Save" / "Test");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "Save"));
    EXPECT_EQ(modePlayersFolder(base.path(), "@script-ui"), base.path());
    EXPECT_EQ(modePlayersFolder(base.path(), "nothing"), base.path());
    // A folder that cannot be made is no failure.
    const auto file = base.path() / "plain";
    std::ofstream(file).put('x');
    EXPECT_EQ(modePlayersFolder(file, "testcamp"), file / "Save" / "Test");
}

TEST(ModeUiTable, ClassOptionTexts) {
    EXPECT_EQ(classOptionText(0), "0");
    EXPECT_EQ(classOptionText(7), "7");
    EXPECT_EQ(classOptionText(12), "12");
    EXPECT_EQ(classOptionText(255), "255");
}

TEST(ModsFolder, UrlEscapesEveryOtherByte) {
    struct Case {
        std::string path, url;
    };
    const Case cases[] = {
        {"/home/me/my mods", "file:///home/me/my%20mods"},
        {"/home/\xC3\xA9t\xC3\xA9/mods", "file:///home/%C3%A9t%C3%A9/mods"},
        {"//server/share/mods", "file:///server/share/mods"},
        {"/a-b.c_d~e:f/#?&", "file:///a-b.c_d~e:f/%23%3F%26"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(modsFolderUrl(c.path), c.url) << c.path;
}

TEST(ModsFolder, CommandLineScanSkipsTheLastWord) {
    setModsDir({});
    const auto fallback = modsDir();
    EXPECT_EQ(fallback.filename(), "mods");
    {
        const char* argv[] = {"qorcore", "--mods-dir", "/x/one", "--mods-dir", "/x/two"};
        scanModsDir(5, argv);
        EXPECT_EQ(modsDir(), "/x/two");
    }
    {
        setModsDir({});
        const char* argv[] = {"qorcore", "--map", "m", "--mods-dir"};
        scanModsDir(4, argv);
        EXPECT_EQ(modsDir(), fallback);
    }
    {
        const char* argv[] = {"qorcore", "--mods-dir", "/x/one", "--mods-dir", ""};
        scanModsDir(5, argv);
        EXPECT_EQ(modsDir(), fallback); // an empty word: the default
    }
    setModsDir({});
}

TEST(ModsFolder, TheUsersChoiceStandsInWhenTheCommandLineNamesNone) {
    setModsDir({});
    setModsDirSetting({});
    const auto beside = modsDir();
    EXPECT_EQ(modsDirFrom(), ModsDirFrom::BesideProgram);
    EXPECT_EQ(modsDirLine().rfind("mods folder: " + beside.string() + " (beside the program; ", 0), 0u)
        << modsDirLine();
    setModsDirSetting("/home/me/mods");
    EXPECT_EQ(modsDir(), "/home/me/mods");
    EXPECT_EQ(modsDirFrom(), ModsDirFrom::Setting);
    EXPECT_EQ(modsDirLine(), "mods folder: /home/me/mods (chosen in Editor Settings)");
    setModsDir("/x/given");
    EXPECT_EQ(modsDir(), "/x/given");
    EXPECT_EQ(modsDirLine(), "mods folder: /x/given (--mods-dir)");
    setModsDir({});
    setModsDirSetting({});
    EXPECT_EQ(modsDir(), beside);
    // A hand-edited settings file's relative folder is not taken either.
    setModsDirSetting("mymods");
    EXPECT_EQ(modsDirFrom(), ModsDirFrom::BesideProgram);
    EXPECT_EQ(modsDir(), beside);
}

} // namespace
} // namespace qorsdl
