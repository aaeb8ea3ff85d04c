#include "server/world/script_host.h"

#include <mutex>

namespace qor::server {
namespace {

std::mutex& sinkLock() {
    static std::mutex lock;
    return lock;
}

ScriptHost::LogSink& sink() {
    static ScriptHost::LogSink current;
    return current;
}

} // namespace

void ScriptHost::setLogSink(LogSink newSink) {
    const std::lock_guard<std::mutex> guard(sinkLock());
    sink() = std::move(newSink);
}

void ScriptHost::log(const std::string& line) {
    const std::lock_guard<std::mutex> guard(sinkLock());
    if (sink())
        sink()(line);
}

} // namespace qor::server
