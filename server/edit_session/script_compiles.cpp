#include "server/edit_session/script_compiles.h"

#include <chrono>
#include <utility>

namespace qor::server {

bool ScriptCompiles::start(Job job, bool allowObjectVariables) {
    if (busy())
        return false;
    running_ = std::async(std::launch::async, [job = std::move(job), allowObjectVariables]() mutable {
        Done done;
        done.result = mapedit::compileMapScript(job.inputs, job.source, allowObjectVariables);
        if (job.baseSource)
            done.base = mapedit::compileMapScript(job.baseInputs, *job.baseSource, allowObjectVariables);
        done.job = std::move(job);
        return done;
    });
    return true;
}

std::optional<ScriptCompiles::Done> ScriptCompiles::take() {
    if (!busy() || running_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return std::nullopt;
    return running_.get();
}

void ScriptCompiles::wait() const {
    if (busy())
        running_.wait();
}

} // namespace qor::server
