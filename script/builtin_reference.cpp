#include "script/builtin_reference.h"

#include "qor/script/builtin_table.h"
#include "qor/script/script_types.h"
#include "script/builtin_doc_texts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <map>

namespace qor::script {

namespace {

constexpr std::array<std::string_view, 5> kSections = {"description", "params", "returns", "edge", "example"};
constexpr std::array<std::string_view, 4> kKeys = {"proto", "category", "related", "short"};
constexpr std::array<std::string_view, 23> kCategories = {
    "walls",  "timers",  "objects",  "waypoints", "groups",  "movement", "creatures", "inventory",
    "combat", "health",  "spells",   "enchants",  "owners",  "sound",    "messages",  "dialog",
    "quest",  "players", "triggers", "math",      "strings", "game",     "unused"};

bool isSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t lf = text.find('\n', start);
        std::size_t end = lf == std::string_view::npos ? text.size() : lf;
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (lf == std::string_view::npos)
            break;
        start = lf + 1;
    }
    return lines;
}

std::vector<std::string> commaList(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = text.find(',', start);
        std::string_view piece = trim(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
        if (!piece.empty())
            out.emplace_back(piece);
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return out;
}

template <std::size_t N>
bool oneOf(const std::array<std::string_view, N>& list, std::string_view s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// The builtin bearing exactly this name (not an older placeholder name).
std::optional<unsigned> exactBuiltin(std::string_view name) {
    std::optional<unsigned> index = builtinIndex(name);
    if (index && builtinAt(*index).name == name)
        return index;
    return std::nullopt;
}

std::int32_t readNumber(std::string_view field) {
    std::string s(field);
    long v = std::strtol(s.c_str(), nullptr, 10);
    return static_cast<std::int32_t>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
}

std::string paragraphs(const std::vector<std::string_view>& lines) {
    std::string text;
    bool afterText = false;
    bool blank = false;
    for (std::string_view raw : lines) {
        std::string_view t = trim(raw);
        if (t.empty()) {
            blank = true;
            afterText = false;
            continue;
        }
        if (!t.starts_with("- ") && afterText) {
            text += ' ';
        } else if (!text.empty()) {
            text += blank ? "\n\n" : "\n";
        }
        text += t;
        blank = false;
        afterText = true;
    }
    return text;
}

std::string exampleText(const std::vector<std::string_view>& lines) {
    std::size_t first = 0, last = lines.size();
    while (first < last && trim(lines[first]).empty())
        ++first;
    while (last > first && trim(lines[last - 1]).empty())
        --last;
    std::string text;
    for (std::size_t i = first; i < last; ++i) {
        if (i > first)
            text += '\n';
        text += lines[i];
    }
    return text;
}

struct RawEntry {
    std::string name;
    std::size_t line = 0;
    std::map<std::string, std::string, std::less<>> keys;
    std::vector<std::pair<std::string, std::vector<std::string_view>>> sections;

    std::vector<std::string_view>* section(std::string_view n) {
        for (auto& s : sections)
            if (s.first == n)
                return &s.second;
        return nullptr;
    }
    std::string key(std::string_view k) const {
        auto it = keys.find(k);
        return it == keys.end() ? std::string() : it->second;
    }
};

std::string quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

} // namespace

ParsedProto parseProto(std::string_view text) {
    ParsedProto p;
    text = trim(text);
    if (text.empty())
        return p;
    std::size_t open = text.find('(');
    std::size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return p;
    if (!trim(text.substr(close + 1)).empty())
        return p;
    std::string_view head = trim(text.substr(0, open));
    std::size_t blank = head.find(' ');
    if (head.empty() || blank == std::string_view::npos)
        return p;
    p.resultType = std::string(trim(head.substr(0, blank)));
    p.name = std::string(trim(head.substr(blank + 1)));
    std::string_view list = trim(text.substr(open + 1, close - open - 1));
    if (!list.empty()) {
        for (const std::string& piece : commaList(list)) {
            std::size_t b = piece.find(' ');
            if (b == std::string::npos)
                p.params.emplace_back(piece, std::string());
            else
                p.params.emplace_back(std::string(trim(std::string_view(piece).substr(0, b))),
                                      std::string(trim(std::string_view(piece).substr(b + 1))));
        }
    }
    p.ok = true;
    return p;
}

std::string formatProto(std::string_view resultType, std::string_view name, const std::vector<std::string>& parts) {
    std::string s = std::string(resultType) + " " + std::string(name) + "(";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            s += ", ";
        s += parts[i];
    }
    return s + ")";
}

