// The program itself, run as a child process under SDL's offscreen driver,
// with its per-user folder in a temporary folder.
#include "qorcontent/images/put_back_names.h"
#include "qorcontent/session/settings.h"

#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1; // exit status; -1 when it didn't end by itself
    std::string log;
};

class Program : public testing::Test {
protected:
    fs::path userFolder() const { return home / "zirivo" / "qorcontent"; }

    // Runs qorcontent; with a kill delay, sends SIGTERM after it once the
    // shell is running.
    Outcome run(std::vector<std::string> args, int killAfterMs = 0) {
        const fs::path logFile = home / "log.txt";
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("XDG_DATA_HOME", home.path().c_str(), 1);
            setenv("SDL_VIDEO_DRIVER", "offscreen", 1);
            setenv("SDL_AUDIO_DRIVER", "dummy", 1);
            const int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 2);
            dup2(fd, 1);
            std::vector<char*> argv;
            std::string program = QORCONTENT_PROGRAM;
            argv.push_back(program.data());
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        Outcome r;
        int status = 0;
        const auto start = std::chrono::steady_clock::now();
        bool killed = false;
        for (;;) {
            const pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid)
                break;
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
            // SIGTERM once the window is up (the shell logs its first line),
            // and some frames later.
            if (killAfterMs > 0 && !killed && ms > killAfterMs && shellStarted(logFile)) {
                kill(pid, SIGTERM);
                killed = true;
            }
            if (ms > 60000) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ADD_FAILURE() << "qorcontent didn't end";
                return r;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (WIFEXITED(status))
            r.status = WEXITSTATUS(status);
        std::ifstream in(logFile);
        r.log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return r;
    }

    static bool shellStarted(const fs::path& logFile) {
        std::ifstream in(logFile);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return text.find("Opened ") != std::string::npos;
    }

    static std::pair<std::uint32_t, std::uint32_t> pngSize(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::vector<unsigned char> head(24);
        in.read(reinterpret_cast<char*>(head.data()), 24);
        const auto be = [&](int at) {
            return (std::uint32_t(head[at]) << 24) | (std::uint32_t(head[at + 1]) << 16) |
                   (std::uint32_t(head[at + 2]) << 8) | head[at + 3];
        };
        return {be(16), be(20)};
    }

    qor::testdata::TempFolder home{"qor-content-home"};
    qor::testdata::TempFolder game{"qor-content-game"};
};

TEST_F(Program, AScreenshotRunWritesThePictureAndNoSettingsOrLayout) {
    const fs::path older = home / "zirivo" / "vovavuva";
    fs::create_directories(older);
    std::ofstream(older / "settings.txt") << "zoom=7\n";
    const fs::path shot = home / "s.png";
    const Outcome r = run({"--game-dir", game.path().string(), "--size", "1280x720", "--wait", "0", "--theme", "light",
                           "--out-dir", "/elsewhere", "--show", "nothing_here", "--screenshot", shot.string()});
    ASSERT_EQ(r.status, 0) << r.log;
    ASSERT_TRUE(fs::exists(shot));
    EXPECT_EQ(pngSize(shot), std::make_pair(1280u, 720u));
    EXPECT_FALSE(fs::exists(userFolder() / "settings.txt"));
    EXPECT_FALSE(fs::exists(userFolder() / "layout.ini"));
    EXPECT_TRUE(fs::exists(older / "settings.txt"));
    EXPECT_NE(r.log.find("--show: nothing called nothing_here"), std::string::npos) << r.log;
}

TEST_F(Program, PngsGivenWithPutArePutInAtStart) {
    qor::testdata::writeFixtureGame(game.path());
    const fs::path pngs = home / "put";
    const auto png = [&](const std::string& name, int w, int h) {
        fs::create_directories(pngs);
        videotools::writeRgbaPng(pngs / name, w, h,
                                 std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 4), 200));
    };
    png("000010_a.png", 16, 20);
    png("000011_b.png", 22, 22);
    png("000012_c.hd.png", 32, 32);
    png("notes.png", 8, 8); // no slot: left alone
    const Outcome r = run({"--game-dir", game.path().string(), "--no-pack", "--put", pngs.string(), "--size", "640x480",
                           "--wait", "0.1", "--screenshot", (home / "s.png").string()});
    ASSERT_EQ(r.status, 0) << r.log;
    EXPECT_NE(r.log.find("Opened " + game.path().string() + ": "), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("000012_c.hd.png -> #12: an HD image, but no pack is open (open one or make a new one)"),
              std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find("Put in 2 images, 1 failed (see Messages)"), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("notes.png"), std::string::npos) << r.log;
}

TEST_F(Program, AScreenshotThatCantBeWrittenEndsTheRunWithStatus1) {
    const Outcome r = run({"--game-dir", game.path().string(), "--size", "640x480", "--wait", "0", "--screenshot",
                           (home / "no" / "such" / "s.png").string()});
    EXPECT_EQ(r.status, 1) << r.log;
    EXPECT_NE(r.log.find("cannot create"), std::string::npos) << r.log;
}

// An option the tool doesn't know ends it at once: one line naming it, and
// neither a window nor the per-user folder is made.
TEST_F(Program, AnUnknownOptionEndsItAtOnceAndMakesNothing) {
    for (const std::string word : {"--nonsense", "--help"}) {
        const Outcome r = run({word, "--game-dir", game.path().string()});
        EXPECT_EQ(r.status, 2) << r.log;
        EXPECT_EQ(r.log, "qorcontent: unknown option " + word + "\n");
        EXPECT_FALSE(fs::exists(home / "zirivo")) << word;
    }
}

TEST_F(Program, EndedBySigtermItWritesTheSettingsAndTheLayout) {
    // An older settings file is taken over once.
    const fs::path older = home / "zirivo" / "vovavuva";
    fs::create_directories(older);
    std::ofstream(older / "settings.txt") << "zoom=7\nspeed=1\n";
    const Outcome r = run({"--game-dir", game.path().string(), "--size", "800x600", "--out-dir",
                           (home / "out").string(), "--theme", "light", "--hd-view", "hd"},
                          1000);
    EXPECT_EQ(r.status, 0) << r.log;
    const fs::path settingsFile = userFolder() / "settings.txt";
    ASSERT_TRUE(fs::exists(settingsFile)) << r.log;
    EXPECT_TRUE(fs::exists(userFolder() / "layout.ini"));
    EXPECT_TRUE(fs::exists(older / "settings.txt"));
    std::ifstream in(settingsFile);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // The record's fifteen lines: no mods folder for packs was chosen.
    ASSERT_EQ(lines.size(), 15u);
    videotools::gui::Settings s;
    videotools::gui::loadSettings(settingsFile, s);
    EXPECT_EQ(s.outDir, (home / "out").string());
    EXPECT_EQ(s.theme, "light");
    EXPECT_EQ(s.compare, 2);
    EXPECT_EQ(s.zoom, 7);
    EXPECT_EQ(s.speed, 1);
    EXPECT_EQ(s.gameDir, game.path().string());
}

} // namespace
