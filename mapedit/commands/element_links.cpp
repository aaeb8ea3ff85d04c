#include "mapedit/commands/element_links.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace qor::mapedit {

namespace {

struct LinkRow {
    std::uint32_t targetKind;
    const char* role;
    const char* label;
    bool extentLink; // names an object by extent from its kind data
};

// The roles that name objects from kind data, and the group members.
constexpr LinkRow partnerRow{LinkToExtent, "partner", "Leads to", true};
constexpr LinkRow shaftRow{LinkToExtent, "shaft", "Shaft", true};
constexpr LinkRow elevatorRow{LinkToExtent, "elevator", "Elevator", true};
constexpr LinkRow lightRow{LinkToExtent, "light target", "Target", true};
constexpr LinkRow objectMemberRow{LinkToExtent, "member", "member", false};
constexpr LinkRow waypointMemberRow{LinkToWaypoint, "member", "member", false};

constexpr LinkRow startsRow{LinkToWaypoint, "starts at", "Starts at", false};
constexpr LinkRow carriesRow{LinkToExtent, "carries", "Carries", false};
constexpr LinkRow headingRow{LinkToWaypoint, "heading for", "Heading for", false};
constexpr LinkRow cameRow{LinkToWaypoint, "came from", "Came from", false};
constexpr LinkRow waypointLinkRow{LinkToWaypoint, "waypoint link", "Link", false};

void add(std::vector<Link>& out, std::uint32_t sourceKind, std::uint32_t source, const LinkRow& row,
         std::uint32_t target) {
    if (target != 0)
        out.push_back(Link{sourceKind, source, row.targetKind, target, row.role, row.label});
}

void objectLinks(const DocObject& object, std::uint32_t id, std::vector<Link>& out) {
    const map::XferRecord& x = object.xfer;
    if (const auto* t = std::get_if<map::xfer::Transporter>(&x))
        add(out, LinkFromObject, id, partnerRow, t->target);
    else if (const auto* e = std::get_if<map::xfer::Elevator>(&x))
        add(out, LinkFromObject, id, shaftRow, e->link);
    else if (const auto* s = std::get_if<map::xfer::ElevatorShaft>(&x))
        add(out, LinkFromObject, id, elevatorRow, s->link);
    else if (const auto* m = std::get_if<map::xfer::Mover>(&x)) {
        add(out, LinkFromObject, id, startsRow, m->waypoint);
        add(out, LinkFromObject, id, carriesRow, m->carries);
        add(out, LinkFromObject, id, headingRow, m->target);
        add(out, LinkFromObject, id, cameRow, m->previous);
    } else if (const auto* l = std::get_if<map::xfer::InvisibleLight>(&x))
        add(out, LinkFromObject, id, lightRow, l->target);
}

const std::vector<Link>& noLinks() {
    static const std::vector<Link> none;
    return none;
}

} // namespace

bool Link::operator==(const Link& o) const {
    return sourceKind == o.sourceKind && source == o.source && targetKind == o.targetKind && target == o.target &&
           std::strcmp(role, o.role) == 0 && std::strcmp(label, o.label) == 0;
}

std::vector<Link> linksOf(const DocObject& object, std::uint32_t id) {
    std::vector<Link> out;
    objectLinks(object, id, out);
    return out;
}

std::vector<Link> allLinks(const MapDocument& doc) {
    std::vector<Link> out;
    for (const auto& [id, o] : doc.objects)
        objectLinks(o, id, out);
    for (const map::Waypoint& w : doc.wayPoints.waypoints)
        for (const map::WaypointLink& l : w.links)
            add(out, LinkFromWaypoint, w.id, waypointLinkRow, l.target);
    const std::size_t named = std::min(doc.groupData.groups.size(), doc.groupIds.size());
    for (std::size_t g = 0; g < named; ++g) {
        const map::Group& group = doc.groupData.groups[g];
        if (group.kind > 1)
            continue;
        const LinkRow& row = group.kind == 0 ? objectMemberRow : waypointMemberRow;
        std::unordered_set<std::uint32_t> seen;
        for (std::uint32_t member : group.members)
            if (member != 0 && seen.insert(member).second)
                add(out, LinkFromGroup, doc.groupIds[g], row, member);
    }
    return out;
}

void LinkIndex::rebuild(const MapDocument& doc) {
    links_ = allLinks(doc);
    byExtent_.clear();
    byWaypoint_.clear();
    for (const Link& l : links_)
        (l.targetKind == LinkToExtent ? byExtent_ : byWaypoint_)[l.target].push_back(l);
}

const std::vector<Link>& LinkIndex::toExtent(std::uint32_t extent) const {
    auto it = byExtent_.find(extent);
    return it == byExtent_.end() ? noLinks() : it->second;
}

const std::vector<Link>& LinkIndex::toWaypoint(std::uint32_t waypoint) const {
    auto it = byWaypoint_.find(waypoint);
    return it == byWaypoint_.end() ? noLinks() : it->second;
}

const std::vector<Link>& LinkIndex::toObject(const MapDocument& doc, std::uint32_t id) const {
    auto it = doc.objects.find(id);
    if (it == doc.objects.end() || it->second.header.extent == 0)
        return noLinks();
    return toExtent(it->second.header.extent);
}

} // namespace qor::mapedit
