#include "qor/core/program_log.h"

#include "qor/core/line_queue.h"

#include <mutex>

namespace qor {

namespace {

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

ProgramLogSink& sink() {
    static ProgramLogSink s;
    return s;
}

void toStandardError(const std::string& line) {
    static LineQueue queue(
        [](const std::string& l) { writeLineTo(2, l); },
        [](std::uint64_t n) { return "(" + std::to_string(n) + " lines dropped: the output was full)"; });
    queue.post(line);
}

} // namespace

void setProgramLog(ProgramLogSink s) {
    std::lock_guard lock(sinkMutex());
    sink() = std::move(s);
}

void programLog(const std::string& line) {
    std::lock_guard lock(sinkMutex());
    if (sink())
        sink()(line);
    else
        toStandardError(line);
}

} // namespace qor
