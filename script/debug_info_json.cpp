// The JSON text of script debug information: its writer and, side by side,
// its reader with a small JSON parser of its own into the JSON document
// model (qor/json/json_value.h). The parser's looser edges are deliberate:
// the first of two equal keys wins, a \u escape gives one byte (the writer
// escapes byte by byte), and numbers take the general decimal form.

#include "script/debug_info.h"

#include "qor/json/json_value.h"
#include "qor/script/script_types.h"

#include <charconv>
#include <cstdio>
#include <system_error>
#include <unordered_set>

namespace qor::script {

namespace {

// ---- Writing ----

void appendJsonString(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte <= 0x7E) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(byte));
            out += escape;
        }
    }
    out += '"';
}

void appendKey(std::string& out, std::string_view key) {
    out += '"';
    out += key;
    out += "\":";
}

void appendNumber(std::string& out, std::uint32_t n) {
    out += std::to_string(n);
}

void appendTypeName(std::string& out, std::uint8_t code) {
    out += '"';
    out += typeName(static_cast<Type>(code));
    out += '"';
}

void writeVariableJson(std::string& out, const VariableDebugInfo& v) {
    out += '{';
    appendKey(out, "name");
    appendJsonString(out, v.name);
    out += ',';
    appendKey(out, "type");
    appendTypeName(out, v.type);
    out += ',';
    appendKey(out, "symbol");
    appendNumber(out, v.symbol);
    out += ',';
    appendKey(out, "size");
    appendNumber(out, v.size);
    out += ',';
    appendKey(out, "line");
    appendNumber(out, v.line);
    out += ',';
    appendKey(out, "column");
    appendNumber(out, v.column);
    out += '}';
}

void writeFunctionJson(std::string& out, const FunctionDebugInfo& f) {
    out += '{';
    appendKey(out, "name");
    appendJsonString(out, f.name);
    out += ',';
    appendKey(out, "index");
    appendNumber(out, f.index);
    out += ',';
    appendKey(out, "returns");
    appendTypeName(out, f.returns);
    out += ',';
    appendKey(out, "line");
    appendNumber(out, f.line);
    out += ',';
    appendKey(out, "column");
    appendNumber(out, f.column);
    out += ',';
    appendKey(out, "symbols");
    out += '[';
    for (std::size_t k = 0; k < f.symbols.size(); ++k) {
        if (k != 0)
            out += ',';
        writeVariableJson(out, f.symbols[k]);
    }
    out += "],";
    appendKey(out, "lines");
    out += '[';
    for (std::size_t k = 0; k < f.lines.size(); ++k) {
        if (k != 0)
            out += ',';
        const LineEntry& e = f.lines[k];
        out += '[';
        appendNumber(out, e.codeOffset);
        out += ',';
        appendNumber(out, e.line);
        out += ',';
        appendNumber(out, e.column);
        out += ']';
    }
    out += "]}";
}

// ,\n"key":[\n a,\n b] with one record a line.
template <typename T, typename Write>
void appendRecordList(std::string& out, std::string_view key, const std::vector<T>& list, Write write) {
    out += ",\n";
    appendKey(out, key);
    out += '[';
    for (std::size_t i = 0; i < list.size(); ++i) {
        out += i == 0 ? "\n" : ",\n";
        write(out, list[i]);
    }
    out += ']';
}

// ,\n"key":[[a,b,c],[d,e,f]] with every record on the one line.
template <typename T, std::size_t N>
void appendNumberRows(std::string& out, std::string_view key, const std::vector<T>& list,
                      std::uint32_t T::*const (&fields)[N]) {
    out += ",\n";
    appendKey(out, key);
    out += '[';
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i != 0)
            out += ',';
        out += '[';
        for (std::size_t k = 0; k < N; ++k) {
            if (k != 0)
                out += ',';
            appendNumber(out, list[i].*fields[k]);
        }
        out += ']';
    }
    out += ']';
}

constexpr std::uint32_t GlobalInit::*const kGlobalInitFields[] = {
    &GlobalInit::symbol, &GlobalInit::codeStart, &GlobalInit::codeEnd, &GlobalInit::line, &GlobalInit::column};
constexpr std::uint32_t StringPosition::*const kStringPositionFields[] = {&StringPosition::index, &StringPosition::line,
                                                                          &StringPosition::column};
constexpr std::uint32_t LineEntry::*const kLineEntryFields[] = {&LineEntry::codeOffset, &LineEntry::line,
                                                                &LineEntry::column};

// ---- The JSON reader ----

constexpr int kMaxDepth = 64; // what the writer makes nests five levels deep

using qor::json::Kind;
using qor::json::Value;

