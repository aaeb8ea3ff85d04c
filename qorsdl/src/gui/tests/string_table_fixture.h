#pragma once

// A string table of a few labels, one string each, built in memory.

#include "qor/strings/string_table.h"
#include "testdata/byte_builder.h"

#include <string>
#include <utility>
#include <vector>

namespace qorsdl::gui::test {

inline qor::strings::StringTable stringTable(const std::vector<std::pair<std::string, std::u16string>>& entries) {
    qor::testdata::ByteBuilder out;
    out.u32(0x43534620).u32(3).u32(static_cast<std::uint32_t>(entries.size()));
    out.u32(static_cast<std::uint32_t>(entries.size())).u32(0).u32(0);
    for (const auto& [label, text] : entries) {
        out.u32(0x4C424C20).u32(1).str32(label);
        out.u32(0x53545220).u32(static_cast<std::uint32_t>(text.size()));
        for (const char16_t unit : text)
            out.u16(static_cast<std::uint16_t>(unit));
    }
    return qor::strings::StringTable(out.b.data(), out.b.size());
}

} // namespace qorsdl::gui::test
