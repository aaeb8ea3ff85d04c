#include "mapedit/commands/group_commands.h"

#include "mapedit/commands/labels.h"
#include "mapedit/commands/marker_ids.h"

#include <algorithm>
#include <unordered_map>

namespace qor::mapedit {
namespace {

struct WallKey {
    std::size_t operator()(const map::GroupWall& w) const {
        return std::hash<std::uint64_t>{}((std::uint64_t{static_cast<std::uint32_t>(w.x)} << 32) |
                                          static_cast<std::uint32_t>(w.y));
    }
};

Edit groupsEdit(const MapDocument& doc, std::string label, std::vector<map::Group> groups,
                std::vector<std::uint32_t> ids) {
    GroupsOp op;
    op.version = doc.groupData.version;
    op.groups = std::move(groups);
    op.ids = soundIds(std::move(ids), doc.nextGroupId);
    return makeEdit(std::move(label), op);
}

// The last group of each number, which scripts and the walk reach.
std::unordered_map<std::uint32_t, std::size_t> lastOfNumber(const MapDocument& doc) {
    std::unordered_map<std::uint32_t, std::size_t> last;
    const auto& groups = doc.groupData.groups;
    for (std::size_t i = 0; i < groups.size(); ++i)
        last[groups[i].id] = i;
    return last;
}

const map::Group* groupOf(const MapDocument& doc, std::uint32_t groupId) {
    const std::vector<std::uint32_t> ids = groupIds(doc);
    const auto at = idPosition(ids, groupId);
    return at ? &doc.groupData.groups[*at] : nullptr;
}

} // namespace

std::string_view groupKindName(std::uint8_t kind) {
    switch (kind) {
        case map::groupOfObjects:
            return "Objects";
        case map::groupOfWaypoints:
            return "Waypoints";
        case map::groupOfWalls:
            return "Walls";
        case map::groupOfGroups:
            return "Groups";
        default:
            return "?";
    }
}

Edit addGroup(const MapDocument& doc, std::string name, std::uint8_t kind, std::uint32_t* outId) {
    return addGroup(doc, std::move(name), kind, Selection{}, outId);
}

Edit addGroup(const MapDocument& doc, std::string name, std::uint8_t kind, const Selection& members,
              std::uint32_t* outId) {
    map::Group g;
    g.name = std::move(name);
    g.nameHasNul = true;
    g.kind = kind;
    g.id = nextGroupNumber(doc);
    const GroupMembers found = selectionMembers(doc, kind, members);
    std::unordered_set<std::uint32_t> numbers;
    for (std::uint32_t n : found.numbers)
        if (numbers.insert(n).second)
            g.members.push_back(n);
    std::unordered_set<map::GroupWall, WallKey> walls;
    for (const map::GroupWall& w : found.walls)
        if (walls.insert(w).second)
            g.wallMembers.push_back(w);
    const std::size_t count = g.members.size() + g.wallMembers.size();
    std::string label = "Add group " + g.name;
    if (count != 0)
        label += " of " + std::to_string(count) + (count == 1 ? " member" : " members");
    std::vector<map::Group> groups = doc.groupData.groups;
    groups.push_back(std::move(g));
    std::vector<std::uint32_t> ids = soundIds(groupIds(doc), doc.nextGroupId);
    std::uint32_t id = doc.nextGroupId;
    while (id == 0 || std::find(ids.begin(), ids.end(), id) != ids.end())
        ++id;
    ids.push_back(id);
    if (outId)
        *outId = id;
    return groupsEdit(doc, std::move(label), std::move(groups), std::move(ids));
}

Edit editGroup(const MapDocument& doc, std::uint32_t groupId, const map::Group& record, std::string label) {
    std::vector<std::uint32_t> ids = groupIds(doc);
    const auto at = idPosition(ids, groupId);
    if (!at)
        return {};
    const map::Group& stored = doc.groupData.groups[*at];
    if (stored == record)
        return {};
    if (label.empty())
        label = "Edit group " + stored.name;
    std::vector<map::Group> groups = doc.groupData.groups;
    map::Group& g = groups[*at];
    g = record;
    if (g.kind == map::groupOfWalls)
        g.members.clear();
    else
        g.wallMembers.clear();
    return groupsEdit(doc, std::move(label), std::move(groups), std::move(ids));
}

GroupMembers selectionMembers(const MapDocument& doc, std::uint8_t kind, const Selection& sel) {
    GroupMembers out;
    switch (kind) {
        case map::groupOfObjects:
            for (std::uint32_t id : sel.objects)
                if (auto it = doc.objects.find(id); it != doc.objects.end())
                    out.numbers.push_back(it->second.header.extent);
            break;
        case map::groupOfWaypoints:
            out.numbers.assign(sel.waypoints.begin(), sel.waypoints.end());
            break;
        case map::groupOfWalls:
            for (Cell c : sel.walls)
                out.walls.push_back({c.x, c.y});
            break;
        default:
            break;
    }
    return out;
}

Edit addSelectionToGroup(const MapDocument& doc, std::uint32_t groupId, const Selection& sel) {
    const map::Group* stored = groupOf(doc, groupId);
    if (!stored)
        return {};
    map::Group copy = *stored;
    const GroupMembers found = selectionMembers(doc, copy.kind, sel);
    std::unordered_set<std::uint32_t> have(copy.members.begin(), copy.members.end());
    for (std::uint32_t n : found.numbers)
        if (have.insert(n).second)
            copy.members.push_back(n);
    std::unordered_set<map::GroupWall, WallKey> walls(copy.wallMembers.begin(), copy.wallMembers.end());
    for (const map::GroupWall& w : found.walls)
        if (walls.insert(w).second)
            copy.wallMembers.push_back(w);
    return editGroup(doc, groupId, copy, "Add members to group " + stored->name);
}

Edit removeSelectionFromGroup(const MapDocument& doc, std::uint32_t groupId, const Selection& sel) {
    const map::Group* stored = groupOf(doc, groupId);
    if (!stored)
        return {};
    map::Group copy = *stored;
    const GroupMembers found = selectionMembers(doc, copy.kind, sel);
    const std::unordered_set<std::uint32_t> numbers(found.numbers.begin(), found.numbers.end());
    const std::unordered_set<map::GroupWall, WallKey> walls(found.walls.begin(), found.walls.end());
    std::erase_if(copy.members, [&](std::uint32_t n) { return numbers.contains(n); });
    std::erase_if(copy.wallMembers, [&](const map::GroupWall& w) { return walls.contains(w); });
    return editGroup(doc, groupId, copy, "Remove members from group " + stored->name);
}

Edit addGroupMembers(const MapDocument& doc, std::uint32_t groupId, const std::vector<std::uint32_t>& numbers) {
    const map::Group* stored = groupOf(doc, groupId);
    if (!stored || stored->kind == map::groupOfWalls)
        return {};
    map::Group copy = *stored;
    std::unordered_set<std::uint32_t> reaching;
    if (copy.kind == map::groupOfGroups)
        reaching = numbersReaching(doc, copy.id);
    std::unordered_set<std::uint32_t> have(copy.members.begin(), copy.members.end());
    for (std::uint32_t n : numbers) {
        if (reaching.contains(n))
            continue;
        if (have.insert(n).second)
            copy.members.push_back(n);
    }
    return editGroup(doc, groupId, copy, "Add members to group " + stored->name);
}

Edit deleteGroup(const MapDocument& doc, std::uint32_t groupId) {
    std::vector<std::uint32_t> ids = groupIds(doc);
    const auto at = idPosition(ids, groupId);
    if (!at)
        return {};
    std::vector<map::Group> groups = doc.groupData.groups;
    std::string label = "Delete group " + groups[*at].name;
    groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(*at));
    ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(*at));
    return groupsEdit(doc, std::move(label), std::move(groups), std::move(ids));
}

