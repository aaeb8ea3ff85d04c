#include "qor/json/json_reader.h"

#include "qor/json/json_grammar.h"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace qor::json {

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

bool startsWith(const Cursor& c, std::string_view word) {
    return c.remaining() >= word.size() && c.text.substr(c.offset, word.size()) == word;
}

} // namespace

std::string parseString(Cursor& c) {
    using qor::json::GrammarFault;
    c.skipWhiteSpace();
    if (c.atEnd() || c.peek() != '"')
        c.fail("'\"' expected");
    ++c.offset;
    std::string out;
    const qor::json::GrammarResult r = qor::json::readStringBody(c.text, c.offset, out);
    switch (r.fault) {
        case GrammarFault::None:
            return out;
        case GrammarFault::UnclosedString:
        case GrammarFault::UnclosedEscape:
            c.offset = r.at;
            c.fail("a string isn't closed");
        case GrammarFault::ControlByte:
            c.offset = r.at + 1;
            c.fail("a control character in a string (write it as an escape)");
        case GrammarFault::UnknownEscape:
            c.offset = r.at + 1;
            c.fail(std::string("an unknown escape \\") + c.text[r.at]);
        case GrammarFault::BadUnicodeEscape:
        case GrammarFault::BadNumber:
            break;
    }
    c.offset = r.at;
    c.fail("a \\u escape needs four hex digits");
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
        std::string_view token;
        double ignored = 0;
        if (!qor::json::readNumber(c.text, c.offset, token, ignored).ok())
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

} // namespace qor::json
