// The bot thread's mailbox: commands in order, errors as lines, lines taken
// once, and a destructor that joins within a pass. Run under the thread
// sanitizer too.

#include "qorsdl/src/bots/local_bots.h"

#include "qor/things/thing_db.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace qorsdl {
namespace {

using namespace std::chrono_literals;

struct Fixture {
    qor::things::ThingDb things;
    qor::bot::ItemKinds kinds;
    qor::bot::SquadOptions options() const {
        qor::bot::SquadOptions o;
        o.serverAddress = 0x7F000001;
        o.serverPort = 9; // nobody: the squad is never given classes here
        o.seed = 1;
        return o;
    }
};

// Takes lines until `count` have come or two seconds pass.
std::vector<std::string> gather(LocalBots& bots, std::size_t count) {
    std::vector<std::string> lines;
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (lines.size() < count && std::chrono::steady_clock::now() < until) {
        for (std::string& l : bots.takeLines())
            lines.push_back(std::move(l));
        std::this_thread::sleep_for(1ms);
    }
    return lines;
}

TEST(LocalBots, CommandsRunInOrderAndAThrowingOneIsLogged) {
    Fixture f;
    LocalBots bots(f.options(), f.things, f.kinds);
    EXPECT_TRUE(bots.statuses().empty());
    // One pass takes all three: post them under one hold of the thread.
    bots.post([](qor::bot::BotSquad& s, unsigned) { s.note("one"); });
    bots.post([](qor::bot::BotSquad&, unsigned) { throw std::runtime_error("boom"); });
    bots.post([](qor::bot::BotSquad& s, unsigned) { s.note("two"); });
    const std::vector<std::string> lines = gather(bots, 3);
    ASSERT_EQ(lines.size(), 3u);
    // The pass's errors come before the squad's own lines; the later
    // command still ran.
    const auto at = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) - lines.begin(); };
    EXPECT_LT(at("one"), at("two"));
    EXPECT_NE(at("error: boom"), static_cast<std::ptrdiff_t>(lines.size()));
}

TEST(LocalBots, AnIdenticalErrorIsLoggedOnceInTenSeconds) {
    Fixture f;
    LocalBots bots(f.options(), f.things, f.kinds);
    for (int i = 0; i < 20; ++i) {
        bots.post([](qor::bot::BotSquad&, unsigned) { throw std::runtime_error("same"); });
        std::this_thread::sleep_for(6ms);
    }
    bots.post([](qor::bot::BotSquad&, unsigned) { throw std::runtime_error("other"); });
    const std::vector<std::string> lines = gather(bots, 2);
    std::this_thread::sleep_for(20ms);
    std::vector<std::string> all = lines;
    for (std::string& l : bots.takeLines())
        all.push_back(std::move(l));
    EXPECT_EQ(std::count(all.begin(), all.end(), "error: same"), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "error: other"), 1);
}

TEST(LocalBots, LinesAreTakenOnce) {
    Fixture f;
    LocalBots bots(f.options(), f.things, f.kinds);
    bots.post([](qor::bot::BotSquad& s, unsigned) { s.note("hello"); });
    ASSERT_EQ(gather(bots, 1), std::vector<std::string>{"hello"});
    EXPECT_TRUE(bots.takeLines().empty());
}

TEST(LocalBots, DestructionJoinsWithinAPass) {
    Fixture f;
    auto bots = std::make_unique<LocalBots>(f.options(), f.things, f.kinds);
    bots->post(settingsCommand(2, 0, 1, 0, 0));
    std::this_thread::sleep_for(30ms);
    const auto start = std::chrono::steady_clock::now();
    bots.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST(LocalBots, TheSettingsCommandSetsTheRangeThenTheClasses) {
    Fixture f;
    qor::bot::BotSquad squad(f.options(), f.things, f.kinds);
    settingsCommand(2, 0, 2, -1, 1)(squad, 1000);
    EXPECT_EQ(squad.options().minDifficulty, 0);
    EXPECT_EQ(squad.options().maxDifficulty, 2);
    squad.runBot(1005);
    ASSERT_EQ(squad.members().size(), 1u);
    EXPECT_EQ(squad.members()[0]->playerClass, 0) << "warriors first";
}

} // namespace
} // namespace qorsdl
