#include "qor/json/json_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

namespace qor::json {
namespace {

constexpr std::size_t kLineWidth = 110;

bool isContainer(const Value& v) {
    return v.kind == Kind::Array || v.kind == Kind::Object;
}

bool holdsContainer(const Value& array) {
    return array.kind == Kind::Array && std::any_of(array.items.begin(), array.items.end(), isContainer);
}

// Whether an element of a multi-line array may stand on one line by its shape:
// no array of containers, no object with a member that would need lines.
bool flatEnough(const Value& v) {
    if (holdsContainer(v))
        return false;
    if (v.kind == Kind::Object)
        return std::none_of(v.members.begin(), v.members.end(),
                            [](const Member& m) { return m.value.kind == Kind::Object || holdsContainer(m.value); });
    return true;
}

} // namespace

void writeString(std::string& out, std::string_view bytes) {
    out += '"';
    for (const char c : bytes) {
        switch (c) {
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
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
                if (static_cast<unsigned char>(c) < 32)
                    out += fmt::format("\\u{:04x}", static_cast<unsigned char>(c));
                else
                    out += c;
        }
    }
    out += '"';
}

void writeCompact(std::string& out, const Value& v) {
    switch (v.kind) {
        case Kind::Null:
            out += "null";
            break;
        case Kind::Bool:
            out += v.flag ? "true" : "false";
            break;
        case Kind::Number:
            out += v.text.empty() ? std::string_view("0") : std::string_view(v.text);
            break;
        case Kind::String:
            writeString(out, v.text);
            break;
        case Kind::Array:
            out += '[';
            for (std::size_t i = 0; i < v.items.size(); ++i) {
                if (i)
                    out += ", ";
                writeCompact(out, v.items[i]);
            }
            out += ']';
            break;
        case Kind::Object:
            if (v.members.empty()) {
                out += "{}";
                break;
            }
            out += "{ ";
            for (std::size_t i = 0; i < v.members.size(); ++i) {
                if (i)
                    out += ", ";
                writeString(out, v.members[i].key);
                out += ": ";
                writeCompact(out, v.members[i].value);
            }
            out += " }";
            break;
    }
}

void writeIndented(std::string& out, const Value& v, std::size_t indent) {
    const std::string inner(indent + 2, ' ');
    if (v.kind == Kind::Object && !v.members.empty()) {
        out += "{\n";
        for (std::size_t i = 0; i < v.members.size(); ++i) {
            out += inner;
            writeString(out, v.members[i].key);
            out += ": ";
            writeIndented(out, v.members[i].value, indent + 2);
            out += i + 1 < v.members.size() ? ",\n" : "\n";
        }
        out.append(indent, ' ');
        out += '}';
        return;
    }
    if (v.kind == Kind::Array && !v.items.empty()) {
        std::string compact;
        writeCompact(compact, v);
        if (!holdsContainer(v) && compact.size() + indent <= kLineWidth) {
            out += compact;
            return;
        }
        out += "[\n";
        for (std::size_t i = 0; i < v.items.size(); ++i) {
            const Value& item = v.items[i];
            out += inner;
            std::string itemCompact;
            writeCompact(itemCompact, item);
            if (flatEnough(item) && itemCompact.size() + indent + 2 <= kLineWidth)
                out += itemCompact;
            else
                writeIndented(out, item, indent + 2);
            out += i + 1 < v.items.size() ? ",\n" : "\n";
        }
        out.append(indent, ' ');
        out += ']';
        return;
    }
    writeCompact(out, v);
}

std::string write(const Value& value) {
    std::string out;
    writeIndented(out, value, 0);
    out += '\n';
    return out;
}

} // namespace qor::json
