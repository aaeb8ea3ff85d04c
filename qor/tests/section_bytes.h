#pragma once

// Little helpers for the map section tests: hand-made little-endian bytes (so
// the tests do not lean on the writers they check), the text of a failure,
// and the running CRC that a given split into puts must produce.

#include "qor/byte_writer.h"
#include "qor/crc32.h"
#include "qor/format_error.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <numeric>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qor::testing {

using Bytes = std::vector<std::uint8_t>;

struct LeBytes {
    Bytes b;
    LeBytes& u8(std::uint8_t v) { b.push_back(v); return *this; }
    LeBytes& u16(std::uint16_t v) { return u8(static_cast<std::uint8_t>(v)).u8(static_cast<std::uint8_t>(v >> 8)); }
    LeBytes& u32(std::uint32_t v) { return u16(static_cast<std::uint16_t>(v)).u16(static_cast<std::uint16_t>(v >> 16)); }
    LeBytes& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    LeBytes& f32(float v) { std::uint32_t u; std::memcpy(&u, &v, 4); return u32(u); }
    LeBytes& str(std::string_view s) { b.insert(b.end(), s.begin(), s.end()); return *this; }
    LeBytes& str8(std::string_view s) { return u8(static_cast<std::uint8_t>(s.size())).str(s); }
    LeBytes& raw(const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); return *this; }
    LeBytes& zeros(std::size_t n) { b.insert(b.end(), n, 0); return *this; }
    std::size_t size() const { return b.size(); }
};

// The text of the FormatError that f throws, or "(no error)".
inline std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const FormatError& e) {
        return e.what();
    }
    return "(no error)";
}

// The CRC a folding writer ends with when `bytes` were put in pieces of the
// given sizes (a size of 0 is a put of nothing, which still takes a step).
inline std::uint32_t crcOfPuts(const Bytes& bytes, const std::vector<std::size_t>& putSizes) {
    if (std::accumulate(putSizes.begin(), putSizes.end(), std::size_t{0}) != bytes.size())
        throw std::logic_error("put sizes do not add up to the bytes");
    std::uint32_t crc = 0xFFFFFFFFu;
    std::size_t at = 0;
    for (std::size_t n : putSizes) {
        crc = crc32Update(crc, bytes.data() + at, n);
        at += n;
    }
    return crc;
}

// Runs a put operation on a fresh folding writer: its bytes and its CRC.
struct Folded {
    Bytes bytes;
    std::uint32_t crc = 0;
};
template <typename Put>
Folded foldedPut(Put put) {
    ByteWriter w;
    w.crcOn = true;
    put(w);
    return {std::move(w.bytes), w.crc};
}

// Put sizes repeated: {1, 1} x 3 -> {1, 1, 1, 1, 1, 1}.
inline std::vector<std::size_t> repeatPuts(const std::vector<std::size_t>& pattern, std::size_t times) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < times; ++i)
        out.insert(out.end(), pattern.begin(), pattern.end());
    return out;
}
inline std::vector<std::size_t> joinPuts(std::initializer_list<std::vector<std::size_t>> parts) {
    std::vector<std::size_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace qor::testing
