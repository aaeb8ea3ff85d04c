#include "qorcontent/session/session.h"

#include "qorcontent/session/tests/headless_gui.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

using videotools::ExportProgress;
using videotools::gui::Session;
using videotools::gui::Settings;

// Polls until the job has been collected (bounded).
void collect(Session& session) {
    for (int i = 0; i < 2000 && session.hasJob(); ++i) {
        session.pollJob();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(session.hasJob());
}

class Jobs : public testing::Test {
protected:
    Settings settings;
    Session session{nullptr, nullptr, settings, 1.0f};
};

TEST_F(Jobs, ASecondStartWhileOneExistsDoesNothing) {
    std::atomic<bool> release{false};
    int thenRuns = 0;
    EXPECT_TRUE(session.startJob(
        "Export", "/out", 7,
        [&](ExportProgress& p) {
            while (!release)
                std::this_thread::yield();
            return "wrote " + std::to_string(p.total.load());
        },
        [&] { ++thenRuns; }));
    EXPECT_EQ(session.job()->progress.total, 7u);
    EXPECT_TRUE(session.busy());
    bool secondRan = false;
    EXPECT_FALSE(session.startJob("Other", {}, 1,
                                  [&](ExportProgress&) {
                                      secondRan = true;
                                      return std::string("x");
                                  },
                                  {}));
    EXPECT_EQ(session.job()->name, "Export");
    release = true;
    collect(session);
    EXPECT_FALSE(secondRan);
    EXPECT_EQ(thenRuns, 1);
    EXPECT_EQ(session.statusText, "wrote 7");
    EXPECT_EQ(session.statusFolder, "/out");
    EXPECT_EQ(session.messages.back(), "wrote 7");
}

TEST_F(Jobs, AFailureReachesTheProblemPopupAndSkipsTheCompletion) {
    struct Case {
        std::function<std::string(ExportProgress&)> work;
        const char* text;
    };
    const Case cases[] = {
        {[](ExportProgress&) -> std::string { throw std::runtime_error("disk full"); }, "disk full"},
        {[](ExportProgress&) -> std::string { throw 42; }, "unknown error"},
        {[](ExportProgress&) -> std::string { throw std::runtime_error(""); }, "unknown error"},
    };
    for (const Case& c : cases) {
        bool then = false;
        ASSERT_TRUE(session.startJob("Saving video.bag", "/out", 1, c.work, [&] { then = true; }));
        collect(session);
        EXPECT_FALSE(then);
        EXPECT_EQ(session.problemText, std::string("Saving video.bag failed: ") + c.text);
        EXPECT_TRUE(session.problemOpen);
        EXPECT_EQ(session.statusText, "Saving video.bag failed");
        EXPECT_EQ(session.statusFolder, "");
        ASSERT_GE(session.messages.size(), 2u);
        EXPECT_EQ(session.messages[session.messages.size() - 2],
                  std::string("error: Saving video.bag failed: ") + c.text);
        session.problemOpen = false;
    }
}

TEST_F(Jobs, AnEmptyResultClearsTheStatusAndLogsNothing) {
    session.setStatus("before");
    ASSERT_TRUE(session.startJob("Quiet", "/x", 0, [](ExportProgress&) { return std::string(); }, {}));
    collect(session);
    EXPECT_EQ(session.statusText, "");
    EXPECT_EQ(session.messages.size(), 1u);
    EXPECT_TRUE(session.startJob("Next", {}, 0, [](ExportProgress&) { return std::string("ok"); }, {}));
    collect(session);
}

TEST_F(Jobs, CancelEndsTheWorkAtItsNextCheckAndTheSessionWaitsForIt) {
    std::atomic<bool> stopped{false};
    {
        Settings s;
        Session local(nullptr, nullptr, s, 1.0f);
        ASSERT_TRUE(local.startJob("Export", {}, 1000000,
                                   [&](ExportProgress& p) {
                                       while (!p.cancel)
                                           std::this_thread::yield();
                                       stopped = true;
                                       return std::string("cancelled after 0");
                                   },
                                   {}));
        local.job()->progress.cancel = true; // what the Cancel button does
    }
    EXPECT_TRUE(stopped); // the destructor joined the thread
    ASSERT_TRUE(session.startJob("Export", {}, 10,
                                 [](ExportProgress& p) {
                                     while (!p.cancel)
                                         std::this_thread::yield();
                                     return std::string("cancelled after ") + std::to_string(p.done.load());
                                 },
                                 {}));
    session.job()->progress.cancel = true;
    collect(session);
    EXPECT_EQ(session.statusText, "cancelled after 0");
}

} // namespace
