#pragma once

// Hand-assembled thing.bin bytes for the reader's tests. Deliberately written
// from the byte layouts alone, without the project's writer, so that a
// misreading shared by reader and writer still shows.

#include "testdata/byte_builder.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qor::things::testing {

using qor::testdata::errorOf;

// The shared byte builder with the small forms of thing.bin on top: reversed
// tags, the checked count and image references. Every call returns this type,
// so the forms chain with the plain numbers.
class ThingBytes : public qor::testdata::ByteBuilder {
public:
    using Base = qor::testdata::ByteBuilder;

    ThingBytes& u8(std::uint8_t v) { return again(Base::u8(v)); }
    ThingBytes& u16(std::uint16_t v) { return again(Base::u16(v)); }
    ThingBytes& u32(std::uint32_t v) { return again(Base::u32(v)); }
    ThingBytes& u64(std::uint64_t v) { return again(Base::u64(v)); }
    ThingBytes& raw(std::string_view s) { return again(put(s)); }
    // Length byte (or word), then the bytes.
    ThingBytes& str(std::string_view s) { return again(str8(s)); }
    ThingBytes& str16(std::string_view s) { return again(Base::str16(s)); }
    ThingBytes& zeros(std::size_t n) { return again(Base::zeros(n)); }
    ThingBytes& append(const ThingBytes& other) { return again(then(other)); }

    // A tag as stored: its letters reversed.
    ThingBytes& tag(std::string_view name) { return raw(std::string(name.rbegin(), name.rend())); }
    // Filler up to the next multiple of 8 from the start, then a 64-bit count.
    ThingBytes& count(std::uint64_t n) {
        while (b.size() % 8 != 0)
            b.push_back(0xAB); // skipped bytes are not looked at
        return u64(n);
    }
    ThingBytes& imageNumber(std::int32_t index) { return u32(static_cast<std::uint32_t>(index)); }
    ThingBytes& imageNamed(std::string_view name, std::uint8_t flag = 0) { return u32(0xFFFFFFFFu).u8(flag).str(name); }

private:
    ThingBytes& again(Base&) { return *this; }
};

} // namespace qor::things::testing
