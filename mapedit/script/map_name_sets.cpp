#include "mapedit/script/map_name_sets.h"

#include "mapedit/commands/cp1252.h"
#include "mapedit/document/map_document.h"
#include "qor/things/thing_db.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

namespace qor::mapedit {
namespace {

struct NameRow {
    std::string description; // of the first element seen under the name
    std::int32_t typeIndex = -1;
    std::uint32_t count = 0;
    std::vector<std::string> prefixedForms; // map bytes, in the order first seen
};

// Name (the map's bytes) to what stands under it.
using NameTable = std::map<std::string, NameRow, std::less<>>;

// Counts one element under its name: trailing NULs go, a name with ':' is
// entered under the part after the first ':' with the whole as a prefixed
// form. An empty name counts nothing. `describe` runs for the first element
// of a name only.
template <class Describe>
void count(NameTable& table, std::string_view name, std::int32_t typeIndex, Describe&& describe) {
    while (!name.empty() && name.back() == '\0')
        name.remove_suffix(1);
    std::string_view key = name;
    const std::size_t colon = name.find(':');
    if (colon != std::string_view::npos)
        key = name.substr(colon + 1);
    if (key.empty())
        return;
    auto it = table.find(key);
    if (it == table.end())
        it = table.emplace(std::string(key), NameRow{describe(), typeIndex, 0, {}}).first;
    NameRow& row = it->second;
    ++row.count;
    if (colon != std::string_view::npos &&
        std::find(row.prefixedForms.begin(), row.prefixedForms.end(), name) == row.prefixedForms.end())
        row.prefixedForms.emplace_back(name);
}

std::int32_t typeIndexOf(const things::ThingDb* things, std::string_view typeName) {
    if (things == nullptr)
        return -1;
    const things::ThingType* type = things->find(typeName);
    if (type == nullptr)
        return -1;
    return static_cast<std::int32_t>(type - things->types.data());
}

std::string memberCount(std::size_t n, std::string_view word) {
    std::string text = std::to_string(n);
    text += word;
    if (n != 1)
        text += 's';
    return text;
}

void publish(script::NameLists& sets, script::RefKind kind, const NameTable& table, std::string_view sameName) {
    std::vector<script::ValueSet::Entry> entries;
    entries.reserve(table.size());
    for (const auto& [name, row] : table) {
        std::string detail = row.description;
        if (row.count > 1)
            detail += fmt::format(" ({}{})", row.count, sameName);
        if (!row.prefixedForms.empty()) {
            detail += "; " + fromCp1252(row.prefixedForms.front());
            if (row.prefixedForms.size() > 1)
                detail += "...";
        }
        entries.push_back({name, std::move(detail), row.typeIndex, row.prefixedForms});
    }
    script::ValueSet set(kind, script::MatchMode::qualified, std::move(entries));
    script::publishList(sets, set);
}

} // namespace

void addMapNames(script::NameLists& sets, const MapDocument& doc, const things::ThingDb* things) {
    NameTable objects, waypoints, objectGroups, waypointGroups, wallGroups;
    for (const auto& entry : doc.objects) {
        const DocObject& object = entry.second; // a reference, not a binding: the lambdas capture it
        if (!object.header.details)
            continue;
        count(objects, object.header.details->scriptName, typeIndexOf(things, object.typeName),
              [&] { return object.typeName; });
    }
    for (const map::Waypoint& w : doc.wayPoints.waypoints)
        count(waypoints, w.name, -1, [&] { return fmt::format("waypoint {} at {:.0f}, {:.0f}", w.id, w.x, w.y); });
    for (const map::Group& g : doc.groupData.groups) {
        switch (g.kind) {
            case map::groupOfWaypoints:
                count(waypointGroups, g.name, -1, [&] { return memberCount(g.members.size(), " waypoint"); });
                break;
            case map::groupOfWalls:
                count(wallGroups, g.name, -1, [&] { return memberCount(g.wallMembers.size(), " wall"); });
                break;
            case map::groupOfGroups:
                count(objectGroups, g.name, -1, [&] { return memberCount(g.members.size(), " group"); });
                break;
            default:
                count(objectGroups, g.name, -1, [&] { return memberCount(g.members.size(), " object"); });
                break;
        }
    }
    publish(sets, 12, objects, " objects have this name");
    publish(sets, 13, waypoints, " waypoints have this name");
    publish(sets, 14, objectGroups, " groups have this name");
    publish(sets, 15, waypointGroups, " groups have this name");
    publish(sets, 16, wallGroups, " groups have this name");
}

} // namespace qor::mapedit
