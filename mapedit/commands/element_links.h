#pragma once

// How map elements name one another (a teleporter its partner, a mover its
// waypoints, a group its members), indexed by what they name so that the
// editor can show what leads to a selected object or waypoint.

#include "mapedit/document/map_document.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace qor::mapedit {

enum LinkSourceKind : std::uint32_t { LinkFromObject = 0, LinkFromWaypoint = 1, LinkFromGroup = 2 };
enum LinkTargetKind : std::uint32_t { LinkToExtent = 0, LinkToWaypoint = 1 };

struct Link {
    std::uint32_t sourceKind = LinkFromObject;
    std::uint32_t source = 0; // object id, waypoint id or group id
    std::uint32_t targetKind = LinkToExtent;
    std::uint32_t target = 0; // extent or waypoint id
    const char* role = "";
    const char* label = "";

    bool operator==(const Link& o) const;
};

// Every link: objects in id order, then waypoints, then groups in list order.
std::vector<Link> allLinks(const MapDocument& doc);
// The links one object's kind data make, `id` as their source.
std::vector<Link> linksOf(const DocObject& object, std::uint32_t id);

class LinkIndex {
public:
    // Takes the document's links anew; until then the index shows the links
    // it was built from.
    void rebuild(const MapDocument& doc);

    const std::vector<Link>& links() const { return links_; }
    const std::vector<Link>& toExtent(std::uint32_t extent) const;
    const std::vector<Link>& toWaypoint(std::uint32_t waypoint) const;
    // The links to the object's extent; none for an unknown id or extent 0.
    const std::vector<Link>& toObject(const MapDocument& doc, std::uint32_t id) const;

private:
    std::vector<Link> links_;
    std::map<std::uint32_t, std::vector<Link>> byExtent_;
    std::map<std::uint32_t, std::vector<Link>> byWaypoint_;
};

} // namespace qor::mapedit
