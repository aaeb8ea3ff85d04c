// The command line: tables of words and what they leave in the start-up's
// record and in the application.
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/test_drivers.h"
#include "qorsdl/src/mode_screens/mode_ui_table.h"

#include "modes/loader/mode_loader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qorsdl {
namespace {

struct Parsed {
    std::unique_ptr<App> app = std::make_unique<App>();
    LaunchOptions options;
    std::vector<std::string> log;
};

Parsed parse(std::vector<std::string> words) {
    words.insert(words.begin(), "qorcore");
    std::vector<const char*> argv;
    for (const auto& w : words)
        argv.push_back(w.c_str());
    Parsed p;
    p.options = parseCommandLine(p.app->process, static_cast<int>(argv.size()), argv.data(),
                                 [&](const std::string& line) { p.log.push_back(line); });
    return p;
}

TEST(CommandLine, Defaults) {
    const Parsed p = parse({});
    EXPECT_EQ(p.options.map, "Estate");
    EXPECT_EQ(p.options.windowWidth, 1280);
    EXPECT_EQ(p.options.windowHeight, 800);
    EXPECT_TRUE(p.options.gpu);
    EXPECT_FALSE(p.options.hostSettings);
    EXPECT_EQ(p.options.profile.name, "QoRPlayer");
    EXPECT_EQ(p.options.profile.colours[1], (PlayerProfile::Rgb{0xE0, 0xAC, 0x88}));
    EXPECT_EQ(p.app->process.frameLimit, -1);
    EXPECT_EQ(p.app->process.zoom, 1.0f);
    EXPECT_EQ(p.log, (std::vector<std::string>{"account: (none: no saved online login)"}));
}

TEST(CommandLine, HostingOptions) {
    struct Case {
        std::vector<std::string> words;
        std::string map;
        bool solo;
        std::uint32_t modeFlags;
        std::int32_t bots;
    };
    const Case cases[] = {
        {{"--host"}, "", false, 0x100, 0},                           // last word: an empty map
        {{"--solo"}, "", true, 0x100, 0},                            // the class's first solo map later
        {{"--host", "Arena", "--solo"}, "Arena", true, 0x100, 0},    // a given map stays
        {{"--host-mode", "ctf"}, "Estate", false, 0x20, 0},          //
        {{"--host-mode", "elimination"}, "Estate", false, 0x400, 0}, //
        {{"--host-mode", "tag"}, "Estate", false, 0x100, 0},         // unknown: deathmatch
        {{"--host-mode"}, "Estate", false, 0x100, 0},                // missing: deathmatch
        {{"--host-bots", "50"}, "Estate", false, 0x100, 31},         //
        {{"--host-bots", "-3"}, "Estate", false, 0x100, 0},          //
        {{"--host-quest"}, "So_Druid", false, 0x100, 0},             //
        {{"--host", "--no-lan"}, "--no-lan", false, 0x100, 0},       // a value is the next word, whatever it is
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.words);
        ASSERT_TRUE(p.options.hostSettings) << c.words[0];
        EXPECT_EQ(p.options.hostSettings->map, c.map) << c.words[0];
        EXPECT_EQ(p.options.hostSettings->solo, c.solo) << c.words[0];
        EXPECT_EQ(p.options.hostSettings->modeFlags, c.modeFlags) << c.words[0];
        EXPECT_EQ(p.options.hostBots, c.bots) << c.words[0];
    }
}

TEST(CommandLine, HostCoopHostsTheCoopModeOnTheClasssFirstMap) {
    const Parsed p = parse({"--host-coop", "--host-bots", "2"});
    ASSERT_TRUE(p.options.hostSettings);
    EXPECT_TRUE(p.options.hostSettings->solo);
    EXPECT_EQ(p.options.hostSettings->mod, "coop");
    EXPECT_EQ(p.options.hostSettings->map, "");
    EXPECT_EQ(p.options.hostBots, 2);
}

