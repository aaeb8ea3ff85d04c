#pragma once

// Waiting in tests for what another thread, process or socket does: the
// condition is polled until it holds, so a loaded machine that delivers late
// only makes the test slower, and a limit of seconds still ends a test whose
// condition never comes.

#include <chrono>
#include <thread>

namespace qor::testdata {

// Runs `done` about every millisecond until it returns true or `limit` of
// real time has passed; its last answer.
template <class Done>
bool waitFor(Done&& done, std::chrono::milliseconds limit = std::chrono::seconds(3)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

} // namespace qor::testdata
