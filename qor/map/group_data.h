#pragma once

#include "qor/core/core_fwd.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qor::map {

// What a group's members are.
enum GroupKind : std::uint8_t {
    groupOfObjects = 0,   // by the extent numbers of their object headers
    groupOfWaypoints = 1, // by waypoint id
    groupOfWalls = 2,     // by wall grid cell
    groupOfGroups = 3,    // by group id
};

struct GroupWall {
    std::int32_t x = 0;
    std::int32_t y = 0;

    bool operator==(const GroupWall&) const = default;
};

// A named group that scripts reach by id (the compiler turns names into ids).
struct Group {
    std::string name;
    // The stored name ended with a NUL, which is not part of `name`.
    bool nameHasNul = true;
    std::uint8_t kind = groupOfObjects; // 0 to 3
    std::uint32_t id = 0;
    std::vector<std::uint32_t> members; // kinds 0, 1 and 3
    std::vector<GroupWall> wallMembers; // kind 2

    bool operator==(const Group&) const = default;
};

// The "GroupData" section.
struct GroupData {
    std::uint16_t version = 3; // only 3 reads
    std::vector<Group> groups;

    bool operator==(const GroupData&) const = default;
};

GroupData readGroupData(std::span<const std::uint8_t> bytes);
// Writes only the member list that belongs to each group's kind.
void putGroupData(ByteWriter& w, const GroupData& data);
inline void putGroupData(const GroupData& data, ByteWriter& w) {
    putGroupData(w, data);
}
std::vector<std::uint8_t> writeGroupData(const GroupData& data);

} // namespace qor::map
