#pragma once

// Forwards the game's UDP port on the local network's router through UPnP, so
// that players outside can join a hosted game, and removes the forwarding
// when hosting ends. Router traffic runs on threads of the mapper's own: the
// caller's frame never waits for it.

#include "qor/net/port_mapping_router.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace qor::net {

struct PortMapperOptions {
    // None: the real router through miniupnpc.
    std::shared_ptr<PortMappingRouter> router;
    // The lease asked for, and how often it is renewed while the mapper lives.
    std::chrono::seconds lease{3600};
    std::chrono::milliseconds renewEvery{std::chrono::minutes(30)};
    int discoveryDelayMs = 2000;
    // Receives failed renewals and removals; none: they are dropped.
    std::function<void(std::string_view)> log;
};

class PortMapper {
public:
    static constexpr int kWorking = 0;
    static constexpr int kMapped = 1;
    static constexpr int kNotMapped = 2;

    explicit PortMapper(std::uint16_t port, PortMapperOptions options = {});
    // Stops the mapping thread, waits for it, then removes the mapping if one
    // was made: destroying a mapper directly blocks until then.
    ~PortMapper();
    PortMapper(const PortMapper&) = delete;
    PortMapper& operator=(const PortMapper&) = delete;

    std::uint16_t port() const { return port_; }
    int state() const { return state_.load(); }
    // Empty while working, then the outcome for the player.
    std::string status() const;

    // Returns at once; the mapper is stopped, its mapping removed and the
    // mapper destroyed on a thread of its own. A later mapper talks to the
    // router only after every earlier retirement has finished.
    static void retire(std::unique_ptr<PortMapper> mapper);
    // Waits for every retirement started so far.
    static void joinRetired();

private:
    void run();
    void setStatus(std::string text, int state);
    void log(const std::string& text) const;

    std::uint16_t port_;
    PortMapperOptions options_;
    std::atomic<int> state_{kWorking};
    mutable std::mutex mutex_; // guards the texts below
    std::string status_;
    std::string controlUrl_;
    std::string serviceType_;
    bool stop_ = false; // guarded by the shared retirement mutex
    std::thread thread_;
};

} // namespace qor::net
