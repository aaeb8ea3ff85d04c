// The lines libraries give the program's log: to the sink the program set,
// and without one to a standard error that may be a pipe nobody reads,
// which never holds the thread that logs.
#include "qor/core/program_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

TEST(ProgramLog, LinesGoToTheProgramsSinkAndWithoutOneNeverWaitForAFullStandardError) {
    std::vector<std::string> lines;
    qor::setProgramLog([&lines](const std::string& line) { lines.push_back(line); });
    qor::programLog("DELVE SCRIPT FAILURE: one");
    qor::programLog("mapgen: the generator failed (two)");
    qor::setProgramLog({});
    EXPECT_EQ(lines, (std::vector<std::string>{"DELVE SCRIPT FAILURE: one", "mapgen: the generator failed (two)"}));

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::fflush(stderr);
    const int saved = ::dup(2);
    ASSERT_GE(saved, 0);
    ASSERT_EQ(::dup2(ends[1], 2), 2);
    // Four times what the pipe and the queue hold, nothing reading.
    const std::string line(1000, 'x');
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 1400; ++i)
        qor::programLog(line);
    const auto took = std::chrono::steady_clock::now() - start;
    // The reader comes: what was kept arrives, then the count of the rest.
    // A last line, posted until the reader has it, marks the end; the reader
    // drains a little longer for any copy of it posted after.
    std::atomic<bool> seen{false};
    std::string read;
    std::thread reader([&] {
        char buffer[65536];
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{ends[0], POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            read.append(buffer, static_cast<std::size_t>(n));
            if (!seen && read.find("the end\n") != std::string::npos) {
                seen = true;
                until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
            }
        }
    });
    for (int i = 0; i < 1000 && !seen; ++i) {
        qor::programLog("the end");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reader.join();
    ::dup2(saved, 2);
    ::close(saved);
    ::close(ends[0]);
    ::close(ends[1]);
    EXPECT_LT(took, std::chrono::seconds(1)) << "a line waited for the standard error's reader";
    EXPECT_TRUE(read.starts_with(line + "\n" + line + "\n"));
    EXPECT_TRUE(seen);
    EXPECT_NE(read.find("lines dropped: the output was full)\n"), std::string::npos);
}

} // namespace
