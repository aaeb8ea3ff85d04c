// A Vadov run: the plan and level tables the script hands over, the texts
// chat lines reach the script as, the filed date, and the owner functions.
#include "modes/delve/delve_director.h"
#include "modes/delve/rules_pool.h"
#include "modes/delve/tests/act_rules.h"
#include "modes/delve/tests/delve_director_test_access.h"
#include "modes/delve_data/delve_data.h"
#include "modes/records/delve_records.h"

#include "qor/things/thing_db.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdlib>
#include <functional>
#include <string>

namespace qor::server {
namespace {

// A run module whose plan answers what the test asks, and records the
// arguments it was given.
constexpr const char* kFixtureRun = R"(
local M = {}
M.seen = {}
M.answer = nil
M.answers = {
  full = { act = { number = 3, biome = 'Crypt', rows = { {257, 2}, {}, {1} }, path = {0, 513} },
           fork = { { biome = 'A' }, { biome = 'B', number = 4 } }, lastChoice = 1,
           finished = { number = 2, biome = 'Dungeon' }, finishedChoice = 0, fresh = 1 },
}
function M.plan(...)
  M.seen = { n = select("#", ...), ... }
  return M.answer
end
function M.ahead() return {0} end
function M.choiceInto() return -1 end
function M.swift() return 0 end
function M.runSeed() return 0 end
function M.sendRevokes() return 0 end
return M
)";
constexpr const char* kFixtureCommands = R"(
local run = require("run")
local M = {}
function M.chat(line)
  return 9, #line
end
function M.difficultyAsked() return 0, "" end
function M.blessingsAsked() return "" end
function M.record() return 2, "Veteran" end
-- Sets the plan's answer by its name, and tells how many arguments
-- and the first one the plan saw.
function M.records(source)
  if source then run.answer = run.answers[source] end
  return tostring(run.seen.n) .. " " .. tostring(run.seen[1])
end
return M
)";

std::optional<std::string> fixtureSources(std::string_view path) {
    if (path == "server/run.luau")
        return std::string(kFixtureRun);
    if (path == "server/commands.luau")
        return std::string(kFixtureCommands);
    return std::nullopt;
}

class DelveRunTest : public ::testing::Test {
protected:
    qor::things::ThingDb things;
    qor::testdata::TempFolder folder{"qor-delve-run"};
    std::optional<DelveDirector> director;

    void SetUp() override {
        DelveDirector::Options o;
        o.mapsFolder = folder.path();
        o.findSource = fixtureSources;
        director.emplace(things, o);
    }
    // Sets the plan rule's answer; what it saw.
    std::string answer(const std::string& source) {
        return director->rules().text(director->rules().records, [&](lua_State* L) {
            lua_pushlstring(L, source.data(), source.size());
            return 1;
        });
    }
    // Calls an owner function from inside a rule's push, as a rule would;
    // `read` sees its results on top of the stack.
    void call(const char* name, std::initializer_list<double> args, int results,
              const std::function<void(lua_State*)>& read) {
        DelveRules& rules = director->rules();
        rules.invoke(
            rules.records, 0,
            [&](lua_State* S) {
                lua_getglobal(S, "owner");
                lua_getfield(S, -1, name);
                lua_remove(S, -2);
                for (const double a : args)
                    lua_pushnumber(S, a);
                lua_call(S, static_cast<int>(args.size()), results);
                read(S);
                lua_pop(S, results);
                lua_pushnil(S);
                return 1;
            },
            [](lua_State*) {});
    }
    std::string seen() {
        return director->rules().text(director->rules().records, [](lua_State*) { return 0; });
    }
};

TEST_F(DelveRunTest, APlanOfDepthZeroIsDepthOneButTheRuleSeesZero) {
    answer("nil");
    const DelvePlan p = director->plan(0, 1);
    EXPECT_EQ(p.depth, 1);
    EXPECT_EQ(seen(), "8 0");
    // No act in the answer: the default act.
    EXPECT_EQ(p.act, DelveAct{});
    EXPECT_FALSE(p.fork);
    EXPECT_EQ(p.lastChoice, -1);
    EXPECT_FALSE(p.fresh);
}

