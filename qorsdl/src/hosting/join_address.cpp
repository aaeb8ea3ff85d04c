#include "qorsdl/src/hosting/join_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <optional>

namespace qorsdl {
namespace {

std::optional<std::string> firstOutwardAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return std::nullopt;
    std::optional<std::string> found;
    for (const ifaddrs* i = list; i && !found; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP) ||
            (i->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text))
            found = text;
    }
    freeifaddrs(list);
    return found;
}

} // namespace

std::string joinAddressToGive(bool loopbackOnly, std::uint16_t port, const std::optional<std::string>& outward) {
    const std::string local = "127.0.0.1:" + std::to_string(port);
    if (loopbackOnly)
        return local;
    if (!outward || outward->empty())
        return local + " (from this computer only: it has no network address)";
    return *outward + ":" + std::to_string(port);
}

std::string joinAddressToGive(bool loopbackOnly, std::uint16_t port) {
    return joinAddressToGive(loopbackOnly, port, loopbackOnly ? std::nullopt : firstOutwardAddress());
}

} // namespace qorsdl
