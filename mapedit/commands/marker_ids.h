#pragma once

// The read-only lookups behind the marker commands and tools: the editor ids
// of groups and polygons completed beside their records, free waypoint ids
// and group numbers, waypoints, links and groups by id or number.

#include "mapedit/document/map_document.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace qor::mapedit {

// One group id per group, in list order: the stored ids (no more than there
// are groups), then fresh ones from the next-id counter, skipping 0 and the
// ids already listed. Duplicates among the stored ids are kept.
std::vector<std::uint32_t> groupIds(const MapDocument& doc);
// The same for the polygons.
std::vector<std::uint32_t> polygonIds(const MapDocument& doc);
// The position of the first occurrence of the id; none when absent.
std::optional<std::size_t> idPosition(const std::vector<std::uint32_t>& ids, std::uint32_t id);

// The first waypoint with the id; null when there is none.
const map::Waypoint* findWaypoint(const MapDocument& doc, std::uint32_t id);
// The smallest id from 1 up that is neither reserved nor a waypoint's.
std::uint32_t nextWaypointId(const MapDocument& doc, const std::set<std::uint32_t>& reserved = {});
// The route classes a waypoint offers: those of its own links and of the
// links leading to it.
std::uint8_t offeredClasses(const MapDocument& doc, std::uint32_t id);

struct IncomingLink {
    std::uint32_t source = 0;
    std::uint8_t classes = 0;
    bool operator==(const IncomingLink&) const = default;
};
// The links leading to the waypoint, by source in list order.
std::vector<IncomingLink> linksInto(const MapDocument& doc, std::uint32_t id);

// The last group with the number (scripts reach only that one); null when
// there is none.
const map::Group* findGroup(const MapDocument& doc, std::uint32_t number);
// A number for a new group: one more than the largest (read as signed, at
// least 0); when the largest is already the greatest signed number, the
// smallest positive number no group has.
std::uint32_t nextGroupNumber(const MapDocument& doc);

// A stored map coordinate: clamped into the map's 0..5887, NaN to 0.
float clampCoordinate(float v);

// The id list an edit of n entries carries: the completed ids, a repeated or
// zero one replaced by a fresh id, so that the edit applies.
std::vector<std::uint32_t> soundIds(std::vector<std::uint32_t> ids, std::uint32_t next);

} // namespace qor::mapedit
