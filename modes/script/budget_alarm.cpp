#include "modes/script/budget_alarm.h"

#include <lua.hpp>

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <ctime>
#include <mutex>

namespace qor::modes::script {

namespace {

// After the deadline the signal comes again this often (of the thread's CPU
// time) until the call ends: a request of the handler's that the VM's own
// update of the hook count overwrote is made again.
constexpr std::int64_t kRepeatNanos = 2000000;

// One timer per thread that runs script calls, made at its first call and
// deleted when the thread ends. The signal handler reaches it through the
// timer's own value, never through thread-local storage.
struct ThreadAlarm {
    timer_t id{};
    bool made = false;
    bool unavailable = false;
    std::atomic<lua_State*> target{nullptr};
    std::int64_t deadline = 0; // 0: disarmed
    ThreadAlarm() = default;
    ThreadAlarm(const ThreadAlarm&) = delete;
    ThreadAlarm& operator=(const ThreadAlarm&) = delete;
    // A call made after this (by another thread-local object's destructor)
    // goes without the alarm.
    ~ThreadAlarm() {
        if (made)
            timer_delete(id);
        made = false;
        unavailable = true;
    }
};

thread_local ThreadAlarm threadAlarm;

static_assert(std::atomic<lua_State*>::is_always_lock_free);

// The count hook's count set to one makes the next safepoint (or the next
// work a native charges) run the hook, which runs the interrupt. Setting the
// hook is what the runtime's own profiler does from its signal handler: it
// writes the hook's fields, and the dispatch table stays as it is, the count
// hook being set already.
void onAlarm(int, siginfo_t* info, void*) {
    if (info->si_code != SI_TIMER)
        return;
    auto* alarm = static_cast<ThreadAlarm*>(info->si_value.sival_ptr);
    if (!alarm)
        return;
    lua_State* L = alarm->target.load(std::memory_order_relaxed);
    if (L && (lua_gethookmask(L) & LUA_MASKCOUNT))
        lua_sethook(L, lua_gethook(L), lua_gethookmask(L), 1);
}

int alarmSignal() {
    return SIGRTMAX - 2;
}

bool installHandler() {
    static bool installed = [] {
        struct sigaction action {};
        action.sa_sigaction = onAlarm;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        return sigaction(alarmSignal(), &action, nullptr) == 0;
    }();
    return installed;
}

bool makeTimer(ThreadAlarm& alarm) {
    if (alarm.made)
        return true;
    if (alarm.unavailable || !installHandler()) {
        alarm.unavailable = true;
        return false;
    }
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = alarmSignal();
    event.sigev_value.sival_ptr = &alarm;
#ifdef sigev_notify_thread_id
    event.sigev_notify_thread_id = gettid();
#else
    event._sigev_un._tid = gettid();
#endif
    alarm.made = timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &alarm.id) == 0;
    alarm.unavailable = !alarm.made;
    return alarm.made;
}

timespec toTimespec(std::int64_t nanos) {
    return timespec{static_cast<time_t>(nanos / 1000000000), static_cast<long>(nanos % 1000000000)};
}

// Arms the timer at the absolute CPU time `deadline`, or disarms it (0).
void setTimer(ThreadAlarm& alarm, std::int64_t deadline) {
    itimerspec spec{};
    if (deadline > 0) {
        spec.it_value = toTimespec(deadline);
        spec.it_interval = toTimespec(kRepeatNanos);
    }
    timer_settime(alarm.id, deadline > 0 ? TIMER_ABSTIME : 0, &spec, nullptr);
    alarm.deadline = deadline;
}

} // namespace

BudgetAlarm::BudgetAlarm(lua_State* state, std::int64_t deadline) {
    ThreadAlarm& alarm = threadAlarm;
    if (!makeTimer(alarm))
        return;
    previousState_ = alarm.target.load(std::memory_order_relaxed);
    previousDeadline_ = alarm.deadline;
    deadline = std::max<std::int64_t>(deadline, 1);
    if (previousDeadline_ > 0)
        deadline = std::min(deadline, previousDeadline_);
    alarm.target.store(state, std::memory_order_relaxed);
    setTimer(alarm, deadline);
    armed_ = true;
}

BudgetAlarm::~BudgetAlarm() {
    if (!armed_)
        return;
    ThreadAlarm& alarm = threadAlarm;
    // Disarmed before the target changes back, so that no signal of this
    // call's deadline reaches the outer state in between (it would only make
    // that state look at its clock once more).
    setTimer(alarm, 0);
    alarm.target.store(previousState_, std::memory_order_relaxed);
    if (previousDeadline_ > 0)
        setTimer(alarm, previousDeadline_);
}

} // namespace qor::modes::script
