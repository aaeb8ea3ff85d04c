#include "modes/mods/json.h"

#include "qor/json/json_grammar.h"

namespace qor::modes::script::json {

const Value* Value::find(std::string_view key) const {
    if (kind != Object || !object)
        return nullptr;
    auto it = object->find(key);
    return it == object->end() ? nullptr : &it->second;
}

namespace {

bool isSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

struct Parser {
    std::uint64_t size = 0;
    const char* bytes = nullptr;
    std::uint64_t pos = 0;

    [[noreturn]] void fail(const std::string& message, std::uint64_t at) const {
        std::uint64_t line = 1;
        for (std::uint64_t i = 0; i < at && i < size; ++i)
            if (bytes[i] == '\n')
                ++line;
        throw ParseError(message + " (line " + std::to_string(line) + ")");
    }

    void skipSpace() {
        while (pos < size && isSpace(static_cast<unsigned char>(bytes[pos])))
            ++pos;
    }

    bool startsWith(std::string_view word) const {
        return size - pos >= word.size() && std::string_view(bytes + pos, word.size()) == word;
    }

    std::string_view text() const { return std::string_view(bytes, size); }

    std::string string() {
        using qor::json::GrammarFault;
        std::size_t at = pos;
        std::string out;
        const qor::json::GrammarResult r = qor::json::readStringBody(text(), at, out);
        switch (r.fault) {
            case GrammarFault::None:
                pos = at;
                return out;
            case GrammarFault::UnclosedString:
            case GrammarFault::UnclosedEscape:
                fail("a string not closed", size);
            case GrammarFault::ControlByte:
                fail("a control character in a string", r.at + 1);
            case GrammarFault::UnknownEscape:
                fail(std::string("a bad escape \\") + bytes[r.at], r.at + 1);
            case GrammarFault::BadUnicodeEscape:
                if (size - r.escapeDigits < 4)
                    fail("a short \\u escape", size);
                fail("a bad \\u escape", r.at + 1);
            case GrammarFault::BadNumber:
                break;
        }
        fail("a bad string", r.at);
    }

    Value number() {
        const std::uint64_t start = pos;
        std::size_t at = pos;
        std::string_view token;
        Value v;
        v.kind = Value::Number;
        if (!qor::json::readNumber(text(), at, token, v.number).ok())
            fail("a bad number", start);
        pos = at;
        return v;
    }

    Value value(int depth) {
        if (depth == kMaxDepth + 1)
            fail("nested too deep", pos);
        skipSpace();
        if (pos >= size)
            fail("a value missing", size);
        Value v;
        const char c = bytes[pos];
        if (c == '"') {
            ++pos;
            v.kind = Value::String;
            v.text = string();
        } else if (c == '{') {
            ++pos;
            v.kind = Value::Object;
            v.object = std::make_shared<Value::Members>();
            skipSpace();
            if (pos < size && bytes[pos] == '}') {
                ++pos;
                return v;
            }
            for (;;) {
                skipSpace();
                if (pos >= size || bytes[pos] != '"')
                    fail("a key expected", pos);
                ++pos;
                std::string key = string();
                skipSpace();
                if (pos >= size || bytes[pos] != ':')
                    fail("':' expected after \"" + key + "\"", pos);
                ++pos;
                Value member = value(depth + 1);
                (*v.object)[std::move(key)] = std::move(member);
                skipSpace();
                if (pos < size && bytes[pos] == '}') {
                    ++pos;
                    return v;
                }
                if (pos < size && bytes[pos] == ',') {
                    ++pos;
                    continue;
                }
                fail("',' or '}' expected", pos);
            }
        } else if (c == '[') {
            ++pos;
            v.kind = Value::Array;
            v.array = std::make_shared<std::vector<Value>>();
            skipSpace();
            if (pos < size && bytes[pos] == ']') {
                ++pos;
                return v;
            }
            for (;;) {
                v.array->push_back(value(depth + 1));
                skipSpace();
                if (pos < size && bytes[pos] == ']') {
                    ++pos;
                    return v;
                }
                if (pos < size && bytes[pos] == ',') {
                    ++pos;
                    continue;
                }
                fail("',' or ']' expected", pos);
            }
        } else if (startsWith("true")) {
            pos += 4;
            v.kind = Value::Bool;
            v.boolean = true;
        } else if (startsWith("null")) {
            pos += 4;
        } else if (startsWith("false")) {
            pos += 5;
            v.kind = Value::Bool;
        } else if ((c >= '0' && c <= '9') || c == '-') {
            v = number();
        } else {
            fail(std::string("unexpected '") + c + "'", pos);
        }
        return v;
    }
};

} // namespace

Value parse(const char* bytes, std::size_t size) {
    Parser p;
    p.bytes = bytes;
    p.size = size;
    if (size > 2 && static_cast<unsigned char>(bytes[0]) == 0xEF && static_cast<unsigned char>(bytes[1]) == 0xBB &&
        static_cast<unsigned char>(bytes[2]) == 0xBF)
        p.pos = 3;
    Value root = p.value(0);
    p.skipSpace();
    if (p.pos < p.size)
        p.fail("text after the value", p.pos);
    return root;
}

Value parse(std::string_view text) {
    return parse(text.data(), text.size());
}

} // namespace qor::modes::script::json
