#pragma once
// The project against a reference in one process: each iteration times both
// on the thread's CPU clock, taking turns which goes first, and the figures
// are the medians of each side. `speed_vs_ref` is the reference's time over
// ours: 1.0 is level, above it we are faster. On a shared machine the ratio
// is the figure to read, not the times.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace qor::bench {

inline double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

template <class F>
double timeOnce(F& f) {
    const double start = threadSeconds();
    f();
    return threadSeconds() - start;
}

inline double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Runs ours() and reference() once each per iteration, in alternating order.
// Both should leave their result where the compiler cannot drop it.
template <class Ours, class Reference>
void runInTurns(benchmark::State& state, Ours ours, Reference reference) {
    std::vector<double> oursTimes;
    std::vector<double> referenceTimes;
    bool oursFirst = true;
    for (auto _ : state) {
        if (oursFirst) {
            oursTimes.push_back(timeOnce(ours));
            referenceTimes.push_back(timeOnce(reference));
        } else {
            referenceTimes.push_back(timeOnce(reference));
            oursTimes.push_back(timeOnce(ours));
        }
        oursFirst = !oursFirst;
    }
    const double o = median(oursTimes);
    const double r = median(referenceTimes);
    state.counters["ours_ms"] = 1e3 * o;
    state.counters["ref_ms"] = 1e3 * r;
    state.counters["speed_vs_ref"] = o > 0 ? r / o : 0;
}

} // namespace qor::bench
