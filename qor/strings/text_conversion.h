#pragma once
// Conversions between the string table's UTF-16 and the UTF-8 used everywhere
// else. Neither ever fails: what cannot be converted becomes U+FFFD.

#include <string>
#include <string_view>

namespace qor::strings {

// A lone or reversed surrogate becomes U+FFFD (EF BF BD); a proper pair
// becomes one four-byte sequence.
std::string toUtf8(std::u16string_view text);

// A malformed or cut-short sequence becomes one U+FFFD and decoding goes on
// at the next byte. Over-long forms and encoded surrogates give the value they
// spell; values above U+FFFF become a surrogate pair.
std::u16string toUtf16(std::string_view text);

} // namespace qor::strings
