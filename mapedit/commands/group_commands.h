#pragma once

// The commands behind the Groups windows: groups added, edited, filled from
// the selection or by number, emptied and deleted, each as one edit of one
// SetGroups op carrying the whole group list; and the walk that keeps groups
// of groups free of cycles.

#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"
#include "mapedit/grid/selection.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qor::mapedit {

// What a selection holds for a group: member numbers (object extents or
// waypoint ids) or wall cells.
struct GroupMembers {
    std::vector<std::uint32_t> numbers;
    std::vector<map::GroupWall> walls;
    bool operator==(const GroupMembers&) const = default;
};

// "Objects", "Waypoints", "Walls", "Groups"; "?" for another kind.
std::string_view groupKindName(std::uint8_t kind);

Edit addGroup(const MapDocument& doc, std::string name, std::uint8_t kind, std::uint32_t* outId = nullptr);
// The same group, made with the selection's members of its kind in it.
Edit addGroup(const MapDocument& doc, std::string name, std::uint8_t kind, const Selection& members,
              std::uint32_t* outId = nullptr);
// Gives the group the record; only the member list of its kind is kept.
Edit editGroup(const MapDocument& doc, std::uint32_t groupId, const map::Group& record, std::string label = {});
Edit addSelectionToGroup(const MapDocument& doc, std::uint32_t groupId, const Selection& sel);
Edit removeSelectionFromGroup(const MapDocument& doc, std::uint32_t groupId, const Selection& sel);
// Adds the numbers not yet members; a group of groups skips a number that
// would lead back to it.
Edit addGroupMembers(const MapDocument& doc, std::uint32_t groupId, const std::vector<std::uint32_t>& numbers);
Edit deleteGroup(const MapDocument& doc, std::uint32_t groupId);

// The members of the kind that the selection holds.
GroupMembers selectionMembers(const MapDocument& doc, std::uint8_t kind, const Selection& sel);
// The group's existing members as a selection.
Selection groupSelection(const MapDocument& doc, const map::Group& group);
// Whether the group numbered `start` leads to `target` through groups of
// groups (a number reaches itself).
bool groupReaches(const MapDocument& doc, std::uint32_t target, std::uint32_t start);
// Every number that reaches the target, the target included: one walk back
// over the members for many questions.
std::unordered_set<std::uint32_t> numbersReaching(const MapDocument& doc, std::uint32_t target);

} // namespace qor::mapedit
