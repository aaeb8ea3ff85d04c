#pragma once

#include "qor/core/core_fwd.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::map {

// The "DebugData" section: key and value texts. The game holds keys of up to
// 79 bytes and values of up to 255; the section has no such limit.
struct DebugData {
    std::uint16_t version = 1; // any value is read and written back
    std::vector<std::pair<std::string, std::string>> pairs;

    bool operator==(const DebugData&) const = default;
};

// A debug string: u32 n (at least 1, read as signed) and n bytes, the last a
// NUL that is not part of the text; earlier NULs are.
std::string readDebugString(ByteReader& r);
// Two puts: the length with its NUL, then the text and the NUL.
void putDebugString(ByteWriter& w, std::string_view text);

DebugData readDebugData(std::span<const std::uint8_t> bytes);
void putDebugData(ByteWriter& w, const DebugData& data);
inline void putDebugData(const DebugData& data, ByteWriter& w) {
    putDebugData(w, data);
}
std::vector<std::uint8_t> writeDebugData(const DebugData& data);

} // namespace qor::map
