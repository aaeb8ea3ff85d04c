// Lines to a writer that may be stuck: posting never waits, drops are
// counted and told, and the writing to a descriptor holds no lock.
#include "qor/core/line_queue.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using qor::LineQueue;

std::string droppedLine(std::uint64_t n) {
    return "(" + std::to_string(n) + " dropped)";
}

TEST(LineQueue, PostingNeverWaitsForAStuckWriterAndDropsAreCounted) {
    std::mutex mutex;
    std::condition_variable changed;
    bool stuck = true;
    std::vector<std::string> written;
    std::string line(4000, 'q');
    {
        LineQueue queue(
            [&](const std::string& text) {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return !stuck; });
                written.push_back(text);
            },
            droppedLine, 64 * 1024);
        // The writer is stuck on the first line: every post still returns,
        // and says whether its line was kept.
        int kept = 0;
        for (int i = 0; i < 1000; ++i)
            kept += queue.post(line) ? 1 : 0;
        EXPECT_FALSE(queue.written(std::chrono::milliseconds(20)));
        // What the writer took before it stuck, and what the queue holds.
        EXPECT_GE(queue.dropped(), 1000u - 2 * 16u);
        EXPECT_EQ(static_cast<std::uint64_t>(kept), 1000 - queue.dropped());
        {
            std::lock_guard lock(mutex);
            stuck = false;
        }
        changed.notify_all();
        EXPECT_TRUE(queue.written(std::chrono::seconds(10)));
        EXPECT_TRUE(queue.post("after"));
        EXPECT_TRUE(queue.written(std::chrono::seconds(10)));
        std::lock_guard lock(mutex);
        ASSERT_GE(written.size(), 3u);
        EXPECT_EQ(written.back(), "after");
        // Every line kept, in order, and the dropped ones told after them.
        std::uint64_t lines = 0, told = 0;
        for (const std::string& text : written) {
            if (text == line)
                ++lines;
            else if (text.starts_with("(") && text.ends_with(" dropped)"))
                told += std::stoull(text.substr(1));
        }
        EXPECT_EQ(lines, 1000 - queue.dropped());
        EXPECT_EQ(told, queue.dropped());
        EXPECT_TRUE(written[written.size() - 2].ends_with(" dropped)"));
    }
    // A queue whose writer never returns does not hold its owner's end for long.
    auto never = std::make_shared<std::mutex>();
    never->lock();
    {
        LineQueue queue([never](const std::string&) { std::lock_guard wait(*never); }, droppedLine);
        queue.post("stuck");
    }
    never->unlock();
}

// The standard error a pipe nobody reads: the queue's thread is stuck in its
// write and holds no lock of the C library's stream (a line another thread
// writes there waits only for the pipe, and the program's exit flushes
// nothing of it); once the reader comes, every line arrives whole.
TEST(LineQueue, AWriteToAFullStandardErrorHoldsNoLock) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const int size = ::fcntl(ends[1], F_GETPIPE_SZ);
    ASSERT_GT(size, 0);
    std::fflush(stderr);
    const int saved = ::dup(2);
    ASSERT_GE(saved, 0);
    ASSERT_EQ(::dup2(ends[1], 2), 2);
    std::string read;
    {
        LineQueue queue([](const std::string& text) { qor::writeLineTo(2, text); }, droppedLine);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(queue.post(std::string(static_cast<std::size_t>(size), 'x')));
        EXPECT_FALSE(queue.written(std::chrono::milliseconds(100)));
        EXPECT_EQ(::ftrylockfile(stderr), 0) << "the stuck write holds the stream's lock";
        ::funlockfile(stderr);
        char buffer[65536];
        while (read.size() < 4 * (static_cast<std::size_t>(size) + 1)) {
            const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
            ASSERT_GT(n, 0);
            read.append(buffer, static_cast<std::size_t>(n));
        }
        EXPECT_TRUE(queue.written(std::chrono::seconds(5)));
    }
    ::dup2(saved, 2);
    ::close(saved);
    ::close(ends[0]);
    ::close(ends[1]);
    EXPECT_EQ(read, std::string(static_cast<std::size_t>(size), 'x') + "\n" +
                        std::string(static_cast<std::size_t>(size), 'x') + "\n" +
                        std::string(static_cast<std::size_t>(size), 'x') + "\n" +
                        std::string(static_cast<std::size_t>(size), 'x') + "\n");
}

} // namespace
