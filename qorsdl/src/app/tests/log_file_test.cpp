// The log file: where it goes, what a line looks like, the cap.
#include "qorsdl/src/app/log_file.h"

#include "qorsdl/src/app/launch_options.h"
#include "qorsdl/src/app/tests/app_test_support.h"
#include "qorsdl/src/mode_screens/mods_folder.h"

#include "qor/core/log_origin.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace qorsdl {
namespace {

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void open(std::vector<std::string> words) {
    std::vector<const char*> argv{"qorcore"};
    for (const auto& w : words)
        argv.push_back(w.c_str());
    openLogFile(static_cast<int>(argv.size()), argv.data());
}

TEST(LogFile, LogOptionPicksThePathTheLastWins) {
    qor::testdata::TempFolder folder;
    const std::string first = (folder / "first.txt").string();
    const std::string second = (folder / "second.txt").string();
    open({"--log", first, "--log", second});
    SDL_Log("%s", "abc");
    EXPECT_EQ(logState().written, 4u);
    closeLogFile();
    EXPECT_EQ(readText(second), "abc\n");
    EXPECT_FALSE(std::filesystem::exists(first));

    // Each run starts the file afresh.
    open({"--log", second});
    SDL_Log("%s", "two\nlines");
    closeLogFile();
    EXPECT_EQ(readText(second), "two\nlines\n");
}

// A "--log" with no path after it neither empties the path nor replaces the
// one given before it. (The test keeps a log of its own: the default one
// beside the binary may be another running test's.)
TEST(LogFile, LogAsTheLastWordIsIgnored) {
    qor::testdata::TempFolder folder;
    const auto own = folder / "own.txt";
    open({"--log", own.string(), "--frames", "--log"});
    EXPECT_EQ(logState().path, own);
    SDL_Log("%s", "kept");
    closeLogFile();
    EXPECT_EQ(readText(own), "kept\n");
}

TEST(LogFile, UnwritablePathFallsBackToThePerUserFolder) {
    qor::testdata::TempFolder folder;
    // SDL reads its own copy of the environment.
    SDL_SetEnvironmentVariable(SDL_GetEnvironment(), "XDG_DATA_HOME", folder.path().c_str(), true);
    open({"--log", (folder / "no/such/folder/log.txt").string()});
    EXPECT_EQ(logState().path, folder / "zirivo/qorsdl/qorcore-log.txt");
    SDL_Log("%s", "here");
    closeLogFile();
    EXPECT_EQ(readText(folder / "zirivo/qorsdl/qorcore-log.txt"),
              "log: " + (folder / "no/such/folder").string() +
                  " can't be written (No such file or directory); this run's log is " +
                  (folder / "zirivo/qorsdl/qorcore-log.txt").string() + "\nhere\n");
}

// Without --log the log goes beside the program; where that folder can't be
// written (an installed copy's often can't) it goes to the per-user folder,
// and the first line the output shows says where. The folders here can't be
// written whoever runs the test: one lies under a plain file, /proc takes no
// new files even from root.
TEST(LogFile, AProgramFolderThatCantBeWrittenSendsTheLogToThePerUserFolder) {
    qor::testdata::TempFolder folder;
    { std::ofstream plain(folder / "plain"); }
    const auto user = folder / "user";
    std::filesystem::create_directories(user);
    const auto beside = folder / "program";
    std::filesystem::create_directories(beside);
    struct Case {
        std::filesystem::path program;
        std::filesystem::path user;
        std::filesystem::path logged; // empty: no file
        std::string firstLine;        // empty: the run's own first line
    };
    const std::string toUser = "; this run's log is " + (user / kLogFileName).string();
    const Case cases[] = {
        {beside, user, beside / kLogFileName, ""},
        {folder / "plain/sub", user, user / kLogFileName,
         "log: " + (folder / "plain/sub").string() + " can't be written (Not a directory)" + toUser},
        {"/proc", user, user / kLogFileName, "log: /proc can't be written (No such file or directory)" + toUser},
        {folder / "plain/sub", folder / "plain/user", "",
         "log: " + (folder / "plain/sub").string() + " can't be written (Not a directory), nor the per-user folder " +
             (folder / "plain/user").string() + ": this run keeps no log file"},
    };
    static std::vector<std::string> shown;
    for (const Case& c : cases) {
        shown.clear();
        SDL_LogOutputFunction before = nullptr;
        void* beforeData = nullptr;
        SDL_GetLogOutputFunction(&before, &beforeData);
        SDL_SetLogOutputFunction([](void*, int, SDL_LogPriority, const char* m) { shown.emplace_back(m); }, nullptr);
        std::vector<const char*> argv{"qorcore", "--frames", "1"};
        openLogFile(c.program, c.user, static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(logState().path, c.logged) << c.program;
        SDL_Log("%s", "the run's own");
        closeLogFile();
        SDL_SetLogOutputFunction(before, beforeData);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front(), c.firstLine.empty() ? "the run's own" : c.firstLine) << c.program;
        if (!c.logged.empty()) {
            EXPECT_EQ(readText(c.logged), (c.firstLine.empty() ? "" : c.firstLine + "\n") + "the run's own\n");
        }
        std::filesystem::remove(user / kLogFileName);
    }
}

TEST(LogFile, FullAfterFourMegabytesWithOneLine) {
    qor::testdata::TempFolder folder;
    const auto path = folder / "big.txt";
    open({"--log", path.string()});
    logState().previousOutput = nullptr; // four megabytes are not for the test's output
    const std::string mb(1048575, 'x');  // with its line break a MiB
    for (int i = 0; i < 3; ++i)
        logToFile(nullptr, SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_INFO, mb.c_str());
    logToFile(nullptr, SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_INFO, (mb + "y").c_str()); // crosses the cap
    logToFile(nullptr, SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_INFO, "after");
    closeLogFile();
    const std::string text = readText(path);
    EXPECT_EQ(text.size(), 4 * 1048576 + 1 + std::string(kLogFullLine).size());
    const std::string tail = std::string("xxy\n") + kLogFullLine;
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(text.find("after"), std::string::npos);
}

// The output the log passes lines on to (a dedicated host's, sent to a
// file) is capped as the file is: lines past the cap are not shown.
TEST(LogFile, TheOutputBeforeIsCappedAsTheFileIs) {
    qor::testdata::TempFolder folder;
    open({"--log", (folder / "shown.txt").string()});
    static std::vector<std::string> shown;
    shown.clear();
    logState().previousOutput = [](void*, int, SDL_LogPriority, const char* message) { shown.emplace_back(message); };
    const std::string mb(1048575, 'x');
    for (int i = 0; i < 5; ++i)
        logToFile(nullptr, SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_INFO, mb.c_str());
    logToFile(nullptr, SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_INFO, "after");
    closeLogFile();
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[3], mb);
    EXPECT_EQ(shown[4], kConsoleFullLine);
}

