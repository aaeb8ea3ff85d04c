#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The JSON grammar of string literals and numbers that every JSON reader of
// this system keeps to: a string holds no raw control bytes and only the
// standard escapes; a number is what the standard library reads in full as a
// finite double. Each reader words its own errors from the fault and its
// offset. All texts are bytes; UTF-8 passes through unchanged.
namespace qor::json {

enum class GrammarFault : std::uint8_t {
    None,
    UnclosedString,   // at: the text's end
    UnclosedEscape,   // a backslash is the text's last byte; at: the text's end
    ControlByte,      // at: the raw control byte
    UnknownEscape,    // at: the byte after the backslash
    BadUnicodeEscape, // at: the first of the four bytes that is no hex digit, or the text's end
    BadNumber,        // at: the number's first byte
};

struct GrammarResult {
    GrammarFault fault = GrammarFault::None;
    std::size_t at = 0;
    // For BadUnicodeEscape: where the four hex digits start.
    std::size_t escapeDigits = 0;

    bool ok() const { return fault == GrammarFault::None; }
};

// Reads a string literal's body into out, pos just past its opening quote;
// on success pos is just past its closing quote. \u escapes become the UTF-8
// of their code point, surrogate pairs joined; a surrogate without its
// partner becomes U+FFFD, and a \u escape right after a high surrogate is
// its partner even when it is no low surrogate: the two are one U+FFFD. On a
// fault pos is unspecified.
GrammarResult readStringBody(std::string_view text, std::size_t& pos, std::string& out);

// The byte a one-letter escape stands for (the letter after the backslash:
// " / \\ b f n r t), or 0 for any other letter, \u included.
char escapedByte(char letter);

// Reads the rest of a \u escape, pos just past the u, as readStringBody
// does; on success pos is past the escape (past the \u escape after it too
// when it is a high surrogate).
GrammarResult readUnicodeEscape(std::string_view text, std::size_t& pos, std::string& out);

// Reads a number at pos (its first byte a digit or '-'): '-', digits, '.',
// 'e', 'E', and '+' or '-' right after an exponent mark, as far as they go,
// must read in full as a finite double. pos ends past those bytes and token
// views them, even on a fault.
GrammarResult readNumber(std::string_view text, std::size_t& pos, std::string_view& token, double& value);

} // namespace qor::json
