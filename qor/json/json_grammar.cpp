#include "qor/json/json_grammar.h"

#include "qor/json/utf8.h"

#include <charconv>
#include <cmath>

namespace qor::json {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the four hex digits of a \u escape at pos into unit.
GrammarResult readCodeUnit(std::string_view text, std::size_t& pos, std::uint32_t& unit) {
    const std::size_t digits = pos;
    unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = pos < text.size() ? hexDigitValue(text[pos]) : -1;
        if (digit < 0)
            return {GrammarFault::BadUnicodeEscape, pos, digits};
        unit = unit * 16 + static_cast<std::uint32_t>(digit);
        ++pos;
    }
    return {};
}

} // namespace

char escapedByte(char letter) {
    switch (letter) {
        case '"':
        case '/':
        case '\\':
            return letter;
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        default:
            return 0;
    }
}

GrammarResult readUnicodeEscape(std::string_view text, std::size_t& pos, std::string& out) {
    std::uint32_t unit = 0;
    if (GrammarResult r = readCodeUnit(text, pos, unit); !r.ok())
        return r;
    if (isHighSurrogate(unit)) {
        // A high surrogate takes the \u escape right after it as its partner:
        // one that is no low surrogate is consumed with it into one U+FFFD.
        if (text.size() - pos >= 2 && text[pos] == '\\' && text[pos + 1] == 'u') {
            pos += 2;
            std::uint32_t low = 0;
            if (GrammarResult r = readCodeUnit(text, pos, low); !r.ok())
                return r;
            appendUtf8(out, isLowSurrogate(low) ? joinSurrogates(unit, low) : kReplacementCharacter);
        } else {
            appendUtf8(out, kReplacementCharacter);
        }
    } else if (isLowSurrogate(unit)) {
        appendUtf8(out, kReplacementCharacter);
    } else {
        appendUtf8(out, unit);
    }
    return {};
}

GrammarResult readStringBody(std::string_view text, std::size_t& pos, std::string& out) {
    for (;;) {
        if (pos >= text.size())
            return {GrammarFault::UnclosedString, text.size()};
        const char c = text[pos];
        if (c == '"') {
            ++pos;
            return {};
        }
        if (static_cast<unsigned char>(c) < 32)
            return {GrammarFault::ControlByte, pos};
        ++pos;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (pos >= text.size())
            return {GrammarFault::UnclosedEscape, text.size()};
        const char e = text[pos++];
        if (e == 'u') {
            if (GrammarResult r = readUnicodeEscape(text, pos, out); !r.ok())
                return r;
            continue;
        }
        const char byte = escapedByte(e);
        if (byte == 0)
            return {GrammarFault::UnknownEscape, pos - 1};
        out += byte;
    }
}

GrammarResult readNumber(std::string_view text, std::size_t& pos, std::string_view& token, double& value) {
    const std::size_t start = pos;
    if (pos < text.size() && text[pos] == '-')
        ++pos;
    while (pos < text.size()) {
        const char c = text[pos];
        const bool afterExponent = pos > start && (text[pos - 1] == 'e' || text[pos - 1] == 'E');
        if (isDigit(c) || c == '.' || c == 'e' || c == 'E' || ((c == '+' || c == '-') && afterExponent))
            ++pos;
        else
            break;
    }
    token = text.substr(start, pos - start);
    value = 0;
    const char* end = token.data() + token.size();
    const auto result = std::from_chars(token.data(), end, value, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value))
        return {GrammarFault::BadNumber, start};
    return {};
}

} // namespace qor::json
