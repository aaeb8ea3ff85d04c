#include "qorcontent/app/command_line.h"
#include "qorcontent/app/start_up.h"

#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace videotools::gui;

CommandLine parse(const std::vector<std::string>& args) {
    Settings settings;
    return parseCommandLine(args, settings);
}

TEST(CommandLine, SizesOutsideTheBoundsGoBackToNotGiven) {
    struct Case {
        std::vector<std::string> args;
        int width, height;
    };
    const Case cases[] = {
        {{"--size", "1280x720"}, 1280, 720},
        {{"--size", "300x200"}, 0, 0},
        {{"--size", "320x240"}, 320, 240},
        {{"--size", "1280x720", "--size", "bad"}, 0, 0}, // a bad one cancels a good one
        {{"--size", "16384x16384"}, 16384, 16384},
        {{"--size", "16385x720"}, 0, 0},
        {{"--size", "99999999999x720"}, 0, 0},
        {{"--size", "1280x"}, 0, 0},
        {{"--size", "1280 720"}, 0, 0},
        {{"--size", "1280x720junk"}, 1280, 720}, // "%dx%d" stops after the height
        {{"--size"}, 0, 0},                      // no value: skipped
    };
    for (const Case& c : cases) {
        const CommandLine line = parse(c.args);
        EXPECT_EQ(line.width, c.width) << c.args.back();
        EXPECT_EQ(line.height, c.height) << c.args.back();
    }
}

TEST(CommandLine, WaitIsInFramesAndBounded) {
    struct Case {
        std::vector<std::string> args;
        int frames;
    };
    const Case cases[] = {
        {{}, 90},
        {{"--wait", "1"}, 60},
        {{"--wait", "0"}, 1},
        {{"--wait", "soon"}, 1},
        {{"--wait", "0.5"}, 30},
        {{"--wait", "0.001"}, 1},
        {{"--wait", "-3"}, 1},
        {{"--wait", "1e300"}, 1000000},
        {{"--wait", "inf"}, 1000000},
        {{"--wait", "nan"}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.args).waitFrames, c.frames) << (c.args.empty() ? "" : c.args.back());
}

TEST(CommandLine, NumbersViewsAndRepeats) {
    struct Case {
        std::vector<std::string> args;
        int index, frame, hdView;
    };
    const Case cases[] = {
        {{"--index", "12", "--frame", "3"}, 12, 3, -1},
        {{"--index", "x"}, 0, -1, -1}, // no number reads 0
        {{"--index", "4000000000"}, -1, -1, -1},
        {{"--frame", "-99999999999"}, -1, -1, -1},
        {{"--index", "5", "--index", "6"}, 6, -1, -1},
        {{"--hd-view", "sd"}, -1, -1, 1},
        {{"--hd-view", "hd"}, -1, -1, 2},
        {{"--hd-view", "SD"}, -1, -1, 0},
        {{"--hd-view", "both"}, -1, -1, 0},
    };
    for (const Case& c : cases) {
        const CommandLine line = parse(c.args);
        EXPECT_EQ(line.imageIndex, c.index) << c.args[1];
        EXPECT_EQ(line.frame, c.frame) << c.args[1];
        EXPECT_EQ(line.hdView, c.hdView) << c.args[1];
    }
}

TEST(CommandLine, BareWordsAndAValueOptionLastAreSkipped) {
    Settings settings;
    const CommandLine line = parseCommandLine({"stray", "--tint", "--out-dir", "/out", "--mods-dir", "/mods",
                                               "--content-pack", "Winter", "--view", "--fill", "--game-dir"},
                                              settings);
    EXPECT_EQ(line.unknownOption, "");
    EXPECT_TRUE(line.tint);
    EXPECT_FALSE(line.fill); // eaten as --view's value
    EXPECT_EQ(line.view, "--fill");
    EXPECT_EQ(line.gameDir, ""); // last, without its value
    EXPECT_EQ(settings.outDir, "/out");
    EXPECT_EQ(settings.modsDir, "/mods");
    EXPECT_EQ(settings.packId, "Winter");
    EXPECT_FALSE(line.screenshotRun());
    const CommandLine both = parse({"--pack", "a.qxp", "--no-pack", "--overlays", "--screenshot", "s.png"});
    EXPECT_TRUE(both.noPack);
    EXPECT_TRUE(both.overlays);
    EXPECT_TRUE(both.screenshotRun());
}

// The first word in an option's place that begins with '-' and is no option
// is kept for the program to refuse; a value is never one.
TEST(CommandLine, TheFirstUnknownOptionIsKept) {
    struct Case {
        std::vector<std::string> args;
        std::string unknown;
    };
    const Case cases[] = {
        {{"--nonsense"}, "--nonsense"},
        {{"--help"}, "--help"},
        {{"--Fill"}, "--Fill"}, // names are case-sensitive
        {{"-"}, "-"},
        {{"--no-lan", "--no-zirv"}, "--no-lan"},
        {{"--game-dir", "g", "--fill", "-x", "--y"}, "-x"},
        {{"--search", "-x", "--show", "--help"}, ""},
        {{"stray", "--game-dir"}, ""},
        {{"--index", "-3", "--frame", "-1"}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.args).unknownOption, c.unknown) << c.args.front();
}

