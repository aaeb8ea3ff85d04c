#pragma once

// The calling thread's CPU time: a frame's cost without the time the thread
// waited for a core, for figures taken on a shared machine.

#include <ctime>

namespace qor::bench {

inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

} // namespace qor::bench