TEST_F(DelveRunTest, ActTablesAreReadFieldByField) {
    answer("full");
    const DelvePlan p = director->plan(13, 0);
    EXPECT_EQ(p.act.number, 3);
    EXPECT_EQ(p.act.biome, "Crypt");
    EXPECT_EQ(p.act.rows[0], (std::vector<DelveRoom>{1, 2}));
    EXPECT_TRUE(p.act.rows[1].empty());
    EXPECT_EQ(p.act.rows[2], (std::vector<DelveRoom>{1}));
    EXPECT_TRUE(p.act.rows[5].empty());
    EXPECT_EQ(p.act.path, (std::vector<std::uint8_t>{0, 1}));
    ASSERT_TRUE(p.fork);
    EXPECT_EQ((*p.fork)[0].biome, "A");
    EXPECT_EQ((*p.fork)[0].number, 1);
    EXPECT_EQ((*p.fork)[1].number, 4);
    EXPECT_EQ(p.lastChoice, 1);
    ASSERT_TRUE(p.finished);
    EXPECT_EQ(p.finished->biome, "Dungeon");
    EXPECT_EQ(p.finishedChoice, 0);
    EXPECT_TRUE(p.fresh);
}

TEST(DelveLevels, TheBuiltInLevelAndItsTitle) {
    DelveAct act;
    act.biome = "Dungeon";
    act.rows = {{{0, 1}, {2}, {3}, {4}, {6}, {5}}};
    act.path = {1};
    const DelveLevel first = DelveDirector::levelFor(act, 1, 7, nullptr);
    EXPECT_EQ(first.room, 1);
    EXPECT_EQ(first.params.title, "Vadov 1");
    EXPECT_EQ(first.params.biome, "Dungeon");
    EXPECT_FALSE(first.params.monsters.empty());
    // A title is always the data's, with the depth (at least 1) filled in.
    EXPECT_EQ(test::plainLevel(7, 3).title, "Vadov 7");
    EXPECT_EQ(test::plainLevel(0, 3).title, "Vadov 1");
    // A mystery room holds something; a guardian's level with a fork has
    // two gates to the two acts.
    act.path = {0, 0};
    EXPECT_TRUE(DelveDirector::levelFor(act, 2, 7, nullptr).mystery);
    const std::array<DelveAct, 2> fork{DelveAct{2, "Crypt", {}, {}}, DelveAct{2, "Dungeon", {}, {}}};
    act.path = {0, 0, 0, 0, 0, 0};
    const DelveLevel guardian = DelveDirector::levelFor(act, 6, 7, &fork);
    EXPECT_EQ(guardian.room, 5);
    ASSERT_EQ(guardian.params.gates.size(), 2u);
    EXPECT_EQ(guardian.params.gates[1].toBiome, "Dungeon");
}

TEST(DelveActs, RolledActsAndForksBarTheirBiomes) {
    const std::vector<std::string> bars{"Dungeon", "Crypt"};
    for (unsigned seed = 1; seed < 20; ++seed) {
        const DelveAct a = test::rollAct(2, seed, bars);
        EXPECT_NE(a.biome, "Dungeon");
        EXPECT_NE(a.biome, "Crypt");
        EXPECT_EQ(a.number, 2);
        EXPECT_TRUE(a.path.empty());
        EXPECT_EQ(a.rows[5], (std::vector<DelveRoom>{5}));
        const auto f = test::forkActs(3, seed, a.biome);
        EXPECT_NE(f[0].biome, a.biome);
        EXPECT_NE(f[1].biome, a.biome);
        EXPECT_NE(f[0].biome, f[1].biome);
    }
    const DelveAct a = test::rollAct(1, 5, {});
    EXPECT_FALSE(test::describeAct(a).empty());
}

