// The bot thread beside a game host that runs on a thread of its own, as
// the program hosts a game: the bots join it over loopback UDP, play, and
// the destructor takes them down within a pass.

#include "bot/tests/host_pump.h"
#include "qorsdl/src/bots/local_bots.h"
#include "qorsdl/src/bots/local_game.h"

#include "qor/tables/game_data.h"
#include "testdata/bot_arena.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace qorsdl {
namespace {

using namespace std::chrono_literals;

// A game host on its own thread over loopback UDP, with posted closures.
class HostThread : public LocalGame {
public:
    HostThread(qor::server::GameHost& host) : host_(host), udp_(host), thread_([this] { run(); }) {}
    ~HostThread() override {
        stop_ = true;
        thread_.join();
    }
    std::uint32_t joinAddress() const override { return 0x7F000001; }
    std::uint16_t joinPort() const override { return udp_.port(); }
    void post(std::function<void()> closure) override {
        std::lock_guard lock(mutex_);
        closures_.push_back(std::move(closure));
    }

private:
    void run() {
        std::uint32_t lastFrame = 0;
        while (!stop_) {
            std::vector<std::function<void()>> work;
            {
                std::lock_guard lock(mutex_);
                work.swap(closures_);
            }
            for (auto& w : work)
                w();
            const std::uint32_t now = botClock();
            const bool due = now - lastFrame >= 33;
            if (due)
                lastFrame = now;
            udp_.pump(now, due);
            std::this_thread::sleep_for(2ms);
        }
    }

    qor::server::GameHost& host_;
    qor::bot::test::UdpHost udp_;
    std::mutex mutex_;
    std::vector<std::function<void()>> closures_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(LocalBotsHost, BotsJoinTheHostedGameOverLoopbackAndPlay) {
    qor::testdata::installTestKeyTable();
    const qor::things::ThingDb things = qor::testdata::botArenaThings();
    qor::things::GameData gameData{qor::testdata::botArenaGameData};
    qor::testdata::TempFolder folder{"qor-local-bots"};
    qor::testdata::MapBuilder map = qor::testdata::openArena(40);
    map.addObject("PlayerStart", 1, 500, 500).version = 60;
    map.addObject("PlayerStart", 2, 700, 500).version = 60;
    map.addObject("PlayerStart", 3, 600, 700).version = 60;
    const auto mapPath = qor::testdata::writeArena(map, things, folder.path(), "arena");
    qor::server::GameHost::Options options;
    options.gameName = "Local";
    options.maxPlayers = 8;
    options.seed = 3;
    options.keys = qor::StockKeys(qor::testdata::testKeyTable());
    options.gameData = &gameData;
    qor::server::GameHost host(things, mapPath, options);
    qor::bot::ItemKinds kinds;
    qor::bot::makeItemKinds(kinds, things, nullptr, &gameData);

    auto game = std::make_unique<HostThread>(host);
    qor::bot::SquadOptions o = localSquadOptions(*game, "", 8, folder.path(), botMapsFolder(folder / "downloads"));
    EXPECT_EQ(o.serverPort, game->joinPort());
    EXPECT_FLOAT_EQ(o.tauntChance, 0.3f);
    o.seed = 9;
    auto bots = std::make_unique<LocalBots>(o, things, kinds);
    bots->post(settingsCommand(1, 1, 1, 1, 1));

    std::vector<std::string> lines;
    int playing = 0;
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (playing < 3 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(20ms);
        for (std::string& l : bots->takeLines())
            lines.push_back(std::move(l));
        playing = 0;
        for (const qor::bot::BotStatus& s : bots->statuses())
            playing += s.state == "playing";
    }
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    EXPECT_EQ(playing, 3) << all;
    EXPECT_EQ(all.find("error"), std::string::npos) << all;
    EXPECT_NE(all.find("] in game on arena.map"), std::string::npos) << all;
    // Count the players on the host's own thread.
    std::promise<std::size_t> counted;
    game->post([&] { counted.set_value(host.clients.size()); });
    EXPECT_EQ(counted.get_future().get(), 3u);
    const auto start = std::chrono::steady_clock::now();
    bots.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    game.reset();
}

} // namespace
} // namespace qorsdl
