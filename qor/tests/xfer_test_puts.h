#pragma once

// Hand-made record bytes for the object record tests, kept apart from the
// writers under test: each call appends one put's bytes and remembers it as
// one step of the running CRC, so a test pins both the bytes and how a
// writer splits them into puts (which decides the map CRC).

#include "qor/byte_writer.h"
#include "qor/crc32.h"
#include "qor/format_error.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::xfertest {

using Bytes = std::vector<std::uint8_t>;

struct Puts {
    Bytes b;
    std::vector<std::pair<std::size_t, std::size_t>> steps; // start, length of each folded put

    // One put of these bytes.
    Puts& put(std::string_view s) {
        steps.emplace_back(b.size(), s.size());
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Puts& put(const Bytes& bytes) {
        return put(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    // Bytes appended without a CRC step (framing words and padding).
    Puts& unfolded(const Bytes& bytes) {
        b.insert(b.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Puts& u8(std::uint8_t v) { return put(le(v, 1)); }
    Puts& u16(std::uint16_t v) { return put(le(v, 2)); }
    Puts& u32(std::uint32_t v) { return put(le(v, 4)); }
    Puts& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    Puts& f32(float f) {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        return u32(v);
    }
    // Several u32 values in one put.
    Puts& u32s(std::initializer_list<std::uint32_t> values) {
        Bytes all;
        for (std::uint32_t v : values) {
            Bytes one = le(v, 4);
            all.insert(all.end(), one.begin(), one.end());
        }
        return put(all);
    }
    // A length byte and the bytes: two puts.
    Puts& str8(std::string_view s) { return u8(static_cast<std::uint8_t>(s.size())).put(s); }
    // A string put whole only when it has bytes, else one put of the byte 0.
    Puts& opt8(std::string_view s) { return s.empty() ? u8(0) : str8(s); }
    Puts& str32(std::string_view s) { return u32(static_cast<std::uint32_t>(s.size())).put(s); }
    // A script handler: the name's put is left out when it is empty.
    Puts& handler(std::int16_t version = 1, std::string_view name = {}, std::uint32_t flags = 0) {
        u16(static_cast<std::uint16_t>(version)).u32(static_cast<std::uint32_t>(name.size()));
        if (!name.empty())
            put(name);
        return u32(flags);
    }
    Puts& modifiers(std::string_view a = {}, std::string_view b2 = {}, std::string_view c = {},
                    std::string_view d = {}) {
        return opt8(a).opt8(b2).opt8(c).opt8(d);
    }
    // Another builder's bytes and steps, appended.
    Puts& then(const Puts& more) {
        for (auto [start, length] : more.steps)
            steps.emplace_back(b.size() + start, length);
        b.insert(b.end(), more.b.begin(), more.b.end());
        return *this;
    }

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

// A writer with its running CRC on, as the map writer uses it.
inline ByteWriter foldingWriter() {
    ByteWriter w;
    w.crcOn = true;
    return w;
}

} // namespace qor::xfertest