Selection groupSelection(const MapDocument& doc, const map::Group& group) {
    Selection out;
    switch (group.kind) {
        case map::groupOfWaypoints:
            for (std::uint32_t id : group.members)
                if (findWaypoint(doc, id))
                    out.waypoints.insert(id);
            break;
        case map::groupOfWalls:
            for (const map::GroupWall& w : group.wallMembers)
                if (w.x >= 0 && w.x <= 255 && w.y >= 0 && w.y <= 255) {
                    const Cell c{static_cast<std::uint8_t>(w.x), static_cast<std::uint8_t>(w.y)};
                    if (doc.walls.contains(c))
                        out.walls.insert(c);
                }
            break;
        case map::groupOfObjects: {
            const std::unordered_set<std::uint32_t> extents(group.members.begin(), group.members.end());
            for (const auto& [id, o] : doc.objects)
                if (o.carrier == 0 && extents.contains(o.header.extent))
                    out.objects.insert(id);
            break;
        }
        default:
            break;
    }
    return out;
}

bool groupReaches(const MapDocument& doc, std::uint32_t target, std::uint32_t start) {
    if (target == start)
        return true;
    const auto last = lastOfNumber(doc);
    std::vector<std::uint32_t> stack{start};
    std::unordered_set<std::uint32_t> visited;
    while (!stack.empty()) {
        const std::uint32_t n = stack.back();
        stack.pop_back();
        if (!visited.insert(n).second)
            continue;
        const auto it = last.find(n);
        if (it == last.end())
            continue;
        const map::Group& g = doc.groupData.groups[it->second];
        if (g.kind != map::groupOfGroups)
            continue;
        for (std::uint32_t m : g.members) {
            if (m == target)
                return true;
            if (!visited.contains(m))
                stack.push_back(m);
        }
    }
    return false;
}

std::unordered_set<std::uint32_t> numbersReaching(const MapDocument& doc, std::uint32_t target) {
    // Edges run from a number to the members of the last group with it,
    // when that is a group of groups; walked backwards from the target.
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> into;
    const auto& groups = doc.groupData.groups;
    for (const auto& [number, index] : lastOfNumber(doc)) {
        const map::Group& g = groups[index];
        if (g.kind == map::groupOfGroups)
            for (std::uint32_t m : g.members)
                into[m].push_back(number);
    }
    std::unordered_set<std::uint32_t> reached{target};
    std::vector<std::uint32_t> stack{target};
    while (!stack.empty()) {
        const std::uint32_t n = stack.back();
        stack.pop_back();
        if (auto it = into.find(n); it != into.end())
            for (std::uint32_t from : it->second)
                if (reached.insert(from).second)
                    stack.push_back(from);
    }
    return reached;
}

} // namespace qor::mapedit
