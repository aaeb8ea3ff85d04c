#pragma once

// Texts a peer chose (names, notes) on their way into the session log or
// to every member: control bytes become "?", and a text is cut to a byte
// limit without splitting a UTF-8 character.

#include "server/host/host_settings.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace qor::server {

inline constexpr std::size_t logNameBytes = 64;
inline constexpr std::size_t noteBytes = 200;

// Bytes below 0x20 and 0x7F replaced with "?", then cut.
std::string logText(std::string_view text, std::size_t limit);

} // namespace qor::server
