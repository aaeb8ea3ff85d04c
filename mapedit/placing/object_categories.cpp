#include "mapedit/placing/object_categories.h"

#include "qor/core/format_error.h"
#include "qor/things/thing_type.h"

#include <set>

namespace qor::mapedit {

namespace {

std::string lowerCopy(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string upperCopy(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool isXmlBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

std::string xmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '"':
                out += "&quot;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

std::string xmlUnescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        const std::size_t semi = text.find(';', amp + 1);
        if (semi == std::string_view::npos) {
            // No ";" follows this "&" nor any later one: the rest stands as it is.
            out.append(text.substr(amp));
            break;
        }
        const std::string_view name = text.substr(amp + 1, semi - amp - 1);
        if (name == "amp")
            out.push_back('&');
        else if (name == "lt")
            out.push_back('<');
        else if (name == "gt")
            out.push_back('>');
        else if (name == "quot")
            out.push_back('"');
        else if (name == "apos")
            out.push_back('\'');
        else
            out.append(text.substr(amp, semi - amp + 1));
        i = semi + 1;
    }
    return out;
}

std::string xmlAttribute(std::string_view tag, std::string_view name) {
    const std::string lowTag = lowerCopy(tag);
    const std::string wanted = lowerCopy(name) + "=";
    for (std::size_t at = lowTag.find(wanted); at != std::string::npos; at = lowTag.find(wanted, at + 1)) {
        if (at != 0 && !isXmlBlank(lowTag[at - 1]))
            continue;
        const std::size_t open = at + wanted.size();
        if (open >= tag.size() || (tag[open] != '"' && tag[open] != '\''))
            continue;
        const std::size_t close = tag.find(tag[open], open + 1);
        if (close == std::string_view::npos)
            return {};
        return xmlUnescape(tag.substr(open + 1, close - open - 1));
    }
    return {};
}

std::vector<Category> readCategories(std::string_view text) {
    if (lowerCopy(text).find("<themecategories") == std::string::npos)
        throw FormatError("categories.xml: no ThemeCategories element");
    std::vector<Category> out;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t open = text.find('<', pos);
        if (open == std::string_view::npos)
            break;
        const std::size_t close = text.find('>', open + 1);
        if (close == std::string_view::npos)
            break;
        pos = close + 1;
        const std::string_view tag = text.substr(open + 1, close - open - 1);
        const std::size_t nameEnd = tag.find_first_of("\t\n\r /");
        const std::string name = lowerCopy(tag.substr(0, nameEnd));
        if (name == "category") {
            out.push_back({xmlAttribute(tag, "Name"), {}});
        } else if ((name == "include" || name == "exclude") && !out.empty()) {
            CategoryRule rule;
            rule.include = name == "include";
            rule.kind = upperCopy(xmlAttribute(tag, "Rule"));
            if (!tag.ends_with('/')) {
                const std::size_t end = text.find('<', pos);
                rule.value =
                    xmlUnescape(text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
            }
            out.back().rules.push_back(std::move(rule));
        }
    }
    return out;
}

std::string writeCategories(const std::vector<Category>& categories) {
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ThemeCategories>\n";
    for (const Category& c : categories) {
        out += "  <Category Name=\"" + xmlEscape(c.name) + "\">\n";
        for (const CategoryRule& r : c.rules) {
            const char* tag = r.include ? "Include" : "Exclude";
            out += std::string("    <") + tag + " Rule=\"" + xmlEscape(r.kind) + "\">" + xmlEscape(r.value) + "</" +
                   tag + ">\n";
        }
        out += "  </Category>\n";
    }
    out += "</ThemeCategories>\n";
    return out;
}

bool ruleMatches(std::string_view kind, std::string_view value, const TypePalette::Entry& entry) {
    const std::string_view name = entry.name;
    if (kind == "ANYTHING")
        return true;
    if (kind == "OBJECT_CLASS")
        return !value.empty() && (entry.classBits & things::classBitsFromText(value)) != 0;
    if (kind == "NAME_BEGIN")
        return name.starts_with(value);
    if (kind == "NAME_ENDING")
        return name.ends_with(value);
    if (kind == "NAME_CONTAIN")
        return name.find(value) != std::string_view::npos;
    if (kind == "NAME_EQUAL")
        return name == value;
    return false;
}

std::vector<std::string> categoryMembers(const Category& category, const TypePalette& palette) {
    std::set<std::string> names;
    for (const CategoryRule& rule : category.rules) {
        const std::string kind = upperCopy(rule.kind);
        for (const TypePalette::Entry& e : palette.entries) {
            if (!ruleMatches(kind, rule.value, e))
                continue;
            if (rule.include)
                names.insert(e.name);
            else
                names.erase(e.name);
        }
    }
    return {names.begin(), names.end()};
}

} // namespace qor::mapedit
