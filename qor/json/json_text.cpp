#include "qor/json/json_text.h"

#include "qor/core/format_error.h"
#include "qor/json/utf8.h"

#include <fmt/format.h>

namespace qor::json {
namespace {

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isTokenByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
}

// Reads the four hexadecimal digits of a \u escape; pos is just past the u.
std::uint32_t readCodeUnit(Reader& r) {
    if (r.text.size() - r.pos < 4)
        r.fail("bad escape");
    std::uint32_t unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexDigitValue(r.peek());
        if (digit < 0)
            r.fail("bad escape");
        unit = unit * 16 + static_cast<std::uint32_t>(digit);
        ++r.pos;
    }
    return unit;
}

// True when a \u escape of a low surrogate starts at pos.
bool lowSurrogateEscapeFollows(const Reader& r) {
    if (r.text.size() - r.pos < 6 || r.text[r.pos] != '\\' || r.text[r.pos + 1] != 'u')
        return false;
    std::uint32_t unit = 0;
    for (std::uint64_t i = r.pos + 2; i < r.pos + 6; ++i) {
        const int digit = hexDigitValue(r.text[i]);
        if (digit < 0)
            return false;
        unit = unit * 16 + static_cast<std::uint32_t>(digit);
    }
    return isLowSurrogate(unit);
}

void readUnicodeEscape(Reader& r, std::string& out) {
    const std::uint32_t unit = readCodeUnit(r);
    if (isHighSurrogate(unit)) {
        // A partner that is not a low surrogate is left to be read on its own.
        if (lowSurrogateEscapeFollows(r)) {
            r.pos += 2;
            appendUtf8(out, joinSurrogates(unit, readCodeUnit(r)));
        } else {
            appendUtf8(out, kReplacementCharacter);
        }
    } else if (isLowSurrogate(unit)) {
        appendUtf8(out, kReplacementCharacter);
    } else {
        appendUtf8(out, unit);
    }
}

std::string_view readValueAt(Reader& r, int depth) {
    r.skipWhiteSpace();
    if (r.atEnd())
        r.fail("expected a value");
    const std::uint64_t start = r.pos;
    const char first = r.peek();
    if (first == '"') {
        readString(r);
    } else if (first == '{' || first == '[') {
        if (depth >= kMaxNesting)
            r.fail("nested too deeply");
        const char close = first == '{' ? '}' : ']';
        ++r.pos;
        r.skipWhiteSpace();
        if (!r.atEnd() && r.peek() == close) {
            ++r.pos;
        } else {
            for (;;) {
                if (first == '{') {
                    readString(r);
                    r.skipWhiteSpace();
                    if (r.atEnd() || r.peek() != ':')
                        r.fail("expected ':'");
                    ++r.pos;
                }
                readValueAt(r, depth + 1);
                r.skipWhiteSpace();
                if (r.atEnd())
                    r.fail("expected ','");
                if (r.peek() == close) {
                    ++r.pos;
                    break;
                }
                if (r.peek() != ',')
                    r.fail("expected ','");
                ++r.pos;
            }
        }
    } else {
        while (!r.atEnd() && isTokenByte(r.peek()))
            ++r.pos;
        if (r.pos == start)
            r.fail("unexpected character");
    }
    return r.text.substr(start, r.pos - start);
}

} // namespace

void Reader::fail(const char* message) const {
    throw FormatError(fmt::format("sidecar: {} at {}", message, pos));
}

void Reader::skipWhiteSpace() {
    while (!atEnd() && isWhiteSpace(peek()))
        ++pos;
}

std::string quote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                if (byte < 32)
                    out += fmt::format("\\u{:04x}", byte);
                else
                    out += c;
        }
    }
    out += '"';
    return out;
}

std::string readString(Reader& r) {
    r.skipWhiteSpace();
    if (r.atEnd() || r.peek() != '"')
        r.fail("expected a string");
    ++r.pos;
    std::string out;
    for (;;) {
        if (r.atEnd())
            r.fail("unterminated string");
        const char c = r.text[r.pos++];
        if (c == '"')
            return out;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (r.atEnd())
            r.fail("bad escape");
        const char e = r.text[r.pos++];
        switch (e) {
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u':
                readUnicodeEscape(r, out);
                break;
            default:
                out += e;
                break; // any other escaped byte stands for itself
        }
    }
}

std::string_view readValue(Reader& reader) {
    return readValueAt(reader, 0);
}

} // namespace qor::json
