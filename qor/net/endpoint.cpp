#include "qor/net/endpoint.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace qor::net {

std::string endpointText(const Endpoint& endpoint) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        text += std::to_string((endpoint.address >> shift) & 0xFF);
        text += shift == 0 ? ':' : '.';
    }
    text += std::to_string(endpoint.port);
    return text;
}

std::optional<Endpoint> resolveEndpoint(std::string_view host, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const std::string name(host);
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return std::nullopt;
    std::optional<Endpoint> result;
    for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || entry->ai_addrlen < sizeof(sockaddr_in))
            continue;
        sockaddr_in address;
        std::memcpy(&address, entry->ai_addr, sizeof address);
        result = Endpoint{ntohl(address.sin_addr.s_addr), port};
        break;
    }
    freeaddrinfo(found);
    return result;
}

} // namespace qor::net
