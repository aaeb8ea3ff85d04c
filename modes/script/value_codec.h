// Script values as bytes: what crosses between a mode's scripts and its
// players' UIs, what the mode store keeps and what the map generator is
// handed. Only plain data crosses: nil, booleans, numbers, strings and tables
// of those under string or number keys.
//
// One value per buffer, little-endian, no header: a tag byte (0 nil, 1 false,
// 2 true, 3 number: its 8 IEEE-754 bytes, 4 string: a 16-bit length and the
// bytes, 5 table: a 16-bit entry count and the entries, each a key and a
// value in this same form).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct lua_State;

namespace qor::modes::script {

struct ValueLimits {
    // A table may stand at depth 0 to maxDepth - 1 (the value is depth 0).
    std::int32_t maxDepth = 8;
    // The most entries of one table.
    std::int32_t maxEntries = 1024;
    // The most bytes of one encoded value (the decoder doesn't use it).
    std::uint64_t maxBytes = 900;
};

// Values in mode messages.
inline constexpr ValueLimits messageValueLimits{8, 1024, 900};
// Values of the mode store, generation requests and results, and messages to
// clients that take large values.
inline constexpr ValueLimits storedValueLimits{16, 8192, 262144};

// Appends the value at idx to out. On failure out is cut back to its size at
// entry, error says why and the stack is as it was. A read-only table
// encodes as what it holds.
bool encodeValue(lua_State* L, int idx, std::vector<std::uint8_t>& out, std::string& error, const ValueLimits& limits);

// Pushes the one value that bytes hold exactly. On failure nothing is pushed
// (truncated input, an unknown tag, a bad key, too deep or too wide tables,
// bytes left over); callers word their own error.
bool decodeValue(lua_State* L, const std::uint8_t* bytes, std::size_t count, const ValueLimits& limits);

} // namespace qor::modes::script
