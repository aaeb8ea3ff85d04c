#include "qorsdl/src/editor/script_panel/builtin_list.h"

#include "qor/script/builtin_table.h"
#include "script/builtin_reference.h"
#include "script/name_references.h"

#include <algorithm>

namespace qorsdl::editor {

const char* priorityName(std::int32_t priority) {
    switch (priority) {
        case PriorityHigh:
            return "High";
        case PriorityFavourite:
            return "Favourite";
        case PriorityLow:
            return "Low";
        default:
            return "Normal";
    }
}

const char* builtinSortName(std::int32_t sort) {
    switch (sort) {
        case SortName:
            return "Name";
        case SortCategory:
            return "Category";
        case SortUse:
            return "Use in stock maps";
        case SortNumber:
            return "Builtin number";
        default:
            return "Priority";
    }
}

std::int32_t builtinPriority(const PriorityMap& map, std::string_view name) {
    const auto it = map.find(name);
    return it == map.end() ? PriorityNormal : std::clamp(it->second, 0, 3);
}

void setPriorityEntry(PriorityMap& map, const std::string& name, std::int32_t priority) {
    if (priority == PriorityNormal) {
        if (const auto it = map.find(name); it != map.end())
            map.erase(it);
        return;
    }
    map.insert_or_assign(name, priority);
}

std::string generatedPrototype(unsigned number) {
    const qor::script::Builtin& b = qor::script::builtinAt(std::min<unsigned>(number, 210));
    std::string text = std::string(qor::script::typeName(b.result)) + " " + std::string(b.name) + "(";
    for (std::size_t i = 0; i < b.arguments.size(); ++i) {
        if (i != 0)
            text += ", ";
        text += qor::script::typeName(b.arguments[i]);
    }
    return text + ")";
}

std::string builtinPrototype(unsigned number) {
    if (const qor::script::BuiltinDoc* doc = qor::script::builtinDoc(number); doc && !doc->proto.empty())
        return doc->proto;
    return generatedPrototype(number);
}

std::string stockUsageText(const qor::script::BuiltinDoc& doc, bool examples) {
    if (doc.usageMaps == 0)
        return "Not used by any stock map.";
    std::string text = "Used in " + std::to_string(doc.usageMaps) + " of the " +
                       std::to_string(qor::script::builtinReference().scripts) + " stock map scripts (" +
                       std::to_string(doc.usageCalls) + (doc.usageCalls == 1 ? " call)" : " calls)");
    if (examples && !doc.usageTopMaps.empty()) {
        text += ", e.g. ";
        for (std::size_t i = 0; i < doc.usageTopMaps.size(); ++i)
            text += (i == 0 ? "" : ", ") + doc.usageTopMaps[i];
    }
    return text + ".";
}

bool caselessLess(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = lower(a[i]), y = lower(b[i]);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

const std::vector<BuiltinRow>& builtinRows() {
    static const std::vector<BuiltinRow> rows = [] {
        std::vector<BuiltinRow> made;
        made.reserve(qor::script::kBuiltinCount);
        for (unsigned n = 0; n < qor::script::kBuiltinCount; ++n) {
            BuiltinRow row;
            row.number = static_cast<std::int32_t>(n);
            row.name = std::string(qor::script::builtinAt(n).name);
            std::string search = builtinPrototype(n) + "\n" + generatedPrototype(n);
            if (const qor::script::BuiltinDoc* doc = qor::script::builtinDoc(n)) {
                row.category = doc->category;
                row.calls = doc->usageCalls;
                search += "\n" + doc->shortText + "\n" + doc->category;
            }
            if (const auto placeholder = qor::script::placeholderBuiltinName(n))
                search += "\n" + std::string(*placeholder);
            row.search = qor::script::asciiLower(search);
            made.push_back(std::move(row));
        }
        return made;
    }();
    return rows;
}

std::vector<std::int32_t> filterBuiltins(const std::vector<BuiltinRow>& rows, const PriorityMap& priorities,
                                         std::int32_t sort, bool favouritesOnly, std::string_view search) {
    std::vector<const BuiltinRow*> kept;
    kept.reserve(rows.size());
    for (const BuiltinRow& row : rows) {
        if (favouritesOnly) {
            const auto it = priorities.find(row.name);
            if (it == priorities.end() || it->second < PriorityFavourite)
                continue;
        }
        if (!search.empty() && row.search.find(search) == std::string::npos)
            continue;
        kept.push_back(&row);
    }
    const auto byPriority = [&](const BuiltinRow* a, const BuiltinRow* b) {
        const std::int32_t pa = builtinPriority(priorities, a->name), pb = builtinPriority(priorities, b->name);
        if (pa != pb)
            return pa > pb;
        return caselessLess(a->name, b->name);
    };
    std::stable_sort(kept.begin(), kept.end(), [&](const BuiltinRow* a, const BuiltinRow* b) {
        switch (sort) {
            case SortName:
                return caselessLess(a->name, b->name);
            case SortCategory:
                if (a->category != b->category)
                    return a->category < b->category;
                return byPriority(a, b);
            case SortUse:
                if (a->calls != b->calls)
                    return a->calls > b->calls;
                return caselessLess(a->name, b->name);
            case SortNumber:
                return a->number < b->number;
            default:
                return byPriority(a, b);
        }
    });
    std::vector<std::int32_t> numbers;
    numbers.reserve(kept.size());
    for (const BuiltinRow* row : kept)
        numbers.push_back(row->number);
    return numbers;
}

std::string cutAtCharacter(std::string_view text, std::size_t limit) {
    if (text.size() <= limit)
        return std::string(text);
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(text.substr(0, cut));
}

} // namespace qorsdl::editor
