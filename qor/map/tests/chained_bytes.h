#pragma once

// The shared test byte builder with calls that chain on the test's own type,
// so a test can add the pieces of the records it builds (a header, a script
// handler) and keep writing one chain: Out().u16(60).head(61, 0).u8(1).

#include "testdata/byte_builder.h"

#include <cstdint>
#include <string_view>

namespace qor::testing {

template <class Self>
struct ChainedBytes : testdata::ByteBuilder {
    using Base = testdata::ByteBuilder;

    Self& u8(std::uint8_t v) {
        Base::u8(v);
        return self();
    }
    Self& u16(std::uint16_t v) {
        Base::u16(v);
        return self();
    }
    Self& u32(std::uint32_t v) {
        Base::u32(v);
        return self();
    }
    Self& i32(std::int32_t v) {
        Base::i32(v);
        return self();
    }
    Self& f32(float v) {
        Base::f32(v);
        return self();
    }
    Self& str8(std::string_view s) {
        Base::str8(s);
        return self();
    }
    Self& str32(std::string_view s) {
        Base::str32(s);
        return self();
    }
    Self& put(std::string_view s) {
        Base::put(s);
        return self();
    }
    Self& put(const testdata::Bytes& bytes) {
        Base::put(bytes);
        return self();
    }

    // A script handler as stored: i16 version, u32 name length, the name (no
    // put at all when it is empty), u32 flags.
    Self& handler(std::uint16_t version, std::string_view name, std::uint32_t flags) {
        u16(version).u32(static_cast<std::uint32_t>(name.size()));
        if (!name.empty())
            put(name);
        return u32(flags);
    }

private:
    Self& self() { return static_cast<Self&>(*this); }
};

} // namespace qor::testing
