#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace videotools {

// The progress of one background job, shared between the job's thread and the
// user interface: counters with atomic additions, a cancel flag the interface
// sets, and the text of the item being worked on under its mutex.
struct ExportProgress {
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::uint64_t> total{0};
    std::atomic<std::uint64_t> failed{0};
    std::atomic<std::uint64_t> empty{0};
    std::atomic<bool> cancel{false};
    std::mutex mutex;
    std::string current; // under mutex

    void setCurrent(std::string text) {
        const std::lock_guard lock(mutex);
        current = std::move(text);
    }
    std::string currentText() {
        const std::lock_guard lock(mutex);
        return current;
    }
};

} // namespace videotools
