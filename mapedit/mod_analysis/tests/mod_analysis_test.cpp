// The analysis of a mod's scripts: side routing, requires, the unknown-member
// check, and the worker's coalescing, take and busy.
#include "mapedit/mod_analysis/mod_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using namespace qor::mapedit;
using Problem = ModAnalysis::Problem;

std::vector<std::string> describe(const std::vector<Problem>& problems) {
    std::vector<std::string> out;
    for (const Problem& p : problems)
        out.push_back(p.file + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) +
                      (p.error ? " E " : " W ") + p.text);
    return out;
}

TEST(ModAnalysis, UnknownMembersAreFoundByTheirSide) {
    // "frame" is a server member and "fram" none; "window" is the UI API's.
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> found;
    };
    const Case cases[] = {
        {"server/main.luau",
         "print(qor.frame(), qor.fram)\n",
         {"server/main.luau:1:24 E qor.fram isn't in the server toolbox (the Mod Reference lists what is)"}},
        {"server/main.luau",
         "local t = {qor = {}}\nprint(t.qor.fram, qor . fram, qor:fram(), qor['fram'])\n",
         {"server/main.luau:2:25 E qor.fram isn't in the server toolbox (the Mod Reference lists what is)"}},
        {"main.luau",
         "print(qor.require)\n",
         {"main.luau:1:11 E qor.require isn't in the server toolbox (the Mod Reference lists what is)"}},
        {"ui/main.luau",
         "print(qor.fram)\n",
         {"ui/main.luau:1:11 E qor.fram isn't in the UI API (the Mod Reference lists what is)"}},
        {"server/main.luau", "--[[ qor.fram\n]] print(\"--!strict\")\n", {}},
        {"ui/notes.txt", "qor.fram", {}},
        {"server/main.luau", "--[[\nqor.fram\n]]\nlocal s = [==[\nqor.fram]==]\nprint(s)\n", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(ModAnalysis::analyse({{c.name, c.text}})), c.found) << c.name << ": " << c.text;
}

TEST(ModAnalysis, RequireResolvesInServerFolderOnTheServerOnly) {
    const std::map<std::string, std::string> files = {
        {"server/main.luau", "--!strict\nlocal u = require('util')\nprint(u.nope)\n"},
        {"server/util.luau", "return { yes = 1 }\n"},
        {"ui/main.luau", "--!strict\nlocal u = require('util')\nprint(u.nope)\n"},
    };
    const auto found = describe(ModAnalysis::analyse(files));
    ASSERT_EQ(found.size(), 1u) << ::testing::PrintToString(found);
    EXPECT_EQ(found[0].substr(0, 22), "server/main.luau:3:9 E");
}

TEST(ModAnalysis, LintsAndErrorsCarryTheirPositions) {
    const auto found = describe(ModAnalysis::analyse({{"server/a.luau", "print(nosuch)\n"},
                                                      {"ui/b.luau", "local x = \n"},
                                                      {"server/c.luau", "--!strict\nqor.nosuch()\n"}}));
    ASSERT_EQ(found.size(), 3u) << ::testing::PrintToString(found);
    EXPECT_EQ(found[0].substr(0, 36), "server/a.luau:1:7 W UnknownGlobal: U");
    EXPECT_EQ(found[1].substr(0, 22), "server/c.luau:2:5 E Ke");
    EXPECT_EQ(found[2].substr(0, 14), "ui/b.luau:2:1 ");
}

// Eight modules of half a megabyte each, every one requiring the next, so
// that each file's check reads the chain: a request that takes a while.
std::map<std::string, std::string> slowFiles() {
    std::string body;
    while (body.size() < 500'000)
        body += "local v = 1 + 2 * 3 - 4 / 5 + (6 * 7) .. 'text' .. tostring(v)\n";
    std::map<std::string, std::string> files;
    for (int i = 0; i < 8; ++i)
        files["server/m" + std::to_string(i) + ".luau"] =
            "local next = require('m" + std::to_string(i + 1) + "')\n" + body + "return { next = next }\n";
    return files;
}

template <class F>
bool within(int ms, F&& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

TEST(ModAnalysis, RequestsCoalesceAndResultsAreTakenOnce) {
    ModAnalysis analysis;
    EXPECT_FALSE(analysis.busy());
    EXPECT_FALSE(analysis.take());
    EXPECT_EQ(analysis.request(slowFiles()), 1u);
    EXPECT_TRUE(analysis.busy());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(analysis.request({{"server/a.luau", "print(first)\n"}}), 2u);
    EXPECT_EQ(analysis.request({{"server/a.luau", "print(second)\n"}}), 3u);
    EXPECT_TRUE(analysis.busy());
    std::vector<std::uint64_t> serials;
    std::vector<std::string> texts;
    ASSERT_TRUE(within(10000, [&] {
        if (auto r = analysis.take()) {
            serials.push_back(r->serial);
            for (const Problem& p : r->problems)
                texts.push_back(p.text);
        }
        return !serials.empty() && serials.back() == 3;
    }));
    EXPECT_FALSE(analysis.take());
    EXPECT_FALSE(analysis.busy());
    EXPECT_EQ(std::count(serials.begin(), serials.end(), 2u), 0);
    for (const std::string& t : texts)
        EXPECT_EQ(t.find("first"), std::string::npos) << t;
}

TEST(ModAnalysis, ClosingDuringACheckDoesNotWaitForIt) {
    const auto full = std::chrono::steady_clock::now();
    ModAnalysis::analyse(slowFiles());
    const auto took = std::chrono::steady_clock::now() - full;
    std::printf("a slow request: %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    const auto begin = std::chrono::steady_clock::now();
    {
        ModAnalysis analysis;
        analysis.request(slowFiles());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(500));
}

} // namespace