TEST(DelveTexts, ChatLinesAsUtf8AndFiledDates) {
    EXPECT_EQ(utf8Of(u"\u00e9"), "\xC3\xA9");
    EXPECT_EQ(utf8Of(u"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(utf8Of(std::u16string(1, static_cast<char16_t>(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(utf8Of(u"?record"), "?record");
    // 2026-01-04 23:30 UTC is the 5th in Kiritimati: the date is UTC's.
    const char* tz = std::getenv("TZ");
    const std::string saved = tz ? tz : "";
    setenv("TZ", "Pacific/Kiritimati", 1);
    tzset();
    EXPECT_EQ(utcDate(1767569400), "2026-01-04");
    if (tz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(DelveRunTest, AFiledRunNeedsADepthAndAParty) {
    DelveRecords records(folder / "delve_records.txt");
    DelveDirector::Options o;
    o.mapsFolder = folder.path();
    o.findSource = fixtureSources;
    o.records = &records;
    director.emplace(things, o);
    director->clock = [] { return std::time_t{1767571200}; }; // 2026-01-05 00:00 UTC
    director->fileRecord();
    EXPECT_TRUE(records.top(5).empty());
    DelveDirectorTestAccess::setRunDeepest(*director, 4);
    director->fileRecord(); // no party: nothing filed, the depth forgotten
    EXPECT_TRUE(records.top(5).empty());
    EXPECT_EQ(DelveDirectorTestAccess::runDeepest(*director), 0);
}

TEST_F(DelveRunTest, OwnerFunctionsSeenByTheScript) {
    call("runKey", {}, 1, [](lua_State* S) { EXPECT_EQ(lua_tonumber(S, -1), 0); });
    call("setDifficulty", {2}, 1, [](lua_State* S) { EXPECT_TRUE(lua_toboolean(S, -1)); });
    EXPECT_EQ(director->difficulty(), 2);
    call("setDifficulty", {9}, 1, [](lua_State* S) { EXPECT_FALSE(lua_toboolean(S, -1)); });
    EXPECT_EQ(director->difficulty(), 2);
    director->setState(DelveDirector::InRun);
    call("setDifficulty", {1}, 1, [](lua_State* S) { EXPECT_FALSE(lua_toboolean(S, -1)); });
    EXPECT_EQ(director->difficulty(), 2);
    call("records", {5}, 2, [](lua_State* S) {
        EXPECT_EQ(lua_objlen(S, -2), 0u);
        EXPECT_STREQ(lua_tostring(S, -1), "");
    });
    call("blessingsHeld", {}, 1, [](lua_State* S) { EXPECT_EQ(lua_objlen(S, -1), 8u); });
    EXPECT_EQ(director->blessingsHeld().count(""), 1u);
}

TEST(DelveCommands, WhatALineAsksFor) {
    const qor::things::ThingDb things;
    DelveDirector d(things, {});
    DelveRules& rules = d.rules();
    const auto ask = [&](const std::string& line) {
        double out[2] = {-9, -9};
        rules.invoke(
            rules.chat, 2,
            [&](lua_State* L) {
                lua_pushlstring(L, line.data(), line.size());
                return 1;
            },
            [&](lua_State* L) {
                out[0] = lua_tonumber(L, -2);
                out[1] = lua_tonumber(L, -1);
            });
        return std::make_pair(out[0], out[1]);
    };
    EXPECT_EQ(ask("?record"), std::make_pair(1.0, 0.0));
    EXPECT_EQ(ask("?difficulty"), std::make_pair(2.0, -1.0));
    EXPECT_EQ(ask("?difficulty Veteran"), std::make_pair(2.0, 1.0));
    EXPECT_EQ(ask("?difficulty nowhere"), std::make_pair(2.0, -1.0));
    EXPECT_EQ(ask("?blessings"), std::make_pair(3.0, 0.0));
    EXPECT_EQ(ask(" 2 "), std::make_pair(4.0, 2.0));
    EXPECT_EQ(ask("hello 2"), std::make_pair(0.0, 0.0));
    // Asking for a difficulty in the lobby sets it and tells everyone.
    double whom = -1;
    std::string reply;
    rules.invoke(
        rules.difficultyAsked, 2,
        [](lua_State* L) {
            lua_pushstring(L, "Anna");
            lua_pushnumber(L, 2);
            return 2;
        },
        [&](lua_State* L) {
            whom = lua_tonumber(L, -2);
            reply = lua_tostring(L, -1);
        });
    EXPECT_EQ(whom, 1);
    EXPECT_NE(reply.find("Anna"), std::string::npos);
    EXPECT_EQ(d.difficulty(), 2);
}

TEST_F(DelveRunTest, RecordsOnFileAndTheirClassWords) {
    DelveRecords records(folder / "delve_records.txt");
    records.add({3, 1, "2026-01-04", "Adventurer", {{"Ann", 0x81}, {"Bo", 0x03}}});
    records.add({5, 1, "2026-01-05", "Veteran", {{"Cy", 0x7F}}});
    DelveDirector::Options o;
    o.mapsFolder = folder.path();
    o.findSource = fixtureSources;
    o.records = &records;
    o.webHub = "hub.example";
    director.emplace(things, o);
    const struct {
        double asked;
        std::size_t rows;
    } cases[] = {{0, 0}, {-3, 0}, {5, 2}, {1, 1}};
    for (const auto& c : cases)
        call("records", {c.asked}, 2, [&](lua_State* S) {
            EXPECT_EQ(lua_objlen(S, -2), c.rows) << c.asked;
            EXPECT_STREQ(lua_tostring(S, -1), "Full leaderboard at hub.example");
        });
    std::vector<std::string> words;
    call("records", {5}, 2, [&](lua_State* S) {
        for (int row = 1; row <= 2; ++row) {
            lua_rawgeti(S, -2, row);
            lua_getfield(S, -1, "party");
            for (int m = 1; m <= static_cast<int>(lua_objlen(S, -1)); ++m) {
                lua_rawgeti(S, -1, m);
                lua_getfield(S, -1, "class");
                words.emplace_back(lua_tostring(S, -1));
                lua_pop(S, 2);
            }
            lua_pop(S, 2);
        }
    });
    // Deepest first: Cy's 0x7F, then Ann's 0x81 and Bo's 0x03.
    EXPECT_EQ(words, (std::vector<std::string>{"MultiClass", "wizard", "MultiClass"}));
}

TEST_F(DelveRunTest, TheDifficultyKeepsOrRetiresBuildsAndOffersAreCapped) {
    // The same difficulty keeps the builds made for it; another retires them.
    director->buildAhead(1);
    const std::size_t built = DelveDirectorTestAccess::buildsHeld(*director);
    ASSERT_GT(built, 0u);
    call("setDifficulty", {0}, 1, [](lua_State* S) { EXPECT_TRUE(lua_toboolean(S, -1)); });
    EXPECT_EQ(DelveDirectorTestAccess::buildsHeld(*director), built);
    call("setDifficulty", {2}, 1, [](lua_State* S) { EXPECT_TRUE(lua_toboolean(S, -1)); });
    EXPECT_EQ(DelveDirectorTestAccess::buildsHeld(*director), 0u);
    director->releaseBuilds()(true);
    // An empty offer is an offer: a list with nothing in it.
    DelveRules& rules = director->rules();
    rules.invoke(
        rules.records, 0,
        [&](lua_State* S) {
            lua_getglobal(S, "owner");
            lua_getfield(S, -1, "setCampfireOffer");
            lua_pushnumber(S, 77);
            lua_pushnumber(S, 1);
            lua_newtable(S);
            lua_call(S, 3, 0);
            lua_getfield(S, -1, "campfireOffer");
            lua_pushnumber(S, 77);
            lua_call(S, 1, 1);
            EXPECT_TRUE(lua_istable(S, -1));
            EXPECT_EQ(lua_objlen(S, -1), 0u);
            lua_pop(S, 2);
            lua_pushnil(S);
            return 1;
        },
        [](lua_State*) {});
    ASSERT_EQ(DelveDirectorTestAccess::campfireOffers(*director).count(77), 1u);
    EXPECT_TRUE(DelveDirectorTestAccess::campfireOffers(*director)[77].empty());
    // An offer longer than a message carries keeps its first 255 pairs.
    rules.invoke(
        rules.records, 0,
        [&](lua_State* S) {
            lua_getglobal(S, "owner");
            lua_getfield(S, -1, "setCampfireOffer");
            lua_pushnumber(S, 78);
            lua_pushnumber(S, 1);
            lua_createtable(S, 300, 0);
            for (int i = 1; i <= 300; ++i) {
                lua_createtable(S, 0, 2);
                lua_pushnumber(S, i);
                lua_setfield(S, -2, "spell");
                lua_pushnumber(S, 1);
                lua_setfield(S, -2, "level");
                lua_rawseti(S, -2, i);
            }
            lua_call(S, 3, 0);
            lua_pop(S, 1);
            lua_pushnil(S);
            return 1;
        },
        [](lua_State*) {});
    EXPECT_EQ(DelveDirectorTestAccess::campfireOffers(*director)[78].size(), 255u);
}

} // namespace
} // namespace qor::server
