#include "script/script_host.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/format_error.h"
#include "qor/core/startup_globals.h"
#include "script/verifier.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace qor::script {

namespace {

const Program& emptyProgram() {
    static const Program empty;
    return empty;
}

std::string_view reasonText(StopReason r) {
    switch (r) {
        case StopReason::callBudget:
            return "it ran 1000000 instructions in one call (a loop that doesn't end?)";
        case StopReason::frameBudget:
            return "the frame's 2000000 script instructions ran out in it; the frame's later script calls were stopped "
                   "too";
        case StopReason::callDepth:
            return "its script calls nested deeper than 256 (a function that calls itself without end?)";
        case StopReason::handlerDepth:
            return "the handlers its builtins set off nested deeper than 32 (a handler that sets itself off?)";
        case StopReason::none:
            break;
    }
    return {};
}

} // namespace

std::optional<std::string> verifyProgram(const Program& program) {
    for (std::size_t i = 0; i < program.functions.size(); ++i)
        if (std::optional<std::string> problem = verify(program, i))
            return problem;
    return std::nullopt;
}

ScriptHost::ScriptHost(ScriptWorld& w, const Program& program, std::uint32_t seed) : world(w), rng(seed) {
    if (std::optional<std::string> problem = verifyProgram(program)) {
        refused = true;
        vm.reset(emptyProgram(), *this);
        report(mapLabel() + ": the script is damaged and doesn't run: " + *problem);
        return;
    }
    vm.reset(program, *this);
}

std::string ScriptHost::mapLabel() const {
    std::string_view name = world.mapName();
    return "script: map " + std::string(name.empty() ? std::string_view("(unnamed)") : name);
}

void ScriptHost::report(std::string text) {
    reports.push_back(text);
    reportScriptProblem(reports.back());
}

int ScriptHost::callBuiltin(unsigned id, Vm& machine) {
    if (std::optional<int> taken = world.modeBuiltin(*this, id, machine))
        return *taken;
    return world.gameBuiltin(*this, id, machine);
}

int ScriptHost::objectVariable(int n) {
    if (vm.trigger == 0 || n < 0)
        return 0;
    auto it = objectVariables.find(vm.trigger);
    if (it == objectVariables.end() || static_cast<std::size_t>(n) >= it->second.size())
        return 0;
    return it->second[static_cast<std::size_t>(n)];
}

void ScriptHost::setObjectVariable(int n, int value) {
    if (vm.trigger == 0 || n < 0)
        return;
    // Numbers past the object-variable block come only from damaged code.
    const Program& program = *vm.program;
    if (program.functions.empty() || static_cast<std::uint32_t>(n) >= program.functions[0].localWords)
        return;
    std::vector<std::int32_t>& words = objectVariables[vm.trigger];
    std::size_t need = static_cast<std::size_t>(n) + 1;
    if (need > words.size()) {
        std::uint64_t growth = need - words.size();
        if (objectVariableWords_ + growth > kMaxObjectVariableWords) {
            if (words.empty())
                objectVariables.erase(vm.trigger);
            if (!objectVariablesFullReported_) {
                objectVariablesFullReported_ = true;
                report(mapLabel() + ": the object variables of all objects reached " +
                       std::to_string(kMaxObjectVariableWords) +
                       " words; further ones aren't stored (not logged again on this map)");
            }
            return;
        }
        objectVariableWords_ += growth;
        words.resize(need, 0);
    }
    words[static_cast<std::size_t>(n)] = value;
}

void ScriptHost::setPredefinedGlobals() {
    static constexpr std::int32_t kPredefined[] = {-2, -1, 1, 0};
    std::span<std::int32_t> g = vm.globals();
    for (std::size_t i = 0; i < 4 && i < g.size(); ++i)
        g[i] = kPredefined[i];
}

void ScriptHost::start() {
    setPredefinedGlobals();
    if (vm.program->functions.size() >= 2)
        callFunction(1, 0, 0);
}

void ScriptHost::countStop(std::uint32_t function, bool ok) {
    if (ok)
        return;
    ++failures;
    if (vm.hostNesting == 0)
        reportStop(function);
}

bool ScriptHost::callFunction(std::uint32_t function, std::uint32_t caller, std::uint32_t trigger) {
    bool ok = vm.call(function, caller, trigger);
    countStop(function, ok);
    return ok;
}

void ScriptHost::callEvent(std::string_view prefix) {
    const Program& program = *vm.program;
    for (std::size_t i = 0; i < program.functions.size(); ++i) {
        if (!program.functions[i].name.starts_with(prefix))
            continue;
        std::uint32_t f = static_cast<std::uint32_t>(i);
        countStop(f, vm.call(f, 0, 0));
    }
}

