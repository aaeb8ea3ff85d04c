// The console's printing, words, dispatch, texts and keys.
#include "qorsdl/src/console/console.h"

#include "qorsdl/src/console/tests/fake_link.h"

#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace qorsdl {
namespace {

using Words = std::vector<std::string>;

std::vector<std::string> texts(const Console& c) {
    std::vector<std::string> out;
    for (const auto& l : c.lines)
        out.push_back(l.text);
    return out;
}

SDL_Event keyDown(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.key = key;
    return e;
}

SDL_Event textInput(const char* text) {
    SDL_Event e{};
    e.type = SDL_EVENT_TEXT_INPUT;
    e.text.text = text;
    return e;
}

TEST(ConsoleTest, PrintSplitsAtLineFeedsAndKeeps512) {
    const std::vector<std::pair<std::string, Words>> cases{
        {"a\n", {"a"}}, {"a\n\n", {"a", ""}}, {"", {""}}, {"a\n\nb", {"a", "", "b"}}};
    for (const auto& [text, expected] : cases) {
        Console c(nullptr, nullptr);
        c.print(text, 4);
        EXPECT_EQ(texts(c), expected) << text;
    }
    Console c(nullptr, nullptr);
    for (int i = 0; i < 513; ++i)
        c.print(std::to_string(i), 4);
    ASSERT_EQ(c.lines.size(), 512u);
    EXPECT_EQ(c.lines.front().text, "1");
}

TEST(ConsoleTest, PrintAppendsToTheLogFileWhileOneIsSet) {
    qor::testdata::TempFolder folder;
    Console c(nullptr, nullptr);
    c.setLogPath((folder.path() / "out.log").string());
    c.print("one\ntwo", 4);
    c.setLogPath({});
    c.print("three", 4);
    c.setLogPath((folder.path() / "missing" / "x.log").string()); // cannot open: skipped
    c.print("four", 4);
    std::ifstream in(folder.path() / "out.log");
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "one\ntwo\n");
    EXPECT_EQ(c.lines.size(), 4u);
}

TEST(ConsoleTest, WordsOfALine) {
    const std::vector<std::pair<std::string, Words>> cases{
        {"say \"hello world\"", {"say", "hello world"}},
        {"say \"hello world", {"say", "hello world"}},
        {"say \"", {"say", ""}},
        {"say \"\" x", {"say", "", "x"}},
        {"ab\"c d", {"ab\"c", "d"}},
        {"  \t  ", {}},
    };
    for (const auto& [line, words] : cases)
        EXPECT_EQ(Console::splitWords(line), words) << line;
}

TEST(ConsoleTest, DispatchGatesByRoleAndFallsBack) {
    Console c(nullptr, nullptr);
    Words got;
    auto record = [&](const Words& w) { got = w; };
    Console::Command set{"set", Console::AllowServer | Console::AllowClient, "", record, {}};
    set.subcommands.push_back({"god", Console::AllowServer, "", [&](const Words&) { got = {"GOD"}; }, {}});
    c.commands.push_back({"ban", Console::AllowServer, "", record, {}});
    c.commands.push_back(set);
    c.commands.push_back({"own", Console::Own, "", record, {}});
    c.commands.push_back({"list",
                          Console::AllowClient | Console::AllowServer,
                          "",
                          {},
                          {{"armor", 3, "", {}, {}}, {"maps", 3, "", {}, {}}}});

    c.clientMode = false;
    c.execute("BAN somebody");
    EXPECT_EQ(got, (Words{"somebody"}));
    c.execute("set nosuch 5");
    EXPECT_EQ(got, (Words{"nosuch", "5"}));
    c.execute("set god");
    EXPECT_EQ(got, (Words{"GOD"}));
    c.execute("list");
    EXPECT_EQ(c.lines.back().text, "list: armor maps");
    EXPECT_EQ(c.lines.back().colour, 6);
    c.execute("nothing here");
    EXPECT_EQ(c.lines.back().text, "typehelp");

    c.clientMode = true;
    got.clear();
    c.execute("ban x");
    EXPECT_EQ(c.lines.back().text, "ServerOnly");
    c.execute("set god");
    EXPECT_EQ(c.lines.back().text, "ServerOnly");
    EXPECT_TRUE(got.empty());
    c.execute("own a");
    EXPECT_EQ(got, (Words{"a"}));
    EXPECT_EQ(c.lastLine, "own a");
    EXPECT_EQ(c.lines[c.lines.size() - 1].text, "> own a");
}

