#include "qor/core/startup_globals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// Another translation unit's initialiser finds every object in its initial
// state before main.
struct EarlyUse {
    std::size_t retiring = [] {
        auto& r = qor::net::portMapperRetirements();
        std::lock_guard lock(r.mutex);
        return r.workers.size() + static_cast<std::size_t>(r.inProgress);
    }();
    bool delivered = qor::script::reportScriptProblem("before main");
};
const EarlyUse early;

TEST(StartupGlobals, InitialStateBeforeMain) {
    EXPECT_EQ(early.retiring, 0u);
    EXPECT_FALSE(early.delivered); // no receiver yet: dropped, not a crash
    EXPECT_EQ(&qor::net::portMapperRetirements(), &qor::net::portMapperRetirements());
    EXPECT_EQ(qor::script::kScriptEmptyText, "");
    EXPECT_EQ(qor::script::kScriptNullText, "(null)");
}

TEST(StartupGlobals, ScriptProblemsReachTheReceiverFromAnyThread) {
    std::vector<std::string> got; // guarded by the receiver's own mutex
    qor::script::setScriptProblemReceiver([&got](std::string_view text) { got.emplace_back(text); });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 100; ++i)
                qor::script::reportScriptProblem("script: map test");
        });
    for (auto& th : threads)
        th.join();
    qor::script::setScriptProblemReceiver({});
    EXPECT_FALSE(qor::script::reportScriptProblem("after"));
    EXPECT_EQ(got.size(), 400u);
}

// A retirement worker still listed when the list is destroyed is joined, not
// left to end the process.
TEST(StartupGlobals, RetirementListJoinsLeftoverWorkers) {
    auto finished = std::make_shared<std::atomic<bool>>(false);
    {
        qor::net::PortMapperRetirements list;
        std::lock_guard lock(list.mutex);
        ++list.inProgress;
        list.workers.push_back({std::thread([&list, finished] {
                                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                    std::lock_guard inner(list.mutex);
                                    --list.inProgress;
                                    finished->store(true);
                                    list.changed.notify_all();
                                }),
                                finished});
    }
    EXPECT_TRUE(finished->load());
}

TEST(StartupGlobals, JoinAllEmptiesTheList) {
    qor::net::PortMapperRetirements list;
    auto done = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard lock(list.mutex);
        list.workers.push_back({std::thread([done] { done->store(true); }), done});
    }
    list.joinAll();
    EXPECT_TRUE(done->load());
    EXPECT_TRUE(list.workers.empty());
    list.joinAll(); // nothing left: returns at once
}

} // namespace
