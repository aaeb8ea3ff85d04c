#include "qor/net/port_mapper.h"

#include "qor/core/startup_globals.h"
#include "qor/net/miniupnpc_router.h"

#include <utility>
#include <vector>

namespace qor::net {

namespace {

constexpr std::string_view kDescription = "Qor (QoR Core)";
constexpr std::string_view kProtocol = "UDP";

std::string describe(PortMappingRouter& router, int code) {
    std::string text = router.errorText(code);
    return text.empty() ? std::to_string(code) : text;
}

} // namespace

PortMapper::PortMapper(std::uint16_t port, PortMapperOptions options) : port_(port), options_(std::move(options)) {
    if (!options_.router)
        options_.router = makeMiniupnpcRouter();
    thread_ = std::thread([this] { run(); });
}

PortMapper::~PortMapper() {
    PortMapperRetirements& shared = portMapperRetirements();
    {
        std::lock_guard lock(shared.mutex);
        stop_ = true;
    }
    shared.changed.notify_all();
    if (thread_.joinable())
        thread_.join();
    if (state_.load() != kMapped)
        return;
    std::string url, service;
    {
        std::lock_guard lock(mutex_);
        url = controlUrl_;
        service = serviceType_;
    }
    const std::string port = std::to_string(port_);
    const int result = options_.router->deletePortMapping(url, service, port, kProtocol);
    if (result != 0)
        log("port mapping: removing UDP " + port + " failed (" + describe(*options_.router, result) + ")");
}

std::string PortMapper::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

void PortMapper::setStatus(std::string text, int state) {
    {
        std::lock_guard lock(mutex_);
        status_ = std::move(text);
    }
    state_.store(state);
}

void PortMapper::log(const std::string& text) const {
    if (options_.log)
        options_.log(text);
}

void PortMapper::run() {
    PortMapperRetirements& shared = portMapperRetirements();
    {
        // A new mapping waits for the removal of older ones, which may be of
        // the same port.
        std::unique_lock lock(shared.mutex);
        shared.changed.wait(lock, [&] { return shared.inProgress == 0 || stop_; });
        if (stop_) {
            state_.store(kNotMapped);
            return;
        }
    }
    PortMappingRouter& router = *options_.router;
    const std::optional<RouterLookup> found = router.discover(options_.discoveryDelayMs);
    if (!found || found->igd == 0) {
        setStatus("no UPnP router found", kNotMapped);
        return;
    }
    if (found->igd == 2) {
        setStatus("the router is behind another NAT (its address " + found->wanAddress + ")", kNotMapped);
        return;
    }
    if (found->igd != 1) {
        setStatus("the UPnP router isn't connected", kNotMapped);
        return;
    }

    // A lease first, so that a crash cannot leave the port open for good; a
    // mapping without end only from a router that refuses leases.
    const std::string port = std::to_string(port_);
    const std::string lease = std::to_string(options_.lease.count());
    bool leased = true;
    int result = router.addPortMapping(*found, port, found->lanAddress, kDescription, kProtocol, lease);
    if (result != 0) {
        leased = false;
        result = router.addPortMapping(*found, port, found->lanAddress, kDescription, kProtocol, "0");
    }
    if (result != 0) {
        setStatus("the router refused the mapping (" + describe(router, result) + ")", kNotMapped);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        controlUrl_ = found->controlUrl;
        serviceType_ = found->serviceType;
    }
    setStatus("UDP " + port + " mapped to " + found->lanAddress + ", outside " + found->wanAddress, kMapped);
    if (!leased)
        return;

    // Renew the lease while the mapper lives.
    for (;;) {
        {
            std::unique_lock lock(shared.mutex);
            if (shared.changed.wait_for(lock, options_.renewEvery, [&] { return stop_; }))
                return;
        }
        result = router.addPortMapping(*found, port, found->lanAddress, kDescription, kProtocol, lease);
        if (result != 0)
            log("port mapping: renewing UDP " + port + " failed (" + describe(router, result) + ")");
    }
}

void PortMapper::retire(std::unique_ptr<PortMapper> mapper) {
    if (!mapper)
        return;
    PortMapperRetirements& shared = portMapperRetirements();
    std::vector<PortMapperRetirement> finished;
    std::unique_lock lock(shared.mutex);
    ++shared.inProgress;
    mapper->stop_ = true;
    shared.changed.notify_all();
    for (auto it = shared.workers.begin(); it != shared.workers.end();) {
        if (it->done->load()) {
            finished.push_back(std::move(*it));
            it = shared.workers.erase(it);
        } else {
            ++it;
        }
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([owned = std::move(mapper), done]() mutable {
        owned.reset();
        PortMapperRetirements& registry = portMapperRetirements();
        {
            std::lock_guard guard(registry.mutex);
            --registry.inProgress;
            done->store(true);
        }
        registry.changed.notify_all();
    });
    shared.workers.push_back({std::move(worker), done});
    lock.unlock();
    for (PortMapperRetirement& r : finished)
        if (r.worker.joinable())
            r.worker.join();
}

void PortMapper::joinRetired() {
    portMapperRetirements().joinAll();
}

} // namespace qor::net
