#pragma once

// Hand-made little-endian bytes for tests, so that a reader is checked against
// the layout itself and not against the project's own writer. Every call is one
// "put": the builder keeps where each put starts and how long it is, so a test
// can also compute the running CRC that a folding ByteWriter must end with for
// that exact split into puts.

#include "qor/core/crc32.h"
#include "qor/core/format_error.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::testdata {

using Bytes = std::vector<std::uint8_t>;

class ByteBuilder {
public:
    Bytes b;
    std::vector<std::pair<std::size_t, std::size_t>> steps; // start and length of each put

    // One put of these bytes.
    ByteBuilder& put(std::string_view s) {
        steps.emplace_back(b.size(), s.size());
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    ByteBuilder& put(const Bytes& bytes) {
        return put(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    // Bytes appended without a CRC step (framing words, padding).
    ByteBuilder& unfolded(const Bytes& bytes) {
        b.insert(b.end(), bytes.begin(), bytes.end());
        return *this;
    }
    ByteBuilder& zeros(std::size_t n) { return unfolded(Bytes(n, 0)); }

    ByteBuilder& u8(std::uint8_t v) { return put(le(v, 1)); }
    ByteBuilder& u16(std::uint16_t v) { return put(le(v, 2)); }
    ByteBuilder& u32(std::uint32_t v) { return put(le(v, 4)); }
    ByteBuilder& u64(std::uint64_t v) { return put(le(v, 8)); }
    ByteBuilder& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    ByteBuilder& f32(float f) {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        return u32(v);
    }
    // Several u32 values in one put.
    ByteBuilder& u32s(std::initializer_list<std::uint32_t> values) {
        Bytes all;
        for (std::uint32_t v : values) {
            Bytes one = le(v, 4);
            all.insert(all.end(), one.begin(), one.end());
        }
        return put(all);
    }
    // A length byte (or word) and the bytes: two puts.
    ByteBuilder& str8(std::string_view s) { return u8(static_cast<std::uint8_t>(s.size())).put(s); }
    ByteBuilder& str16(std::string_view s) { return u16(static_cast<std::uint16_t>(s.size())).put(s); }
    ByteBuilder& str32(std::string_view s) { return u32(static_cast<std::uint32_t>(s.size())).put(s); }
    // Another builder's bytes and puts, appended.
    ByteBuilder& then(const ByteBuilder& more) {
        for (auto [start, length] : more.steps)
            steps.emplace_back(b.size() + start, length);
        b.insert(b.end(), more.b.begin(), more.b.end());
        return *this;
    }

    std::size_t size() const { return b.size(); }

    // The running CRC of a folding writer that made exactly these puts.
    std::uint32_t crc(std::uint32_t seed = 0xFFFFFFFFu) const {
        std::uint32_t c = seed;
        for (auto [start, length] : steps)
            c = crc32Update(c, b.data() + start, length);
        return c;
    }

    static Bytes le(std::uint64_t v, int n) {
        Bytes out;
        for (int i = 0; i < n; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return out;
    }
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

} // namespace qor::testdata
