#pragma once

// What the tests and benchmarks read or set of an edit session director's
// own state.

#include "server/edit_session/director.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

namespace qor::server {

struct EditSessionDirectorTestAccess {
    // How many game messages the last live view message took.
    static void noteLiveMessages(EditSessionDirector& d, std::size_t count) { d.liveMessages_ = count; }
    // Blocks until the running script compile has finished (its result is
    // taken by the next step).
    static void awaitScriptCompile(const EditSessionDirector& d) { d.compiles_.wait(); }
    static bool compilingScript(const EditSessionDirector& d) { return d.compiles_.busy(); }
    static const std::optional<script::DebugInfo>& heldDebugInfo(const EditSessionDirector& d) {
        return d.heldDebugInfo_;
    }
    static bool baselineLookedUp(const EditSessionDirector& d) { return d.baselineLookedUp_; }
    static std::uint32_t logOffset(const EditSessionDirector& d) { return d.logOffset_; }
    static std::uint64_t logBytes(const EditSessionDirector& d) { return d.logBytes_; }
    static std::uint32_t firstChange(const EditSessionDirector& d) { return d.firstChange_; }
    static std::size_t incomingCount(const EditSessionDirector& d) { return d.incoming_.size(); }
    static const std::map<std::uint32_t, std::uint32_t>& objectMap(const EditSessionDirector& d) {
        return d.objectMap_;
    }
    static std::size_t lockedModFiles(const EditSessionDirector& d) { return d.lockedModFiles_; }
    static const std::set<std::uint32_t>& remakeWaits(const EditSessionDirector& d) { return d.remakeWaits_; }
    static const std::set<std::uint32_t>& fullPublishWaits(const EditSessionDirector& d) { return d.fullPublishWaits_; }
};

} // namespace qor::server
