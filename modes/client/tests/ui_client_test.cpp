// The UI script client's core: loading a UI, its hooks by API level, the
// frame with its queue of values, the input hooks and stopping.
#include "modes/client/script_ui_impl.h"
#include "modes/client/tests/ui_test_support.h"

#include "modes/script/value_codec.h"

#include "luau/runtime.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <fstream>
#include <set>

namespace {

using namespace qor::modes::script;
using qor::modes::script::test::Bytes;
using qor::modes::script::test::PreviewClient;

TEST(UiClientLoad, ApiAndSourceCaps) {
    PreviewClient c;
    for (int api : {0, 6}) {
        EXPECT_FALSE(c.load("return {}", api)) << api;
        EXPECT_EQ(c.ui.errorText(), "the UI is for another API");
        EXPECT_FALSE(c.ui.running());
    }
    // A comment fills the source up to the cap exactly.
    const std::string head = "return {}\n--";
    std::string source = head + std::string(kMaxUiSource - head.size(), 'x');
    EXPECT_TRUE(c.load(source, 1)) << c.ui.errorText();
    EXPECT_EQ(c.ui.uiApi(), 1);
    source += 'x';
    EXPECT_FALSE(c.load(source, 1));
    EXPECT_EQ(c.ui.errorText(), "the UI is over the 256 KB cap");
    EXPECT_FALSE(c.ui.running());
    // Nothing was reported for a refusal of a UI handed in directly.
    for (const auto& m : c.sent)
        EXPECT_NE(m.kind, 19);
}

TEST(UiClientLoad, FailuresStopAndReport) {
    struct Case {
        const char* source;
        const char* error; // the start of the error text
    };
    const Case cases[] = {
        {"local ui = {}", "the UI script must return its table"},
        {"return 5", "the UI script must return its table"},
        {"return {", "ui (test)"},
        {"error('boom')", "ui (test)"},
        {"return { start = function() error('no start') end }", "ui.start: "},
        {"return { start = function() qor.box(0, 0, 1, 1) end }", "ui.start: "},
    };
    for (const Case& k : cases) {
        PreviewClient c;
        EXPECT_FALSE(c.load(k.source)) << k.source;
        EXPECT_EQ(c.ui.errorText().rfind(k.error, 0), 0u) << k.source << ": " << c.ui.errorText();
        EXPECT_TRUE(c.ui.windows().empty());
        // A failure report and no Ready.
        ASSERT_EQ(c.sent.size(), 1u) << k.source;
        EXPECT_EQ(c.sent[0].kind, 19);
        EXPECT_EQ(c.sent[0].text(), c.ui.errorText());
    }
}

TEST(UiClientLoad, ReadyCarriesTheViewHookAndComesAfterStart) {
    PreviewClient c;
    ASSERT_TRUE(c.load("return { start = function() qor.window('w', {}) end }"));
    ASSERT_EQ(c.kinds(), std::vector<std::uint8_t>{16});
    EXPECT_EQ(c.sent[0].payload, Bytes{0});
    EXPECT_EQ(c.ui.windows().size(), 1u);
    c.sent.clear();
    ASSERT_TRUE(c.load("return { onView = function() end }"));
    ASSERT_EQ(c.kinds(), std::vector<std::uint8_t>{16});
    EXPECT_EQ(c.sent[0].payload, Bytes{1});
    EXPECT_EQ(c.ui.loadCount(), 2);
}

TEST(UiClientLoad, NativesAndHooksByApi) {
    // What each API level has of qor, listed by the script itself.
    const char* list = R"(
        local names = {}
        for name in pairs(qor) do table.insert(names, name) end
        table.sort(names)
        local ui = {}
        function ui.start() qor.send(table.concat(names, " ")) end
        return ui)";
    std::vector<std::set<std::string>> seen;
    for (int api = 1; api <= 5; ++api) {
        PreviewClient c;
        ASSERT_TRUE(c.load(list, api)) << c.ui.errorText();
        ASSERT_FALSE(c.sent.empty());
        lua_State* L = luaL_newstate();
        ASSERT_TRUE(decodeValue(L, c.sent[0].payload.data(), c.sent[0].payload.size(), messageValueLimits));
        std::string names = lua_tostring(L, -1);
        lua_close(L);
        std::set<std::string> set;
        for (std::size_t at = 0; at < names.size();) {
            std::size_t end = names.find(' ', at);
            if (end == std::string::npos)
                end = names.size();
            set.insert(names.substr(at, end - at));
            at = end + 1;
        }
        seen.push_back(set);
    }
    EXPECT_TRUE(seen[0].count("window") && seen[0].count("send") && seen[0].count("api"));
    EXPECT_FALSE(seen[0].count("image"));
    EXPECT_TRUE(seen[1].count("image") && seen[1].count("thing"));
    EXPECT_FALSE(seen[1].count("line"));
    EXPECT_TRUE(seen[2].count("line"));
    EXPECT_TRUE(seen[3].count("spellIcon") && seen[3].count("hitArea"));
    EXPECT_FALSE(seen[3].count("hudReserve"));
    EXPECT_TRUE(seen[4].count("hudReserve"));
    for (int api = 1; api < 5; ++api)
        EXPECT_TRUE(std::includes(seen[api].begin(), seen[api].end(), seen[api - 1].begin(), seen[api - 1].end()));

