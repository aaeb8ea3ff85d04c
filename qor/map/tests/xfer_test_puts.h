#pragma once

// Hand-made record bytes for the object record tests, kept apart from the
// writers under test. Built on the shared byte builder: each call appends one
// put's bytes and remembers it as one step of the running CRC, so a test pins
// both the bytes and how a writer splits them into puts (which decides the map
// CRC). On top of it come the forms the object records share (script
// handlers, modifier names, strings put whole only when they have bytes).

#include "qor/core/byte_writer.h"
#include "testdata/byte_builder.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace qor::xfertest {

using testdata::Bytes;
using testdata::errorOf;

// The builder's steps, each returning a Puts so that chains can go on with
// the record forms below.
struct Puts : testdata::ByteBuilder {
    Puts& put(std::string_view s) { return self(ByteBuilder::put(s)); }
    Puts& put(const Bytes& bytes) { return self(ByteBuilder::put(bytes)); }
    Puts& unfolded(const Bytes& bytes) { return self(ByteBuilder::unfolded(bytes)); }
    Puts& u8(std::uint8_t v) { return self(ByteBuilder::u8(v)); }
    Puts& u16(std::uint16_t v) { return self(ByteBuilder::u16(v)); }
    Puts& u32(std::uint32_t v) { return self(ByteBuilder::u32(v)); }
    Puts& i32(std::int32_t v) { return self(ByteBuilder::i32(v)); }
    Puts& f32(float f) { return self(ByteBuilder::f32(f)); }
    Puts& u32s(std::initializer_list<std::uint32_t> values) { return self(ByteBuilder::u32s(values)); }
    Puts& str8(std::string_view s) { return self(ByteBuilder::str8(s)); }
    Puts& str32(std::string_view s) { return self(ByteBuilder::str32(s)); }
    Puts& then(const ByteBuilder& more) { return self(ByteBuilder::then(more)); }

    // A string put whole only when it has bytes, else one put of the byte 0.
    Puts& opt8(std::string_view s) { return s.empty() ? u8(0) : str8(s); }
    // A script handler: the name's put is left out when it is empty.
    Puts& handler(std::int16_t version = 1, std::string_view name = {}, std::uint32_t flags = 0) {
        u16(static_cast<std::uint16_t>(version)).u32(static_cast<std::uint32_t>(name.size()));
        if (!name.empty())
            put(name);
        return u32(flags);
    }
    // An item's four modifier names.
    Puts& modifiers(std::string_view a = {}, std::string_view b2 = {}, std::string_view c = {},
                    std::string_view d = {}) {
        return opt8(a).opt8(b2).opt8(c).opt8(d);
    }

private:
    Puts& self(ByteBuilder&) { return *this; }
};

// A writer with its running CRC on, as the map writer uses it.
inline ByteWriter foldingWriter() {
    ByteWriter w;
    w.crcOn = true;
    return w;
}

} // namespace qor::xfertest
