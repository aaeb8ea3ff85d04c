#pragma once

// Hand-assembled thing.bin bytes for the reader's tests. Deliberately written
// from the byte layouts alone, without the project's writer, so that a
// misreading shared by reader and writer still shows.

#include "qor/format_error.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::things::testing {

struct Bytes {
    std::vector<std::uint8_t> data;

    Bytes& u8(std::uint8_t v) {
        data.push_back(v);
        return *this;
    }
    Bytes& u16(std::uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& u64(std::uint64_t v) { return u32(static_cast<std::uint32_t>(v)).u32(v >> 32); }
    Bytes& raw(std::string_view s) {
        data.insert(data.end(), s.begin(), s.end());
        return *this;
    }
    // Length byte, then the bytes.
    Bytes& str(std::string_view s) { return u8(static_cast<std::uint8_t>(s.size())).raw(s); }
    Bytes& str16(std::string_view s) { return u16(static_cast<std::uint16_t>(s.size())).raw(s); }
    // A tag as stored: its letters reversed.
    Bytes& tag(std::string_view name) { return raw(std::string(name.rbegin(), name.rend())); }
    Bytes& zeros(std::size_t n) {
        data.insert(data.end(), n, 0);
        return *this;
    }
    // Zeros up to the next multiple of 8 from the start, then a 64-bit count.
    Bytes& count(std::uint64_t n) {
        while (data.size() % 8 != 0)
            data.push_back(0xAB); // skipped bytes are not looked at
        return u64(n);
    }
    Bytes& imageNumber(std::int32_t index) { return u32(static_cast<std::uint32_t>(index)); }
    Bytes& imageNamed(std::string_view name, std::uint8_t flag = 0) {
        return u32(0xFFFFFFFFu).u8(flag).str(name);
    }
    Bytes& append(const Bytes& other) {
        data.insert(data.end(), other.data.begin(), other.data.end());
        return *this;
    }
    std::size_t size() const { return data.size(); }
};

// The text of the FormatError that f throws, or "(no error)".
inline std::string formatErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const qor::FormatError& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace qor::things::testing
