#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Small lenient JSON text routines for the map sidecar: no value tree, values
// other than strings are stepped over and kept as their raw text so that fields
// this version does not know survive a read and a write unchanged. All texts are
// bytes; UTF-8 passes through unchanged.
namespace qor::json {

// How many arrays and objects readValue follows inside the value it reads.
inline constexpr int kMaxNesting = 64;

// A reading position over a text it does not own.
struct Reader {
    std::string_view text;
    std::uint64_t pos = 0; // the next byte; never beyond text.size()

    // Throws qor::FormatError "sidecar: <message> at <pos>".
    [[noreturn]] void fail(const char* message) const;

    bool atEnd() const { return pos >= text.size(); }
    char peek() const { return text[pos]; }
    // Steps over space, tab, line feed, vertical tab, form feed and carriage return.
    void skipWhiteSpace();
};

// The text as a JSON string literal with its double quotes.
std::string quote(std::string_view text);

// Skips white space, reads one string literal and returns its decoded bytes.
// \u escapes become the UTF-8 of their code point, surrogate pairs joined; a
// surrogate without its partner becomes U+FFFD.
std::string readString(Reader& reader);

// Skips white space and steps over one value; returns the view of its bytes,
// from its first byte to its last.
std::string_view readValue(Reader& reader);

} // namespace qor::json