std::optional<std::uint32_t> ScriptHost::handlerFunction(const ScriptHandler& handler) const {
    if (handler.name.empty())
        return std::nullopt;
    std::optional<std::size_t> f = vm.program->findFunction(handler.name);
    if (!f)
        return std::nullopt;
    return static_cast<std::uint32_t>(*f);
}

std::optional<int> ScriptHost::runHandler(ScriptHandler& handler, std::uint32_t caller, std::uint32_t trigger) {
    lastHandlerResult = 0;
    if ((handler.flags & ScriptHandler::kSpent) != 0)
        return std::nullopt;
    if (handler.modeHandler != 0) {
        if ((handler.flags & ScriptHandler::kOnceOnly) != 0)
            handler.flags |= ScriptHandler::kSpent;
        return world.modeHandler(*this, handler.name, caller, trigger);
    }
    std::optional<std::uint32_t> function = handlerFunction(handler);
    if (!function)
        return std::nullopt;
    if ((handler.flags & ScriptHandler::kOnceOnly) != 0)
        handler.flags |= ScriptHandler::kSpent;
    if (vm.sp != 0) {
        // A builtin set the handler off while a script runs: it waits.
        if (handlerQueue.size() < kMaxQueuedHandlers)
            handlerQueue.push_back({&handler, caller, trigger});
        return 0;
    }
    QueuedHandlerCall call{&handler, caller, trigger};
    for (;;) {
        bool ok = vm.call(*function, call.caller, call.trigger);
        countStop(*function, ok);
        if (vm.program->functions[*function].resultWords != 0)
            lastHandlerResult = vm.pop();
        vm.sp = 0;
        vm.dropTempStrings();
        std::erase(handlerQueue, call);
        // Drain the queue one entry at a time. An entry whose function is gone
        // by now (a reload) is dropped rather than left to block the queue.
        function.reset();
        while (!handlerQueue.empty() && !function) {
            call = handlerQueue.front();
            function = handlerFunction(*call.handler);
            if (!function)
                handlerQueue.erase(handlerQueue.begin());
        }
        if (!function)
            break;
        if ((call.handler->flags & ScriptHandler::kOnceOnly) != 0)
            call.handler->flags |= ScriptHandler::kSpent;
    }
    return lastHandlerResult;
}

void ScriptHost::runTimers(std::uint32_t frame) {
    // Fires the first due timer from the front, again and again, so that a
    // timer the fired function sets for this frame fires in the same pass.
    // Timers ahead of the one fired were not due and cannot become due, so
    // the scan goes on from where it stopped rather than from the front: a
    // chain of timers set for the same frame costs one walk of the list, not
    // one walk for every timer fired. Only when a fired function removed
    // timers (a deleted object, a restart, a reload) may the place be gone,
    // and the scan starts again from the front.
    auto due = [&](const ScriptTimer& t) { return t.due <= frame; };
    auto it = std::find_if(timers.begin(), timers.end(), due);
    while (it != timers.end()) {
        ScriptTimer timer = *it;
        it = timers.erase(it);
        const bool atEnd = it == timers.end();
        const std::size_t sizeBefore = timers.size();
        const std::uint64_t appendsBefore = timerAppends_;
        const Program& program = *vm.program;
        if (timer.function < program.functions.size() && program.functions[timer.function].argumentWords != 0)
            vm.push(timer.argument);
        countStop(timer.function, vm.call(timer.function, timer.caller, timer.trigger));
        const std::uint64_t appended = timerAppends_ - appendsBefore;
        if (sizeBefore + appended != timers.size())
            it = timers.begin();
        else if (atEnd)
            it = std::prev(timers.end(), static_cast<std::ptrdiff_t>(appended));
        it = std::find_if(it, timers.end(), due);
    }
}

std::uint32_t ScriptHost::takeTimerId() {
    std::uint32_t id = nextTimerId;
    nextTimerId = nextTimerId >= kMaxTimerId ? 1 : nextTimerId + 1;
    return id;
}

std::uint32_t ScriptHost::addTimer(std::uint32_t delay, std::uint32_t function, std::int32_t argument) {
    if (timers.size() >= kMaxPendingTimers) {
        if (!timersFullReported_) {
            timersFullReported_ = true;
            report(mapLabel() + ": " + std::to_string(kMaxPendingTimers) +
                   " timers are pending; further timers aren't set (not logged again on this map)");
        }
        return 0;
    }
    ScriptTimer t;
    t.due = now + delay;
    t.function = function;
    t.argument = argument;
    t.id = takeTimerId();
    timers.push_back(t);
    ++timerAppends_;
    return t.id;
}

