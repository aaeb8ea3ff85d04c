#include "modes/mods/json.h"

#include "qor/json/utf8.h"

#include <charconv>
#include <cmath>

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

    std::uint32_t codeUnit() {
        if (size - pos < 4)
            fail("a short \\u escape", size);
        std::uint32_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = qor::json::hexDigitValue(bytes[pos + i]);
            if (digit < 0)
                fail("a bad \\u escape", pos + i + 1);
            unit = unit << 4 | static_cast<std::uint32_t>(digit);
        }
        pos += 4;
        return unit;
    }

    std::string string() {
        std::string out;
        for (;;) {
            if (pos >= size)
                fail("a string not closed", size);
            const unsigned char c = static_cast<unsigned char>(bytes[pos++]);
            if (c == '"')
                return out;
            if (c < 0x20)
                fail("a control character in a string", pos);
            if (c != '\\') {
                out.push_back(static_cast<char>(c));
                continue;
            }
            if (pos >= size)
                fail("a string not closed", size);
            const char e = bytes[pos++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out.push_back(e);
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'u': {
                    std::uint32_t unit = codeUnit();
                    if (qor::json::isHighSurrogate(unit)) {
                        if (size - pos >= 2 && bytes[pos] == '\\' && bytes[pos + 1] == 'u') {
                            pos += 2;
                            const std::uint32_t low = codeUnit();
                            unit = qor::json::isLowSurrogate(low) ? qor::json::joinSurrogates(unit, low)
                                                                  : qor::json::kReplacementCharacter;
                        } else {
                            unit = qor::json::kReplacementCharacter;
                        }
                    } else if (qor::json::isLowSurrogate(unit)) {
                        unit = qor::json::kReplacementCharacter;
                    }
                    qor::json::appendUtf8(out, unit);
                    break;
                }
                default:
                    fail(std::string("a bad escape \\") + e, pos);
            }
        }
    }

    Value number() {
        const std::uint64_t start = pos;
        while (pos < size) {
            const char c = bytes[pos];
            if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E')
                ++pos;
            else
                break;
        }
        Value v;
        v.kind = Value::Number;
        const char* first = bytes + start;
        const char* last = bytes + pos;
        const auto [end, ec] = std::from_chars(first, last, v.number, std::chars_format::general);
        if (ec != std::errc() || end != last || !std::isfinite(v.number))
            fail("a bad number", start);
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
