#include "qor/json/json_reader.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace qor::json {

ParseError::~ParseError() = default;

std::uint64_t lineOf(std::string_view text, std::size_t offset) {
    const std::size_t end = std::min(offset, text.size());
    return static_cast<std::uint64_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n')) +
           1;
}

namespace {

constexpr int kMaxDepth = 64;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

[[noreturn]] void failAt(std::string_view text, std::size_t offset, const std::string& message) {
    const std::size_t end = std::min(offset, text.size());
    const std::uint64_t line = lineOf(text, end);
    ParseError e("line " + std::to_string(line) + ": " + message, "json", end);
    e.setLine(line);
    throw e;
}

// The strict reader's wording.
[[noreturn]] void wordStrictly(std::string_view text, const ReadProblem& p) {
    switch (p.fault) {
        case ReadFault::ValueExpected:
            failAt(text, p.at, "a value expected");
        case ReadFault::Unexpected:
            failAt(text, p.at, std::string("unexpected '") + text[p.at] + "'");
        case ReadFault::KeyExpected:
            failAt(text, p.at, "'\"' expected");
        case ReadFault::ColonExpected:
            failAt(text, p.at, "':' expected");
        case ReadFault::ObjectEnd:
            failAt(text, p.at, "'}' expected");
        case ReadFault::ArrayEnd:
            failAt(text, p.at, "']' expected");
        case ReadFault::TooDeep:
            failAt(text, p.at, "nested deeper than 64");
        case ReadFault::RepeatedKey:
            failAt(text, p.at, "the key \"" + std::string(p.key) + "\" is there twice");
        case ReadFault::BadNumber:
            failAt(text, p.at, "\"" + std::string(p.token) + "\" isn't a number");
        case ReadFault::TextAfter:
            failAt(text, p.at, "more after the value");
        case ReadFault::BadString:
            break;
    }
    const GrammarResult& r = p.string;
    switch (r.fault) {
        case GrammarFault::UnclosedString:
        case GrammarFault::UnclosedEscape:
            failAt(text, r.at, "a string isn't closed");
        case GrammarFault::ControlByte:
            failAt(text, r.at + 1, "a control character in a string (write it as an escape)");
        case GrammarFault::UnknownEscape:
            failAt(text, r.at + 1, std::string("an unknown escape \\") + text[r.at]);
        case GrammarFault::None:
        case GrammarFault::BadUnicodeEscape:
        case GrammarFault::BadNumber:
            break;
    }
    failAt(text, r.at, "a \\u escape needs four hex digits");
}

// The reading position: the text, the offset of the next byte and the rules.
struct Cursor {
    std::string_view text;
    std::size_t offset = 0;
    const ReadRules& rules;

    bool atEnd() const { return offset >= text.size(); }
    char peek() const { return text[offset]; }
    std::size_t remaining() const { return atEnd() ? 0 : text.size() - offset; }
    bool isWhiteSpace(char c) const {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || (rules.formFeedIsSpace && (c == '\v' || c == '\f'));
    }
    void skipWhiteSpace() {
        while (!atEnd() && isWhiteSpace(peek()))
            ++offset;
    }
    bool startsWith(std::string_view word) const {
        return remaining() >= word.size() && text.substr(offset, word.size()) == word;
    }
    [[noreturn]] void fail(ReadProblem p) const {
        if (rules.fail)
            rules.fail(text, p);
        wordStrictly(text, p);
    }
    [[noreturn]] void fail(ReadFault fault) const { fail(ReadProblem{fault, offset, 0, {}, {}, {}}); }
};

std::string parseString(Cursor& c) {
    c.skipWhiteSpace();
    if (c.atEnd() || c.peek() != '"')
        c.fail(ReadFault::KeyExpected);
    ++c.offset;
    std::string out;
    const GrammarResult r = readStringBody(c.text, c.offset, out);
    if (!r.ok())
        c.fail(ReadProblem{ReadFault::BadString, r.at, 0, {}, {}, r});
    return out;
}

Value parseValue(Cursor& c, int depth) {
    if (depth > kMaxDepth)
        c.fail(ReadFault::TooDeep);
    c.skipWhiteSpace();
    if (c.atEnd())
        c.fail(ReadFault::ValueExpected);
    const char first = c.peek();
    if (first == '{') {
        Value object = Value::object();
        ++c.offset;
        c.skipWhiteSpace();
        if (!c.atEnd() && c.peek() == '}') {
            ++c.offset;
            return object;
        }
        // Each key's member, so that a repeat costs one look-up rather than a
        // walk over every member before it.
        std::unordered_map<std::string, std::size_t> keys;
        for (;;) {
            std::string key = parseString(c);
            c.skipWhiteSpace();
            if (c.atEnd() || c.peek() != ':')
                c.fail(ReadProblem{ReadFault::ColonExpected, c.offset, 0, {}, key, {}});
            ++c.offset;
            Value value = parseValue(c, depth + 1);
            const auto [seen, isNew] = keys.try_emplace(key, object.members.size());
            if (isNew)
                object.members.push_back(Member{std::move(key), std::move(value)});
            else if (c.rules.laterKeyWins)
                object.members[seen->second].value = std::move(value);
            else
                c.fail(ReadProblem{ReadFault::RepeatedKey, c.offset, 0, {}, key, {}});
            c.skipWhiteSpace();
            if (!c.atEnd() && c.peek() == ',') {
                ++c.offset;
                continue;
            }
            if (c.atEnd() || c.peek() != '}')
                c.fail(ReadFault::ObjectEnd);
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
                c.fail(ReadFault::ArrayEnd);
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
    if (c.startsWith("true")) {
        c.offset += 4;
        return Value(true);
    }
    if (c.startsWith("false")) {
        c.offset += 5;
        return Value(false);
    }
    if (c.startsWith("null")) {
        c.offset += 4;
        return Value();
    }
    if (first == '-' || isDigit(first)) {
        const std::size_t start = c.offset;
        std::string_view token;
        double ignored = 0;
        const bool read = readNumber(c.text, c.offset, token, ignored).ok();
        if (c.rules.signedNumberRun) {
            // "1-2" is one bad number rather than a number and a stray sign.
            std::size_t end = c.offset;
            while (end < c.text.size() && (isDigit(c.text[end]) || c.text[end] == '+' || c.text[end] == '-' ||
                                           c.text[end] == '.' || c.text[end] == 'e' || c.text[end] == 'E'))
                ++end;
            if (end != c.offset) {
                c.offset = end;
                token = c.text.substr(start, end - start);
                c.fail(ReadProblem{ReadFault::BadNumber, c.offset, start, token, {}, {}});
            }
        }
        if (!read)
            c.fail(ReadProblem{ReadFault::BadNumber, c.offset, start, token, {}, {}});
        Value number;
        number.kind = Kind::Number;
        number.text = token;
        return number;
    }
    c.fail(ReadFault::Unexpected);
}

} // namespace

Value parse(std::string_view text, const ReadRules& rules) {
    Cursor c{text, 0, rules};
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        c.offset = 3;
    Value value = parseValue(c, 0);
    c.skipWhiteSpace();
    if (!c.atEnd())
        c.fail(ReadFault::TextAfter);
    return value;
}

Value parse(std::string_view text) {
    return parse(text, ReadRules{});
}

} // namespace qor::json
