#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qor::net {

// length/2 little-endian UTF-16 units, up to (not including) the first zero
// unit. Never fails.
std::u16string utf16FromField(const std::uint8_t* bytes, std::size_t length);

} // namespace qor::net
