#pragma once

// The host client the local host gives its game host. On the host thread
// the front end's effects are queued for the main thread, to run in step
// with the datagrams its client reads; questions are answered from the view
// of the front end the host thread holds, or, where they must be exact, at
// a sync point where the main thread parks and the host thread asks the
// front end itself. From any other thread every call reaches the front end
// at once, after the calls still queued.

#include "qorsdl/src/host/local_host.h"

#include "server/world/host_client_overrides.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace qorsdl {

class LocalHost::Bridge : public qor::server::HostClient {
public:
    explicit Bridge(LocalHost& host) : host_(host) {}

    // Queues `work` (host thread, not synced) and returns its number, or
    // runs it with the target at once.
    std::optional<std::uint64_t> call(std::function<void(qor::server::HostClient&)> work);
    void setTarget(qor::server::HostClient* target);
    qor::server::HostClient* target() const { return target_; }

    QOR_HOST_CLIENT_OVERRIDES

private:
    // A state a queued call will leave in the front end, until the view
    // shows the call has run.
    struct Expectation {
        bool value = false;
        std::uint64_t seq = 0;
    };
    bool expected(const Expectation& e, bool fromView) const;
    void expect(Expectation& e, std::optional<std::uint64_t> seq, bool value);
    // How a question is answered: from the view on the host thread, else
    // from the target (after the queued calls, off the host thread).
    bool answersFromView();
    // Host thread: meets the main thread at a sync point (false: it cannot).
    bool bySync();

    LocalHost& host_;
    qor::server::HostClient* target_ = nullptr;
    Expectation mapDrawn_, wideScreen_, barsShown_;
};

} // namespace qorsdl
