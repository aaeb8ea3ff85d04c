// Reading the declaration texts line by line: "--- # " headings group the
// members of the qor table, a "--- " line documents the declaration right
// below it, and "--- @hook" lines name the hooks a script's table may have.
#include "mapedit/mod_model/reference.h"

#include "mapedit/base/chord.h"
#include "modes/script/builtin_sources.h"

#include <array>

namespace qor::mapedit {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool isIdentifier(std::string_view name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

ReferenceEntry globalEntry(std::string_view rest, std::string& pendingDoc) {
    ReferenceEntry entry;
    entry.kind = ReferenceEntry::Global;
    entry.heading = "Globals";
    const std::size_t open = rest.find('(');
    entry.name = std::string(rest.substr(0, open));
    if (open != std::string_view::npos)
        entry.detail = std::string(rest.substr(open));
    entry.doc = std::move(pendingDoc);
    pendingDoc.clear();
    return entry;
}

} // namespace

std::string_view declarationText(int side) {
    const auto text = qor::modes::findBuiltinSource("defs", side == 1 ? "defs/ui.d.luau" : "defs/server.d.luau");
    return text ? *text : std::string_view{};
}

std::vector<ReferenceEntry> readDeclarations(std::string_view text) {
    std::vector<ReferenceEntry> entries;
    std::string heading;
    std::string pendingDoc;
    bool inBlock = false;
    constexpr std::string_view declareFunction = "declare function ";
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view t = trimSpace(text.substr(start, end - start));
        start = end + 1;
        if (t.empty())
            continue;
        if (startsWith(t, "--- @hook ")) {
            const std::string_view rest = t.substr(10);
            const std::size_t bar = rest.find(" | ");
            ReferenceEntry entry;
            entry.kind = ReferenceEntry::Hook;
            entry.heading = "Hooks";
            entry.detail = std::string(trimSpace(rest.substr(0, bar)));
            entry.name = entry.detail.substr(0, entry.detail.find('('));
            if (bar != std::string_view::npos)
                entry.doc = std::string(trimSpace(rest.substr(bar + 3)));
            entries.push_back(std::move(entry));
        } else if (startsWith(t, "--- # ")) {
            heading = std::string(t.substr(6));
            pendingDoc.clear();
        } else if (startsWith(t, "--- ")) {
            pendingDoc = std::string(t.substr(4));
        } else if (startsWith(t, "--")) {
            // An ordinary comment keeps the doc for the declaration below it.
        } else if (startsWith(t, "declare qor:")) {
            pendingDoc.clear();
            inBlock = true;
        } else if (!inBlock) {
            if (startsWith(t, declareFunction))
                entries.push_back(globalEntry(t.substr(declareFunction.size()), pendingDoc));
            else
                pendingDoc.clear();
        } else if (t[0] == '}') {
            inBlock = false;
        } else if (startsWith(t, declareFunction)) {
            entries.push_back(globalEntry(t.substr(declareFunction.size()), pendingDoc));
        } else {
            const std::size_t colon = t.find(':');
            if (colon == std::string_view::npos)
                continue;
            const std::string_view name = trimSpace(t.substr(0, colon));
            if (!isIdentifier(name))
                continue;
            std::string_view detail = trimSpace(t.substr(colon + 1));
            if (!detail.empty() && detail.back() == ',')
                detail.remove_suffix(1);
            ReferenceEntry entry;
            entry.kind = ReferenceEntry::Member;
            entry.heading = heading;
            entry.name = std::string(name);
            entry.detail = std::string(detail);
            entry.doc = std::move(pendingDoc);
            pendingDoc.clear();
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

std::span<const ReferenceEntry> referenceEntries(int side) {
    static const std::array<std::vector<ReferenceEntry>, 2> lists{readDeclarations(declarationText(0)),
                                                                  readDeclarations(declarationText(1))};
    return lists[side == 1 ? 1 : 0];
}

} // namespace qor::mapedit
