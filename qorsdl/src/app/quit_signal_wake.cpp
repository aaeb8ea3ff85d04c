#include "qorsdl/src/app/quit_signal_wake.h"

#include "qorsdl/src/host/local_host.h"

#include <semaphore.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>

namespace qorsdl {
namespace {

struct sigaction previousInt {};
struct sigaction previousTerm {};
// Posted by the handler (sem_post is safe in one); the watcher thread takes it.
sem_t signalled;
// The host whose wait a signal ends, and a signal not yet met by a wait.
std::mutex waitMutex;
LocalHost* waiting = nullptr;
bool quitSeen = false;
// Set in the handler, so lock-free.
std::atomic<bool> signalCame{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void onQuitSignal(int sig) {
    const int saved = errno;
    signalCame.store(true, std::memory_order_relaxed);
    const struct sigaction& previous = sig == SIGINT ? previousInt : previousTerm;
    if (previous.sa_handler == SIG_DFL) {
        // Nobody turns it into a quit: it ends the program as it would have.
        ::sigaction(sig, &previous, nullptr);
        ::raise(sig);
    } else if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(sig);
    }
    ::sem_post(&signalled);
    errno = saved;
}

void watch() {
    for (;;) {
        while (::sem_wait(&signalled) != 0) {
        }
        std::lock_guard lock(waitMutex);
        quitSeen = true;
        if (waiting)
            waiting->wakeOwner();
    }
}

void chain(int sig, struct sigaction& previous) {
    struct sigaction wake {};
    wake.sa_handler = onQuitSignal;
    sigemptyset(&wake.sa_mask);
    ::sigaction(sig, nullptr, &previous);
    if (previous.sa_handler != SIG_IGN)
        ::sigaction(sig, &wake, nullptr);
}

} // namespace

void installQuitSignalWake() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (::sem_init(&signalled, 0, 0) != 0)
            return;
        // It sleeps in sem_wait for the run; the program's exit ends it.
        std::thread(watch).detach();
        chain(SIGINT, previousInt);
        chain(SIGTERM, previousTerm);
    });
}

bool quitSignalled() {
    return signalCame.load(std::memory_order_relaxed);
}

void waitForWorkOrQuit(LocalHost& host) {
    {
        std::lock_guard lock(waitMutex);
        if (quitSeen) {
            quitSeen = false;
            return;
        }
        waiting = &host;
    }
    host.waitForOwnerWork();
    std::lock_guard lock(waitMutex);
    waiting = nullptr;
    quitSeen = false;
}

} // namespace qorsdl
