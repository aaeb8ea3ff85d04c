#pragma once

#include "qor/core/endian.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace qor {

// Bounds-checked little-endian reader over bytes it does not own. Every failure
// is a FormatError "label: message at offset N"; a failed read moves nothing.
// N counts from `data`; the error's offset() counts from `base` before it.
class ByteReader {
public:
    const std::uint8_t* data = nullptr;
    std::uint64_t size = 0;
    std::uint64_t position = 0;
    std::string label;
    // Where `data` sits in the file (or the bytes its caller was given), for
    // readers of part of it.
    std::uint64_t base = 0;

    ByteReader(const std::uint8_t* data, std::uint64_t size, std::string_view label = {});
    ByteReader(std::span<const std::uint8_t> bytes, std::string_view contextLabel = {})
        : ByteReader(bytes.data(), bytes.size(), contextLabel) {}

    [[noreturn]] void fail(std::string_view message) const;
    void expectEnd() const;
    // For counts read from the data, before anything is allocated for them.
    std::uint64_t checkCount(std::uint64_t count, std::uint64_t elementSize) const;

    std::uint64_t remaining() const { return size - position; }
    bool atEnd() const { return position == size; }

    // The reads every format makes field by field stay inline: a bounds
    // check and the load, the error built out of line.
    std::span<const std::uint8_t> take(std::uint64_t n) {
        if (n > size - position) [[unlikely]]
            failShort(n);
        std::span<const std::uint8_t> out(data + position, n);
        position += n;
        return out;
    }
    std::uint8_t u8() { return take(1)[0]; }
    std::uint16_t u16() { return loadLe16(take(2).data()); }
    std::uint32_t u32() { return loadLe32(take(4).data()); }
    std::uint64_t u64();
    float f32() {
        const std::uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    std::string string(std::uint64_t n);
    void align(std::uint64_t n);

private:
    // "unexpected end of data" for a read of n bytes.
    [[noreturn]] void failShort(std::uint64_t n) const;
};

} // namespace qor
