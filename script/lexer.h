#pragma once
// The map-script lexer: source bytes to tokens. Every lexical fault becomes an
// error in the problem list and still yields a token, so the parser always
// sees a list that ends in exactly one End token. Character classes are the C
// locale's: every byte from 0x80 up starts no token.

#include "script/problems.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::script {

enum class TokenKind : std::uint8_t { End = 0, Name = 1, Int = 2, Float = 3, String = 4, Punct = 5 };

struct Token {
    TokenKind kind = TokenKind::End;
    // Name: the word; Int and Float: the source text as written; String: the
    // decoded value; Punct: the operator; End: empty.
    std::string text;
    std::int32_t intValue = 0; // low 32 bits of the value read
    float floatValue = 0;
    SourcePos pos;
};

// The text of a "//@" comment, trimmed, and the position of its first '/'.
struct CompileFlag {
    std::string text;
    SourcePos pos;
};

// The reserved words, in table order. true, false, self and other are not
// among them: they are globals.
extern const std::array<std::string_view, 19> keywords;
bool isKeyword(std::string_view word);

class Lexer {
public:
    Lexer(std::string_view source, std::vector<Problem>& problems) : source_(source), problems_(problems) {}

    // The whole text, ending in one End token at the cursor's final position.
    std::vector<Token> tokenize(std::vector<CompileFlag>& flags);

    // Skips white space and comments, collecting "//@" flags.
    void skipSpaceAndComments(std::vector<CompileFlag>& flags);
    // One byte on; a '\n' starts the next line.
    void advance();

private:
    SourcePos here() const { return SourcePos{line_, column_}; }
    bool at(std::size_t k, char c) const { return offset_ + k < source_.size() && source_[offset_ + k] == c; }
    unsigned char byteAt(std::size_t k) const {
        return offset_ + k < source_.size() ? static_cast<unsigned char>(source_[offset_ + k]) : 0;
    }
    bool more(std::size_t k = 0) const { return offset_ + k < source_.size(); }
    void error(SourcePos pos, std::string message);

    void scanName(Token& token);
    void scanNumber(Token& token);
    void scanString(Token& token);
    void scanOperator(Token& token);

    std::string_view source_;
    std::vector<Problem>& problems_;
    std::size_t offset_ = 0;
    std::uint32_t line_ = 1;
    std::uint32_t column_ = 1;
};

} // namespace qor::script
