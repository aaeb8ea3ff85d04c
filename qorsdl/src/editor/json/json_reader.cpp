#include "qorsdl/src/editor/json/json_reader.h"

#include "qor/json/utf8.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <unordered_set>

namespace qorsdl::editor::json {

ParseError::~ParseError() = default;

namespace {

constexpr int kMaxDepth = 64;

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

// The reading position: the text and the offset of the next byte.
struct Cursor {
    std::string_view text;
    std::size_t offset = 0;

    bool atEnd() const { return offset >= text.size(); }
    char peek() const { return text[offset]; }
    std::size_t remaining() const { return atEnd() ? 0 : text.size() - offset; }
    void skipWhiteSpace() {
        while (!atEnd() && isWhiteSpace(peek()))
            ++offset;
    }
    // Throws ParseError naming the line of the offset.
    [[noreturn]] void fail(const std::string& message) const {
        const std::size_t end = std::min(offset, text.size());
        const auto lineFeeds = std::count(text.begin(), text.begin() + end, '\n');
        const auto line = static_cast<std::uint64_t>(lineFeeds + 1);
        ParseError e("line " + std::to_string(line) + ": " + message, "json", end);
        e.setLine(line);
        throw e;
    }
};

namespace {

std::uint32_t readCodeUnit(Cursor& c) {
    std::uint32_t unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = c.atEnd() ? -1 : qor::json::hexDigitValue(c.peek());
        if (digit < 0)
            c.fail("a \\u escape needs four hex digits");
        unit = unit * 16 + static_cast<std::uint32_t>(digit);
        ++c.offset;
    }
    return unit;
}

// A \u escape, the cursor just past the u.
void readUnicodeEscape(Cursor& c, std::string& out) {
    using namespace qor::json;
    const std::uint32_t unit = readCodeUnit(c);
    if (isHighSurrogate(unit)) {
        if (c.remaining() >= 2 && c.text[c.offset] == '\\' && c.text[c.offset + 1] == 'u') {
            c.offset += 2;
            const std::uint32_t low = readCodeUnit(c);
            appendUtf8(out, isLowSurrogate(low) ? joinSurrogates(unit, low) : kReplacementCharacter);
        } else {
            appendUtf8(out, kReplacementCharacter);
        }
    } else if (isLowSurrogate(unit)) {
        appendUtf8(out, kReplacementCharacter);
    } else {
        appendUtf8(out, unit);
    }
}

bool startsWith(const Cursor& c, std::string_view word) {
    return c.remaining() >= word.size() && c.text.substr(c.offset, word.size()) == word;
}

} // namespace

std::string parseString(Cursor& c) {
    c.skipWhiteSpace();
    if (c.atEnd() || c.peek() != '"')
        c.fail("'\"' expected");
    ++c.offset;
    std::string out;
    for (;;) {
        if (c.atEnd())
            c.fail("a string isn't closed");
        const char ch = c.text[c.offset++];
        if (ch == '"')
            return out;
        if (static_cast<unsigned char>(ch) < 32)
            c.fail("a control character in a string (write it as an escape)");
        if (ch != '\\') {
            out += ch;
            continue;
        }
        if (c.atEnd())
            c.fail("a string isn't closed");
        const char e = c.text[c.offset++];
        switch (e) {
            case '"':
            case '/':
            case '\\':
                out += e;
                break;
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
                readUnicodeEscape(c, out);
                break;
            default:
                c.fail(std::string("an unknown escape \\") + e);
        }
    }
}

Value parseValue(Cursor& c, int depth) {
    if (depth > kMaxDepth)
        c.fail("nested deeper than 64");
    c.skipWhiteSpace();
    if (c.atEnd())
        c.fail("a value expected");
    const char first = c.peek();
    if (first == '{') {
        Value object = Value::object();
        ++c.offset;
        c.skipWhiteSpace();
        if (!c.atEnd() && c.peek() == '}') {
            ++c.offset;
            return object;
        }
        // The keys seen so far, so that a duplicate costs one look-up rather
        // than a walk over every member before it.
        std::unordered_set<std::string> keys;
        for (;;) {
            std::string key = parseString(c);
            c.skipWhiteSpace();
            if (c.atEnd() || c.peek() != ':')
                c.fail("':' expected");
            ++c.offset;
            Value value = parseValue(c, depth + 1);
            if (!keys.insert(key).second)
                c.fail("the key \"" + key + "\" is there twice");
            object.members.push_back(Member{std::move(key), std::move(value)});
            c.skipWhiteSpace();
            if (!c.atEnd() && c.peek() == ',') {
                ++c.offset;
                continue;
            }
            if (c.atEnd() || c.peek() != '}')
                c.fail("'}' expected");
            ++c.offset;
            return object;
        }
    }
    if (first == '[') {
        Value array(std::vector<Value>{});
        ++c.offset;
        c.skipWhiteSpace();
        if (!c.atEnd() && c.peek() == ']') {
            ++c.offset;
            return array;
        }
        for (;;) {
            array.items.push_back(parseValue(c, depth + 1));
            c.skipWhiteSpace();
            if (!c.atEnd() && c.peek() == ',') {
                ++c.offset;
                continue;
            }
            if (c.atEnd() || c.peek() != ']')
                c.fail("']' expected");
            ++c.offset;
            return array;
        }
    }
    if (first == '"') {
        Value string;
        string.kind = Kind::String;
        string.text = parseString(c);
        return string;
    }
    // The words are matched without looking at the byte after them: the caller
    // rejects whatever follows.
    if (startsWith(c, "true")) {
        c.offset += 4;
        return Value(true);
    }
    if (startsWith(c, "false")) {
        c.offset += 5;
        return Value(false);
    }
    if (startsWith(c, "null")) {
        c.offset += 4;
        return Value();
    }
    if (first == '-' || isDigit(first)) {
        const std::size_t start = c.offset;
        if (first == '-')
            ++c.offset;
        while (!c.atEnd()) {
            const char ch = c.peek();
            const bool afterExponent = c.offset > start && (c.text[c.offset - 1] == 'e' || c.text[c.offset - 1] == 'E');
            if (isDigit(ch) || ch == '.' || ch == 'e' || ch == 'E' || ((ch == '+' || ch == '-') && afterExponent))
                ++c.offset;
            else
                break;
        }
        const std::string_view token = c.text.substr(start, c.offset - start);
        double ignored = 0;
        const char* end = token.data() + token.size();
        const auto result = std::from_chars(token.data(), end, ignored, std::chars_format::general);
        if (result.ec != std::errc() || result.ptr != end)
            c.fail("\"" + std::string(token) + "\" isn't a number");
        Value number;
        number.kind = Kind::Number;
        number.text = token;
        return number;
    }
    c.fail(std::string("unexpected '") + first + "'");
}

Value parse(std::string_view text) {
    Cursor c{text, 0};
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        c.offset = 3;
    Value value = parseValue(c, 0);
    c.skipWhiteSpace();
    if (!c.atEnd())
        c.fail("more after the value");
    return value;
}

} // namespace qorsdl::editor::json
