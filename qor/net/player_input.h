#pragma once

// The controls a player's client reports each frame in MSG_PLAYER_INPUT: a
// 32-bit control code per active control, followed by its value when the
// control has one.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qor::net {

inline constexpr std::uint8_t kLastControlCode = 54;

struct ControlEntry {
    std::uint8_t code = 0;
    std::int32_t value = 0; // a 1-byte value widened unsigned; 0 without a value
    friend bool operator==(const ControlEntry&, const ControlEntry&) = default;
};

// 1, 4 or 0 bytes of value.
std::size_t controlValueSize(std::uint8_t code);

// The entry bytes (without the code and count bytes in front). Throws
// FormatError for an unknown code or when they don't fit one message.
std::vector<std::uint8_t> encodePlayerInput(const std::vector<ControlEntry>& entries);

// Decodes entry bytes into `out` (cleared first); on a FormatError the entries
// before the bad one stay in `out`.
void decodePlayerInput(const std::uint8_t* data, std::size_t size, std::vector<ControlEntry>& out);
std::vector<ControlEntry> decodePlayerInput(const std::uint8_t* data, std::size_t size);

} // namespace qor::net
