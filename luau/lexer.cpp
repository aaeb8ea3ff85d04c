#include "luau/lexer.h"

#include <fmt/format.h>

#include <array>

namespace qor::luau {

namespace {

constexpr std::array<std::string_view, 21> kReserved = {
    "and",   "break", "do",  "else", "elseif", "end",    "false", "for",  "function", "if",   "in",
    "local", "nil",   "not", "or",   "repeat", "return", "then",  "true", "until",    "while"};

bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHex(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int hexValue(char c) {
    return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
}
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

Tok reservedOrName(std::string_view word) {
    if (word.size() < 2 || word.size() > 8)
        return Tok::Name;
    char c = word[0];
    if (c < 'a' || c > 'w')
        return Tok::Name;
    for (std::size_t i = 0; i < kReserved.size(); ++i) {
        if (kReserved[i][0] == c && kReserved[i] == word)
            return static_cast<Tok>(static_cast<int>(Tok::And) + static_cast<int>(i));
    }
    return Tok::Name;
}

void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

std::string_view spelling(Tok type) {
    switch (type) {
        case Tok::Plus:
            return "+";
        case Tok::Minus:
            return "-";
        case Tok::Star:
            return "*";
        case Tok::Slash:
            return "/";
        case Tok::FloorDiv:
            return "//";
        case Tok::Percent:
            return "%";
        case Tok::Caret:
            return "^";
        case Tok::Hash:
            return "#";
        case Tok::Dot:
            return ".";
        case Tok::Dot2:
            return "..";
        case Tok::Dot3:
            return "...";
        case Tok::Equal:
            return "==";
        case Tok::NotEqual:
            return "~=";
        case Tok::LessEqual:
            return "<=";
        case Tok::GreaterEqual:
            return ">=";
        case Tok::Less:
            return "<";
        case Tok::Greater:
            return ">";
        case Tok::Assign:
            return "=";
        case Tok::LeftParen:
            return "(";
        case Tok::RightParen:
            return ")";
        case Tok::LeftBrace:
            return "{";
        case Tok::RightBrace:
            return "}";
        case Tok::LeftBracket:
            return "[";
        case Tok::RightBracket:
            return "]";
        case Tok::Semicolon:
            return ";";
        case Tok::Colon:
            return ":";
        case Tok::DoubleColon:
            return "::";
        case Tok::Comma:
            return ",";
        case Tok::Arrow:
            return "->";
        case Tok::Question:
            return "?";
        case Tok::Pipe:
            return "|";
        case Tok::Ampersand:
            return "&";
        case Tok::At:
            return "@";
        case Tok::AddAssign:
            return "+=";
        case Tok::SubAssign:
            return "-=";
        case Tok::MulAssign:
            return "*=";
        case Tok::DivAssign:
            return "/=";
        case Tok::FloorDivAssign:
            return "//=";
        case Tok::ModAssign:
            return "%=";
        case Tok::PowAssign:
            return "^=";
        case Tok::ConcatAssign:
            return "..=";
        default:
            if (type >= Tok::And)
                return kReserved[static_cast<int>(type) - static_cast<int>(Tok::And)];
            return "";
    }
}

std::string describe(const Token& token) {
    switch (token.type) {
        case Tok::Eof:
            return "<eof>";
        case Tok::Name:
        case Tok::Number:
            return fmt::format("'{}'", token.text);
        case Tok::String:
        case Tok::LongString:
            return fmt::format("\"{}\"", token.text);
        case Tok::InterpSimple:
            return fmt::format("`{}`", token.text);
        case Tok::InterpBegin:
            return "the beginning of an interpolated string";
        case Tok::InterpMid:
            return "the middle of an interpolated string";
        case Tok::InterpEnd:
            return "the end of an interpolated string";
        case Tok::BrokenString:
            return "malformed string";
        case Tok::BrokenComment:
            return "unfinished comment";
        case Tok::BrokenInterpDoubleBrace:
            return "'{{', which is invalid (did you mean '\\{'?)";
        case Tok::Unknown: {
            auto byte = static_cast<unsigned char>(token.text.empty() ? 0 : token.text[0]);
            if (byte < 0x80)
                return fmt::format("'{}'", token.text);
            // Decode one UTF-8 sequence to name the character.
            std::uint32_t code = 0;
            std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 0;
            if (length == 0 || token.text.size() < length)
                return "Invalid UTF-8 sequence";
            code = byte & (0x7F >> length);
            for (std::size_t i = 1; i < length; ++i) {
                auto c = static_cast<unsigned char>(token.text[i]);
                if ((c & 0xC0) != 0x80)
                    return "Invalid UTF-8 sequence";
                code = (code << 6) | (c & 0x3F);
            }
            return fmt::format("Unicode character U+{:x}", code);
        }
        default:
            return fmt::format("'{}'", spelling(token.type));
    }
}

Lexer::Lexer(std::string_view source, Arena& arena)
    : begin_(source.data()),
      p_(source.data()),
      end_(source.data() + source.size()),
      lineStart_(source.data()),
      arena_(arena) {}

int Lexer::longBracketLevel() {
    // p_ is at '['
    std::size_t i = 1;
    while (peek(i) == '=')
        ++i;
    if (peek(i) == '[')
        return static_cast<int>(i - 1);
    return i > 1 ? -2 : -1; // -2: '[=' without a second bracket
}

bool Lexer::skipLongBody(int level) {
    while (!atEnd()) {
        char c = *p_;
        if (c == ']') {
            std::size_t i = 1;
            while (peek(i) == '=')
                ++i;
            if (static_cast<int>(i - 1) == level && peek(i) == ']') {
                p_ += i + 1;
                return true;
            }
            p_ += i;
            continue;
        }
        ++p_;
        if (c == '\n')
            newline();
    }
    return false;
}

void Lexer::skipSpaceAndComments(Token& broken) {
    while (!atEnd()) {
        char c = *p_;
        if (c == '\n') {
            ++p_;
            newline();
        } else if (isSpace(c)) {
            ++p_;
        } else if (c == '-' && peek(1) == '-') {
            Position start = position();
            p_ += 2;
            if (peek() == '[') {
                int level = longBracketLevel();
                if (level >= 0) {
                    p_ += static_cast<std::size_t>(level) + 2;
                    if (!skipLongBody(level)) {
                        broken.type = Tok::BrokenComment;
                        broken.location = {start, position()};
                        return;
                    }
                    continue;
                }
            }
            while (!atEnd() && *p_ != '\n')
                ++p_;
        } else {
            return;
        }
    }
}

std::string_view Lexer::unescape(std::string_view raw, bool& malformed, bool interp) {
    (void)interp;
    malformed = false;
    if (raw.find('\\') == std::string_view::npos)
        return raw;
    scratch_.clear();
    std::size_t i = 0;
    const std::size_t n = raw.size();
    while (i < n) {
        char c = raw[i];
        if (c != '\\') {
            scratch_ += c;
            ++i;
            continue;
        }
        if (i + 1 >= n) {
            malformed = true;
            return {};
        }
        char e = raw[i + 1];
        i += 2;
        switch (e) {
            case '\n':
                scratch_ += '\n';
                break;
            case '\r':
                scratch_ += '\n';
                if (i < n && raw[i] == '\n')
                    ++i;
                break;
            case 'a':
                scratch_ += '\a';
                break;
            case 'b':
                scratch_ += '\b';
                break;
            case 'f':
                scratch_ += '\f';
                break;
            case 'n':
                scratch_ += '\n';
                break;
            case 'r':
                scratch_ += '\r';
                break;
            case 't':
                scratch_ += '\t';
                break;
            case 'v':
                scratch_ += '\v';
                break;
            case 'x':
                if (i + 2 > n || !isHex(raw[i]) || !isHex(raw[i + 1])) {
                    malformed = true;
                    return {};
                }
                scratch_ += static_cast<char>(hexValue(raw[i]) * 16 + hexValue(raw[i + 1]));
                i += 2;
                break;
            case 'z':
                while (i < n && isSpace(raw[i]))
                    ++i;
                break;
            case 'u': {
                if (i >= n || raw[i] != '{') {
                    malformed = true;
                    return {};
                }
                ++i;
                std::uint32_t code = 0;
                std::size_t digits = 0;
                while (i < n && raw[i] != '}') {
                    if (!isHex(raw[i]) || digits >= 8) {
                        malformed = true;
                        return {};
                    }
                    code = code * 16 + static_cast<std::uint32_t>(hexValue(raw[i]));
                    ++digits;
                    ++i;
                }
                if (i >= n || digits == 0 || code > 0x10FFFF) {
                    malformed = true;
                    return {};
                }
                ++i; // '}'
                appendUtf8(scratch_, code);
                break;
            }
            default:
                if (isDigit(e)) {
                    int code = e - '0';
                    for (int k = 0; k < 2 && i < n && isDigit(raw[i]); ++k)
                        code = code * 10 + (raw[i++] - '0');
                    if (code > 255) {
                        malformed = true;
                        return {};
                    }
                    scratch_ += static_cast<char>(code);
                } else {
                    scratch_ += e; // \\ \" \' \` \{ and any other character stand for themselves
                }
        }
    }
    return arena_.copyString(scratch_);
}

Token Lexer::readQuoted(Position start, char quote) {
    ++p_; // opening quote
    const char* from = p_;
    while (true) {
        if (atEnd() || *p_ == '\n' || *p_ == '\r') {
            Token t;
            t.type = Tok::BrokenString;
            t.location = {start, position()};
            return t;
        }
        char c = *p_;
        if (c == quote)
            break;
        if (c == '\\') {
            ++p_;
            if (atEnd())
                continue;
            char e = *p_;
            if (e == '\r') {
                ++p_;
                if (peek() == '\n') {
                    ++p_;
                    newline();
                }
            } else if (e == 'z') {
                ++p_;
                while (!atEnd() && isSpace(*p_)) {
                    if (*p_ == '\n') {
                        ++p_;
                        newline();
                    } else {
                        ++p_;
                    }
                }
            } else {
                ++p_;
                if (e == '\n')
                    newline();
            }
            continue;
        }
        ++p_;
    }
    std::string_view raw(from, static_cast<std::size_t>(p_ - from));
    ++p_; // closing quote
    Token t;
    t.type = Tok::String;
    t.location = {start, position()};
    t.text = unescape(raw, t.malformedEscape, false);
    return t;
}

Token Lexer::readLong(Position start, int level) {
    p_ += static_cast<std::size_t>(level) + 2;
    const char* from = p_;
    Token t;
    if (!skipLongBody(level)) {
        t.type = Tok::BrokenString;
        t.location = {start, position()};
        return t;
    }
    std::string_view raw(from, static_cast<std::size_t>(p_ - from) - static_cast<std::size_t>(level) - 2);
    // The first newline right after the opening bracket is not part of the string.
    if (raw.size() >= 2 && raw[0] == '\r' && raw[1] == '\n')
        raw.remove_prefix(2);
    else if (!raw.empty() && raw[0] == '\n')
        raw.remove_prefix(1);
    if (raw.find("\r\n") != std::string_view::npos) {
        scratch_.clear();
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
                continue;
            scratch_ += raw[i];
        }
        raw = arena_.copyString(scratch_);
    }
    t.type = Tok::LongString;
    t.location = {start, position()};
    t.text = raw;
    return t;
}

Token Lexer::readNumber(Position start) {
    const char* from = p_;
    do {
        ++p_;
    } while (isDigit(peek()) || peek() == '.' || peek() == '_');
    if (peek() == 'e' || peek() == 'E') {
        ++p_;
        if (peek() == '+' || peek() == '-')
            ++p_;
    }
    while (isAlpha(peek()) || isDigit(peek()))
        ++p_;
    Token t;
    t.type = Tok::Number;
    t.location = {start, position()};
    t.text = std::string_view(from, static_cast<std::size_t>(p_ - from));
    return t;
}

Token Lexer::readInterpSection(Position start, bool begin) {
    // p_ is at the backtick or the closing brace.
    ++p_;
    const char* from = p_;
    Token t;
    while (true) {
        if (atEnd() || *p_ == '\n' || *p_ == '\r') {
            t.type = Tok::BrokenString;
            t.location = {start, position()};
            return t;
        }
        char c = *p_;
        if (c == '`' || c == '{')
            break;
        if (c == '\\') {
            ++p_;
            if (atEnd())
                continue;
            char e = *p_;
            if (e == 'u' && peek(1) == '{') {
                p_ += 2; // the brace of \u{...} opens no expression
            } else if (e == 'z') {
                ++p_;
                while (!atEnd() && isSpace(*p_)) {
                    if (*p_ == '\n') {
                        ++p_;
                        newline();
                    } else {
                        ++p_;
                    }
                }
            } else {
                ++p_;
                if (e == '\n')
                    newline();
                else if (e == '\r' && peek() == '\n') {
                    ++p_;
                    newline();
                }
            }
            continue;
        }
        ++p_;
    }
    std::string_view raw(from, static_cast<std::size_t>(p_ - from));
    t.text = unescape(raw, t.malformedEscape, true);
    if (*p_ == '`') {
        ++p_;
        t.type = begin ? Tok::InterpSimple : Tok::InterpEnd;
        t.location = {start, position()};
        return t;
    }
    // '{'
    braces_.push_back(Brace::Interp);
    if (peek(1) == '{') {
        p_ += 2;
        t.type = Tok::BrokenInterpDoubleBrace;
        t.location = {start, position()};
        return t;
    }
    ++p_;
    t.type = begin ? Tok::InterpBegin : Tok::InterpMid;
    t.location = {start, position()};
    return t;
}

Token Lexer::next() {
    ++tokens_;
    Token broken;
    skipSpaceAndComments(broken);
    if (broken.type == Tok::BrokenComment)
        return broken;

    Position start = position();
    Token t;
    if (atEnd()) {
        t.type = Tok::Eof;
        t.location = {start, start};
        return t;
    }
    auto symbol = [&](Tok type, std::size_t length) {
        p_ += length;
        Token s;
        s.type = type;
        s.location = {start, position()};
        return s;
    };
    char c = *p_;
    switch (c) {
        case '-':
            if (peek(1) == '>')
                return symbol(Tok::Arrow, 2);
            if (peek(1) == '=')
                return symbol(Tok::SubAssign, 2);
            return symbol(Tok::Minus, 1);
        case '+':
            return peek(1) == '=' ? symbol(Tok::AddAssign, 2) : symbol(Tok::Plus, 1);
        case '*':
            return peek(1) == '=' ? symbol(Tok::MulAssign, 2) : symbol(Tok::Star, 1);
        case '/':
            if (peek(1) == '/')
                return peek(2) == '=' ? symbol(Tok::FloorDivAssign, 3) : symbol(Tok::FloorDiv, 2);
            return peek(1) == '=' ? symbol(Tok::DivAssign, 2) : symbol(Tok::Slash, 1);
        case '%':
            return peek(1) == '=' ? symbol(Tok::ModAssign, 2) : symbol(Tok::Percent, 1);
        case '^':
            return peek(1) == '=' ? symbol(Tok::PowAssign, 2) : symbol(Tok::Caret, 1);
        case '#':
            return symbol(Tok::Hash, 1);
        case '=':
            return peek(1) == '=' ? symbol(Tok::Equal, 2) : symbol(Tok::Assign, 1);
        case '<':
            return peek(1) == '=' ? symbol(Tok::LessEqual, 2) : symbol(Tok::Less, 1);
        case '>':
            return peek(1) == '=' ? symbol(Tok::GreaterEqual, 2) : symbol(Tok::Greater, 1);
        case '~':
            if (peek(1) == '=')
                return symbol(Tok::NotEqual, 2);
            break;
        case '(':
            return symbol(Tok::LeftParen, 1);
        case ')':
            return symbol(Tok::RightParen, 1);
        case '{':
            braces_.push_back(Brace::Normal);
            return symbol(Tok::LeftBrace, 1);
        case '}':
            if (!braces_.empty() && braces_.back() == Brace::Interp) {
                braces_.pop_back();
                return readInterpSection(start, false);
            }
            if (!braces_.empty())
                braces_.pop_back();
            return symbol(Tok::RightBrace, 1);
        case ']':
            return symbol(Tok::RightBracket, 1);
        case ';':
            return symbol(Tok::Semicolon, 1);
        case ',':
            return symbol(Tok::Comma, 1);
        case '?':
            return symbol(Tok::Question, 1);
        case '|':
            return symbol(Tok::Pipe, 1);
        case '&':
            return symbol(Tok::Ampersand, 1);
        case '@':
            return symbol(Tok::At, 1);
        case ':':
            return peek(1) == ':' ? symbol(Tok::DoubleColon, 2) : symbol(Tok::Colon, 1);
        case '.':
            if (peek(1) == '.') {
                if (peek(2) == '.')
                    return symbol(Tok::Dot3, 3);
                if (peek(2) == '=')
                    return symbol(Tok::ConcatAssign, 3);
                return symbol(Tok::Dot2, 2);
            }
            if (isDigit(peek(1)))
                return readNumber(start);
            return symbol(Tok::Dot, 1);
        case '[': {
            int level = longBracketLevel();
            if (level >= 0)
                return readLong(start, level);
            if (level == -2) {
                p_ += 2;
                t.type = Tok::BrokenString;
                t.location = {start, position()};
                return t;
            }
            return symbol(Tok::LeftBracket, 1);
        }
        case '"':
        case '\'':
            return readQuoted(start, c);
        case '`':
            return readInterpSection(start, true);
        default:
            break;
    }
    if (isDigit(c))
        return readNumber(start);
    if (isAlpha(c)) {
        const char* from = p_;
        do {
            ++p_;
        } while (!atEnd() && (isAlpha(*p_) || isDigit(*p_)));
        t.text = std::string_view(from, static_cast<std::size_t>(p_ - from));
        t.type = reservedOrName(t.text);
        t.location = {start, position()};
        return t;
    }
    // A character that starts no token: keep a whole UTF-8 sequence together.
    const char* from = p_;
    auto byte = static_cast<unsigned char>(c);
    std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    for (std::size_t i = 1; i < length; ++i) {
        if (atEnd(i) || (static_cast<unsigned char>(peek(i)) & 0xC0) != 0x80) {
            length = i;
            break;
        }
    }
    p_ += length;
    t.type = Tok::Unknown;
    t.text = std::string_view(from, length);
    t.location = {start, position()};
    return t;
}

} // namespace qor::luau
