#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qor::lobby {

// The 8-character form of a password that the lobby's login carries in place
// of the password itself. Only the first eight bytes count.
std::string scramblePassword(const std::uint8_t* bytes, std::size_t count);

} // namespace qor::lobby
