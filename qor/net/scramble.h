#pragma once

#include <cstddef>
#include <cstdint>

namespace qor::net {

// A connected peer's datagrams are combined byte by byte with its one-byte key;
// the same call undoes it. Key 0 changes nothing.
inline void scramble(std::uint8_t* bytes, std::size_t length, std::uint8_t key) {
    if (key == 0)
        return;
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] ^= key;
}

} // namespace qor::net