struct JsonCursor {
    std::size_t size = 0;
    const char* data = nullptr;
    std::size_t position = 0;

    bool atEnd() const { return position >= size; }
    char peek() const { return data[position]; }
    std::size_t remaining() const { return size - position; }
    void skipWhitespace() {
        while (!atEnd()) {
            char c = peek();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                break;
            ++position;
        }
    }
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> parseJsonString(JsonCursor& cur) {
    if (cur.atEnd() || cur.peek() != '"')
        return std::nullopt;
    ++cur.position;
    std::string out;
    for (;;) {
        if (cur.atEnd())
            return std::nullopt;
        char c = cur.peek();
        if (c == '"') {
            ++cur.position;
            return out;
        }
        if (c != '\\' || cur.remaining() < 2) {
            out += c;
            ++cur.position;
            continue;
        }
        char letter = cur.data[cur.position + 1];
        cur.position += 2;
        switch (letter) {
            case 'b':
                out += '\x08';
                break;
            case 'f':
                out += '\x0C';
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
            case 'u': {
                if (cur.remaining() < 4)
                    return std::nullopt;
                unsigned value = 0;
                for (std::size_t k = 0; k < 4; ++k) {
                    int d = hexDigit(cur.data[cur.position + k]);
                    if (d < 0)
                        break;
                    value = value * 16 + static_cast<unsigned>(d);
                }
                out += static_cast<char>(value & 0xFF);
                cur.position += 4;
                break;
            }
            default:
                out += letter;
                break;
        }
    }
}

bool startsWith(const JsonCursor& cur, std::string_view word) {
    return cur.remaining() >= word.size() && std::string_view(cur.data + cur.position, word.size()) == word;
}

std::optional<Value> parseJsonValue(JsonCursor& cur, int depth);

std::optional<Value> parseJsonObject(JsonCursor& cur, int depth) {
    ++cur.position;
    Value v = Value::object();
    std::unordered_set<std::string> keys;
    cur.skipWhitespace();
    if (!cur.atEnd() && cur.peek() == '}') {
        ++cur.position;
    } else {
        for (;;) {
            cur.skipWhitespace();
            std::optional<std::string> key = parseJsonString(cur);
            if (!key)
                return std::nullopt;
            cur.skipWhitespace();
            if (cur.atEnd() || cur.peek() != ':')
                return std::nullopt;
            ++cur.position;
            std::optional<Value> value = parseJsonValue(cur, depth);
            if (!value)
                return std::nullopt;
            if (keys.insert(*key).second) // the first of equal keys stays
                v.members.push_back(qor::json::Member{std::move(*key), std::move(*value)});
            cur.skipWhitespace();
            if (cur.atEnd())
                return std::nullopt;
            char c = cur.peek();
            ++cur.position;
            if (c == '}')
                break;
            if (c != ',')
                return std::nullopt;
        }
    }
    return v;
}

std::optional<Value> parseJsonArray(JsonCursor& cur, int depth) {
    ++cur.position;
    Value v(std::vector<Value>{});
    cur.skipWhitespace();
    if (!cur.atEnd() && cur.peek() == ']') {
        ++cur.position;
    } else {
        for (;;) {
            std::optional<Value> value = parseJsonValue(cur, depth);
            if (!value)
                return std::nullopt;
            v.items.push_back(std::move(*value));
            cur.skipWhitespace();
            if (cur.atEnd())
                return std::nullopt;
            char c = cur.peek();
            ++cur.position;
            if (c == ']')
                break;
            if (c != ',')
                return std::nullopt;
        }
    }
    return v;
}

// `depth` counts the arrays and objects around the value.
std::optional<Value> parseJsonValue(JsonCursor& cur, int depth) {
    cur.skipWhitespace();
    if (cur.atEnd())
        return std::nullopt;
    Value v;
    switch (cur.peek()) {
        case '{':
            if (depth >= kMaxDepth)
                return std::nullopt;
            return parseJsonObject(cur, depth + 1);
        case '[':
            if (depth >= kMaxDepth)
                return std::nullopt;
            return parseJsonArray(cur, depth + 1);
        case '"': {
            std::optional<std::string> s = parseJsonString(cur);
            if (!s)
                return std::nullopt;
            v.kind = Kind::String;
            v.text = std::move(*s);
            return v;
        }
        default:
            break;
    }
    if (startsWith(cur, "true")) {
        v = Value(true);
        cur.position += 4;
    } else if (startsWith(cur, "false")) {
        v = Value(false);
        cur.position += 5;
    } else if (startsWith(cur, "null")) {
        cur.position += 4;
    } else {
        const char* first = cur.data + cur.position;
        double number = 0;
        auto [end, ec] = std::from_chars(first, cur.data + cur.size, number, std::chars_format::general);
        if (ec != std::errc())
            return std::nullopt;
        // Kept as the bytes read, which read back as the same number.
        v.kind = Kind::Number;
        v.text.assign(first, end);
        cur.position += static_cast<std::size_t>(end - first);
    }
    return v;
}

// ---- Reading the records ----

// Truncated toward zero to 64 bits, low 32 bits kept; NaN, a number beyond
// the 64-bit range, a missing member or one that is no number give 0.
std::uint32_t readWord(const Value* v) {
    if (v == nullptr || v->kind != Kind::Number)
        return 0;
    double d = v->number();
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        return 0;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(d)));
}

