#pragma once

// The string file ("qor.csf") written record by record: labels and their
// texts, units written as given. Tests build bad files with it too.

#include "testdata/byte_builder.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace qor::testdata {

inline constexpr std::uint32_t kCsfPlainTag = 0x53545220;         // " RTS"
inline constexpr std::uint32_t kCsfPlainExtraTag = 0x53545257;    // "WRTS"
inline constexpr std::uint32_t kCsfInvertedTag = 0x53747220;      // " rtS"
inline constexpr std::uint32_t kCsfInvertedExtraTag = 0x53747257; // "WrtS"

struct CsfWriter {
    ByteBuilder out;

    explicit CsfWriter(std::uint32_t version = 3, std::uint32_t labels = 0, std::uint32_t strings = 0,
                       std::uint32_t language = 7);
    CsfWriter& label(std::string_view name, std::uint32_t count);
    CsfWriter& units(std::uint32_t tag, const std::vector<std::uint16_t>& stored);
    CsfWriter& text(std::u16string_view t);
    CsfWriter& extra(std::string_view e);
};

} // namespace qor::testdata
