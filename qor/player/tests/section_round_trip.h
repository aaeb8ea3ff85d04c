#pragma once

// Reads section bytes and writes the record back, for tests that a section
// keeps every byte.

#include "qor/core/format_error.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qor::player::test {

using Bytes = std::vector<std::uint8_t>;

template <typename Read, typename Write>
Bytes rewrite(const Bytes& bytes, Read read, Write write) {
    return write(read(bytes.data(), bytes.size()));
}

// The text of the FormatError a call throws, or "no error".
template <typename F>
std::string errorOf(F&& f) {
    try {
        f();
    } catch (const qor::FormatError& e) {
        return e.what();
    }
    return "no error";
}

} // namespace qor::player::test
