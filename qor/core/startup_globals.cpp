#include "qor/core/startup_globals.h"

#include <utility>

namespace qor::net {

void PortMapperRetirements::joinAll() {
    std::vector<PortMapperRetirement> taken;
    {
        std::lock_guard lock(mutex);
        taken.swap(workers);
    }
    // Outside the lock: a finishing worker takes the mutex to count itself done.
    for (PortMapperRetirement& r : taken)
        if (r.worker.joinable())
            r.worker.join();
}

PortMapperRetirements::~PortMapperRetirements() {
    joinAll();
}

PortMapperRetirements& portMapperRetirements() {
    static PortMapperRetirements retirements;
    return retirements;
}

} // namespace qor::net

namespace qor::script {
namespace {

struct ProblemReceiverSlot {
    std::mutex mutex;
    ProblemReceiver receiver;
};

ProblemReceiverSlot& problemReceiverSlot() {
    static ProblemReceiverSlot slot;
    return slot;
}

} // namespace

void setScriptProblemReceiver(ProblemReceiver receiver) {
    ProblemReceiverSlot& slot = problemReceiverSlot();
    std::lock_guard lock(slot.mutex);
    slot.receiver = std::move(receiver);
}

bool reportScriptProblem(std::string_view text) {
    ProblemReceiverSlot& slot = problemReceiverSlot();
    std::lock_guard lock(slot.mutex);
    if (!slot.receiver)
        return false;
    slot.receiver(text);
    return true;
}

} // namespace qor::script

namespace {

// Build every object before main whenever this file is part of the program, so
// that none is first made on some worker thread in the middle of the run.
[[maybe_unused]] const bool kBuiltBeforeMain = [] {
    qor::net::portMapperRetirements();
    qor::script::problemReceiverSlot();
    return true;
}();

} // namespace
