#pragma once

#include "qor/core/core_fwd.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Field forms that several object record kinds share.
namespace qor::map::xfer {

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    bool operator==(const Colour&) const = default;
};

// Three bytes: red, green, blue.
void readColour(ByteReader& r, Colour& rgb);
// Three one-byte puts.
void putColour(ByteWriter& w, const Colour& rgb);

// u8 length, then the bytes.
std::string readString8(ByteReader& r);
// u32 length, then the bytes; two puts (the second also when empty).
std::string readString32(ByteReader& r);
void putString32(ByteWriter& w, std::string_view s);

// u16 count, then that many string8s. Writing refuses more than 65535 names
// ("name list") and names of 256 bytes or more.
std::vector<std::string> readNameList(ByteReader& r);
void putNameList(ByteWriter& w, const std::vector<std::string>& names);

} // namespace qor::map::xfer
