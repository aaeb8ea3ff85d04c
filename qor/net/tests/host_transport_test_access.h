#pragma once

// What the tests and benchmarks read of a host transport: the hellos it
// keeps and its join measurements.

#include "qor/net/host_transport.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace qor::net {

struct HostTransportTestAccess {
    static std::size_t rememberedHellos(const HostTransport& host) { return host.hellos_.size(); }
    static const auto& joinPings(const HostTransport& host) { return host.joinPings_; }
    // A known secret for the join cookies, so that a test may pick values.
    static void setCookieSecret(HostTransport& host, const std::array<std::uint8_t, 32>& secret) {
        host.cookies_ = JoinCookies(secret);
    }
};

} // namespace qor::net
