#pragma once

#include <cstdint>
#include <string>

// The address a host tells the players who are to join it by address.
namespace qorsdl {

// "address:port": 127.0.0.1 for a host only this computer can reach, else
// the first IPv4 address of an interface of this computer that is up and
// not its loopback (none found: "this computer's address").
std::string joinAddressToGive(bool loopbackOnly, std::uint16_t port);

} // namespace qorsdl
