#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qor::net {

// An IPv4 peer: address and port in host byte order (the first dotted number
// is the address's most significant byte).
struct Endpoint {
    std::uint32_t address = 0;
    std::uint16_t port = 0;

    friend bool operator==(const Endpoint&, const Endpoint&) = default;
    friend auto operator<=>(const Endpoint&, const Endpoint&) = default;
};

// "192.168.1.20:18590".
std::string endpointText(const Endpoint& endpoint);

// The first IPv4 address the name resolves to, with the given port.
std::optional<Endpoint> resolveEndpoint(std::string_view host, std::uint16_t port);

} // namespace qor::net
