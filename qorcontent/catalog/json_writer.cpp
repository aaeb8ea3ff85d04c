#include "qorcontent/catalog/json_writer.h"

#include <fmt/format.h>

namespace videotools {

namespace {

// The length of the valid UTF-8 sequence at text[i], or 0 when there is none
// (overlong forms, surrogates and code points past U+10FFFF are not valid).
std::size_t utf8Length(std::string_view text, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = at(i);
    std::size_t length = 0;
    std::uint32_t min = 0;
    std::uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        min = 0x80;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        min = 0x800;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        min = 0x10000;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((at(i + k) & 0xC0u) != 0x80u)
            return 0;
        code = (code << 6) | (at(i + k) & 0x3Fu);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

void JsonWriter::beforeValue() {
    if (afterKey) {
        afterKey = false;
        return;
    }
    if (stack.empty())
        return;
    if (!stack.back()[1])
        out += ',';
    stack.back()[1] = 0;
    out += '\n';
    out.append(stack.size() * 2, ' ');
}

void JsonWriter::open(char c) {
    beforeValue();
    out += c;
    stack.push_back({c == '{' ? '}' : ']', 1});
}

void JsonWriter::close(char c) {
    const bool hadElement = !stack.empty() && !stack.back()[1];
    if (!stack.empty())
        stack.pop_back();
    if (hadElement) {
        out += '\n';
        out.append(stack.size() * 2, ' ');
    }
    out += c;
}

void JsonWriter::key(std::string_view name) {
    beforeValue();
    string(name);
    out += ": ";
    afterKey = true;
}

void JsonWriter::string(std::string_view text) {
    out += '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        switch (byte) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            default:
                break;
        }
        if (byte >= 0x80) {
            if (const std::size_t length = utf8Length(text, i)) {
                out.append(text.substr(i, length));
                i += length - 1;
                continue;
            }
        }
        if (byte < 0x20 || byte >= 0x80)
            out += fmt::format("\\u{:04x}", byte);
        else
            out += static_cast<char>(byte);
    }
    out += '"';
}

void JsonWriter::field(std::string_view name, std::string_view text) {
    key(name);
    beforeValue();
    string(text);
}

void JsonWriter::field(std::string_view name, std::int32_t number) {
    key(name);
    literal(std::to_string(number));
}

void JsonWriter::literal(std::string_view text) {
    beforeValue();
    out += text;
}

} // namespace videotools