// A number that does not fit its field is ignored, with a line, never wrapped.
TEST(CommandLine, NumbersOutOfRangeAreIgnored) {
    struct Case {
        std::vector<std::string> words;
        std::uint16_t port;
        bool logged;
    };
    const Case cases[] = {
        {{"--host-port", "70000"}, 18590, true},
        {{"--host-port", "-1"}, 18590, true},
        {{"--host-port", "99999999999999999999999"}, 18590, true},
        {{"--host-port", "0"}, 0, false},
        {{"--host-port", "65535"}, 65535, false},
        {{"--host-port", "2000x"}, 2000, false}, // trailing text ignored
        {{"--host-port", "junk"}, 0, false},     // no number reads 0
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.words);
        EXPECT_EQ(p.options.hostSettings->port, c.port) << c.words[1];
        const bool logged = std::find(p.log.begin(), p.log.end(),
                                      "--host-port " + c.words[1] + ": out of range, ignored") != p.log.end();
        EXPECT_EQ(logged, c.logged) << c.words[1];
    }
    EXPECT_EQ(parse({"--host-time", "300"}).options.hostSettings->timeLimit, 0);
    EXPECT_EQ(parse({"--host-time", "30"}).options.hostSettings->timeLimit, 30);
    EXPECT_EQ(parse({"--menu-host-port", "65536"}).app->process.options.menuHostPort, 0);
}

// A zoom that would divide by zero or run away is clamped; NaN gives 1.
TEST(CommandLine, ZoomIsClamped) {
    const std::pair<const char*, float> cases[] = {{"0", 0.125f},  {"-4", 0.125f}, {"nan", 1.0f},   {"inf", 16.0f},
                                                   {"100", 16.0f}, {"2.5", 2.5f},  {"junk", 0.125f}};
    for (const auto& [word, zoom] : cases)
        EXPECT_EQ(parse({"--zoom", word}).app->process.zoom, zoom) << word;
}

TEST(CommandLine, ValuesAndSwitches) {
    Parsed p = parse({"--map-editor",
                      "--game-dir",
                      "/games/qor",
                      "--open-book",
                      "--frames",
                      "3",
                      "--size",
                      "1600",
                      "--bloom",
                      "2",
                      "--video-mode",
                      "800x600x16",
                      "--menu-clicks",
                      "a,,b,",
                      "--hair",
                      "0xFF0000",
                      "--nonsense",
                      "--no-gpu",
                      "--at",
                      "100",
                      "200.5",
                      "--screenshot",
                      "s.png",
                      "--mouse-script",
                      "100 down 1 2;bad line;250 key 3.5 4"});
    EXPECT_TRUE(p.app->process.options.openEditor);
    EXPECT_TRUE(p.options.editorFile.empty());
    EXPECT_TRUE(p.options.gameDirGiven);
    EXPECT_EQ(p.app->process.gameDir, "/games/qor");
    EXPECT_EQ(p.app->process.options.openBook, -1);
    EXPECT_EQ(p.app->process.frameLimit, 3);
    EXPECT_EQ(p.options.windowWidth, 1600);
    EXPECT_EQ(p.options.windowHeight, 800);
    EXPECT_EQ(p.options.bloom, 1.0f);
    EXPECT_FALSE(p.options.noBloom);
    EXPECT_EQ(p.options.videoMode, std::make_pair(800, 600));
    EXPECT_EQ(p.options.menuClicks, (std::vector<std::string>{"a", "", "b"}));
    for (int k : {0, 2, 3, 4})
        EXPECT_EQ(p.options.profile.colours[static_cast<std::size_t>(k)], (PlayerProfile::Rgb{255, 0, 0}));
    EXPECT_EQ(p.options.profile.colours[1], (PlayerProfile::Rgb{0xE0, 0xAC, 0x88}));
    EXPECT_FALSE(p.options.gpu);
    EXPECT_TRUE(p.options.cameraGiven);
    EXPECT_EQ(p.app->process.camera, (std::array<float, 2>{100, 200.5f}));
    EXPECT_EQ(p.app->process.screenshotPath, "s.png");
    EXPECT_EQ(p.app->process.options.mouseScript, (std::vector<ScriptedClick>{{100, 1, 1, 2}, {250, 8, 3.5f, 4}}));

    p = parse({"--open-book", "3", "--bloom", "-1", "--video-mode", "800*600", "--map-editor", "Town.map", "--log",
               "x.txt", "--mods-dir", "m", "--size", "1024x768"});
    EXPECT_EQ(p.app->process.options.openBook, 3);
    EXPECT_EQ(p.options.bloom, 0.0f);
    EXPECT_TRUE(p.options.noBloom);
    EXPECT_FALSE(p.options.videoMode);
    EXPECT_EQ(p.options.editorFile, "Town.map");
    EXPECT_EQ(p.options.windowWidth, 1024);
    EXPECT_EQ(p.options.windowHeight, 768);
}

