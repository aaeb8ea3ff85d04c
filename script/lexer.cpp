#include "script/lexer.h"

#include <locale.h>
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace qor::script {

const std::array<std::string_view, 19> keywords = {
    "if",   "else", "while", "for",    "switch", "case", "default",   "break",        "continue", "return",
    "goto", "int",  "float", "string", "object", "void", "__goto_if", "__goto_ifnot", "do"};

bool isKeyword(std::string_view word) {
    // Nineteen short words: a linear walk beats building a set.
    for (std::string_view k : keywords)
        if (k == word)
            return true;
    return false;
}

namespace {

// The C locale's classes, without consulting the process locale.
bool isAlpha(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool isAlnum(unsigned char c) {
    return isAlpha(c) || isDigit(c);
}
bool isWordByte(unsigned char c) {
    return isAlnum(c) || c == '_';
}
bool isXDigit(unsigned char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isPrint(unsigned char c) {
    return c >= 0x20 && c <= 0x7E;
}
bool isSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
unsigned hexValue(unsigned char c) {
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

constexpr std::array<std::string_view, 2> kThreeCharOperators = {"<<=", ">>="};
constexpr std::array<std::string_view, 16> kTwoCharOperators = {"<<", ">>", "<=", ">=", "==", "!=", "&&", "||",
                                                                "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^="};
constexpr std::string_view kSingleCharOperators = "+-*/%&|^!~=<>()[]{},;:.";

constexpr std::uint64_t kMax32 = 0xFFFFFFFFu;

// Text to float in the C locale whatever the process's locale: an underflow
// gives the nearest float (a denormal or zero), an overflow is reported.
bool toFloat(const std::string& text, float& out) {
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    errno = 0;
    char* end = nullptr;
    // The C locale always exists; should newlocale still fail, the process's
    // own locale is the only one left.
    float value = cLocale ? strtof_l(text.c_str(), &end, cLocale) : std::strtof(text.c_str(), &end);
    if (errno == ERANGE && std::isinf(value))
        return false;
    out = value;
    return true;
}

} // namespace

void Lexer::advance() {
    if (offset_ >= source_.size())
        return;
    if (source_[offset_] == '\n') {
        ++line_;
        column_ = 1;
    } else {
        ++column_;
    }
    ++offset_;
}

void Lexer::error(SourcePos pos, std::string message) {
    addError(problems_, pos, std::move(message));
}

void Lexer::skipSpaceAndComments(std::vector<CompileFlag>& flags) {
    while (more()) {
        unsigned char c = byteAt(0);
        if (c == ' ' || (c >= '\t' && c <= '\r')) {
            advance();
        } else if (c == '/' && at(1, '/')) {
            SourcePos start = here();
            std::size_t begin = offset_;
            // Columns count bytes, so the comment's bytes can be skipped at once.
            std::size_t end = source_.find('\n', offset_);
            if (end == std::string_view::npos)
                end = source_.size();
            column_ += static_cast<std::uint32_t>(end - offset_);
            offset_ = end;
            std::string_view text = source_.substr(begin, end - begin);
            if (text.size() > 3 && text[2] == '@') {
                std::string_view flag = text.substr(3);
                while (!flag.empty() && isSpace(static_cast<unsigned char>(flag.back())))
                    flag.remove_suffix(1);
                while (!flag.empty() && (flag.front() == ' ' || flag.front() == '\t'))
                    flag.remove_prefix(1);
                flags.push_back(CompileFlag{std::string(flag), start});
            }
        } else if (c == '/' && at(1, '*')) {
            SourcePos start = here();
            advance();
            advance();
            bool closed = false;
            while (more()) {
                if (byteAt(0) == '*' && at(1, '/')) {
                    advance();
                    advance();
                    closed = true;
                    break;
                }
                advance();
            }
            if (!closed)
                error(start, "unterminated /* comment");
        } else {
            return;
        }
    }
}

void Lexer::scanName(Token& token) {
    std::size_t begin = offset_;
    while (more() && isWordByte(byteAt(0)))
        advance();
    token.kind = TokenKind::Name;
    token.text.assign(source_.substr(begin, offset_ - begin));
}

void Lexer::scanNumber(Token& token) {
    std::size_t begin = offset_;
    SourcePos pos = token.pos;
    if (byteAt(0) == '0' && (at(1, 'x') || at(1, 'X'))) {
        advance();
        advance();
        std::uint64_t value = 0;
        bool tooBig = false;
        bool digits = false;
        while (more() && isXDigit(byteAt(0))) {
            value = value * 16 + hexValue(byteAt(0));
            if (value > kMax32)
                tooBig = true;
            digits = true;
            advance();
        }
        token.kind = TokenKind::Int;
        token.text.assign(source_.substr(begin, offset_ - begin));
        if (!digits)
            error(pos, "a hex number needs digits after 0x");
        if (tooBig)
            error(pos, "the number is too big for 32 bits");
        token.intValue = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    } else {
        while (more() && isDigit(byteAt(0)))
            advance();
        std::size_t digitsEnd = offset_;
        bool isFloat = false;
        if (at(0, '.')) {
            isFloat = true;
            advance();
            while (more() && isDigit(byteAt(0)))
                advance();
        }
        if ((at(0, 'e') || at(0, 'E')) && more(1)) {
            unsigned char next = byteAt(1);
            bool signedDigit = (next == '+' || next == '-') && isDigit(byteAt(2)) && more(2);
            if (isDigit(next) || signedDigit) {
                isFloat = true;
                advance();
                if (signedDigit)
                    advance();
                while (more() && isDigit(byteAt(0)))
                    advance();
            }
        }
        if (isFloat) {
            token.kind = TokenKind::Float;
            token.text.assign(source_.substr(begin, offset_ - begin));
            std::string copy = token.text.front() == '.' ? "0" + token.text : token.text;
            if (!toFloat(copy, token.floatValue))
                error(pos, "the float " + token.text + " is out of range");
        } else {
            token.kind = TokenKind::Int;
            token.text.assign(source_.substr(begin, digitsEnd - begin));
            bool octal = token.text.size() >= 2 && token.text[0] == '0';
            std::uint64_t value = 0;
            bool tooBig = false;
            bool badDigit = false;
            for (char ch : token.text) {
                unsigned digit = static_cast<unsigned char>(ch) - '0';
                if (octal && digit > 7) {
                    badDigit = true;
                    break;
                }
                value = value * (octal ? 8 : 10) + digit; // wraps in 64 bits; the low 32 stay right
                if (value > kMax32)
                    tooBig = true;
            }
            if (badDigit)
                error(pos, "bad digit in the octal number " + token.text);
            if (tooBig)
                error(pos, "the number " + token.text + " is too big for 32 bits");
            token.intValue = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
        }
    }
    if (more() && isWordByte(byteAt(0))) {
        error(pos, "bad suffix on the number " + token.text);
        while (more() && isWordByte(byteAt(0)))
            advance();
    }
}

void Lexer::scanString(Token& token) {
    SourcePos quote = token.pos;
    token.kind = TokenKind::String;
    advance(); // the opening quote
    std::string& text = token.text;
    for (;;) {
        if (!more() || byteAt(0) == '\n') {
            error(quote, "unterminated string");
            break;
        }
        unsigned char c = byteAt(0);
        if (c == '"') {
            advance();
            break;
        }
        if (c != '\\') {
            // A run of plain bytes at once: they move only the column.
            std::size_t end = offset_;
            while (end < source_.size()) {
                char b = source_[end];
                if (b == '"' || b == '\\' || b == '\n')
                    break;
                ++end;
            }
            text.append(source_.substr(offset_, end - offset_));
            column_ += static_cast<std::uint32_t>(end - offset_);
            offset_ = end;
            continue;
        }
        SourcePos backslash = here();
        if (!more(1)) {
            advance();
            error(quote, "unterminated string");
            break;
        }
        advance();
        unsigned char e = byteAt(0);
        advance();
        switch (e) {
            case '"':
            case '\'':
            case '?':
            case '\\':
                text += static_cast<char>(e);
                break;
            case 'a':
                text += '\a';
                break;
            case 'b':
                text += '\b';
                break;
            case 'f':
                text += '\f';
                break;
            case 'n':
                text += '\n';
                break;
            case 'r':
                text += '\r';
                break;
            case 't':
                text += '\t';
                break;
            case 'v':
                text += '\v';
                break;
            case 'x': {
                unsigned value = 0;
                int digits = 0;
                while (digits < 2 && more() && isXDigit(byteAt(0))) {
                    value = value * 16 + hexValue(byteAt(0));
                    ++digits;
                    advance();
                }
                if (digits == 0)
                    error(backslash, "\\x needs hex digits");
                text += static_cast<char>(value);
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    unsigned value = e - '0';
                    int digits = 1;
                    while (digits < 3 && more() && byteAt(0) >= '0' && byteAt(0) <= '7') {
                        value = value * 8 + (byteAt(0) - '0');
                        ++digits;
                        advance();
                    }
                    if (value > 255)
                        error(backslash, "octal escape out of range");
                    text += static_cast<char>(value & 0xFF);
                } else {
                    std::string message = "unknown escape \\";
                    message += static_cast<char>(e);
                    error(backslash, std::move(message));
                }
                break;
        }
    }
    // The compiled script keeps strings up to their first zero byte.
    if (text.find('\0') != std::string::npos)
        error(quote, "a string can't hold a zero byte (the compiled script cuts it there)");
}

void Lexer::scanOperator(Token& token) {
    token.kind = TokenKind::Punct;
    std::string_view rest = source_.substr(offset_);
    auto tryTable = [&](const auto& table) {
        for (std::string_view op : table) {
            if (rest.size() >= op.size() && rest.compare(0, op.size(), op) == 0) {
                token.text.assign(op);
                for (std::size_t k = 0; k < op.size(); ++k)
                    advance();
                return true;
            }
        }
        return false;
    };
    if (tryTable(kThreeCharOperators) || tryTable(kTwoCharOperators))
        return;
    unsigned char c = byteAt(0);
    if (c != 0 && kSingleCharOperators.find(static_cast<char>(c)) != std::string_view::npos) {
        token.text.assign(1, static_cast<char>(c));
        advance();
        return;
    }
    std::string shown;
    if (isPrint(c)) {
        shown.assign(1, static_cast<char>(c));
    } else {
        static constexpr char kHex[] = "0123456789abcdef";
        shown = "\\x";
        if (c >= 16)
            shown += kHex[c >> 4];
        shown += kHex[c & 15];
    }
    error(token.pos, "unexpected character '" + shown + "'");
    advance();
    token.text = "?";
}

std::vector<Token> Lexer::tokenize(std::vector<CompileFlag>& flags) {
    std::vector<Token> tokens;
    tokens.reserve(source_.size() / 8 + 1);
    for (;;) {
        skipSpaceAndComments(flags);
        if (!more())
            break;
        Token token;
        token.pos = here();
        unsigned char c = byteAt(0);
        if (isAlpha(c) || c == '_')
            scanName(token);
        else if (isDigit(c) || (c == '.' && isDigit(byteAt(1)) && more(1)))
            scanNumber(token);
        else if (c == '"')
            scanString(token);
        else
            scanOperator(token);
        tokens.push_back(std::move(token));
    }
    Token end;
    end.pos = here();
    tokens.push_back(std::move(end));
    return tokens;
}

} // namespace qor::script
