#pragma once

// Reading fields of one received message by offset. A field that does not
// lie wholly inside the message reads as 0, so a short message can never
// reach past its end; callers that must tell "short" from "0" check `size`.

#include "qor/core/endian.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qor::client {

struct MessageBytes {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;

    bool has(std::size_t offset, std::size_t width) const { return offset <= size && width <= size - offset; }
    std::uint8_t u8(std::size_t o) const { return has(o, 1) ? data[o] : 0; }
    std::uint16_t u16(std::size_t o) const { return has(o, 2) ? qor::loadLe16(data + o) : 0; }
    std::uint32_t u32(std::size_t o) const { return has(o, 4) ? qor::loadLe32(data + o) : 0; }
    std::uint64_t u64(std::size_t o) const { return has(o, 8) ? qor::loadLe64(data + o) : 0; }
    std::int32_t i32(std::size_t o) const { return static_cast<std::int32_t>(u32(o)); }
    float f32(std::size_t o) const { return std::bit_cast<float>(u32(o)); }
    // Bytes from offset up to the first zero, at most max, never past the end.
    std::string text8(std::size_t offset, std::size_t max) const;
    // 16-bit units the same way (a unit that no longer fits ends it), as UTF-8.
    std::string text16(std::size_t offset, std::size_t max) const;
};

} // namespace qor::client
