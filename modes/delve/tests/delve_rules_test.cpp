// The Vadov's rules object: lookup, the calling conventions and their
// failures, the biome owner functions, the spare pool, and the small texts.
#include "modes/delve/delve_rules.h"
#include "qor/core/program_log.h"

#include "modes/delve/delve_words.h"
#include "modes/delve/rules_pool.h"
#include "modes/mapgen/biomes.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <atomic>
#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace qor::server {
namespace {

using qor::modes::script::LuauVm;

// A main script defining every rule (answering nil) but those left out, with
// some given bodies of their own.
std::string mainScript(const std::set<std::string>& leftOut, const std::map<std::string, std::string>& bodies) {
    std::string out = "local mode = {}\n";
    for (const auto& [name, member] : DelveRules::table()) {
        if (leftOut.contains(name))
            continue;
        const auto it = bodies.find(name);
        out += std::string("function mode.") + name + "(...)\n" + (it == bodies.end() ? "" : it->second) + "\nend\n";
    }
    return out + "return mode\n";
}

LuauVm::Limits quickLimits(std::int64_t ms = 5000) {
    LuauVm::Limits limits = kDelveScriptLimits;
    limits.budgetMs = ms;
    return limits;
}

DelveRules rulesWith(const std::map<std::string, std::string>& bodies, LuauVm::Limits limits = quickLimits()) {
    const std::string main = mainScript({}, bodies);
    return makeScript(
        nullptr, {},
        [main](std::string_view path) -> std::optional<std::string> {
            if (path == "server/main.luau")
                return main;
            return std::nullopt;
        },
        limits);
}

std::string makeError(const std::set<std::string>& leftOut) {
    const std::string main = mainScript(leftOut, {});
    try {
        makeScript(nullptr, {}, [main](std::string_view path) -> std::optional<std::string> {
            return path == "server/main.luau" ? std::optional<std::string>(main) : std::nullopt;
        });
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(DelveRules, EveryRuleIsLookedUpAndTheFirstMissingNamed) {
    EXPECT_EQ(makeError({"wipe"}), "the Vadov's script has no rule wipe");
    EXPECT_EQ(makeError({"more", "wipe"}), "the Vadov's script has no rule more");
    EXPECT_EQ(makeError({}), "");
}

TEST(DelveRules, TheBuiltInScriptHasEveryRule) {
    DelveRules rules = makeScript(nullptr, {}, {});
    for (const auto& [name, member] : DelveRules::table()) {
        EXPECT_GE((rules.*member).index, 0) << name;
        EXPECT_STREQ((rules.*member).name, name);
        EXPECT_TRUE(rules.mode->hasRule((rules.*member).index)) << name;
    }
    EXPECT_TRUE(rules.numbers(rules.more, {0, 1, 2, 3, 4}).empty()) << "not written yet: the neutral answer";
}

TEST(DelveRules, CallReadsAsManyResultsAsAsked) {
    DelveRules rules = rulesWith({{"toughens", "return 4"},
                                  {"health", "return 1, 2, 3"},
                                  {"champion", "local a, b = ... return a + b, true, '7', 'x', nil"}});
    double two[2] = {9, 9};
    rules.call(rules.toughens, {1}, two);
    EXPECT_EQ(two[0], 4);
    EXPECT_EQ(two[1], 0) << "the missing result is nil";
    rules.call(rules.health, {}, two);
    EXPECT_EQ(two[0], 1);
    EXPECT_EQ(two[1], 2);
    double five[5] = {};
    rules.call(rules.champion, {2, 3}, five);
    EXPECT_EQ(std::vector<double>(five, five + 5), (std::vector<double>{5, 1, 7, 0, 0}));
}

TEST(DelveRules, ListsOfNumbersIntegersAndTexts) {
    DelveRules rules = rulesWith({{"carriers", "return {1, true, false, '7', 'x'}"},
                                  {"barrels", "return nil"},
                                  {"bossDraw", "return {2.9, -2.9, 0/0, 1e300, -1e300}"},
                                  {"keepers", "return {'a', 5, true}"},
                                  {"ahead", "return 'not a list'"},
                                  {"describe", "return 12"}});
    EXPECT_EQ(rules.numbers(rules.carriers, {}), (std::vector<double>{1, 1, 0, 7, 0}));
    EXPECT_TRUE(rules.numbers(rules.barrels, {}).empty());
    EXPECT_TRUE(rules.numbers(rules.ahead, {}).empty());
    EXPECT_EQ(integers(rules, rules.bossDraw, {}), (std::vector<int>{2, -2, 0, 2147483647, -2147483647 - 1}));
    EXPECT_EQ(rules.strings(rules.keepers, {}), (std::vector<std::string>{"a", "5", ""}));
    EXPECT_EQ(rules.text(rules.describe, {}), "12");
    EXPECT_EQ(checkedInt32(-0.5), 0);
}

TEST(DelveRules, AFailingRuleWritesALineAndThrowsItsText) {
    DelveRules rules = rulesWith({{"tooSlow", "error('slow down')"}, {"hunt", "error('first')"}});
    auto now = std::chrono::steady_clock::time_point{};
    rules.clock = [&now] { return now; };
    std::string err;
    qor::setProgramLog([&err](const std::string& line) { err += line + "\n"; });
    std::string text;
    try {
        rules.invoke(rules.tooSlow, 0, {}, {});
    } catch (const DelveRuleFailed& e) {
        text = e.what();
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_THROW(rules.invoke(rules.tooSlow, 0, {}, {}), DelveRuleFailed);
    now += std::chrono::seconds(5);
    EXPECT_THROW(rules.invoke(rules.tooSlow, 0, {}, {}), DelveRuleFailed);
    now += std::chrono::seconds(6);
    EXPECT_THROW(rules.invoke(rules.tooSlow, 0, {}, {}), DelveRuleFailed);
    EXPECT_THROW(rules.invoke(DelveRules::Rule{-1, "ghost"}, 0, {}, {}), DelveRuleFailed);
    qor::setProgramLog({});
    EXPECT_NE(text.find("the Vadov's rule tooSlow failed: "), std::string::npos) << text;
    EXPECT_NE(text.find("slow down"), std::string::npos) << text;
    EXPECT_EQ(err, "DELVE SCRIPT FAILURE: " + text + "\nDELVE SCRIPT FAILURE: " + text +
                       " (3 more of this rule left out)\nDELVE SCRIPT FAILURE: " + text +
                       "\nDELVE SCRIPT FAILURE: the Vadov's rule ghost failed: no script error was recorded\n");
}

TEST(DelveRules, AFailureRecordingNoErrorDoesNotBlameAnEarlierOne) {
    DelveRules rules = rulesWith({{"hunt", "error('an earlier failure')"}});
    qor::setProgramLog([](const std::string&) {});
    EXPECT_THROW(rules.invoke(rules.hunt, 0, {}, {}), DelveRuleFailed);
    std::string text;
    try {
        rules.invoke(DelveRules::Rule{-1, "ghost"}, 0, {}, {});
    } catch (const DelveRuleFailed& e) {
        text = e.what();
    }
    qor::setProgramLog({});
    EXPECT_EQ(text, "the Vadov's rule ghost failed: no script error was recorded");
}

TEST(DelveRules, ANewErrorIsSeenWhenTheErrorListIsFull) {
    DelveRules rules = rulesWith({{"hunt", "error('again ' .. tostring((...)))"}});
    qor::setProgramLog([](const std::string&) {});
    for (int i = 0; i < 60; ++i) {
        std::string text;
        try {
            rules.invoke(rules.hunt, 0,
                         [i](lua_State* L) {
                             lua_pushnumber(L, i);
                             return 1;
                         },
                         {});
        } catch (const DelveRuleFailed& e) {
            text = e.what();
        }
        ASSERT_NE(text.find("again " + std::to_string(i)), std::string::npos) << text;
    }
    qor::setProgramLog({});
}

TEST(DelveRules, AnEndlessRuleIsStoppedByTheCallsTimeLimit) {
    DelveRules rules = rulesWith({{"plan", "while true do end"}}, quickLimits(100));
    qor::setProgramLog([](const std::string&) {});
    std::string text;
    try {
        rules.invoke(rules.plan, 1, {}, {});
    } catch (const DelveRuleFailed& e) {
        text = e.what();
    }
    qor::setProgramLog({});
    EXPECT_NE(text.find("ran too long"), std::string::npos) << text;
}

TEST(DelveRules, BiomeOwnerFunctions) {
    const auto all = qor::mapgen::allBiomes();
    ASSERT_FALSE(all.empty());
    DelveRules rules =
        rulesWith({{"describe", "local t, c = owner.biome(...) return tostring(t) .. '|' .. tostring(c)"},
                   {"keepers",
                    "local out = {} for i, b in owner.biomes() do out[i] = b.name .. ':' "
                    ".. tostring(b.built) .. ':' .. #b.chests end return out"}});
    const auto biomeOf = [&rules](std::function<void(lua_State*)> pushArg) {
        return rules.text(rules.describe, [pushArg](lua_State* L) {
            pushArg(L);
            return 1;
        });
    };
    std::string upper(all[0].name);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const char* climate = all[0].climate == qor::mapgen::Climate::Freezing    ? "Freezing"
                          : all[0].climate == qor::mapgen::Climate::Scorching ? "Scorching"
                                                                              : "Mild";
    EXPECT_EQ(biomeOf([&upper](lua_State* L) { lua_pushstring(L, upper.c_str()); }),
              std::string(all[0].title) + "|" + climate);
    EXPECT_EQ(biomeOf([](lua_State* L) { lua_pushnil(L); }), "nil|nil");
    EXPECT_EQ(biomeOf([](lua_State* L) { lua_newtable(L); }), "nil|nil");
    EXPECT_EQ(biomeOf([](lua_State* L) { lua_pushstring(L, "no such land"); }), "nil|nil");
    const std::vector<std::string> listed = rules.strings(rules.keepers, {});
    ASSERT_EQ(listed.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(listed[i], std::string(all[i].name) + ":" +
                                 (all[i].style == qor::mapgen::RoomStyle::Built ? "true" : "false") + ":" +
                                 std::to_string(all[i].chests.size()));
}

TEST(DelveRules, TheWordsModuleFillsLinesAndJoinsLists) {
    DelveRules rules =
        rulesWith({{"describe",
                    "local words = require('words') return words.line('partyFallen', { depth = 3 }) .. '|' .. "
                    "words.list({ 'a', 'b', 'c' }) .. '|' .. words.list({ 'a' }) .. '|' .. "
                    "words.spaced('SkeletonLord') .. '|' .. words.line('levelAhead', {})"}});
    EXPECT_EQ(rules.text(rules.describe, {}),
              "The party has fallen at depth 3.|a, b and c|a|Skeleton Lord| Ahead: {next}.");
}

TEST(DelveRules, ByteListsAreLuauLists) {
    DelveRules rules = rulesWith({{"blessingsAsked", "local t = ... return #t .. ':' .. t[1] .. ':' .. t[3]"}});
    const std::uint8_t bytes[] = {4, 0, 255};
    EXPECT_EQ(rules.text(rules.blessingsAsked,
                         [&bytes](lua_State* L) {
                             pushByteList(L, bytes);
                             return 1;
                         }),
              "3:4:255");
}

TEST(SpareRules, TwoThreadsNeverShareAnObjectAndItComesBackOnAThrow) {
    std::atomic<int> ready{0};
    std::vector<const DelveRules*> held(4, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < held.size(); ++t)
        threads.emplace_back([&, t] {
            BorrowedRules rules;
            held[t] = &*rules;
            ++ready;
            while (ready.load() < static_cast<int>(held.size()))
                std::this_thread::yield();
            rules->numbers(rules->more, {});
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(std::set<const DelveRules*>(held.begin(), held.end()).size(), held.size());

    const DelveRules* borrowed = nullptr;
    try {
        BorrowedRules rules;
        borrowed = &*rules;
        throw std::runtime_error("the build failed");
    } catch (const std::runtime_error&) {
    }
    std::unique_ptr<DelveRules> back = takeSpareRules();
    EXPECT_EQ(back.get(), borrowed) << "given back on the way out";
    giveBackRules(std::move(back));
    giveBackRules(nullptr);
}

TEST(DelveWords, WidenedAndSpacedTexts) {
    EXPECT_EQ(widenText(std::string(300, 'a')).size(), 250u);
    EXPECT_EQ(widenText("\xC3\xA9"), std::u16string(1, u'\u00E9'));
    EXPECT_EQ(widenText("a\xFF"), u"a\uFFFD");
    std::string pairs;
    for (int i = 0; i < 130; ++i)
        pairs += "\xF0\x9F\x98\x80"; // one pair each
    const std::u16string cut = widenText("a" + pairs);
    EXPECT_EQ(cut.size(), 249u) << "a pair is never split";
    EXPECT_EQ(spacedName("SkeletonLord"), "Skeleton Lord");
    EXPECT_EQ(spacedName("OGRE"), "OGRE");
    EXPECT_EQ(spacedName("Bat"), "Bat");
    EXPECT_EQ(spacedName("EmberDemonKing"), "Ember Demon King");
}

} // namespace
} // namespace qor::server
