#include "mapedit/base/editor_settings.h"
#include "mapedit/base/command_registry.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qor::mapedit {
namespace {

namespace fs = std::filesystem;

EditorSettings readFrom(const std::string& text) {
    EditorSettings s;
    s.readText(text);
    return s;
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class SettingsFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() / ("qor-settings-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

TEST(EditorSettingsRead, FlagsAreOnlyOneOrTrue) {
    const EditorSettings s = readFrom(
        "layer.walls=true\nlayer.floor=yes\nlayer.edges=TRUE\n"
        "layer.polygons=1\nlayer.objects= 1\n");
    EXPECT_TRUE(s.layers.walls);
    EXPECT_FALSE(s.layers.floor);
    EXPECT_FALSE(s.layers.edges);
    EXPECT_TRUE(s.layers.polygons);
    EXPECT_FALSE(s.layers.objects) << "values are not trimmed";
}

TEST(EditorSettingsRead, NumbersAreClampedAndBadOnesTakeTheLowEnd) {
    struct Case {
        const char* line;
        float uiScale, snapCustom;
        int autosave, grid;
    } const cases[] = {
        {"uiScale=7", 3.0f, 8.0f, 3, 1},
        {"uiScale=nan", 0.5f, 8.0f, 3, 1},
        {"uiScale=1.25x", 1.25f, 8.0f, 3, 1},
        {"uiScale=1e999", 3.0f, 8.0f, 3, 1},
        {"snapCustom=0", 1.0f, 1.0f, 3, 1},
        {"snapCustom= +12.5", 1.0f, 12.5f, 3, 1},
        {"autosaveMinutes=soon", 1.0f, 8.0f, 0, 1},
        {"autosaveMinutes= -4", 1.0f, 8.0f, 0, 1},
        {"autosaveMinutes=99999999999999999999", 1.0f, 8.0f, 60, 1},
        {"autosaveMinutes=12min", 1.0f, 8.0f, 12, 1},
        {"layer.grid=2", 1.0f, 8.0f, 3, 2},
        {"layer.grid=9", 1.0f, 8.0f, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const EditorSettings s = readFrom(std::string(c.line) + "\n");
        EXPECT_EQ(s.uiScale, c.uiScale);
        EXPECT_EQ(s.snapCustom, c.snapCustom);
        EXPECT_EQ(s.autosaveMinutes, c.autosave);
        EXPECT_EQ(s.layers.grid, c.grid);
    }
}

TEST(EditorSettingsRead, KeepsTenRecentMapsInFileOrder) {
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += "recent=maps/m" + std::to_string(i) + ".map\r\n";
    EditorSettings s = readFrom(text);
    ASSERT_EQ(s.recent.size(), 10u);
    EXPECT_EQ(s.recent.front(), "maps/m0.map");
    EXPECT_EQ(s.recent.back(), "maps/m9.map");

    s.addRecent("maps/m4.map");
    ASSERT_EQ(s.recent.size(), 10u);
    EXPECT_EQ(s.recent[0], "maps/m4.map");
    EXPECT_EQ(std::count(s.recent.begin(), s.recent.end(), "maps/m4.map"), 1);
    EXPECT_EQ(s.recent[1], "maps/m0.map");
    s.addRecent("maps/new.map");
    EXPECT_EQ(s.recent.size(), 10u);
    EXPECT_EQ(s.recent.back(), "maps/m8.map");
}

TEST(EditorSettingsRead, TheRecentListIsTheCurrentGameFoldersTheOthersStayInTheFile) {
    std::string text;
    for (int i = 0; i < 14; ++i)
        text += "recent=" + std::string(i % 2 ? "b/" : "a/") + std::to_string(i) + ".map\n";
    EditorSettings s = readFrom(text);
    s.keepRecentOf([](const std::string& path) { return path.starts_with("a/"); });
    ASSERT_EQ(s.recent.size(), 7u); // the twelfth and fourteenth lines too
    EXPECT_EQ(s.recent.front(), "a/0.map");
    EXPECT_EQ(s.recent.back(), "a/12.map");
    EXPECT_EQ(s.otherRecent.size(), 7u);
    s.addRecent("a/new.map");
    const EditorSettings back = readFrom(s.text());
    EXPECT_EQ(back.recent.front(), "a/new.map");
    EditorSettings other = back;
    other.keepRecentOf([](const std::string& path) { return path.starts_with("b/"); });
    EXPECT_EQ(other.recent.size(), 7u);
    EXPECT_EQ(other.recent.front(), "b/1.map");
    EXPECT_EQ(other.otherRecent.front(), "a/new.map");
}

TEST(EditorSettingsRead, AMapListedTwiceIsOneEntryAndTheFileReadsBackTheSame) {
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += "recent=m" + std::to_string(i % 11) + ".map\n";
    text += "recent=m3.map\nrecent=m11.map\nrecent=m11.map\n";
    const EditorSettings s = readFrom(text);
    ASSERT_EQ(s.recent.size(), 10u);
    EXPECT_EQ(s.otherRecent, (std::vector<std::string>{"m10.map", "m11.map"}));
    EXPECT_EQ(readFrom(s.text()), s);
}

TEST(EditorSettingsRead, EveryCarriageReturnAtALineEndGoes) {
    // One kept would be lost by the next write and read: a value ending in
    // one cannot be written back.
    const EditorSettings s = readFrom("recent=a.map\r\r\nsession.alwaysEditor=\r\r\nbind.edit.undo=F2\r\r\n");
    EXPECT_EQ(s.recent, std::vector<std::string>{"a.map"});
    EXPECT_TRUE(s.alwaysEditor.empty());
    EXPECT_EQ(s.bindings, "edit.undo=F2\n");
    EXPECT_EQ(readFrom(s.text()), s);
}

TEST(EditorSettingsRead, ThemeWordWinsOverTheOldLightFlag) {
    EXPECT_EQ(readFrom("lightTheme=1\nui.theme=Medium\n").theme, 1);
    EXPECT_EQ(readFrom("lightTheme=1\n").theme, 2);
    EXPECT_EQ(readFrom("").theme, 0);
    EXPECT_EQ(readFrom("ui.theme=purple\nlightTheme=0\n").theme, 0);
    EditorSettings s;
    s.theme = 1;
    s.readText("layer.grid=0\n");
    EXPECT_EQ(s.theme, 0) << "a file without a theme line gives dark";
}

TEST(EditorSettingsRead, BuiltinPrioritiesByTheLastComma) {
    const EditorSettings s = readFrom(
        "script.builtinPriority=Wander,3\n"
        "script.builtinPriority=Say,2\n"
        "script.builtinPriority=Say,1\n"
        "script.builtinPriority=NoComma\n"
        "script.builtinPriority=,2\n"
        "script.builtinPriority=a,b,0\n"
        "script.builtinPriority=Loud,9\n");
    const std::map<std::string, int, std::less<>> expected{{"Wander", 3}, {"a,b", 0}, {"Loud", 3}};
    EXPECT_EQ(s.builtinPriority, expected);
}

TEST(EditorSettingsRead, ListsAndBindingsStartAfreshAndUnknownLinesAreSkipped) {
    EditorSettings s;
    s.recent = {"old.map"};
    s.bindings = "file.save=F2\n";
    s.alwaysEditor = {"x"};
    s.readText(
        "bind.no.such=Ctrl+Q\r\nsession.alwaysEditor=\nsession.alwaysEditor=alice\n"
        "garbage\n=\n uiScale=2\nbind.edit.undo=\n");
    EXPECT_TRUE(s.recent.empty());
    EXPECT_EQ(s.alwaysEditor, std::vector<std::string>{"alice"});
    EXPECT_EQ(s.bindings, "no.such=Ctrl+Q\nedit.undo=\n");
    EXPECT_EQ(s.uiScale, 1.0f) << "a key with a leading space is unknown";
    EXPECT_NE(s.text().find("bind.no.such=Ctrl+Q\nbind.edit.undo=\n"), std::string::npos);

    // The editor writes the registry's overrides back: the unknown id goes.
    CommandRegistry registry;
    registry.add(Command{"edit.undo", "Undo", "Edit", *parseChord("Ctrl+Z"), "", [] {}, {}, {}});
    registry.loadOverrides(s.bindings);
    s.bindings = registry.overridesText();
    EXPECT_EQ(s.text().find("no.such"), std::string::npos);
    EXPECT_NE(s.text().find("\nbind.edit.undo=\n"), std::string::npos);
}

TEST(EditorSettingsRead, TheModsFolderIsTheWholeValueAndOneThatSpansLinesIsNotWritten) {
    EXPECT_EQ(readFrom("modsFolder=/home/me/my mods = here\r\n").modsFolder, "/home/me/my mods = here");
    EXPECT_EQ(readFrom("modsFolder=\n").modsFolder, "");
    EditorSettings s;
    s.modsFolder = "/home/me/mods";
    EXPECT_EQ(readFrom(s.text()).modsFolder, "/home/me/mods");
    s.modsFolder = "/home/me\nrecent=/x.map";
    EXPECT_NE(s.text().find("\nmodsFolder=\n"), std::string::npos);
    EXPECT_TRUE(readFrom(s.text()).recent.empty());
    s.modsFolder = "/home/me/mods\r";
    EXPECT_NE(s.text().find("\nmodsFolder=\n"), std::string::npos);
    // A carriage return inside the value is the value's own.
    const EditorSettings inner = readFrom("modsFolder=/a\rb=\r\n");
    EXPECT_EQ(inner.modsFolder, "/a\rb=");
    EXPECT_EQ(readFrom(inner.text()), inner);
}

TEST(EditorSettingsWrite, DefaultsInTheFileOrderAndNumberForms) {
    EditorSettings s;
    s.recent = {"a.map", "b.map"};
    s.snapCustom = 1.25f;
    s.theme = 2;
    s.builtinPriority = {{"Say", 2}, {"Abc", 0}};
    s.alwaysEditor = {"bob"};
    s.bindings = "file.save=F2\n\nedit.undo=\n";
    const std::string expected =
        "recent=a.map\nrecent=b.map\n"
        "uiScale=1\nui.theme=light\n"
        "layer.floor=1\nlayer.edges=1\nlayer.walls=1\nlayer.objects=1\nlayer.waypoints=1\n"
        "layer.polygons=0\nlayer.lighting=0\nlayer.seeThroughWalls=0\nlayer.grid=1\n"
        "layer.extents=0\nlayer.labelTypes=0\nlayer.labelScriptNames=0\n"
        "layer.labelExtents=0\nlayer.facing=0\nlayer.markDisabled=1\nlayer.schematic=0\n"
        "layer.specialWalls=1\nlayer.triggers=1\nlayer.lightRings=0\nlayer.links=1\n"
        "layer.livePlayers=1\nlayer.liveCreatures=0\nlayer.extents3d=0\n"
        "layer.pendingView=0\n"
        "lock.floor=0\nlock.walls=0\nlock.objects=0\nlock.waypoints=0\nlock.polygons=0\n"
        "pick.objects=1\npick.walls=1\npick.tiles=0\npick.waypoints=1\n"
        "regionShape=0\nsnap=0\nsnapCustom=1.25\n"
        "copy.walls=1\ncopy.tiles=1\ncopy.objects=1\ncopy.waypoints=1\n"
        "autosaveMinutes=3\nplay.fullWindow=0\nui.floatingPanels=1\nmodsFolder=\n"
        "script.allowQorCoreFeatures=0\nscript.fontScale=1\nscript.builtinSort=0\n"
        "script.builtinFavouritesOnly=0\n"
        "script.builtinPriority=Abc,0\nscript.builtinPriority=Say,2\n"
        "session.alwaysEditor=bob\n"
        "bind.file.save=F2\nbind.edit.undo=\n";
    EXPECT_EQ(s.text(), expected);
    s.bindings = "file.save=F2\nedit.undo=\n"; // the empty line is not written
    EXPECT_EQ(readFrom(expected), s);
}

TEST_F(SettingsFolder, WriteMakesMissingFoldersAndReplacesTheFileWhole) {
    const fs::path path = folder / "editor" / "deep" / "settings.txt";
    EditorSettings s;
    s.uiScale = 2.0f;
    std::vector<std::string> logged;
    s.write(path, [&](const std::string& line) { logged.push_back(line); });
    EXPECT_TRUE(logged.empty());
    ASSERT_TRUE(fs::exists(path));

    // A second name for the old file: replacing the file in one rename
    // leaves that one's bytes alone, rewriting it in place would not.
    const fs::path old = folder / "old-settings.txt";
    fs::create_hard_link(path, old);
    s.uiScale = 3.0f;
    s.write(path, [&](const std::string& line) { logged.push_back(line); });
    EXPECT_TRUE(logged.empty());
    EXPECT_NE(fileText(old).find("uiScale=2\n"), std::string::npos);
    EXPECT_NE(fileText(path).find("uiScale=3\n"), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1)
        << "no temporary file is left beside it";

    EditorSettings back;
    back.read(path);
    EXPECT_EQ(back, s);
}

TEST_F(SettingsFolder, AFailedWriteIsLoggedAndLeavesNoFile) {
    const fs::path plain = folder / "plain";
    std::ofstream(plain) << "not a folder";
    const fs::path path = plain / "settings.txt";
    std::vector<std::string> logged;
    EditorSettings().write(path, [&](const std::string& line) { logged.push_back(line); });
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].rfind("map editor: settings not written: ", 0), 0u) << logged[0];
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(fileText(plain), "not a folder");
}

TEST_F(SettingsFolder, AMissingFileOrAFolderLeavesTheRecordAsItWas) {
    EditorSettings s;
    s.recent = {"kept.map"};
    s.uiScale = 2.5f;
    s.read(folder / "none.txt");
    s.read(folder);
    EXPECT_EQ(s.recent, std::vector<std::string>{"kept.map"});
    EXPECT_EQ(s.uiScale, 2.5f);
}

} // namespace
} // namespace qor::mapedit
