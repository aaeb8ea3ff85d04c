// The command table as a whole: its shape, help, host forwarding, the
// session commands and the program's own switches.
#include "qorsdl/src/console/command_table.h"
#include "qorsdl/src/console/tests/fake_link.h"

#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <tuple>

namespace qorsdl {
namespace {

using Words = std::vector<std::string>;

class CommandTableTest : public ::testing::Test {
protected:
    CommandTableTest() : console(nullptr, nullptr) {
        link.folder = folder.path();
        console.commands = consoleCommands(console, link);
        console.clientMode = false;
    }
    // The lines printed by one typed line, without its echo.
    std::vector<std::pair<std::string, int>> run(const std::string& line) {
        const auto before = console.lines.size();
        console.execute(line);
        std::vector<std::pair<std::string, int>> out;
        for (auto i = before + 1; i < console.lines.size(); ++i)
            out.emplace_back(console.lines[i].text, console.lines[i].colour);
        return out;
    }
    const Console::Command* find(std::initializer_list<std::string> path) const {
        const std::vector<Console::Command>* level = &console.commands;
        const Console::Command* found = nullptr;
        for (const auto& name : path) {
            found = nullptr;
            for (const auto& c : *level)
                if (c.name == name)
                    found = &c;
            if (!found)
                return nullptr;
            level = &found->subcommands;
        }
        return found;
    }
    qor::testdata::TempFolder folder;
    test::FakeLink link;
    Console console;
};

using Lines = std::vector<std::pair<std::string, int>>;

TEST_F(CommandTableTest, ShapeOfTheTable) {
    std::size_t all = 0;
    std::function<void(const std::vector<Console::Command>&)> count = [&](const auto& list) {
        for (const auto& c : list) {
            ++all;
            count(c.subcommands);
        }
    };
    count(console.commands);
    EXPECT_EQ(console.commands.size(), 38u);
    EXPECT_EQ(all, 126u);
    EXPECT_EQ(run("set"), (Lines{{"set: armor cycle frameratelimiter god lessons monsters name netdebug ob players "
                                  "quality sage savedebugcmd spell spellpoints staff staffs sysop time weapon weapons "
                                  "team mode",
                                  6}}));
    EXPECT_EQ(run("set quality"), (Lines{{"quality: modem isdn cable T1 LAN", 6}}));
    EXPECT_EQ(run("qorsdl"), (Lines{{"qorsdl: softedges fade walls nameplates pending fps killfeed banner charges "
                                     "gamma hdimages bloom gridlight stockeffects videomode videosize zoom renderer",
                                     6}}));
    // Help keys: the path run together; the own switches keep their text.
    const std::vector<std::pair<std::initializer_list<std::string>, std::string>> keys{
        {{"startSoloQuest"}, "startSoloQuesthelp"},
        {{"log", "stop"}, "logstophelp"},
        {{"allow", "IP"}, "allowIPhelp"},
        {{"set", "quality", "T1"}, "setqualityT1help"},
        {{"quembrix"}, "noHelp"},
        {{"qorsdl", "fps"}, "[on|off]: the frame-rate counter (--no-fps)"}};
    for (const auto& [path, key] : keys) {
        const auto* c = find(path);
        ASSERT_NE(c, nullptr) << key;
        EXPECT_EQ(c->help, key);
    }
}

TEST_F(CommandTableTest, HostCommandsAndRoles) {
    // In the menus, with no host: the remark, and nothing reaches a host.
    EXPECT_EQ(run("ban somebody"), (Lines{{"a host's command: QoR Core isn't hosting this game", 2}}));
    link.hosting = true;
    EXPECT_TRUE(run("set god").empty());
    ASSERT_EQ(link.hostLines.size(), 1u);
    EXPECT_EQ(link.hostLines[0].first, "set god");
    link.hostLines[0].second({"god mode on", "done"});
    EXPECT_EQ(console.lines.back().text, "done");
    EXPECT_EQ(console.lines[console.lines.size() - 2].text, "god mode on");
    EXPECT_EQ(console.lines.back().colour, 4);
    // The whole line goes, words before the command's own included.
    run("cheat gold 500");
    EXPECT_EQ(link.hostLines.back().first, "cheat gold 500");

    console.clientMode = true;
    const auto hosted = link.hostLines.size();
    EXPECT_EQ(run("cheat gold"), (Lines{{"ServerOnly", 6}}));
    EXPECT_EQ(run("set god"), (Lines{{"ServerOnly", 6}}));
    EXPECT_EQ(link.hostLines.size(), hosted);
    EXPECT_EQ(run("set quality cable"), (Lines{{"set quality: not in QoR Core yet", 2}}));
    EXPECT_EQ(run("qorsdl walls classic"), (Lines{{"walls classic on", 15}}));
}

TEST_F(CommandTableTest, HelpListsAndExplains) {
    console.clientMode = true;
    const auto top = run("help");
    EXPECT_EQ(top.size(), 36u); // all but the cheat switch and view3d
    auto colourOf = [&](const std::string& text) {
        for (const auto& [t, c] : top)
            if (t == text)
                return c;
        return -1;
    };
    EXPECT_EQ(colourOf("ban"), 2);
    EXPECT_EQ(colourOf("say"), 4);
    EXPECT_EQ(colourOf("qorsdl  -  qorsdl's own switches (the command line's)"), 4);
    EXPECT_EQ(colourOf("quembrix"), -1);
    EXPECT_EQ(run("ques"), top);

    const auto set = run("help set");
    ASSERT_EQ(set.size(), 24u);
    EXPECT_EQ(set[0], (std::pair<std::string, int>{"sethelp", 15}));
    EXPECT_EQ(set[1].first, "set armor");
    EXPECT_EQ(run("help SET god"), (Lines{{"sethelp", 15}, {"setgodhelp", 15}}));
    EXPECT_EQ(run("help nosuchword").size(), 36u);
    EXPECT_EQ(run("help set nosuchword").size(), 24u);
    EXPECT_EQ(run("help view3d")[0].first, "[on|off] | tilt [DEGREES] | walls [PERCENT]: the world in first person");
}

TEST_F(CommandTableTest, PrintColumns) {
    printColumns(console, {"a", "b", "c", "d", "e"}, 4);
    ASSERT_EQ(console.lines.size(), 2u);
    EXPECT_EQ(console.lines[0].text, "a  b  c  d  ");
    EXPECT_EQ(console.lines[1].text, "e  ");
    EXPECT_EQ(console.lines[1].colour, 15);
    printColumns(console, {}, 4);
    EXPECT_EQ(console.lines.size(), 2u);
}

TEST_F(CommandTableTest, SessionCommands) {
    EXPECT_EQ(run("quembrix"), (Lines{{"cheats on", 15}}));
    EXPECT_EQ(run("quembrix"), (Lines{{"cheats off", 15}}));
    EXPECT_TRUE(run("say").empty());
    run("say hello");
    EXPECT_TRUE(link.sent.empty()); // not in a game
    EXPECT_EQ(run("mute Bob"), (Lines{{"UserNotFound", 6}}));

    link.playing = true;
    link.table = {{3, "Alice"}, {5, "bob"}};
    run("say \"hello there\" now");
    EXPECT_EQ(link.sent, (Words{"hello there now"}));
    EXPECT_EQ(run("mute BOB"), (Lines{{"Muted", 6}}));
    EXPECT_EQ(link.muted, (std::set<std::uint16_t>{5}));
    run("unmute alice");
    EXPECT_EQ(link.muted.size(), 1u);
    EXPECT_EQ(run("mute"), (Lines{{"mutehelp", 6}}));
    run("exit");
    EXPECT_TRUE(link.left);
    EXPECT_FALSE(link.quit);
    link.playing = false;
    run("quit");
    EXPECT_TRUE(link.quit);

    EXPECT_TRUE(run("bind F5 hello there").empty());
    EXPECT_EQ(run("bind f5 hello"), (Lines{{"bindhelp", 6}}));
    EXPECT_EQ(run("bind F5"), (Lines{{"bindhelp", 6}}));
    EXPECT_EQ(run("show bindings"), (Lines{{"F5 = hello there", 4}}));
    run("unbind F5");
    EXPECT_TRUE(run("show bindings").empty());

    console.toggle(nullptr);
    run("menu VIDOPT");
    run("menu options extra words");
    EXPECT_EQ(link.optionsOpened, 2);
    EXPECT_FALSE(console.open);

    run("clear");
    EXPECT_TRUE(console.lines.empty());
    EXPECT_EQ(console.scroll, 0);
    EXPECT_EQ(run("show mmx"), (Lines{{"no MMX: not used here", 15}}));
    EXPECT_EQ(run("show game"), (Lines{{"QoR Core 0.1.0", 15}}));
    run("show perfmon");
    run("show perfmon");
    EXPECT_FALSE(link.fps);
}

TEST_F(CommandTableTest, ShowTellsTheGameJoined) {
    ConsoleGame g;
    g.address = "127.0.0.1:18590";
    g.map = "Estate";
    g.mode = "arena";
    g.frame = 812;
    g.motd = "Welcome\r\nto %s the game\r\n";
    link.joined = g;
    link.me = 7;
    link.table = {{3, "Alice"}, {7, "Me"}};
    // Outside a game only the version, whatever the link remembers.
    EXPECT_EQ(run("show game"), (Lines{{"QoR Core 0.1.0", 15}}));
    EXPECT_TRUE(run("show motd").empty());
    EXPECT_TRUE(run("show info").empty());

    link.playing = true;
    EXPECT_EQ(
        run("show game"),
        (Lines{{"QoR Core 0.1.0", 15}, {"server 127.0.0.1:18590, map Estate", 15}, {"game arena, 2 players", 15}}));
    EXPECT_EQ(run("show motd"), (Lines{{"Welcome", 4}, {"to %s the game", 4}}));
    // The world has not shown the local unit yet: no place to tell.
    EXPECT_TRUE(run("show info").empty());
    link.joined->localPosition = {{2310, -45}};
    EXPECT_EQ(run("show info"), (Lines{{"net code 7 at 2310,-45, frame 812", 15}}));
    link.joined->motd.clear();
    EXPECT_TRUE(run("show motd").empty());
}

TEST_F(CommandTableTest, ChargesTestEngagesAndLetsGo) {
    using Charges = std::tuple<bool, std::int32_t, std::int32_t>;
    const struct {
        const char* line;
        Charges after;
    } cases[] = {
        {"qorsdl charges test", {true, 3, 8}},
        {"qorsdl charges test 5 12", {true, 5, 12}},
        {"qorsdl charges test 6", {true, 6, 8}},
        {"qorsdl charges test many -2", {true, 0, -2}}, // taken as they come; the panel copes
        {"qorsdl charges test 99999999999 1", {true, 2147483647, 1}},
        {"qorsdl charges off", {false, 2147483647, 1}},
        {"qorsdl charges test 1 2", {true, 1, 2}},
        {"qorsdl charges", {false, 1, 2}},
        {"qorsdl charges TEST 4 4", {false, 1, 2}}, // the word is exact
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(run(c.line).empty()) << c.line;
        ASSERT_TRUE(link.charges) << c.line;
        EXPECT_EQ(*link.charges, c.after) << c.line;
    }
}

TEST_F(CommandTableTest, RulesFilesAndLogging) {
    {
        std::ofstream(folder.path() / "myrules.rul", std::ios::binary) << "quembrix\r\n\r\n\nshow mmx\n";
        std::ofstream(folder.path() / "self.rul", std::ios::binary) << "execrul self\n";
    }
    const auto lines = run("execrul myrules");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].first, "> quembrix");
    EXPECT_EQ(lines[3].first, "no MMX: not used here");
    EXPECT_EQ(run("execrul nosuch.txt"), (Lines{{"can't read " + (folder.path() / "nosuch.txt").string(), 6}}));
    // A file that runs itself stops at depth 8.
    const auto nested = run("execrul self");
    EXPECT_EQ(nested.back(), (std::pair<std::string, int>{"execrul: nested too deep", 6}));
    EXPECT_EQ(link.consoleState.rulesDepth, 0);
    EXPECT_EQ(run("execrul"), (Lines{{"execrulhelp", 6}}));

