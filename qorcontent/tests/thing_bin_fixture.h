#pragma once

// Hand-made thing.bin bytes for the writer's and the check's tests, written
// without the writer so that they test it.

#include "qor/things/thing_type.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace thing_bin_fixture {

struct Data {
    std::vector<std::uint8_t> bytes;

    Data& raw(std::string_view s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    Data& u8(std::uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    Data& u16(std::uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    Data& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Data& text(std::string_view s) { return u8(static_cast<std::uint8_t>(s.size())).raw(s); }
    Data& zerosTo8() {
        while (bytes.size() % 8 != 0)
            bytes.push_back(0);
        return *this;
    }
    Data& count(std::uint64_t n) { return zerosTo8().u32(std::uint32_t(n)).u32(std::uint32_t(n >> 32)); }
    Data& image(std::int32_t index) { return u32(static_cast<std::uint32_t>(index)); }
    Data& image(std::string_view name, std::uint8_t flag = 0) { return u32(0xFFFFFFFFu).u8(flag).text(name); }
    Data& end() { return u32(0).zerosTo8(); }
};

// The parts of two types that a reader fills (the bit caches left out).
inline bool sameType(const qor::things::ThingType& a, const qor::things::ThingType& b) {
    return a.name == b.name && a.lines == b.lines && a.draw == b.draw && a.menuIcon == b.menuIcon &&
           a.prettyImage == b.prettyImage;
}

} // namespace thing_bin_fixture
