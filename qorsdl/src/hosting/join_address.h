#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The address a host tells the players who are to join it by address.
namespace qorsdl {

// "address:port": 127.0.0.1 for a host only this computer can reach, else
// the first IPv4 address of an interface of this computer that is up and
// not its loopback. A computer with no such address is reached only from
// itself: its loopback address is given, and the words say so.
std::string joinAddressToGive(bool loopbackOnly, std::uint16_t port);
// The same from the outward address found (none: nullopt).
std::string joinAddressToGive(bool loopbackOnly, std::uint16_t port, const std::optional<std::string>& outward);

} // namespace qorsdl
