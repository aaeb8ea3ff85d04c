#pragma once

// What the tests and benchmarks read of a host transport: the hellos it
// keeps and its join measurements.

#include "qor/net/host_transport.h"

#include <cstddef>

namespace qor::net {

struct HostTransportTestAccess {
    static std::size_t rememberedHellos(const HostTransport& host) { return host.hellos_.size(); }
    static const auto& joinPings(const HostTransport& host) { return host.joinPings_; }
};

} // namespace qor::net
