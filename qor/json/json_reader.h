#pragma once

#include "qor/core/format_error.h"
#include "qor/json/json_grammar.h"
#include "qor/json/json_value.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qor::json {

// A reading problem: "line <n>: <problem>", labelled "json", with the line
// and the byte offset of the problem in the text as fields.
class ParseError : public qor::FormatError {
public:
    using qor::FormatError::FormatError;
    ~ParseError() override;
};

// Reads one JSON value (a leading UTF-8 byte order mark is skipped). Strict:
// standard literals and numbers only, no duplicate keys, no control bytes in
// strings, nesting at most 64 levels inside the top-level value.
Value parse(std::string_view text);

// Where a reading stopped, for a reader of a document of its own that words
// its errors itself (mode.json's).
enum class ReadFault : std::uint8_t {
    ValueExpected, // at: the text's end
    Unexpected,    // at: the byte no value starts with
    KeyExpected,   // at: the byte where a key's quote should be
    ColonExpected, // at: the byte where the ':' after key should be
    ObjectEnd,     // at: the byte where ',' or '}' should be
    ArrayEnd,      // at: the byte where ',' or ']' should be
    TooDeep,       // at: where the 65th level would begin
    RepeatedKey,   // at: past the repeated member's value; key
    BadNumber,     // at: past the number's bytes; start and token
    BadString,     // string: the grammar's fault
    TextAfter,     // at: the first byte after the value
};

struct ReadProblem {
    ReadFault fault = ReadFault::ValueExpected;
    std::size_t at = 0;
    std::size_t start = 0;
    std::string_view token;
    std::string_view key;
    GrammarResult string;
};

// What a document's reader takes beside the strict standard, and how it
// words a problem: `fail` throws.
struct ReadRules {
    bool formFeedIsSpace = false; // vertical tab and form feed are white space
    bool laterKeyWins = false;    // a repeated key's value replaces the earlier one, in its place
    bool signedNumberRun = false; // a number's bytes run on over every sign, not only an exponent's
    void (*fail)(std::string_view text, const ReadProblem& problem) = nullptr;
};

// Reads one value as parse does, by the rules; with rules.fail unset, the
// problems are parse's ParseErrors.
Value parse(std::string_view text, const ReadRules& rules);

// The line (from 1) of a byte offset: the line feeds before it, plus one.
std::uint64_t lineOf(std::string_view text, std::size_t offset);

} // namespace qor::json
