#include "qor/json/json_text.h"

#include "qor/core/format_error.h"
#include "qor/json/json_grammar.h"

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

// A \u escape, pos just past the u; too few bytes left for the four digits
// is placed where they start.
void readUnicodeEscape(Reader& r, std::string& out) {
    std::size_t pos = r.pos;
    const GrammarResult read = json::readUnicodeEscape(r.text, pos, out);
    if (!read.ok()) {
        r.pos = r.text.size() - read.escapeDigits < 4 ? read.escapeDigits : read.at;
        r.fail("bad escape");
    }
    r.pos = pos;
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
        if (e == 'u') {
            readUnicodeEscape(r, out);
            continue;
        }
        // Any other escaped byte stands for itself: sidecars written before
        // the strict grammar hold such escapes and must still read.
        const char byte = escapedByte(e);
        out += byte != 0 ? byte : e;
    }
}

std::string_view readValue(Reader& reader) {
    return readValueAt(reader, 0);
}

} // namespace qor::json
