#include "qorsdl/src/editor/object_tools/object_list.h"

#include "mapedit/commands/labels.h"

#include <algorithm>
#include <map>

namespace qorsdl {

namespace {

std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

std::vector<ObjectListRow> objectListRows(const qor::mapedit::MapDocument& doc,
                                          const qor::mapedit::TypePalette* palette) {
    std::map<std::uint32_t, std::uint64_t> carried;
    for (const auto& [id, o] : doc.objects)
        if (o.carrier != 0)
            ++carried[o.carrier];
    std::vector<ObjectListRow> rows;
    rows.reserve(doc.objects.size());
    for (const auto& [id, o] : doc.objects) {
        if (o.carrier != 0)
            continue;
        ObjectListRow r;
        r.id = id;
        r.extent = o.header.extent;
        r.type = o.typeName;
        if (o.header.details) {
            r.scriptName = o.header.details->scriptName;
            r.team = o.header.details->team;
        }
        if (const auto* entry = palette ? palette->find(o.typeName) : nullptr) {
            r.gameName = entry->prettyName;
            r.folder = entry->folder;
        }
        r.x = o.header.x;
        r.y = o.header.y;
        if (const auto it = carried.find(id); it != carried.end())
            r.carried = it->second;
        r.key = lowerAscii(r.type + " " + r.gameName + " " + r.scriptName + " " + r.folder + " #" +
                           std::to_string(r.extent));
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<const ObjectListRow*> listedRows(const std::vector<ObjectListRow>& rows, std::string_view search,
                                             const std::optional<ViewRect>& view) {
    const std::string lower = lowerAscii(std::string(search));
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at <= lower.size();) {
        const std::size_t space = std::min(lower.find(' ', at), lower.size());
        if (space > at)
            words.push_back(std::string_view(lower).substr(at, space - at));
        at = space + 1;
    }
    std::vector<const ObjectListRow*> listed;
    listed.reserve(rows.size());
    for (const ObjectListRow& r : rows) {
        if (view && !(r.x >= view->left && r.x <= view->left + view->width && r.y >= view->top &&
                      r.y <= view->top + view->height))
            continue;
        bool all = true;
        for (std::string_view w : words)
            if (r.key.find(w) == std::string::npos) {
                all = false;
                break;
            }
        if (all)
            listed.push_back(&r);
    }
    return listed;
}

void sortRows(std::vector<const ObjectListRow*>& rows, std::uint32_t column, bool ascending) {
    auto less = [column](const ObjectListRow* a, const ObjectListRow* b) {
        switch (column) {
            case 1:
                return a->type < b->type;
            case 2:
                return a->scriptName < b->scriptName;
            case 3:
                return a->x < b->x;
            case 4:
                return a->y < b->y;
            case 5:
                return a->team < b->team;
            case 6:
                return a->folder < b->folder;
            default:
                return a->extent < b->extent;
        }
    };
    if (ascending)
        std::stable_sort(rows.begin(), rows.end(), less);
    else
        std::stable_sort(rows.begin(), rows.end(),
                         [&less](const ObjectListRow* a, const ObjectListRow* b) { return less(b, a); });
}

qor::mapedit::Selection rowClick(const qor::mapedit::Selection& current,
                                 const std::vector<const ObjectListRow*>& listed, int clicked, bool shift, bool ctrl,
                                 int& anchor) {
    qor::mapedit::Selection next = current;
    if (clicked < 0 || static_cast<std::size_t>(clicked) >= listed.size())
        return next;
    const std::uint32_t id = listed[static_cast<std::size_t>(clicked)]->id;
    if (shift && anchor >= 0 && static_cast<std::size_t>(anchor) < listed.size()) {
        for (int j = std::min(anchor, clicked); j <= std::max(anchor, clicked); ++j)
            next.objects.insert(listed[static_cast<std::size_t>(j)]->id);
        return next;
    }
    if (ctrl) {
        if (!next.objects.erase(id))
            next.objects.insert(id);
    } else {
        next = {};
        next.objects.insert(id);
    }
    anchor = clicked;
    return next;
}

std::string rowTooltip(const ObjectListRow& row) {
    std::string text = row.type + " #" + std::to_string(row.extent) + "\n";
    if (!row.gameName.empty())
        text += "\"" + row.gameName + "\"\n";
    text += row.folder;
    if (row.carried != 0)
        text += "\n" + qor::mapedit::countedNoun(row.carried, "item", "items") + " carried";
    return text + "\nDouble click: go to it";
}

} // namespace qorsdl
