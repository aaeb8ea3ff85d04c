#pragma once

// Bounded readers over the text of a thing type's fields. Type text comes
// from thing.bin and content packs, so nothing here assumes a terminator or
// a width: numbers are read from views, words are views, and out-of-range
// values take the x86 conversion answer rather than undefined behaviour.

#include <cstdint>
#include <optional>
#include <string_view>

namespace qor::server {

// A scanner over one field value, in the manner of the C scanning functions:
// each read skips leading white space first.
class TypeTextScanner {
public:
    explicit TypeTextScanner(std::string_view text) : rest_(text) {}

    // A decimal integer (sign allowed), saturated to the 32-bit range.
    std::optional<std::int32_t> readInt();
    // A floating-point number as strtof reads it (also "nan", "inf", hex).
    std::optional<float> readFloat();
    // A run of non-blank characters.
    std::optional<std::string_view> readWord();
    std::string_view rest() const { return rest_; }

private:
    void skipSpace();
    std::string_view rest_;
};

// The float at the start of text (after white space), as strtof reads it;
// none when the text does not begin with a number.
std::optional<float> leadingFloat(std::string_view text);
// The integer at the start of text (after white space), as strtol reads it
// (base 10) with the result saturated to 32 bits; 0 when there is none.
std::int32_t leadingInt(std::string_view text);
// The text up to its first blank (space or tab), and what follows the blank.
std::string_view firstWord(std::string_view text);
std::optional<std::string_view> afterFirstBlank(std::string_view text);

} // namespace qor::server
