// qorcore with its standard output and error a pipe nobody reads (a paused
// pager, a stopped terminal, a launcher that never drains it): a dedicated
// host whose mod prints a megabyte fifty times a tick, and a client whose
// host sends it a UI script that prints every frame. Both go on logging to
// their files and end on SIGTERM within five seconds.
#include "qorsdl/src/app/tests/app_test_support.h"

#include "qor/core/sanitizers.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace qorsdl {
namespace {

using test::readText;

struct Running {
    int pid = -1;
    ~Running() { test::killProgram(pid); }
};

void put(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A mod whose server script and UI script both print without end.
void writePrintingMod(const std::filesystem::path& mods) {
    put(mods / "printer" / "mode.json", R"({
    "api": 1,
    "id": "printer",
    "name": "Printer",
    "ui": "ui/main.luau",
    "uiApi": 3,
    "stockClients": false
})");
    put(mods / "printer" / "server" / "main.luau", R"(local mode = {}
local big = string.rep("m", 1048576)
function mode.tick(frame)
    for i = 1, 50 do print(big) end
end
return mode
)");
    put(mods / "printer" / "ui" / "main.luau", R"(local ui = {}
local big = string.rep("u", 65536)
function ui.start()
    qor.window("main", { title = "Printer", x = 20, y = 40, w = 200, h = 100 })
end
function ui.draw(window)
    for i = 1, 20 do print(big) end
    qor.text("printing", 8, 8, "white")
end
return ui
)");
}

std::uintmax_t sizeOf(const std::filesystem::path& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

// The fixture game and a home with the printing mod, and a dedicated host
// of it whose standard output and error are `output`.
struct PrintingGame {
    qor::testdata::TempFolder game{"qor-game"}, home{"qor-home"};
    std::filesystem::path mods = home / "mods";
    std::filesystem::path hostLog = home / "host.txt";
    std::map<std::string, std::string> env{{"SDL_VIDEO_DRIVER", "offscreen"},
                                           {"SDL_AUDIO_DRIVER", "dummy"},
                                           {"XDG_DATA_HOME", (home / "data").string()},
                                           {"HOME", home.path().string()},
                                           {"QOR_DATA", ""}};

    bool made() {
        writePrintingMod(mods);
        return test::runProgram(TESTDATA_PROGRAM, {game.path().string()}) == 0;
    }
    int startHost(int output) {
        return test::startProgram(
            QORCORE_PROGRAM,
            {"--game-dir", game.path().string(), "--mods-dir", mods.string(), "--host", "Estate", "--host-mod",
             "printer", "--host-port", "0", "--dedicated", "--log", hostLog.string()},
            env, {}, test::Network::loopbackOnly, output);
    }
};

TEST(Qorcore, OutputNobodyReadsHoldsNeitherTheHostNorItsClient) {
    PrintingGame g;
    ASSERT_TRUE(g.made());
    const auto& home = g.home;
    const auto& game = g.game;
    const auto& env = g.env;
    const auto& hostLog = g.hostLog;
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const auto clientLog = home / "client.txt";
    Running host{g.startHost(ends[1])};
    const std::string hosting = test::awaitLine(hostLog, "hosting Estate at 127.0.0.1:", 15000);
    ASSERT_FALSE(hosting.empty()) << readText(hostLog);
    const std::string address = hosting.substr(std::string("hosting Estate at ").size());
    Running client{test::startProgram(QORCORE_PROGRAM,
                                      {"--game-dir", game.path().string(), "--connect", address, "--name", "Bob",
                                       "--no-gpu", "--no-audio", "--log", clientLog.string()},
                                      env, {}, test::Network::loopbackOnly, ends[1])};
    ::close(ends[1]);
    ASSERT_FALSE(test::awaitLine(clientLog, "[in game]", 20000).empty()) << readText(clientLog);
    ASSERT_FALSE(test::awaitLine(clientLog, "ui script (printer): uuu", 10000).empty()) << readText(clientLog);

    // Well past what the pipe takes: both logs still grow.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const auto hostBefore = sizeOf(hostLog), clientBefore = sizeOf(clientLog);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_GT(sizeOf(hostLog), hostBefore) << "the host's log stopped";
    EXPECT_GT(sizeOf(clientLog), clientBefore) << "the client's log stopped";

    for (Running* p : {&client, &host}) {
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_EQ(::kill(p->pid, SIGTERM), 0);
        const std::optional<int> status = test::waitProgram(p->pid, 5000);
        EXPECT_EQ(status, std::optional<int>(0)) << (p == &host ? "host" : "client");
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
        EXPECT_LT(took.count(), qor::underAddressSanitizer ? 20000 : 5000);
        if (status)
            p->pid = -1;
    }
    ::close(ends[0]);
}

// The reader goes away (a pager quit): the host's writes to the closed pipe
// fail, and it goes on logging to its file and ends on SIGTERM as ever.
TEST(Qorcore, AReaderThatGoesAwayLeavesTheHostRunning) {
    PrintingGame g;
    ASSERT_TRUE(g.made());
    const auto& hostLog = g.hostLog;
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    Running host{g.startHost(ends[1])};
    ::close(ends[1]);
    ::close(ends[0]);
    ASSERT_FALSE(test::awaitLine(hostLog, "hosting Estate at 127.0.0.1:", 15000).empty()) << readText(hostLog);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto before = sizeOf(hostLog);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_GT(sizeOf(hostLog), before) << "the host's log stopped";
    ASSERT_EQ(::kill(host.pid, SIGTERM), 0);
    const std::optional<int> status = test::waitProgram(host.pid, qor::underAddressSanitizer ? 20000 : 5000);
    EXPECT_EQ(status, std::optional<int>(0)) << "the host ended by a signal or not at all";
    if (status)
        host.pid = -1;
}

} // namespace
} // namespace qorsdl
