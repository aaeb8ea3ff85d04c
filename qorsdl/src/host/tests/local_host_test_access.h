#pragma once

// What only the tests and the benchmarks read of a local host: the host
// thread's wake-ups and step costs, and the folder its saves go under.

#include "qorsdl/src/host/local_host.h"

#include <cstdint>
#include <filesystem>

namespace qorsdl {

struct LocalHostTestAccess {
    // How often the host thread has woken: an idle host wakes only for its
    // steps and the datagrams that come.
    static std::uint64_t wakeups(const LocalHost& host) { return host.wakeups_.load(); }
    static LocalHost::StepTimes stepTimes(const LocalHost& host) {
        return {host.steps_.load(), host.stepNs_.load(), host.frameNs_.load()};
    }
    static const std::filesystem::path& playerBase(const LocalHost& host) { return host.playerBase_; }
};

} // namespace qorsdl