TEST(CommandLine, PendingViewWords) {
    const std::pair<std::vector<std::string>, std::optional<std::uint8_t>> cases[] = {
        {{"--pending-view", "As-Final"}, 1},
        {{"--pending-view", "PUBLISHED"}, 2},
        {{"--pending-view", "0"}, 0},
        {{"--pending-view", "shade"}, std::nullopt}, // not a mode: the saved one stays
        {{"--pending-view", "hidden", "--pending-view", "bright"}, 2},
        {{"--pending-view"}, std::nullopt},
    };
    for (const auto& [words, mode] : cases)
        EXPECT_EQ(parse(words).options.pendingView, mode) << words[1 % words.size()];
}

TEST(CommandLine, VideoModeWords) {
    const std::pair<const char*, std::optional<std::pair<int, int>>> cases[] = {
        {"1024x768", std::make_pair(1024, 768)},
        {"1024 768", std::make_pair(1024, 768)},
        {"1024 768 16", std::make_pair(1024, 768)},
        {"1024xx 768", std::make_pair(1024, 768)},
        {"800*600", std::nullopt},
        {"0x600", std::nullopt},
        {"x600", std::nullopt},
        {"", std::nullopt},
        {"99999999999x2", std::nullopt}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseVideoMode(text), expected) << text;
    EXPECT_TRUE(isCmdWord("-cmd"));
    EXPECT_TRUE(isCmdWord("--cmd"));
    EXPECT_FALSE(isCmdWord("cmd"));
}

} // namespace
} // namespace qorsdl