TEST(ConsoleTest, TextLooksUpKeysAndFillsPlaceholders) {
    const auto table = test::stringTable(
        {{"ParseCmd.c:Muted", u"%s is muted, %s"}, {"ParseCmd.c:typehelp", u"Type help"}, {"a:b", u"%d%"}});
    Console c(nullptr, &table);
    EXPECT_EQ(c.text("Muted", {"Bob"}), "Bob is muted, %s");
    EXPECT_EQ(c.text("Muted", {"%s", "x"}), "%s is muted, x"); // an argument is never a format
    EXPECT_EQ(c.text("typehelp"), "Type help");
    EXPECT_EQ(c.text("a:b", {"7"}), "7%");
    EXPECT_EQ(c.text("missing"), "missing");
    Console bare(nullptr, nullptr);
    EXPECT_EQ(bare.text("Muted %s", {"x"}), "Muted x");
}

TEST(ConsoleTest, KeysEditTheLineAndWalkTheHistory) {
    Console c(nullptr, nullptr);
    Words ran;
    c.commands.push_back({"go", Console::Own, "", [&](const Words& w) { ran = w; }, {}});
    EXPECT_FALSE(c.handleEvent(nullptr, textInput("x"))); // closed
    c.toggle(nullptr);
    ASSERT_TRUE(c.open);
    c.input = std::string(249, 'a');
    c.handleEvent(nullptr, textInput("bcd"));
    EXPECT_EQ(c.input.size(), 252u);
    c.handleEvent(nullptr, textInput("e"));
    EXPECT_EQ(c.input.size(), 252u);

    c.input = "go \xC3\xA9";
    c.handleEvent(nullptr, keyDown(SDLK_BACKSPACE));
    EXPECT_EQ(c.input, "go ");
    c.input = "go 1";
    c.handleEvent(nullptr, keyDown(SDLK_RETURN));
    EXPECT_EQ(ran, (Words{"1"}));
    c.input = "go 2";
    c.handleEvent(nullptr, keyDown(SDLK_KP_ENTER));
    c.scroll = 3;
    c.handleEvent(nullptr, keyDown(SDLK_RETURN)); // empty: runs nothing
    EXPECT_EQ(c.history.size(), 2u);
    EXPECT_EQ(c.scroll, 0);
    c.handleEvent(nullptr, keyDown(SDLK_UP));
    EXPECT_EQ(c.input, "go 2");
    c.handleEvent(nullptr, keyDown(SDLK_UP));
    c.handleEvent(nullptr, keyDown(SDLK_UP)); // at 0: no change
    EXPECT_EQ(c.input, "go 1");
    c.handleEvent(nullptr, keyDown(SDLK_DOWN));
    EXPECT_EQ(c.input, "go 2");
    c.handleEvent(nullptr, keyDown(SDLK_DOWN));
    EXPECT_EQ(c.input, "");

    // Page Up stops at the oldest line.
    c.lines.clear();
    for (int i = 0; i < 5; ++i)
        c.print("l", 4);
    c.scroll = 0;
    c.handleEvent(nullptr, keyDown(SDLK_PAGEUP));
    EXPECT_EQ(c.scroll, 4);
    c.handleEvent(nullptr, keyDown(SDLK_PAGEDOWN));
    EXPECT_EQ(c.scroll, 0);
    c.lines.clear();
    c.handleEvent(nullptr, keyDown(SDLK_PAGEUP));
    EXPECT_EQ(c.scroll, 0);

    SDL_Event motion{};
    motion.type = SDL_EVENT_MOUSE_MOTION;
    EXPECT_FALSE(c.handleEvent(nullptr, motion));
    EXPECT_TRUE(c.handleEvent(nullptr, keyDown(SDLK_TAB)));
    c.handleEvent(nullptr, keyDown(SDLK_ESCAPE));
    EXPECT_FALSE(c.open);
}

TEST(ConsoleTest, HistoryKeepsTheNewest256Lines) {
    Console c(nullptr, nullptr);
    c.toggle(nullptr);
    for (int i = 0; i < 300; ++i) {
        c.input = "line " + std::to_string(i);
        c.handleEvent(nullptr, keyDown(SDLK_RETURN));
    }
    ASSERT_EQ(c.history.size(), Console::kMaxHistory);
    EXPECT_EQ(c.history.front(), "line 44");
    EXPECT_EQ(c.historyPos, Console::kMaxHistory);
    c.handleEvent(nullptr, keyDown(SDLK_UP));
    EXPECT_EQ(c.input, "line 299");
}

TEST(ConsoleTest, SwitchWords) {
    const std::vector<std::tuple<Words, bool, bool>> cases{
        {{}, false, true},      {{}, true, false},       {{"ON"}, false, true},    {{"1"}, false, true},
        {{"Yes"}, false, true}, {{"true"}, false, true}, {{"maybe"}, true, false}, {{"off", "on"}, true, false}};
    for (const auto& [words, current, expected] : cases)
        EXPECT_EQ(switchValue(words, current), expected);
}

} // namespace
} // namespace qorsdl
