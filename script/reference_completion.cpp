#include "script/reference_completion.h"

#include "qor/script/builtin_table.h"

namespace qor::script {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool isNameByte(char c) {
    return isLetter(c) || (c >= '0' && c <= '9');
}

struct OpenCall {
    std::optional<unsigned> builtin;
    std::uint64_t argument = 0;
    std::size_t argumentStart = 0;
};

bool onlyBlanks(std::string_view source, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        if (!isBlank(source[i]))
            return false;
    return true;
}

} // namespace

std::optional<ArgReference> referenceAt(std::string_view source, std::uint64_t cursor, bool offerBare) {
    const std::size_t stop = static_cast<std::size_t>(std::min<std::uint64_t>(cursor, source.size()));
    if (stop == 0)
        return std::nullopt;
    std::string_view lastName;
    std::vector<OpenCall> calls;
    auto argumentKind = [&](const OpenCall& call) -> std::optional<RefKind> {
        if (!call.builtin)
            return std::nullopt;
        return argumentRefKind(*call.builtin, call.argument);
    };
    std::size_t i = 0;
    while (i < stop) {
        char c = source[i];
        if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
            std::size_t lineEnd = source.find('\n', i + 2);
            if (lineEnd == std::string_view::npos)
                lineEnd = source.size();
            if (lineEnd >= stop)
                return std::nullopt;
            i = lineEnd;
            lastName = {};
            continue;
        }
        if (c == '/' && i + 1 < source.size() && source[i + 1] == '*') {
            std::size_t close = source.find("*/", i + 2);
            std::size_t after = close == std::string_view::npos ? source.size() : close + 2;
            if (after > stop)
                return std::nullopt;
            i = after;
            lastName = {};
            continue;
        }
        if (c == '"') {
            const std::size_t quote = i;
            std::size_t j = i + 1;
            bool closed = false;
            while (j < source.size()) {
                char b = source[j];
                if (b == '"') {
                    closed = true;
                    break;
                }
                if (b == '\n')
                    break;
                if (b == '\\' && j + 1 < source.size()) {
                    j += 2;
                    continue;
                }
                ++j;
            }
            const std::size_t end = std::min(j, source.size());
            if (end < stop) {
                i = closed ? end + 1 : end;
                lastName = {};
                continue;
            }
            if (calls.empty() || !onlyBlanks(source, calls.back().argumentStart, quote))
                return std::nullopt;
            std::optional<RefKind> kind = argumentKind(calls.back());
            if (!kind)
                return std::nullopt;
            ArgReference ref;
            ref.builtin = static_cast<std::int32_t>(*calls.back().builtin);
            ref.argument = calls.back().argument;
            ref.kind = *kind;
            ref.inLiteral = true;
            ref.start = quote + 1;
            ref.end = end;
            ref.closed = closed;
            ref.typed = std::string(source.substr(quote + 1, stop - (quote + 1)));
            return ref;
        }
        if (isLetter(c)) {
            std::size_t j = i + 1;
            while (j < source.size() && isNameByte(source[j]))
                ++j;
            lastName = source.substr(i, j - i);
            i = j;
            continue;
        }
        switch (c) {
            case '(':
                calls.push_back(
                    {lastName.empty() ? std::nullopt : std::optional<unsigned>(builtinIndex(lastName)), 0, i + 1});
                lastName = {};
                break;
            case ',':
                if (!calls.empty()) {
                    ++calls.back().argument;
                    calls.back().argumentStart = i + 1;
                }
                lastName = {};
                break;
            case ')':
                if (!calls.empty())
                    calls.pop_back();
                lastName = {};
                break;
            case ';':
            case '{':
            case '}':
                calls.clear();
                lastName = {};
                break;
            default:
                if (!isBlank(c))
                    lastName = {};
                break;
        }
        ++i;
    }
    if (!offerBare || calls.empty() || !onlyBlanks(source, calls.back().argumentStart, stop))
        return std::nullopt;
    std::optional<RefKind> kind = argumentKind(calls.back());
    if (!kind)
        return std::nullopt;
    ArgReference ref;
    ref.builtin = static_cast<std::int32_t>(*calls.back().builtin);
    ref.argument = calls.back().argument;
    ref.kind = *kind;
    ref.start = stop;
    ref.end = stop;
    return ref;
}

std::vector<std::size_t> completionMatches(const ValueSet& list, std::string_view typed, std::size_t limit) {
    std::vector<std::size_t> found;
    const std::string q = asciiLower(typed);
    const std::size_t count = list.entries.size();
    if (q.empty()) {
        for (std::size_t i = 0; i < count && found.size() < limit; ++i)
            if (list.entries[i].name.find('\0') == std::string::npos)
                found.push_back(i);
        return found;
    }
    std::vector<bool> taken(count, false);
    // A name holding a zero byte can't be written as a literal: the compiler
    // refuses it, so it is never offered.
    for (std::size_t i = 0; i < count; ++i)
        taken[i] = list.entries[i].name.find('\0') != std::string::npos;
    auto pass = [&](auto fits) {
        for (std::size_t i = 0; i < count && found.size() < limit; ++i)
            if (!taken[i] && fits(i)) {
                taken[i] = true;
                found.push_back(i);
            }
    };
    pass([&](std::size_t i) { return list.lowerNames[i].starts_with(q); });
    pass([&](std::size_t i) { return list.lowerNames[i].find(q) != std::string::npos; });
    if (q.size() > 1)
        pass([&](std::size_t i) { return list.lowerDetails[i].find(q) != std::string::npos; });
    return found;
}

std::string literalText(std::string_view name) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(name.size());
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (b < 0x20 || b == 0x7F) {
            // Two hex digits always: a digit after the escape stays a digit.
            text += "\\x";
            text += hex[b >> 4];
            text += hex[b & 0xF];
        } else {
            text += c;
        }
    }
    return text;
}

std::string completionText(const ArgReference& reference, std::string_view name) {
    const std::string literal = literalText(name);
    if (reference.inLiteral)
        return literal + (reference.closed ? "" : "\"");
    return "\"" + literal + "\"";
}

} // namespace qor::script
