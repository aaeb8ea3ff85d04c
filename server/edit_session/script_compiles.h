#pragma once

// The session's compiles of the map's script, one at a time on a thread of
// their own: a member's script, however costly to check, never holds the
// host's game thread, which only starts a compile and, in a later frame,
// takes what it gave.

#include "mapedit/script/map_compile.h"
#include "script/compile_result.h"

#include <cstdint>
#include <future>
#include <optional>
#include <string>

namespace qor::server {

class ScriptCompiles {
public:
    // What a compile is for: the report after an edit, or a member's reload
    // (which may also need the session's base script compiled, to learn
    // whether it is what runs).
    struct Job {
        enum class Kind { Check, Reload };
        Kind kind = Kind::Check;
        std::uint8_t member = 0;
        std::uint32_t restart = 0;
        std::string source;
        mapedit::MapScriptInputs inputs;
        std::optional<std::string> baseSource;
        mapedit::MapScriptInputs baseInputs;
    };
    struct Done {
        Job job;
        script::CompileResult result;
        std::optional<script::CompileResult> base;
    };

    ScriptCompiles() = default;
    ScriptCompiles(const ScriptCompiles&) = delete;
    ScriptCompiles& operator=(const ScriptCompiles&) = delete;
    // Waits for a compile still running: each is bounded in its work.
    ~ScriptCompiles() = default;

    bool busy() const { return running_.valid(); }
    // Starts `job`; false (and nothing started) while another runs.
    bool start(Job job, bool allowObjectVariables);
    // The finished compile, once; none while it runs or when none was started.
    std::optional<Done> take();
    // Blocks until the running compile (if any) has finished.
    void wait() const;

private:
    std::future<Done> running_;
};

} // namespace qor::server