TEST(SelectSpec, SplitsAtTheFirstTwoColons) {
    struct Case {
        const char* spec;
        const char *a, *b, *c;
    };
    const Case cases[] = {
        {"thing", "thing", "", ""}, {"a:b", "a", "b", ""}, {"a:b:c:d", "a", "b", "c:d"},
        {":", "", "", ""},          {"a::", "a", "", ""},  {"", "", "", ""},
    };
    for (const Case& c : cases) {
        const SelectSpec s = splitSelectSpec(c.spec);
        EXPECT_EQ(s.category, c.a) << c.spec;
        EXPECT_EQ(s.group, c.b) << c.spec;
        EXPECT_EQ(s.name, c.c) << c.spec;
    }
}

class StartUp : public testing::Test {
protected:
    void touch(const std::filesystem::path& path, const std::string& text = "x") {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    qor::testdata::TempFolder folder{"qor-start"};
};

TEST_F(StartUp, AnOlderSettingsFileIsCopiedOnceAndKept) {
    StartFolders f{folder / "new", folder / "old", {}, {}};
    std::filesystem::create_directories(f.userFolder);
    touch(f.olderFolder / "settings.txt", "zoom=7\n");
    const auto file = settleSettingsFile(f);
    Settings s;
    loadSettings(file, s);
    EXPECT_EQ(s.zoom, 7);
    EXPECT_TRUE(std::filesystem::exists(f.olderFolder / "settings.txt"));
    touch(f.olderFolder / "settings.txt", "zoom=9\n");
    settleSettingsFile(f); // the new file stands now
    loadSettings(file, s);
    EXPECT_EQ(s.zoom, 7);
}

TEST_F(StartUp, AScreenshotRunReadsTheOlderFileInPlaceAndCopiesNothing) {
    StartFolders f{folder / "new", folder / "old", {}, {}};
    std::filesystem::create_directories(f.userFolder);
    EXPECT_EQ(settingsToRead(f, true), f.userFolder / "settings.txt"); // none anywhere
    touch(f.olderFolder / "settings.txt", "zoom=7\n");
    EXPECT_EQ(settingsToRead(f, true), f.olderFolder / "settings.txt");
    EXPECT_FALSE(std::filesystem::exists(f.userFolder / "settings.txt"));
    EXPECT_EQ(settingsToRead(f, false), f.userFolder / "settings.txt");
    EXPECT_TRUE(std::filesystem::exists(f.userFolder / "settings.txt"));
    EXPECT_EQ(settingsToRead(f, true), f.userFolder / "settings.txt"); // the new one stands now
}

TEST_F(StartUp, TheGameFolderComesFromTheOptionTheSavedFolderOrTheSearch) {
    const auto whole = folder / "whole";
    touch(whole / "video.bag");
    touch(whole / "video.idx");
    const auto half = folder / "half";
    touch(half / "video.bag");
    const auto search = [&] { return folder / "found"; };
    struct Case {
        std::string option, saved;
        std::filesystem::path expected;
    };
    const Case cases[] = {
        {"/given", whole.string(), "/given"},
        {"", whole.string(), whole},
        {"", half.string(), folder / "found"}, // no video.idx: searched
        {"", "", folder / "found"},
    };
    for (const Case& c : cases) {
        CommandLine line;
        line.gameDir = c.option;
        Settings s;
        s.gameDir = c.saved;
        settleGameDir(line, s, search);
        EXPECT_EQ(s.gameDir, c.expected.string());
    }
    CommandLine line;
    Settings s;
    settleGameDir(line, s, [] { return std::filesystem::path(); });
    EXPECT_EQ(s.gameDir, "");
}

TEST_F(StartUp, ThePackFileFirstThatApplies) {
    const auto program = folder / "program";
    const auto game = folder / "game";
    touch(game / "video_hd.qxp");
    touch(folder / "saved.qxp");
    Settings s;
    s.gameDir = game.string();
    CommandLine line;
    EXPECT_EQ(choosePackFile(line, s, program), game / "video_hd.qxp");
    touch(program / "video_hd.qxp");
    EXPECT_EQ(choosePackFile(line, s, program), program / "video_hd.qxp");
    s.packPath = (folder / "saved.qxp").string();
    EXPECT_EQ(choosePackFile(line, s, program), folder / "saved.qxp");
    s.packPath = (folder / "gone.qxp").string();
    EXPECT_EQ(choosePackFile(line, s, program), program / "video_hd.qxp");
    line.packFile = "given.qxp"; // not checked
    EXPECT_EQ(choosePackFile(line, s, program), "given.qxp");
    line.noPack = true; // wins whatever the order
    EXPECT_EQ(choosePackFile(line, s, program), "");
}

TEST_F(StartUp, FoldersAndWindowSize) {
    Settings s;
    s.extractDir = "/kept";
    settleOutputFolders(s, "/docs/QoR Content Editor");
    EXPECT_EQ(s.outDir, "/docs/QoR Content Editor/export");
    EXPECT_EQ(s.extractDir, "/kept");
    CommandLine line;
    EXPECT_EQ(windowSize(line, 1.0f), std::make_pair(1600, 950));
    EXPECT_EQ(windowSize(line, 0.5f), std::make_pair(1600, 950));
    EXPECT_EQ(windowSize(line, 1.5f), std::make_pair(2400, 1425));
    line.width = 1280;
    line.height = 720;
    EXPECT_EQ(windowSize(line, 2.0f), std::make_pair(1280, 720));
}

} // namespace
