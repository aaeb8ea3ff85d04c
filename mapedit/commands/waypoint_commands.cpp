#include "mapedit/commands/waypoint_commands.h"

#include "mapedit/commands/labels.h"
#include "mapedit/commands/marker_ids.h"

#include "qor/core/format_error.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

namespace qor::mapedit {
namespace {

WaypointChange changeOf(map::Waypoint w) {
    const std::uint32_t id = w.id;
    return WaypointChange{id, std::move(w), -1, false};
}

Edit waypointEdit(std::string label, std::vector<WaypointChange> changes) {
    if (changes.empty())
        return {};
    return makeEdit(std::move(label), WaypointsOp{std::move(changes)});
}

std::string countOf(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " waypoint" : " waypoints");
}

// Waypoints are changed by id: of several with one id only the first, which
// the change reaches, is looked at.
template <class F>
void eachFirst(const MapDocument& doc, const std::set<std::uint32_t>& ids, F&& f) {
    std::unordered_set<std::uint32_t> seen;
    for (const map::Waypoint& w : doc.wayPoints.waypoints)
        if (ids.contains(w.id) && seen.insert(w.id).second)
            f(w);
}

// Refuses a record the map writer could not store or whose links lead
// nowhere.
void checkRecord(const MapDocument& doc, const map::Waypoint& record) {
    for (const map::WaypointLink& l : record.links)
        if (!findWaypoint(doc, l.target))
            throw FormatError("map editor: a link to waypoint " + std::to_string(l.target) + ", which doesn't exist");
    if (record.links.size() > maxWaypointLinks)
        throw FormatError("map editor: a waypoint holds at most 255 links");
    if (record.name.size() > maxWaypointName)
        throw FormatError("map editor: a waypoint name holds at most 255 bytes");
}

map::Waypoint clamped(map::Waypoint w) {
    w.x = clampCoordinate(w.x);
    w.y = clampCoordinate(w.y);
    return w;
}

} // namespace

map::Waypoint withLink(const map::Waypoint& record, std::uint32_t target, std::uint8_t classes) {
    map::Waypoint copy = record;
    bool found = false;
    for (map::WaypointLink& l : copy.links)
        if (l.target == target) {
            l.classes = classes;
            found = true;
        }
    if (found)
        return copy;
    if (copy.links.size() >= maxWaypointLinks)
        throw FormatError("map editor: a waypoint holds at most 255 links");
    copy.links.push_back({target, classes});
    return copy;
}

Edit linkWaypoints(const MapDocument& doc, std::uint32_t from, std::uint32_t to, bool bothWays, std::uint8_t classes) {
    const map::Waypoint* a = findWaypoint(doc, from);
    const map::Waypoint* b = findWaypoint(doc, to);
    if (!a || !b || from == to)
        return {};
    std::vector<WaypointChange> changes;
    if (map::Waypoint linked = withLink(*a, to, classes); linked != *a)
        changes.push_back(changeOf(std::move(linked)));
    if (bothWays)
        if (map::Waypoint linked = withLink(*b, from, classes); linked != *b)
            changes.push_back(changeOf(std::move(linked)));
    return waypointEdit((bothWays ? "Link both ways " : "Link ") + waypointLabel(from) + " to " + std::to_string(to),
                        std::move(changes));
}

Edit unlinkWaypoints(const MapDocument& doc, std::uint32_t a, std::uint32_t b, bool bothWays) {
    std::vector<WaypointChange> changes;
    auto drop = [&](std::uint32_t from, std::uint32_t to) {
        const map::Waypoint* w = findWaypoint(doc, from);
        if (!w)
            return;
        map::Waypoint copy = *w;
        if (std::erase_if(copy.links, [&](const map::WaypointLink& l) { return l.target == to; }) != 0)
            changes.push_back(changeOf(std::move(copy)));
    };
    drop(a, b);
    if (bothWays && a != b)
        drop(b, a);
    return waypointEdit("Unlink " + waypointLabel(a) + " from " + std::to_string(b), std::move(changes));
}

Edit setLinkFlags(const MapDocument& doc, std::uint32_t from, std::uint32_t to, std::uint8_t classes) {
    const map::Waypoint* w = findWaypoint(doc, from);
    if (!w)
        return {};
    map::Waypoint copy = *w;
    for (map::WaypointLink& l : copy.links)
        if (l.target == to)
            l.classes = classes;
    if (copy == *w)
        return {};
    std::vector<WaypointChange> changes;
    changes.push_back(changeOf(std::move(copy)));
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", unsigned{classes});
    return waypointEdit("Set link flags " + std::to_string(from) + " to " + std::to_string(to) + " to " + hex,
                        std::move(changes));
}

