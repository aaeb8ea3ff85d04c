#pragma once
// Numbers in the stock text tables: the longest leading part of a word that
// forms a number, the way the C library reads it but independent of the
// process's locale. The caller sets the rounding (the tables parse under
// round-to-nearest).

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qor::things {

// Leading white space is skipped, then an optional sign and a decimal or
// hexadecimal floating constant, "inf", "infinity" or "nan" in any case.
// 0 when the text does not begin with a number; *used (when given) receives
// the number of bytes that formed it, 0 then.
float leadingFloat(std::string_view text, std::size_t* used = nullptr);
double leadingDouble(std::string_view text, std::size_t* used = nullptr);

// As leadingDouble, but only the usual decimal notation: an optional sign,
// digits with an optional '.', an optional exponent. Hexadecimal constants,
// "inf" and "nan" read as 0 ("0x10" gives 0).
double leadingDecimal(std::string_view text);

// Leading white space, an optional sign and the longest run of decimal
// digits; 0 when there are none. Values beyond the 64-bit range are held at
// the nearest 64-bit limit.
std::int64_t leadingInteger(std::string_view text);

// The low 32 bits of leadingInteger, as the tables' integer fields keep them.
inline std::int32_t leadingInteger32(std::string_view text) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(leadingInteger(text)));
}

} // namespace qor::things