    const auto log = (folder.path() / "console.log").string();
    EXPECT_EQ(run("log console"), (Lines{{"logging to " + log, 15}}));
    run("ban somebody");
    run("log stop");
    run("show mmx");
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "logging to " + log +
                              "\n> ban somebody\na host's command: QoR Core isn't hosting this game\n> log stop\n");
}

TEST_F(CommandTableTest, DisplaySwitchesThroughTheProgramSettings) {
    const std::vector<std::pair<std::string, Lines>> cases{
        {"qorsdl bloom 2", {{"bloom 1.000000", 15}}},
        {"qorsdl bloom .25", {{"bloom 0.250000", 15}}},
        {"qorsdl bloom off", {{"bloom off", 15}}},
        {"qorsdl bloom", {{"bloom on", 15}}},
        {"qorsdl gridlight", {{"gridlight on", 15}}},
        {"qorsdl gridlight no", {{"gridlight off", 15}}},
        {"qorsdl stockeffects on", {{"stockeffects on", 15}}},
        {"qorsdl stockeffects", {{"stockeffects off", 15}}},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(run(line), expected) << line;
    EXPECT_EQ(link.bloomAmount, 0.25f);
    EXPECT_TRUE(link.perPixel);
    EXPECT_TRUE(link.smooth && link.hdSpell);
    run("qorsdl pending hidden");
    EXPECT_EQ(link.savedPending, 2);
    link.savedPending.reset();
    run("qorsdl pending bright");
    EXPECT_FALSE(link.savedPending);
}

// The line names the session the view is for only outside one; inside a
// session the view is plainly this session's.
TEST_F(CommandTableTest, PendingSaysWhereTheViewApplies) {
    const std::vector<std::tuple<bool, std::string, Lines>> cases{
        {false, "qorsdl pending final", {{"pending changes: As final (in a map editor session)", 15}}},
        {false, "qorsdl pending", {{"pending changes: As final (in a map editor session)", 15}}},
        {true, "qorsdl pending final", {{"pending changes: As final", 15}}},
        {true, "qorsdl pending shaded", {{"pending changes: Shaded", 15}}},
        {true, "qorsdl pending", {{"pending changes: Shaded", 15}}},
        {true, "qorsdl pending bright", {{"qorsdl pending [shaded|final|hidden]", 15}}},
    };
    for (const auto& [session, line, expected] : cases) {
        link.editSession = session;
        EXPECT_EQ(run(line), expected) << line << (session ? " in a session" : "");
    }
    EXPECT_EQ(link.savedPending, 0);
}

TEST_F(CommandTableTest, ListMapsTakesFoldersWithTheirMapFile) {
    const auto maps = folder.path() / "maps";
    for (const char* name : {"Zeta", "Estate", "NoMap", "alpha"})
        std::filesystem::create_directories(maps / name);
    std::ofstream(maps / "Zeta" / "Zeta.map") << "x";
    std::ofstream(maps / "Estate" / "ESTATE.MAP") << "x"; // letter case differs
    std::ofstream(maps / "alpha" / "alpha.map") << "x";
    std::ofstream(maps / "loose.map") << "x";
    EXPECT_EQ(run("list maps"), (Lines{{"Estate  Zeta  alpha  ", 15}}));
    std::filesystem::remove_all(maps);
    EXPECT_TRUE(run("list maps").empty());
}

TEST_F(CommandTableTest, OwnSwitches) {
    const std::vector<std::pair<std::string, Lines>> cases{
        {"qorsdl fps", {{"fps on", 15}}},
        {"qorsdl fps maybe", {{"fps off", 15}}},
        {"qorsdl fps ON", {{"fps on", 15}}},
        {"qorsdl walls Classic on", {{"qorsdl walls classic [on|off]", 15}}},
        {"qorsdl walls classic", {{"walls classic on", 15}}},
        {"qorsdl pending as final", {{"pending changes: As final (in a map editor session)", 15}}},
        {"qorsdl pending", {{"pending changes: As final (in a map editor session)", 15}}},
        {"qorsdl pending bright", {{"qorsdl pending [shaded|final|hidden]", 15}}},
        {"qorsdl gamma 0", {{"gamma 1 (needs the GPU renderer's shaders)", 15}}},
        {"qorsdl gamma 42", {{"gamma 10 (needs the GPU renderer's shaders)", 15}}},
        {"qorsdl gamma", {{"gamma 10 (needs the GPU renderer's shaders)", 15}}},
        {"qorsdl hdimages on",
         {{"no image pack (video_hd.qxp beside qorcore.exe or in the game folder, or --image-pack)", 2}}},
        {"qorsdl videomode \"800 x 600\"", {}},
        {"qorsdl videomode big", {{"videomode 800x600", 15}}},
        {"qorsdl videomode 800", {{"videomode 800x600", 15}}},
        {"view3d tilt 90", {{"view3d tilt 60", 15}}},
        {"view3d tilt -5", {{"view3d tilt 0", 15}}},
        {"view3d tilt nan", {{"view3d tilt 0", 15}}},
        {"view3d tilt 30", {{"view3d tilt 30", 15}}},
        {"view3d tilt", {{"view3d tilt 30", 15}}},
        {"view3d walls 150", {{"view3d walls 100", 15}}},
        {"view3d walls inf", {{"view3d walls 0", 15}}},
        {"view3d walls", {{"view3d walls 0", 15}}},
        {"view3d on", {{"view3d on", 15}}},
        {"view3d", {{"view3d off", 15}}},
        {"qorsdl killfeed", {{"killfeed off", 15}}},
        {"qorsdl nameplates", {{"nameplates: not in QoR Core yet", 2}}},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(run(line), expected) << line;
    EXPECT_EQ(link.consoleState.pendingView, 1);
    EXPECT_EQ(link.mode, (std::pair<std::int32_t, std::int32_t>{800, 600}));

    const std::vector<std::pair<std::string, float>> zooms{
        {"qorsdl zoom 100", 16}, {"qorsdl zoom 0", 0.125f}, {"qorsdl zoom nan", 0.125f}, {"qorsdl zoom -inf", 0.125f}};
    for (const auto& [line, zoom] : zooms) {
        run(line);
        EXPECT_EQ(link.viewZoom, zoom) << line;
    }
    link.playing = true;
    EXPECT_EQ(run("qorsdl zoom 2"), (Lines{{"a game's view is fixed: videomode / videosize", 2}}));
    EXPECT_EQ(link.viewZoom, 0.125f);
}

} // namespace
} // namespace qorsdl