// Scripts' lines (a mod's log, a UI script's print) fill the log only to
// its last MiB: at the rate a mod may log that is a quarter of an hour, and
// the program's own lines (a join, a map change, a failure) still have room
// after it. The output before is held to the same rule.
TEST(LogFile, ScriptsLinesLeaveTheProgramsOwnLinesRoom) {
    qor::testdata::TempFolder folder;
    const auto path = folder / "room.txt";
    open({"--log", path.string()});
    static std::vector<std::string> shown;
    shown.clear();
    logState().previousOutput = [](void*, int, SDL_LogPriority, const char* message) { shown.emplace_back(message); };
    const std::string line(4095, 's'); // with its break 4 KiB, a script line's most
    const auto logged = [](const std::string& text) {
        logToFile(nullptr, SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_INFO, text.c_str());
    };
    {
        qor::ScriptLogLines scripts;
        for (std::uint64_t i = 0; i < kScriptLogCap / 4096 + 10; ++i)
            logged(line);
        logged("the script's last");
    }
    logged("Bob joined");
    {
        qor::ScriptLogLines scripts;
        logged("the script's later");
    }
    logged("Bob left");
    closeLogFile();
    const std::string text = readText(path);
    EXPECT_EQ(text.size(), kScriptLogCap + std::string(kScriptsFullLine).size() + 1 + 11 + 9);
    EXPECT_EQ(text.substr(kScriptLogCap), std::string(kScriptsFullLine) + "\nBob joined\nBob left\n");
    EXPECT_EQ(text.find("the script's"), std::string::npos);
    ASSERT_EQ(shown.size(), kScriptLogCap / 4096 + 3);
    EXPECT_EQ(shown[shown.size() - 3], kScriptsFullLine);
    EXPECT_EQ(shown[shown.size() - 2], "Bob joined");
    EXPECT_EQ(shown.back(), "Bob left");
    // A line of the program's own is no script's line.
    EXPECT_FALSE(qor::loggingScriptLines());
}