std::string protoTypesOnly(std::string_view text) {
    ParsedProto p = parseProto(text);
    if (!p.ok)
        return std::string(text);
    std::vector<std::string> types;
    for (const auto& param : p.params)
        types.push_back(param.first);
    return formatProto(p.resultType, p.name, types);
}

std::string compilerProto(unsigned index) {
    const Builtin& b = builtinAt(index);
    std::vector<std::string> types;
    for (Type t : b.arguments)
        types.emplace_back(typeName(t));
    return formatProto(typeName(b.result), b.name, types);
}

BuiltinReference readBuiltinReference(std::string_view docsText, std::string_view usageText) {
    BuiltinReference ref;
    ref.docs.resize(kBuiltinCount);
    auto lineProblem = [&](std::size_t line, std::string text) {
        ref.problems.push_back("builtin_docs.txt:" + std::to_string(line) + ": " + text);
    };

    std::vector<RawEntry> entries;
    std::string current; // section name; empty in the key area
    std::vector<std::string_view> lines = splitLines(docsText);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t n = i + 1;
        std::string_view line = lines[i];
        std::string_view t = trim(line);
        if (line.substr(0, 3) == "== ") {
            entries.push_back({std::string(trim(line.substr(3))), n, {}, {}});
            current.clear();
            continue;
        }
        if (entries.empty()) {
            if (!t.empty() && !line.starts_with("#"))
                lineProblem(n, "text before the first entry");
            continue;
        }
        RawEntry& e = entries.back();
        if (!line.empty() && line[0] == '[' && t.size() >= 2 && t.back() == ']') {
            current = std::string(t.substr(1, t.size() - 2));
            if (!oneOf(kSections, current))
                lineProblem(n, "unknown section [" + current + "]");
            if (e.section(current) != nullptr)
                lineProblem(n, "[" + current + "] twice");
            else
                e.sections.emplace_back(current, std::vector<std::string_view>());
            continue;
        }
        if (!current.empty()) {
            e.section(current)->push_back(line);
            continue;
        }
        if (t.empty())
            continue;
        std::size_t colon = t.find(':');
        if (colon == std::string_view::npos) {
            lineProblem(n, "expected key: value");
            continue;
        }
        std::string key(trim(t.substr(0, colon)));
        if (!oneOf(kKeys, key))
            lineProblem(n, "unknown key " + key);
        e.keys[key] = std::string(trim(t.substr(colon + 1)));
    }

    for (RawEntry& e : entries) {
        auto problem = [&](std::string text) { lineProblem(e.line, std::move(text)); };
        std::optional<unsigned> index = exactBuiltin(e.name);
        if (!index) {
            problem("no builtin " + e.name);
            continue;
        }
        BuiltinDoc& doc = ref.docs[*index];
        if (!doc.name.empty()) {
            problem(e.name + " documented twice");
            continue;
        }
        doc.id = *index;
        doc.name = e.name;
        doc.proto = e.key("proto");
        doc.category = e.key("category");
        doc.shortText = e.key("short");
        doc.related = commaList(e.key("related"));
        auto sectionLines = [&](std::string_view s) {
            if (std::vector<std::string_view>* lines_ = e.section(s))
                return *lines_;
            problem(e.name + " has no [" + std::string(s) + "]");
            return std::vector<std::string_view>();
        };
        doc.description = paragraphs(sectionLines("description"));
        doc.returns = paragraphs(sectionLines("returns"));
        doc.edge = paragraphs(sectionLines("edge"));
        doc.example = exampleText(sectionLines("example"));

        ParsedProto proto = parseProto(doc.proto);
        if (proto.ok && proto.name == e.name) {
            if (protoTypesOnly(doc.proto) != compilerProto(*index))
                problem(e.name + ": proto " + quoted(doc.proto) + " isn't the compiler's " + compilerProto(*index));
        } else {
            problem(e.name + ": bad proto " + quoted(doc.proto));
        }

        std::vector<std::pair<std::string, std::string>> described;
        for (std::string_view raw : sectionLines("params")) {
            std::string_view t = trim(raw);
            if (t.empty())
                continue;
            if (t.starts_with("- ")) {
                std::size_t colon = t.find(':');
                if (colon == std::string_view::npos) {
                    problem(e.name + ": parameter line without a colon");
                    continue;
                }
                described.emplace_back(std::string(trim(t.substr(2, colon - 2))),
                                       std::string(trim(t.substr(colon + 1))));
            } else if (described.empty()) {
                problem(e.name + ": [params] text before the first " + quoted("- name:"));
            } else {
                described.back().second += " " + std::string(t);
            }
        }
        if (proto.ok) {
            if (described.size() != proto.params.size())
                problem(e.name + ": " + std::to_string(described.size()) + " parameters described, the proto has " +
                        std::to_string(proto.params.size()));
            for (std::size_t i = 0; i < proto.params.size(); ++i) {
                const auto& [type, name] = proto.params[i];
                if (name.empty())
                    problem(e.name + ": proto parameter " + std::to_string(i + 1) + " has no name");
                std::string text;
                if (i < described.size()) {
                    if (described[i].first != name)
                        problem(e.name + ": parameter " + described[i].first + " isn't the proto's " + name);
                    text = described[i].second;
                }
                doc.params.push_back({type, name, text});
            }
        }
        if (doc.shortText.empty())
            problem(e.name + " has no short text");
        if (doc.description.empty())
            problem(e.name + " has an empty [description]");
        if (doc.returns.empty())
            problem(e.name + " has an empty [returns]");
        if (doc.example.empty())
            problem(e.name + " has an empty [example]");
        if (!oneOf(kCategories, doc.category))
            problem(e.name + ": unknown category " + quoted(doc.category));
        for (const std::string& r : doc.related) {
            std::optional<unsigned> other = exactBuiltin(r);
            if (!other || *other == *index)
                problem(e.name + ": related " + r + " isn't another builtin");
        }
    }
    for (unsigned id = 0; id < kBuiltinCount; ++id)
        if (ref.docs[id].name.empty())
            ref.problems.push_back("builtin_docs.txt: no entry for " + std::string(builtinAt(id).name));

    std::vector<std::string_view> usage = splitLines(usageText);
    for (std::size_t i = 0; i < usage.size(); ++i) {
        std::string_view t = trim(usage[i]);
        if (t.empty() || t.starts_with("#"))
            continue;
        if (t.starts_with("scripts ")) {
            ref.scripts = readNumber(t.substr(8));
            continue;
        }
        std::vector<std::string_view> fields;
        std::size_t start = 0;
        for (;;) {
            std::size_t tab = t.find('\t', start);
            fields.push_back(t.substr(start, tab == std::string_view::npos ? t.npos : tab - start));
            if (tab == std::string_view::npos)
                break;
            start = tab + 1;
        }
        std::optional<unsigned> index = fields.size() >= 3 ? exactBuiltin(fields[0]) : std::nullopt;
        if (!index) {
            ref.problems.push_back("builtin_usage.txt:" + std::to_string(i + 1) + ": bad line");
            continue;
        }
        BuiltinDoc& doc = ref.docs[*index];
        doc.usageMaps = readNumber(fields[1]);
        doc.usageCalls = readNumber(fields[2]);
        doc.usageTopMaps = fields.size() >= 4 ? commaList(fields[3]) : std::vector<std::string>();
    }
    return ref;
}

const BuiltinReference& builtinReference() {
    static const BuiltinReference reference = readBuiltinReference(builtinDocsText(), builtinUsageText());
    return reference;
}

const BuiltinDoc* builtinDoc(unsigned index) {
    if (index >= kBuiltinCount)
        return nullptr;
    const BuiltinDoc& doc = builtinReference().docs[index];
    return doc.name.empty() ? nullptr : &doc;
}

} // namespace qor::script
