#include "modes/script/budget_alarm.h"

#include <lua.hpp>

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>

namespace qor::modes::script {

namespace {

// After the deadline the signal comes again this often (of the thread's CPU
// time) until the call ends: a request of the handler's that the VM's own
// update of the hook count overwrote is made again.
constexpr std::int64_t kRepeatNanos = 2000000;

// One timer per thread that runs script calls, made at its first call and
// deleted when the thread ends. The signal handler reaches it through the
// timer's own value, never through thread-local storage.
//
// Setting a timer is a system call, and a call is often shorter than one, so
// the timer is left armed between calls: a call arms it only when it is
// disarmed or set for later than the call's deadline. A timer that fires
// before the running call's deadline (it was set for an earlier call's) is
// set again for the running call's from the handler, and one that fires
// between calls is disarmed there. Only the handler and its own thread touch
// these fields, so plain atomics (no locks) keep them whole.
struct ThreadAlarm {
    timer_t id{};
    std::atomic<bool> made{false};
    bool unavailable = false;
    std::atomic<lua_State*> target{nullptr};
    // The running call's deadline (the earliest of the calls running on this
    // thread), 0 between calls.
    std::atomic<std::int64_t> deadline{0};
    // When the timer fires next, at the latest: 0 when disarmed; a time
    // passed already when it has fired and repeats.
    std::atomic<std::int64_t> firesBy{0};
    std::atomic<std::uint64_t> sets{0};
    ThreadAlarm() = default;
    ThreadAlarm(const ThreadAlarm&) = delete;
    ThreadAlarm& operator=(const ThreadAlarm&) = delete;
    // A call made after this (by another thread-local object's destructor)
    // goes without the alarm. A signal queued already still finds the
    // fields, and a timer no longer made.
    ~ThreadAlarm() {
        deadline.store(0, std::memory_order_relaxed);
        target.store(nullptr, std::memory_order_relaxed);
        if (made.exchange(false, std::memory_order_relaxed))
            timer_delete(id);
        unavailable = true;
    }
};

thread_local ThreadAlarm threadAlarm;

static_assert(std::atomic<lua_State*>::is_always_lock_free);
static_assert(std::atomic<std::int64_t>::is_always_lock_free);

timespec toTimespec(std::int64_t nanos) {
    return timespec{static_cast<time_t>(nanos / 1000000000), static_cast<long>(nanos % 1000000000)};
}

// Arms the timer at the absolute CPU time `at`, repeating after it, or
// disarms it (0). Safe in the signal handler.
void setTimer(ThreadAlarm& alarm, std::int64_t at) {
    if (!alarm.made.load(std::memory_order_relaxed))
        return;
    itimerspec spec{};
    if (at > 0) {
        spec.it_value = toTimespec(at);
        spec.it_interval = toTimespec(kRepeatNanos);
    }
    alarm.firesBy.store(at, std::memory_order_relaxed);
    timer_settime(alarm.id, at > 0 ? TIMER_ABSTIME : 0, &spec, nullptr);
    alarm.sets.fetch_add(1, std::memory_order_relaxed);
}

// Past the running call's deadline, the count hook's count set to one makes
// the next safepoint (or the next work a native charges) run the hook, which
// runs the interrupt. Setting the hook is what the runtime's own profiler
// does from its signal handler: it writes the hook's fields, and the dispatch
// table stays as it is, the count hook being set already.
void onAlarm(int, siginfo_t* info, void*) {
    if (info->si_code != SI_TIMER)
        return;
    auto* alarm = static_cast<ThreadAlarm*>(info->si_value.sival_ptr);
    if (!alarm)
        return;
    const int savedErrno = errno;
    const std::int64_t deadline = alarm->deadline.load(std::memory_order_relaxed);
    const std::int64_t now = deadline > 0 ? threadCpuNanos() : 0;
    if (deadline == 0) {
        setTimer(*alarm, 0);
    } else if (now < deadline) {
        setTimer(*alarm, deadline);
    } else {
        alarm->firesBy.store(now + kRepeatNanos, std::memory_order_relaxed);
        lua_State* L = alarm->target.load(std::memory_order_relaxed);
        if (L && (lua_gethookmask(L) & LUA_MASKCOUNT))
            lua_sethook(L, lua_gethook(L), lua_gethookmask(L), 1);
    }
    errno = savedErrno;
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
    if (alarm.made.load(std::memory_order_relaxed))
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
    const bool made = timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &alarm.id) == 0;
    alarm.made.store(made, std::memory_order_relaxed);
    alarm.unavailable = !made;
    return made;
}

} // namespace

BudgetAlarm::BudgetAlarm(lua_State* state, std::int64_t deadline) {
    ThreadAlarm& alarm = threadAlarm;
    if (!makeTimer(alarm))
        return;
    previousState_ = alarm.target.load(std::memory_order_relaxed);
    previousDeadline_ = alarm.deadline.load(std::memory_order_relaxed);
    deadline = std::max<std::int64_t>(deadline, 1);
    if (previousDeadline_ > 0)
        deadline = std::min(deadline, previousDeadline_);
    // The state first: a signal in between sees the outer deadline (or none,
    // and disarms) and at most makes this state look at its clock.
    alarm.target.store(state, std::memory_order_relaxed);
    alarm.deadline.store(deadline, std::memory_order_relaxed);
    const std::int64_t firesBy = alarm.firesBy.load(std::memory_order_relaxed);
    if (firesBy == 0 || firesBy > deadline)
        setTimer(alarm, deadline);
    armed_ = true;
}

BudgetAlarm::~BudgetAlarm() {
    if (!armed_)
        return;
    ThreadAlarm& alarm = threadAlarm;
    // The state first, so that no signal of this call's deadline reaches a
    // state that no longer runs; the outer call's deadline is no earlier than
    // this one's, so the timer fires in time for it (and is set for it then).
    alarm.target.store(previousState_, std::memory_order_relaxed);
    alarm.deadline.store(previousDeadline_, std::memory_order_relaxed);
}

std::uint64_t BudgetAlarm::timerSetsOnThisThread() {
    return threadAlarm.sets.load(std::memory_order_relaxed);
}

std::int64_t threadCpuNanos() {
    timespec ts{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0)
        return 0;
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace qor::modes::script