    // Hooks the API lacks are never called; the api field says the level.
    const char* hooks = R"(
        local ui = {}
        function ui.start() qor.window("w", {}) end
        function ui.key() return true end
        function ui.wheel() return true end
        function ui.labelClick() qor.send("label") end
        function ui.click(w, x, y, b) qor.send(qor.api * 10 + (b or 0)) return true end
        return ui)";
    PreviewClient one;
    ASSERT_TRUE(one.load(hooks, 1));
    EXPECT_FALSE(one.ui.key("w", "up"));
    EXPECT_FALSE(one.ui.wheel("w", 0, 0, 1));
    EXPECT_FALSE(one.ui.click("w", 1, 1, 2)); // API 1: only the left button
    EXPECT_TRUE(one.ui.click("w", 1, 1, 1));
    PreviewClient two;
    ASSERT_TRUE(two.load(hooks, 2));
    EXPECT_TRUE(two.ui.key("w", "up"));
    EXPECT_FALSE(two.ui.key("w", "pageup"));
    EXPECT_FALSE(two.ui.wheel("w", 0, 0, 1));
    EXPECT_TRUE(two.ui.click("w", 1, 1, 3)); // a middle button arrives as 1
    PreviewClient five;
    ASSERT_TRUE(five.load(hooks, 5));
    EXPECT_TRUE(five.ui.wheel("w", 0, 0, 25));
    EXPECT_FALSE(five.ui.wheel("w", 0, 0, 0));
    five.ui.labelClick(7);
    std::vector<double> numbers;
    for (const PreviewClient* c : {&one, &two}) {
        for (const auto& m : c->sent)
            if (m.kind == 17) {
                lua_State* L = luaL_newstate();
                ASSERT_TRUE(decodeValue(L, m.payload.data(), m.payload.size(), messageValueLimits));
                numbers.push_back(lua_tonumber(L, -1));
                lua_close(L);
            }
    }
    EXPECT_EQ(numbers, (std::vector<double>{10, 21}));
    EXPECT_EQ(five.kinds().back(), 17);
}

TEST(UiClientHooks, LookedUpAgainBeforeEveryCall) {
    PreviewClient c;
    ASSERT_TRUE(c.load(R"(
        local ui = {}
        function ui.start() qor.window("w", {}) end
        function ui.click() ui.click = nil ui.onMessage = function() end return true end
        return ui)",
                       2));
    EXPECT_TRUE(c.ui.click("w", 1, 1, 1));
    // Removed by the script: no longer called.
    EXPECT_FALSE(c.ui.click("w", 1, 1, 1));
    // Added after the load: never called, the value is dropped.
    c.feed(test::frame(UiMessageKind::Value, Bytes{2}));
    c.ui.frame(5);
    EXPECT_TRUE(c.ui.running());
}

