// An alarm on the calling thread's own CPU clock that the script VM arms for
// the time a call may run. Once that much CPU time has passed, the alarm's
// signal makes the next safepoint of the state it was armed for run the
// state's interrupt, and keeps doing so every few milliseconds of CPU until
// its call ends: a loop around a library function that passes no safepoint
// while it works (a string compare, a table walk, a conversion) is looked at
// as soon as the function returns, so a call ends near its budget whatever
// native it is in; and a native that charges its work (luaJIT_safepoints)
// meets the interrupt at its next charge. Before the deadline the alarm
// costs nothing: the safepoints run at their usual pace, and the timer left
// armed from one call to the next is set again only when it fires or when a
// call's deadline comes before it, so a call costs no system call of its own.
#pragma once

#include <cstdint>

struct lua_State;

namespace qor::modes::script {

// CPU time used by the calling thread, in nanoseconds; 0 when unreadable.
std::int64_t threadCpuNanos();

class BudgetAlarm {
public:
    // Arms the calling thread's alarm for `state` at `deadline` (a reading of
    // threadCpuNanos). An alarm armed already on this thread (the call of
    // another VM that this one runs inside) gives way until this one ends; an
    // earlier deadline of that one is kept, so the outer call's time is
    // looked at too.
    BudgetAlarm(lua_State* state, std::int64_t deadline);
    ~BudgetAlarm();
    BudgetAlarm(const BudgetAlarm&) = delete;
    BudgetAlarm& operator=(const BudgetAlarm&) = delete;

    // False where the system gives the thread no such timer: the interrupt's
    // own reads of the clock still bound the call then, at the safepoints'
    // pace.
    bool armed() const { return armed_; }

    // How often the calling thread's timer has been set (or disarmed) so
    // far, by calls and by its signal: each is a system call.
    static std::uint64_t timerSetsOnThisThread();

private:
    lua_State* previousState_ = nullptr;
    std::int64_t previousDeadline_ = 0;
    bool armed_ = false;
};

} // namespace qor::modes::script
