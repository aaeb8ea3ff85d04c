// The Luau lexer: turns source bytes into tokens with their locations. It
// never reads past the buffer; malformed input becomes a "broken" token that
// the parser reports with Luau's wording.
#pragma once

#include "luau/arena.h"
#include "luau/ast.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::luau {

enum class Tok : std::uint8_t {
    Eof,
    Name,
    Number,
    String,       // quoted string (value unescaped when valid)
    LongString,   // [[ ... ]]
    InterpSimple, // `text`
    InterpBegin,  // `text{
    InterpMid,    // }text{
    InterpEnd,    // }text`
    BrokenString,
    BrokenComment,
    BrokenInterpDoubleBrace,
    Unknown, // a character that starts no token

    Plus,
    Minus,
    Star,
    Slash,
    FloorDiv,
    Percent,
    Caret,
    Hash,
    Dot,
    Dot2,
    Dot3,
    Equal,
    NotEqual,
    LessEqual,
    GreaterEqual,
    Less,
    Greater,
    Assign,
    LeftParen,
    RightParen,
    LeftBrace,
    RightBrace,
    LeftBracket,
    RightBracket,
    Semicolon,
    Colon,
    DoubleColon,
    Comma,
    Arrow,
    Question,
    Pipe,
    Ampersand,
    At,
    AddAssign,
    SubAssign,
    MulAssign,
    DivAssign,
    FloorDivAssign,
    ModAssign,
    PowAssign,
    ConcatAssign,

    // reserved words, in this order
    And,
    Break,
    Do,
    Else,
    Elseif,
    End,
    False,
    For,
    Function,
    If,
    In,
    Local,
    Nil,
    Not,
    Or,
    Repeat,
    Return,
    Then,
    True,
    Until,
    While,
};

struct Token {
    Tok type = Tok::Eof;
    bool malformedEscape = false; // strings: an escape sequence is invalid
    Location location;
    // Names, numbers and unknown characters: the source text. Strings: the
    // unescaped value. Interpolated string parts: the unescaped text part.
    std::string_view text;
};

// The token as Luau's messages show it ("'('", "<eof>", "'foo'").
std::string describe(const Token& token);
// The text of a symbol or reserved word ("+=", "end").
std::string_view spelling(Tok type);

class Lexer {
public:
    Lexer(std::string_view source, Arena& arena);

    // The next token; Eof repeats at the end.
    Token next();

    // Tokens produced so far.
    std::size_t tokenCount() const { return tokens_; }

private:
    enum class Brace : std::uint8_t { Normal, Interp };

    char peek(std::size_t ahead = 0) const { return p_ + ahead < end_ ? *(p_ + ahead) : '\0'; }
    bool atEnd(std::size_t ahead = 0) const { return p_ + ahead >= end_; }
    void newline() {
        ++line_;
        lineStart_ = p_;
    }
    Position position() const { return {line_, static_cast<std::uint32_t>(p_ - lineStart_) + 1}; }

    void skipSpaceAndComments(Token& broken);
    int longBracketLevel();       // at '[': level of '[==[', or -1
    bool skipLongBody(int level); // after the opening bracket; false when unfinished
    Token readQuoted(Position start, char quote);
    Token readLong(Position start, int level);
    Token readNumber(Position start);
    Token readInterpSection(Position start, bool begin);
    std::string_view unescape(std::string_view raw, bool& malformed, bool interp);

    const char* begin_;
    const char* p_;
    const char* end_;
    const char* lineStart_;
    std::uint32_t line_ = 1;
    Arena& arena_;
    std::vector<Brace> braces_;
    std::size_t tokens_ = 0;
    std::string scratch_;
};

} // namespace qor::luau