std::string readName(const Value* v) {
    return v != nullptr && v->kind == Kind::String ? v->text : std::string();
}

std::uint8_t readType(const Value* v, std::uint8_t missing) {
    if (v == nullptr)
        return missing;
    return typeFromName(v->kind == Kind::String ? std::string_view(v->text) : std::string_view());
}

VariableDebugInfo readVariableJson(const Value& v) {
    VariableDebugInfo var;
    if (v.kind != Kind::Object)
        return var;
    var.name = readName(v.find("name"));
    var.type = readType(v.find("type"), 1);
    var.symbol = readWord(v.find("symbol"));
    var.size = readWord(v.find("size"));
    var.line = readWord(v.find("line"));
    var.column = readWord(v.find("column"));
    return var;
}

std::vector<VariableDebugInfo> readVariables(const Value* list) {
    std::vector<VariableDebugInfo> out;
    if (list == nullptr || list->kind != Kind::Array)
        return out;
    out.reserve(list->items.size());
    for (const Value& element : list->items)
        out.push_back(readVariableJson(element));
    return out;
}

// Every element that is an array of exactly N entries becomes one record.
template <typename T, std::size_t N>
std::vector<T> readNumberRows(const Value* list, std::uint32_t T::*const (&fields)[N]) {
    std::vector<T> out;
    if (list == nullptr || list->kind != Kind::Array)
        return out;
    for (const Value& element : list->items) {
        if (element.kind != Kind::Array || element.items.size() != N)
            continue;
        T record;
        for (std::size_t k = 0; k < N; ++k)
            record.*fields[k] = readWord(&element.items[k]);
        out.push_back(record);
    }
    return out;
}

} // namespace

std::string writeDebugInfo(const DebugInfo& info) {
    std::string out = "{";
    appendKey(out, "version");
    out += std::to_string(info.version);
    out += ',';
    appendKey(out, "embeddedSource");
    out += info.embeddedSource ? "true" : "false";
    appendRecordList(out, "globals", info.globals, writeVariableJson);
    if (!info.objectVars.empty())
        appendRecordList(out, "objectVars", info.objectVars, writeVariableJson);
    appendRecordList(out, "functions", info.functions, writeFunctionJson);
    appendNumberRows(out, "globalInits", info.globalInits, kGlobalInitFields);
    appendNumberRows(out, "strings", info.strings, kStringPositionFields);
    out += "}\n";
    return out;
}

std::optional<DebugInfo> readDebugInfo(std::string_view text) {
    JsonCursor cur{text.size(), text.data(), 0};
    std::optional<Value> top = parseJsonValue(cur, 0);
    if (!top || top->kind != Kind::Object)
        return std::nullopt;
    cur.skipWhitespace();
    if (!cur.atEnd())
        return std::nullopt;

    DebugInfo info;
    info.version = static_cast<std::int32_t>(readWord(top->find("version")));
    const Value* embedded = top->find("embeddedSource");
    info.embeddedSource = embedded != nullptr && embedded->kind == Kind::Bool && embedded->flag;
    info.globals = readVariables(top->find("globals"));
    info.objectVars = readVariables(top->find("objectVars"));

    const Value* functions = top->find("functions");
    if (functions != nullptr && functions->kind == Kind::Array) {
        info.functions.reserve(functions->items.size());
        for (const Value& element : functions->items) {
            if (element.kind != Kind::Object)
                return std::nullopt;
            FunctionDebugInfo f;
            f.name = readName(element.find("name"));
            f.index = readWord(element.find("index"));
            f.returns = readType(element.find("returns"), 0);
            f.line = readWord(element.find("line"));
            f.column = readWord(element.find("column"));
            f.symbols = readVariables(element.find("symbols"));
            f.lines = readNumberRows(element.find("lines"), kLineEntryFields);
            info.functions.push_back(std::move(f));
        }
    }
    info.globalInits = readNumberRows(top->find("globalInits"), kGlobalInitFields);
    info.strings = readNumberRows(top->find("strings"), kStringPositionFields);
    return info;
}

} // namespace qor::script