// Standard error a pipe nobody reads (a paused pager, a stopped terminal, a
// launcher that never drains it): no thread that logs waits for it. The
// file gets every line and says once that the output misses some; the
// output, once read, gets what fitted and the count of what didn't.
TEST(LogFile, AStandardErrorNobodyReadsHoldsNoThreadThatLogs) {
    qor::testdata::TempFolder folder;
    const auto path = folder / "piped.txt";
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::fflush(stderr);
    const int saved = ::dup(2);
    ASSERT_EQ(::dup2(ends[1], 2), 2);
    SDL_LogOutputFunction before = nullptr;
    void* beforeData = nullptr;
    SDL_GetLogOutputFunction(&before, &beforeData);
    SDL_SetLogOutputFunction(SDL_GetDefaultLogOutputFunction(), nullptr);
    open({"--log", path.string()});
    ASSERT_TRUE(logState().output);
    // Two threads, as the host's and a script queue's, each logging far more
    // than the pipe takes.
    std::atomic<int> finished{0};
    const std::string line(16 * 1024, 'x');
    const auto logging = [&](char who) {
        for (int i = 0; i < 64; ++i)
            SDL_Log("%c%d %s", who, i, line.c_str());
        ++finished;
    };
    std::thread first(logging, 'a'), second(logging, 'b');
    const auto start = std::chrono::steady_clock::now();
    while (finished < 2 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(finished.load(), 2) << "a thread that logs waits for the output";
    // The reader comes at last.
    ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
    std::string read;
    char buffer[65536];
    // Reads until the queue has written all it holds and the pipe is empty.
    const auto drain = [&] {
        for (bool idle = false;;) {
            const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
            if (n > 0)
                read.append(buffer, static_cast<std::size_t>(n));
            else if (idle)
                break;
            else
                idle = !logState().output || logState().output->written(std::chrono::milliseconds(20));
        }
    };
    drain();
    first.join();
    second.join();
    SDL_Log("%s", "read again");
    drain();
    closeLogFile();
    SDL_SetLogOutputFunction(before, beforeData);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(ends[0]);
    ::close(ends[1]);

    const std::string text = readText(path);
    for (const char who : {'a', 'b'})
        for (int i = 0; i < 64; ++i)
            EXPECT_NE(text.find(std::string(1, who) + std::to_string(i) + " x"), std::string::npos) << who << i;
    EXPECT_EQ(test::countLines(text, kOutputBehindLine), 1u);
    EXPECT_TRUE(text.ends_with("\nread again\n"));
    // What the output took is whole lines, then the count of the rest.
    std::istringstream lines(read);
    std::uint64_t whole = 0, told = 0;
    for (std::string got; std::getline(lines, got);) {
        if (got.size() == line.size() + 4 || got.size() == line.size() + 3)
            ++whole;
        else if (got.starts_with("(") && got.ends_with(" lines of the log left out here: the output wasn't read)"))
            told += std::stoull(got.substr(1));
        else
            EXPECT_EQ(got, "read again");
    }
    EXPECT_EQ(whole + told, 128u);
    EXPECT_GT(told, 0u);
    EXPECT_TRUE(read.ends_with("read again\n"));
}

// A log that another running process still writes keeps its lines: this
// process writes a file of its own beside it, says so in it, and every text
// that sends the player to the log names that file in full.
TEST(LogFile, AFileAnotherProcessHoldsIsLeftToIt) {
    qor::testdata::TempFolder folder;
    const auto path = folder / "qorcore-log.txt";
    {
        std::ofstream other(path, std::ios::binary);
        other << "the other run's line\n";
    }
    // A lock on an open file of its own stands for the other process.
    const int held = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    open({"--log", path.string()});
    const auto own = folder / ("qorcore-log-" + std::to_string(::getpid()) + ".txt");
    EXPECT_EQ(logState().path, own);
    EXPECT_EQ(logState().taken, path);
    EXPECT_EQ(logFileShown(), own.string());
    SDL_Log("%s", "ours");
    closeLogFile();
    ::close(held);
    EXPECT_EQ(readText(path), "the other run's line\n");
    EXPECT_EQ(readText(own), "log: " + path.string() + " is another qorcore's, still running; this one's log is " +
                                 own.string() + "\nours\n");

    // Once the other process has ended the file is the next run's again,
    // started afresh.
    open({"--log", path.string()});
    EXPECT_EQ(logState().path, path);
    EXPECT_TRUE(logState().taken.empty());
    SDL_Log("%s", "next");
    closeLogFile();
    EXPECT_EQ(readText(path), "next\n");
}

TEST(LogFile, PathsAsTheyAreShown) {
    EXPECT_EQ(ownLogPath("a/qorcore-log.txt", 1234), std::filesystem::path("a/qorcore-log-1234.txt"));
    EXPECT_EQ(ownLogPath("out", 7), std::filesystem::path("out-7"));
    // A relative --log path is shown in full.
    qor::testdata::TempFolder folder;
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    open({"--log", "rel.txt"});
    EXPECT_EQ(logFileShown(), (std::filesystem::current_path() / "rel.txt").string());
    closeLogFile();
    std::filesystem::current_path(before);
}

// Only words read as options count: a player named "--log" (the value of
// "--name") or a map cache called "--mods-dir" redirect nothing.
TEST(LogFile, ValuesOfOtherOptionsAreNeverOptions) {
    qor::testdata::TempFolder folder;
    const auto own = folder / "own.txt";
    open({"--log", own.string(), "--name", "--log", "--display", "windowed"});
    EXPECT_EQ(logState().path, own);
    closeLogFile();
    const auto later = folder / "later.txt";
    open({"--name", "--log", "--log", later.string()});
    EXPECT_EQ(logState().path, later);
    closeLogFile();

    const std::vector<const char*> argv{"qorcore",    "--mods-dir", "/real/mods", "--map-cache",
                                        "--mods-dir", "--name",     "--mods-dir"};
    const auto heads = optionWords(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(heads, (std::vector<bool>{false, true, false, true, false, true, false}));
    EXPECT_EQ(optionValue(static_cast<int>(argv.size()), argv.data(), "--mods-dir"), "/real/mods");
    EXPECT_EQ(optionValue(static_cast<int>(argv.size()), argv.data(), "--log"), std::nullopt);
    scanModsDir(static_cast<int>(argv.size()), argv.data(), heads);
    EXPECT_EQ(modsDir(), "/real/mods");
    setModsDir({});
}

} // namespace
} // namespace qorsdl