void ScriptHost::forgetObject(std::uint32_t id) {
    timers.remove_if([&](const ScriptTimer& t) { return t.trigger == id; });
    for (ScriptTimer& t : timers)
        if (t.caller == id)
            t.caller = 0;
    if (auto it = objectVariables.find(id); it != objectVariables.end()) {
        objectVariableWords_ -= it->second.size();
        objectVariables.erase(it);
    }
    std::erase_if(handlerQueue, [&](const QueuedHandlerCall& c) { return c.trigger == id; });
}

ScriptState ScriptHost::saveState(std::uint32_t frame) const {
    ScriptState state;
    state.version = 1;
    if (vm.program->functions.empty() || (world.flags() & ScriptWorld::kNoScriptData) != 0)
        return state;
    state.hasData = 1;
    ByteWriter w;
    std::span<const std::int32_t> g =
        vm.storage.size() >= 2 ? std::span<const std::int32_t>(vm.storage[1]) : std::span<const std::int32_t>();
    for (std::int32_t word : g)
        w.putU32(static_cast<std::uint32_t>(word));
    w.putU16(1);
    w.putU32(frame);
    w.putU32(static_cast<std::uint32_t>(timers.size()));
    auto handleOf = [&](std::uint32_t id, std::uint32_t pending) {
        // A restored timer not yet resolved still carries its saved handle.
        return id != 0 ? world.objectHandle(id) : pending;
    };
    for (const ScriptTimer& t : timers) {
        w.putU32(t.due);
        w.putU32(t.function);
        w.putU32(static_cast<std::uint32_t>(t.argument));
        w.putU32(handleOf(t.trigger, t.pendingTrigger));
        w.putU32(handleOf(t.caller, t.pendingCaller));
    }
    state.bytes = std::move(w.bytes);
    return state;
}

bool ScriptHost::loadState(const ScriptState& state, std::uint32_t frame) {
    if (state.version > 1)
        return false;
    if (state.hasData == 0)
        return true;
    std::span<std::int32_t> g = vm.globals();
    std::vector<std::int32_t> words(g.size());
    std::vector<ScriptTimer> restored;
    try {
        ByteReader r(state.bytes, "ScriptData");
        for (std::int32_t& word : words)
            word = static_cast<std::int32_t>(r.u32());
        if (r.u16() != 1)
            return false;
        std::uint32_t saved = r.u32();
        std::uint32_t count = r.u32();
        r.checkCount(count, 20);
        if (timers.size() + count > kMaxPendingTimers)
            return false;
        restored.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            ScriptTimer t;
            t.due = r.u32() + (frame - saved);
            t.function = r.u32();
            t.argument = static_cast<std::int32_t>(r.u32());
            t.pendingTrigger = r.u32();
            t.pendingCaller = r.u32();
            restored.push_back(t);
        }
    } catch (const FormatError&) {
        return false;
    }
    std::copy(words.begin(), words.end(), g.begin());
    for (ScriptTimer& t : restored) {
        t.id = takeTimerId();
        timers.push_back(t);
        ++timerAppends_;
    }
    return true;
}

void ScriptHost::resolveTimerObjects() {
    for (ScriptTimer& t : timers) {
        if (t.pendingTrigger != 0) {
            t.trigger = world.objectByHandle(t.pendingTrigger);
            t.pendingTrigger = 0;
        }
        if (t.pendingCaller != 0) {
            t.caller = world.objectByHandle(t.pendingCaller);
            t.pendingCaller = 0;
        }
    }
}

void ScriptHost::recountObjectVariables() {
    objectVariableWords_ = 0;
    for (const auto& entry : objectVariables)
        objectVariableWords_ += entry.second.size();
}

void ScriptHost::logEvent(ScriptEvent event) {
    event.frame = now;
    if (events.size() >= kMaxEvents)
        events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(kMaxEvents / 2));
    events.push_back(std::move(event));
}

void ScriptHost::reportStop(std::uint32_t function) {
    StopReason r = vm.lastStopReason;
    if (r == StopReason::none || (r == StopReason::frameBudget && vm.lastCallInstructions == 0))
        return;
    const Program& program = *vm.program;
    if (function >= program.functions.size())
        return;
    if (reportedReasons.size() < program.functions.size())
        reportedReasons.resize(program.functions.size(), 0);
    std::uint8_t bit = static_cast<std::uint8_t>(1u << static_cast<unsigned>(r));
    if ((reportedReasons[function] & bit) != 0)
        return;
    reportedReasons[function] |= bit;
    report(mapLabel() + ": " + program.functions[function].name + " stopped: " + std::string(reasonText(r)) +
           " (not logged again for it on this map)");
}

} // namespace qor::script
