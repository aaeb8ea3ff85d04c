#include "qorcontent/session/settings.h"

#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using videotools::gui::loadSettings;
using videotools::gui::parseClamped;
using videotools::gui::saveSettings;
using videotools::gui::Settings;

void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Settings loaded(const std::string& text) {
    qor::testdata::TempFolder folder("qor-settings");
    writeText(folder.path() / "settings.txt", text);
    Settings s;
    loadSettings(folder.path() / "settings.txt", s);
    return s;
}

TEST(ParseClamped, ReadsALeadingDecimalAndClampsOrKeepsThePreviousValue) {
    struct Case {
        const char* text;
        int lo, hi, expected;
    };
    const Case cases[] = {
        {"0", 1, 16, 1},           {"99", 1, 16, 16},
        {"-1", 0, 4, 0},           {"20", 50, 300, 50},
        {"abc", 50, 300, 7},       {"", 1, 16, 7},
        {"-", 1, 16, 7},           {"+4", 1, 16, 7},
        {" 4", 1, 16, 7},          {"4 ", 1, 16, 4},
        {"12abc", 1, 16, 12},      {"2147483647", 0, 2147483647, 2147483647},
        {"2147483648", 1, 16, 7},  {"-2147483648", -2147483647 - 1, 0, -2147483647 - 1},
        {"-2147483649", 1, 16, 7}, {"99999999999999999999999", 1, 16, 7},
        {"--3", 1, 16, 7},
    };
    for (const Case& c : cases) {
        int out = 7;
        parseClamped(c.text, out, c.lo, c.hi);
        EXPECT_EQ(out, c.expected) << "'" << c.text << "'";
    }
}

TEST(LoadSettings, KeepsDefaultsForWhatTheFileLacksOrSpoils) {
    qor::testdata::TempFolder folder("qor-settings");
    Settings s;
    loadSettings(folder.path() / "missing.txt", s);
    EXPECT_EQ(s, Settings{});
    loadSettings(folder.path(), s); // a folder can't be read as a file
    EXPECT_EQ(s, Settings{});

    const Settings spoiled = loaded(
        "zoom=+4\nuiScale=big\nfloating=true\nzoom \n=5\nnoequals\n\nspeed=9\n"
        "Zoom=9\nbackground =3\nunknown=1\n");
    Settings expected;
    expected.floating = false; // only "1" is true
    expected.speed = 4;
    EXPECT_EQ(spoiled, expected);
}

TEST(LoadSettings, ValuesAreTakenWholeAsTheyStand) {
    const Settings s = loaded("gameDir=C:/a=b/c\ntheme=light\r\nzoom=5\r\nzoom=6\npackId=first\npackId=second");
    EXPECT_EQ(s.gameDir, "C:/a=b/c");
    EXPECT_EQ(s.theme, "light\r"); // a carriage return stays part of a string
    EXPECT_EQ(s.zoom, 6);          // the later line wins, and "5\r" read 5 before it
    EXPECT_EQ(s.packId, "second"); // no final line feed needed
    EXPECT_EQ(loaded("zoom=5\r\n").zoom, 5);
}

TEST(SaveSettings, WritesTheFifteenLinesAndReadsBackTheSameRecord) {
    qor::testdata::TempFolder folder("qor-settings");
    const auto path = folder.path() / "settings.txt";
    saveSettings(path, Settings{});
    EXPECT_EQ(readText(path),
              "gameDir=\npackPath=\noutDir=\nextractDir=\nsaveDir=\nzoom=3\nbackground=0\nspeed=2\n"
              "compare=0\ntheme=dark\nuiScale=100\nfloating=1\nmodsDir=\ncharactersDir=\npackId=\n");

    Settings s;
    s.gameDir = "/games/one=two";
    s.outDir = "out dir\r";
    s.zoom = 16;
    s.compare = 2;
    s.theme = "light";
    s.floating = false;
    s.packId = "Winter";
    s.packModsDir = "/games/mods";
    saveSettings(path, s);
    EXPECT_NE(readText(path).find("\npackId=Winter\npackModsDir=/games/mods\n"), std::string::npos);
    Settings back;
    back.zoom = 1;
    loadSettings(path, back);
    EXPECT_EQ(back, s);
}

TEST(SaveSettings, AStringThatWouldSplitIntoOtherKeysIsWrittenEmpty) {
    qor::testdata::TempFolder folder("qor-settings");
    const auto path = folder.path() / "settings.txt";
    Settings s;
    s.gameDir = "x\npackId=../y";
    s.modsDir = std::string("a\0b", 3);
    s.saveDir = "kept";
    saveSettings(path, s);
    Settings back;
    loadSettings(path, back);
    EXPECT_EQ(back.gameDir, "");
    EXPECT_EQ(back.packId, "");
    EXPECT_EQ(back.modsDir, "");
    EXPECT_EQ(back.saveDir, "kept");
}

TEST(SaveSettings, AnUnwritablePathIsSilentlyLost) {
    qor::testdata::TempFolder folder("qor-settings");
    EXPECT_NO_THROW(saveSettings(folder.path() / "no" / "such" / "settings.txt", Settings{}));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "no"));
}

} // namespace