Edit enableWaypoints(const MapDocument& doc, const std::set<std::uint32_t>& ids, bool enable) {
    std::vector<WaypointChange> changes;
    eachFirst(doc, ids, [&](const map::Waypoint& w) {
        map::Waypoint copy = w;
        if (enable)
            copy.flags |= map::waypoint_flags::enabled;
        else
            copy.flags &= ~map::waypoint_flags::enabled;
        if (copy.flags != w.flags)
            changes.push_back(changeOf(std::move(copy)));
    });
    const std::size_t count = changes.size();
    return waypointEdit((enable ? "Enable " : "Disable ") + countOf(count), std::move(changes));
}

Edit setWaypointFlag(const MapDocument& doc, const std::set<std::uint32_t>& ids, std::uint32_t bits, bool set) {
    std::vector<map::Waypoint> records;
    eachFirst(doc, ids, [&](const map::Waypoint& w) {
        map::Waypoint copy = w;
        copy.flags = set ? copy.flags | bits : copy.flags & ~bits;
        if (copy.flags != w.flags)
            records.push_back(std::move(copy));
    });
    const std::size_t count = records.size();
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", unsigned{bits});
    return updateWaypoints(doc, records, std::string(set ? "Set" : "Clear") + " flag " + hex + " on " + countOf(count));
}

Edit updateWaypoints(const MapDocument& doc, const std::vector<map::Waypoint>& records, std::string label) {
    std::vector<WaypointChange> changes;
    for (const map::Waypoint& record : records) {
        const map::Waypoint* stored = findWaypoint(doc, record.id);
        if (!stored || *stored == record)
            continue;
        checkRecord(doc, record);
        changes.push_back(changeOf(clamped(record)));
    }
    return waypointEdit(std::move(label), std::move(changes));
}

Edit placeWaypoint(const MapDocument& doc, std::string name, std::uint32_t* outId, float x, float y) {
    if (name.size() > maxWaypointName)
        throw FormatError("map editor: a waypoint name holds at most 255 bytes");
    map::Waypoint w;
    w.id = nextWaypointId(doc);
    w.x = clampCoordinate(x);
    w.y = clampCoordinate(y);
    w.name = std::move(name);
    w.flags = map::waypoint_flags::enabled;
    if (outId)
        *outId = w.id;
    std::string label = "Place " + waypointLabel(w.id);
    std::vector<WaypointChange> changes;
    changes.push_back(changeOf(std::move(w)));
    return waypointEdit(std::move(label), std::move(changes));
}

Edit placeLinkedWaypoint(const MapDocument& doc, std::uint32_t from, bool bothWays, std::uint8_t classes,
                         std::uint32_t* outId, float x, float y) {
    const map::Waypoint* source = findWaypoint(doc, from);
    if (!source)
        return placeWaypoint(doc, {}, outId, x, y);
    if (source->links.size() >= maxWaypointLinks)
        throw FormatError("map editor: a waypoint holds at most 255 links");
    map::Waypoint w;
    w.id = nextWaypointId(doc);
    w.x = clampCoordinate(x);
    w.y = clampCoordinate(y);
    w.flags = map::waypoint_flags::enabled;
    if (bothWays)
        w.links.push_back({from, classes});
    map::Waypoint linked = *source;
    linked.links.push_back({w.id, classes});
    if (outId)
        *outId = w.id;
    std::string label = "Place " + waypointLabel(w.id) + " linked from " + std::to_string(from);
    std::vector<WaypointChange> changes;
    changes.push_back(changeOf(std::move(w)));
    changes.push_back(changeOf(std::move(linked)));
    return waypointEdit(std::move(label), std::move(changes));
}

Edit editWaypoint(const MapDocument& doc, const map::Waypoint& record, std::string label) {
    const map::Waypoint* stored = findWaypoint(doc, record.id);
    if (!stored || *stored == record)
        return {};
    checkRecord(doc, record);
    if (label.empty())
        label = "Edit " + waypointLabel(record.id);
    std::vector<WaypointChange> changes;
    changes.push_back(changeOf(clamped(record)));
    return waypointEdit(std::move(label), std::move(changes));
}

} // namespace qor::mapedit
