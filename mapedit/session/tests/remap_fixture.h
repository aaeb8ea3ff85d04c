#pragma once

// Small edits and documents for the renumbering tests.

#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"

#include <cstdint>
#include <vector>

namespace qor::mapedit::testing {

inline DocObject object(std::uint32_t extent = 0, std::uint32_t carrier = 0) {
    DocObject o;
    o.typeName = "Chest";
    o.header.extent = extent;
    o.carrier = carrier;
    return o;
}

inline map::Waypoint waypoint(std::uint32_t id, std::vector<std::uint32_t> links = {}) {
    map::Waypoint w;
    w.id = id;
    w.flags = 1;
    for (std::uint32_t t : links)
        w.links.push_back({t, 0x80});
    return w;
}

inline WaypointChange created(std::uint32_t id, std::vector<std::uint32_t> links = {}) {
    return WaypointChange{id, waypoint(id, std::move(links)), -1, true};
}

inline map::Group group(std::uint8_t kind, std::uint32_t id, std::vector<std::uint32_t> members) {
    map::Group g;
    g.name = "g";
    g.kind = kind;
    g.id = id;
    g.members = std::move(members);
    return g;
}

inline GroupsOp groups(std::vector<map::Group> list) {
    GroupsOp o;
    o.groups = std::move(list);
    return o;
}

} // namespace qor::mapedit::testing
