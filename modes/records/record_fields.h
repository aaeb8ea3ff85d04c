#pragma once

// The pieces every records file shares: fields split at a separator, texts
// cleaned of the separators, numbers read strictly or leniently, and the
// member class byte. A records line is one record; its fields are separated
// by "|", its lists by "," and the parts of a list item by ":".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::server {

// The fields of text cut at every separator byte. Empty fields count, also
// after a final separator; an empty text gives no fields at all.
std::vector<std::string_view> splitFields(std::string_view text, char separator);

// The text with every line feed, carriage return, ",", ":" and "|" turned
// into "_"; every other byte stays as it is.
std::string cleanRecordText(std::string_view text);

// Optional leading white space, an optional sign, then decimal digits;
// whatever follows the digits is ignored. None when there are no digits
// there or the value is outside the int32 range.
std::optional<std::int32_t> readStrictNumber(std::string_view field);

// The same form, but a field without a number reads as 0 and a value past
// the int32 range as the nearest end of it; then brought within lo to hi.
std::int32_t readLenientNumber(std::string_view field, std::int32_t lo, std::int32_t hi);

// A member's class byte from its field: the low seven bits are the class
// (0 warrior, 1 wizard, 2 conjurer, 3 a multiclass character; any other
// reads as a conjurer) and the top bit, bit 7 of the number, marks a player
// on this system's own client.
std::uint8_t readClassByte(std::string_view field);

} // namespace qor::server