namespace qorsdl {
namespace {

// Junk words and values: skipped or read as 0, never a crash, a wrap or a
// value outside its field's range.
TEST(CommandLine, MouseScriptEntries) {
    // A click at (100, 200), released 50 ms after the press.
    EXPECT_EQ(parseMouseScript("0 down 100 200;50 up 100 200"),
              (std::vector<ScriptedClick>{{0, 1, 100, 200}, {50, 2, 100, 200}}));
    // An entry that does not read is dropped; the others still run.
    EXPECT_EQ(parseMouseScript("0 down 100;10 rdown 1 2;20 esc 0 0;30 wiggle 5 6"),
              (std::vector<ScriptedClick>{{10, 3, 1, 2}, {20, 5, 0, 0}, {30, 0, 5, 6}}));
    // A key code that no key can have does not read either.
    EXPECT_EQ(parseMouseScript("1 key 13 0;2 key -1 0;3 key 3e9 0;4 key 1e40 0;5 goto 7 8"),
              (std::vector<ScriptedClick>{{1, 8, 13, 0}, {5, 7, 7, 8}}));
}

TEST(CommandLine, FakeScreensAreLaidOutAsOnTheWire) {
    const Parsed p = parse({"--fake-dialog-text", "Con02a:Hello"});
    const auto sizes = [&](std::uint32_t kind) {
        std::vector<std::size_t> out;
        for (const auto& m : fakeScreenMessages(p.app->process, kind, 0x1234))
            out.push_back(m.size());
        return out;
    };
    EXPECT_EQ(sizes(7), (std::vector<std::size_t>{3, 5, 5}));
    EXPECT_EQ(sizes(8), std::vector<std::size_t>{14});
    EXPECT_EQ(sizes(1), (std::vector<std::size_t>{86, 18, 18, 18, 18, 18, 18}));
    EXPECT_EQ(sizes(4), std::vector<std::size_t>{8});
    EXPECT_EQ(sizes(2), std::vector<std::size_t>{103});
    EXPECT_TRUE(sizes(100).empty());
    const auto keys = fakeScreenMessages(p.app->process, 7, 0x1234);
    EXPECT_EQ(keys[1], (std::vector<std::uint8_t>{0xF0, 22, 1, 0x34, 0x12}));
    const auto sell = fakeScreenMessages(p.app->process, 4, 0x0102);
    EXPECT_EQ(sell[0], (std::vector<std::uint8_t>{0xC9, 29, 0x02, 0x01, 15, 0, 0, 0}));
    const auto shop = fakeScreenMessages(p.app->process, 3, 0);
    // The hammer's price, 9000, after its type and object number.
    EXPECT_EQ(shop[6][4], 0x05);
    EXPECT_EQ(shop[6][5], 0x7F);
    EXPECT_EQ(shop[6][6] | shop[6][7] << 8, 9000);
    const auto dialog = fakeScreenMessages(p.app->process, 2, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(dialog[0].data() + 2)), "Con02a:Hello");
}

TEST(CommandLine, JunkWordsAndValues) {
    std::vector<std::string> junk = {"",
                                     "--",
                                     "-",
                                     "--zoom",
                                     "1e999",
                                     "--frames",
                                     "-99999999999999999999999",
                                     "--size",
                                     "x",
                                     "--hair",
                                     "zz",
                                     "--at",
                                     "nan",
                                     "nan",
                                     "--bloom",
                                     "nan",
                                     "--shot-after",
                                     "nan",
                                     "--goto",
                                     "99999999999999",
                                     "-5",
                                     "--open-book",
                                     "99999999999",
                                     "\xff\xfe",
                                     "--mouse-script",
                                     ";;;1 down;x y z w;",
                                     "--video-size"};
    const Parsed p = parse(junk);
    EXPECT_EQ(p.app->process.zoom, 16.0f);
    EXPECT_EQ(p.app->process.frameLimit, -1);
    EXPECT_EQ(p.options.bloom, 0.0f);
    EXPECT_EQ(p.app->process.shotAfterSeconds, 0.0f);
    EXPECT_EQ(p.app->process.options.gotoPoint, std::make_pair(std::numeric_limits<std::int32_t>::max(), -5));
    EXPECT_EQ(p.app->process.options.openBook, -1);
    EXPECT_TRUE(p.app->process.options.mouseScript.empty());
    EXPECT_EQ(p.options.videoSize, 0); // a missing value reads 0 (and the stock step makes it 40)
}

std::optional<std::string> unknownOf(std::vector<std::string> words) {
    words.insert(words.begin(), "qorcore");
    std::vector<const char*> argv;
    for (const auto& w : words)
        argv.push_back(w.c_str());
    return unknownOption(static_cast<int>(argv.size()), argv.data());
}

// Start-up refuses the first word in an option's place that begins with '-'
// and is no option; a value may look like one, and a bare word is skipped.
TEST(CommandLine, TheFirstUnknownOptionIsNamed) {
    qor::modes::registerBuiltinModes();
    registerModeUisOnce();
    struct Case {
        std::vector<std::string> words;
        std::optional<std::string> unknown;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{"--nonsense"}, "--nonsense"},
        {{"--help"}, "--help"},
        {{"-h"}, "-h"},
        {{"-"}, "-"},
        {{"--host", "Estate", "--nonsense", "--other"}, "--nonsense"},
        {{"--host", "Estate", "-5"}, "-5"},
        {{"stray", "--map", "Estate"}, std::nullopt},
        // Values that begin with a dash are values.
        {{"--name", "--help"}, std::nullopt},
        {{"--log", "-", "--bloom", "-1"}, std::nullopt},
        {{"--mods-dir", "--x"}, std::nullopt},
        {{"--host"}, std::nullopt},
        // Options whose value is optional leave a dash word to be read itself.
        {{"--map-editor", "--nonsense"}, "--nonsense"},
        {{"--map-editor", "--game-dir", "g"}, std::nullopt},
        {{"--open-book", "--x"}, "--x"},
        {{"-cmd", "--cmd"}, std::nullopt},
        // The switches of the built-in modes and their screens are options.
        {{"--delve", "--fake-records"}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string shown = c.words.empty() ? "(none)" : c.words[0];
        EXPECT_EQ(unknownOf(c.words), c.unknown) << shown;
    }
}

} // namespace
} // namespace qorsdl
