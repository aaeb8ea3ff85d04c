#pragma once

// Hand-made thing.bin bytes for the writer's and the check's tests, written
// without the writer so that they test it.

#include "testdata/byte_builder.h"

#include "qor/things/thing_type.h"

#include <cstdint>
#include <string_view>

namespace thing_bin_fixture {

// The shared byte builder with the forms of thing.bin that the writer pads
// with zeros: the aligned count, image references and the end of the data.
// Every call returns this type, so the forms chain with the plain numbers.
class Data : public qor::testdata::ByteBuilder {
public:
    using Base = qor::testdata::ByteBuilder;

    Data& raw(std::string_view s) { return again(put(s)); }
    Data& u8(std::uint8_t v) { return again(Base::u8(v)); }
    Data& u16(std::uint16_t v) { return again(Base::u16(v)); }
    Data& u32(std::uint32_t v) { return again(Base::u32(v)); }
    Data& text(std::string_view s) { return again(str8(s)); }
    Data& zerosTo8() { return again(zeros((8 - b.size() % 8) % 8)); }
    Data& count(std::uint64_t n) { return zerosTo8().u32(std::uint32_t(n)).u32(std::uint32_t(n >> 32)); }
    Data& image(std::int32_t index) { return u32(static_cast<std::uint32_t>(index)); }
    Data& image(std::string_view name, std::uint8_t flag = 0) { return u32(0xFFFFFFFFu).u8(flag).text(name); }
    // The end tag and zeros up to a multiple of 8.
    Data& end() { return u32(0).zerosTo8(); }

private:
    Data& again(Base&) { return *this; }
};

// The parts of two types that a reader fills (the bit caches left out).
inline bool sameType(const qor::things::ThingType& a, const qor::things::ThingType& b) {
    return a.name == b.name && a.lines == b.lines && a.draw == b.draw && a.menuIcon == b.menuIcon &&
           a.prettyImage == b.prettyImage;
}

} // namespace thing_bin_fixture