TEST(UiClientHooks, AFailingHookStopsTheWholeUi) {
    PreviewClient c;
    ASSERT_TRUE(c.load(R"(
        local ui = {}
        function ui.start() qor.window("a", {}) qor.window("b", {}) end
        function ui.draw(w) if w == "b" then qor.box(0, 0, 1, 1, "Gold") end end
        return ui)"));
    c.ui.frame(1);
    EXPECT_FALSE(c.ui.running());
    EXPECT_EQ(c.ui.errorText().rfind("ui.draw: ", 0), 0u) << c.ui.errorText();
    EXPECT_NE(c.ui.errorText().find("a colour's name"), std::string::npos);
    EXPECT_TRUE(c.ui.windows().empty());
    EXPECT_EQ(c.kinds().back(), 19);
}

TEST(UiClientStop, ReportsTheFirst512BytesOnlyWhenRunning) {
    PreviewClient c;
    c.ui.stop(std::string(600, 'x'));
    EXPECT_TRUE(c.sent.empty());
    ASSERT_TRUE(c.load("return {}"));
    c.sent.clear();
    c.ui.stop(std::string(600, 'y'));
    ASSERT_EQ(c.sent.size(), 1u);
    EXPECT_EQ(c.sent[0].text(), std::string(512, 'y'));
    EXPECT_EQ(c.ui.errorText(), std::string(600, 'y'));
    ASSERT_TRUE(c.load("return {}"));
    c.sent.clear();
    c.ui.stop("");
    EXPECT_TRUE(c.sent.empty());
    EXPECT_EQ(c.ui.errorText(), "");
    EXPECT_EQ(c.ui.uiApi(), 0);
}

TEST(UiClientFrame, DeliversAtMost32ValuesAFrame) {
    PreviewClient c;
    ASSERT_TRUE(c.load(R"(
        local ui = { count = 0 }
        function ui.onMessage(v) ui.count += 1 end
        function ui.onView(v) ui.count += 100 end
        return ui)"));
    // 40 values, one of them too deep for the codec: it is skipped.
    Bytes deep;
    for (int i = 0; i < 9; ++i) {
        deep.push_back(5);
        deep.push_back(1);
        deep.push_back(0);
        deep.push_back(2); // key true
    }
    deep.push_back(0);
    for (int i = 0; i < 40; ++i)
        c.feed(test::frame(UiMessageKind::Value, i == 3 ? deep : Bytes{3, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    EXPECT_EQ(c.ui.impl().received.size(), 40u);
    c.ui.frame(1);
    EXPECT_EQ(c.ui.impl().received.size(), 8u);
    c.ui.frame(2);
    EXPECT_TRUE(c.ui.impl().received.empty());
    lua_State* T = c.ui.impl().L();
    lua_rawgeti(T, LUA_REGISTRYINDEX, c.ui.impl().scriptRef);
    lua_getfield(T, -1, "count");
    EXPECT_EQ(lua_tonumber(T, -1), 39);
    lua_pop(T, 2);
    EXPECT_TRUE(c.ui.running());
}

TEST(UiClientFrame, WithoutAVmOnlyTheClockMoves) {
    PreviewClient c;
    c.ui.frame(1234);
    EXPECT_EQ(c.ui.impl().clock, 1234u);
    EXPECT_FALSE(c.ui.running());
    c.feed(test::frame(UiMessageKind::Value, Bytes{0}));
    EXPECT_TRUE(c.ui.impl().received.empty());
}

TEST(UiClientFrame, HudPiecesAreSkippedWhileTheHudIsHidden) {
    PreviewClient c;
    ASSERT_TRUE(c.load(R"(
        local ui = {}
        function ui.start()
            qor.window("hud", { hud = true, frame = false, x = 0, y = 0, w = 100, h = 100 })
            qor.window("plain", { frame = false, x = 50, y = 50, w = 100, h = 100 })
        end
        function ui.draw(w) qor.box(0, 0, 1, 1) end
        return ui)"));
    c.ui.frame(1);
    EXPECT_EQ(c.ui.windows()[0].draws.size(), 1u);
    ASSERT_NE(c.ui.windowAt(10, 10), nullptr);
    EXPECT_EQ(c.ui.windowAt(10, 10)->id, "hud");
    EXPECT_EQ(c.ui.windowAt(60, 60)->id, "plain"); // plain windows lie over HUD pieces
    c.ui.setHudShown(false);
    c.ui.frame(2);
    EXPECT_TRUE(c.ui.windows()[0].draws.empty());
    EXPECT_EQ(c.ui.windowAt(10, 10), nullptr);
    EXPECT_EQ(c.ui.windows()[1].draws.size(), 1u);
}

TEST(UiClientFrame, TickRunsBeforeTheDrawsFromApi4) {
    const char* source = R"(
        local ui = { ticks = 0 }
        function ui.tick(now) ui.ticks += 1 qor.window("w" .. ui.ticks, { title = tostring(now) }) end
        function ui.draw(id) qor.text(id, 0, 0) end
        function ui.drag(w, phase, x, y, b) qor.send(phase .. b) return phase == "end" end
        return ui)";
    PreviewClient three;
    ASSERT_TRUE(three.load(source, 3));
    three.ui.frame(10);
    EXPECT_TRUE(three.ui.windows().empty());
    PreviewClient four;
    ASSERT_TRUE(four.load(source, 4));
    four.ui.frame(10);
    four.ui.frame(20);
    ASSERT_EQ(four.ui.windows().size(), 2u);
    EXPECT_EQ(four.ui.windows()[1].title, "20");
    EXPECT_EQ(four.ui.windows()[1].draws.at(0).text, "w2");
    EXPECT_FALSE(four.ui.drag("w1", 0, 1, 1, 2));
    EXPECT_FALSE(four.ui.drag("w1", 1, 1, 1, 1));
    EXPECT_TRUE(four.ui.drag("w1", 2, 1, 1, 3));
    std::vector<std::string> phases;
    for (const auto& m : four.sent)
        if (m.kind == 17)
            phases.emplace_back(m.payload.begin() + 3, m.payload.end());
    EXPECT_EQ(phases, (std::vector<std::string>{"start2", "move1", "end1"}));

    PreviewClient drawing;
    ASSERT_TRUE(drawing.load("return { tick = function() qor.box(0, 0, 1, 1) end }", 4));
    drawing.ui.frame(1);
    EXPECT_EQ(drawing.ui.errorText().rfind("ui.tick: ", 0), 0u);
    EXPECT_NE(drawing.ui.errorText().find("drawing only in ui.draw"), std::string::npos);
}

TEST(UiClientNatives, TimeModeAndAnswer) {
    PreviewClient c;
    ASSERT_TRUE(c.load(R"(
        local ui = {}
        function ui.start() qor.window("w", {}) end
        function ui.click() qor.send({ t = qor.time(), m = qor.mode() }) qor.answer(3.7) return true end
        function ui.key() qor.answer(10) end
        return ui)",
                       2));
    c.ui.frame(4321);
    c.sent.clear();
    EXPECT_TRUE(c.ui.click("w", 0, 0, 1));
    ASSERT_EQ(c.kinds(), (std::vector<std::uint8_t>{17, 18}));
    EXPECT_EQ(c.sent[1].payload, Bytes{3});
    lua_State* L = luaL_newstate();
    ASSERT_TRUE(decodeValue(L, c.sent[0].payload.data(), c.sent[0].payload.size(), messageValueLimits));
    lua_getfield(L, -1, "t");
    EXPECT_EQ(lua_tonumber(L, -1), 4321);
    lua_getfield(L, -2, "m");
    EXPECT_STREQ(lua_tostring(L, -1), "Test mode");
    lua_close(L);
    EXPECT_FALSE(c.ui.key("w", "up"));
    EXPECT_NE(c.ui.errorText().find("an answer 1-9"), std::string::npos) << c.ui.errorText();
}

TEST(UiClientNatives, SendRefusesWhatTheCodecRefuses) {
    PreviewClient c;
    ASSERT_TRUE(c.load(R"(
        return { start = function() qor.window("w", {}) end,
                 click = function() qor.send(string.rep("x", 1000)) end })"));
    EXPECT_FALSE(c.ui.click("w", 0, 0, 1));
    EXPECT_EQ(c.ui.errorText().rfind("ui.click: send: ", 0), 0u) << c.ui.errorText();
}

TEST(UiClientNatives, ANativeOfAVmWithoutAClientRaises) {
    LuauVm vm(LuauVm::Limits{});
    lua_State* T = vm.thread();
    for (const UiNative& native : uiNatives()) {
        // A net code where one is checked before the client.
        lua_pushcfunction(T, native.function);
        lua_pushnumber(T, 5);
        std::string error;
        EXPECT_FALSE(vm.call(1, 0, error));
        EXPECT_NE(error.find("the UI has no client"), std::string::npos) << native.name << ": " << error;
    }
}

// The declaration file for mod authors lists every native there is at API 5
// and every hook.
TEST(UiDeclarations, ListEveryNativeAndHook) {
    std::ifstream in(QOR_UI_DEFS);
    ASSERT_TRUE(in);
    std::vector<std::string> members, hooks;
    bool inBlock = false;
    for (std::string line; std::getline(in, line);) {
        line.erase(0, line.find_first_not_of(" \t"));
        if (line.rfind("--- @hook ", 0) == 0) {
            const std::string call = line.substr(10);
            hooks.push_back(call.substr(0, call.find('(')));
        } else if (line.rfind("declare qor:", 0) == 0) {
            inBlock = true;
        } else if (inBlock && line.rfind("}", 0) == 0) {
            inBlock = false;
        } else if (inBlock && line.rfind("--", 0) != 0 && line.find(':') != std::string::npos) {
            members.push_back(line.substr(0, line.find(':')));
        }
    }
    std::vector<std::string> natives{"api"};
    for (const UiNative& native : uiNatives())
        if (native.sinceApi <= 5)
            natives.emplace_back(native.name);
    std::sort(members.begin(), members.end());
    std::sort(natives.begin(), natives.end());
    EXPECT_EQ(members, natives);
    EXPECT_EQ(hooks, (std::vector<std::string>{"start", "tick", "draw", "click", "key", "drag", "mouseUp", "wheel",
                                               "labelClick", "onMessage", "onView"}));
}

} // namespace
