#pragma once

// The line tokenizers of the two languages the code editor colours: the
// map-script language and Luau. A line is tokenized on its own from the
// lexer state its predecessor ended in, so any line can be coloured without
// scanning the lines above it. Free functions over their arguments and
// constant tables: the mod panel's checking thread runs them too.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace qor::mapedit {

enum class CodeLanguage : std::uint8_t { MapScript = 0, Luau = 1 };

enum class TokenClass : std::uint8_t {
    Plain = 0,
    Keyword = 1,
    TypeName = 2,     // map script only
    Builtin = 3,      // given by the classify hook
    UserFunction = 4, // given by the classify hook
    Number = 5,
    String = 6,
    Comment = 7,
    Directive = 8, // map script: a line comment starting "//@"
    Punctuation = 9,
};

// One coloured span of a line: bytes begin .. end (exclusive). A line's
// tokens are ascending and disjoint; spaces and tabs between them belong to
// none, every other byte to exactly one.
struct Token {
    std::int32_t begin = 0;
    std::int32_t end = 0;
    std::uint8_t cls = 0; // a TokenClass, or whatever the classify hook gave

    bool operator==(const Token&) const = default;
};

// Asked about identifiers the language's own tables leave alone; its answer
// becomes the token's class unchanged.
using ClassifyHook = std::function<std::uint8_t(std::string_view)>;

// Lexer states carried from a line's end to the next line's start. Map
// script: 0, or 1 inside a block comment. Luau: 0; 1 + level inside a long
// comment; 64 + level inside a long string (levels 0 to 62).
constexpr std::uint8_t luauLongCommentState = 1;
constexpr std::uint8_t luauLongStringState = 64;
constexpr int luauMaxBracketLevel = 62;

// The tokens of one line (without its line break). state is read at entry
// and left at the state the line ends in; a state out of its language's
// range counts as 0. Any bytes are accepted.
std::vector<Token> tokenizeLine(CodeLanguage language, std::string_view line, std::uint8_t& state,
                                const ClassifyHook& classify = {});
// The same into out (cleared first), so a caller walking many lines reuses
// one vector.
void tokenizeLineInto(CodeLanguage language, std::string_view line, std::uint8_t& state, const ClassifyHook& classify,
                      std::vector<Token>& out);

// "--" for Luau, "//" for the map script.
std::string_view lineCommentPrefix(CodeLanguage language);

// Whether Enter after head (a Luau line's bytes before the caret, the line
// starting in state) should indent the next line one level deeper.
bool luauOpensBlock(std::string_view head, std::uint8_t state);

// Whether the line is, after its leading spaces and tabs, exactly "end",
// "else", "elseif" or "until".
bool isBlockCloserLine(std::string_view line);

// ASCII letters, digits and "_"; never a byte of 0x80 or above.
inline bool isWordByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A UTF-8 continuation byte (0x80 to 0xBF).
inline bool isContinuationByte(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

} // namespace qor::mapedit
