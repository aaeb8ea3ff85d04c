#include "qor/map/waypoints.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/map/map_file.h"

#include <string>

namespace qor::map {

namespace {
constexpr std::uint16_t wayPointsVersion = 4;
constexpr std::uint64_t smallestStoredWaypoint = 18;
} // namespace

WayPoints readWayPoints(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes, "WayPoints");
    WayPoints points;
    points.version = r.u16();
    if (points.version != wayPointsVersion)
        r.fail("unsupported version " + std::to_string(points.version));
    std::uint64_t count = r.checkCount(r.u32(), smallestStoredWaypoint);
    points.waypoints.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        Waypoint p;
        p.id = r.u32();
        p.x = r.f32();
        p.y = r.f32();
        p.name = r.string(r.u8());
        p.flags = r.u32();
        std::uint8_t links = r.u8();
        for (unsigned k = 0; k < links; ++k) {
            WaypointLink link;
            link.target = r.u32();
            link.classes = r.u8();
            p.links.push_back(link);
        }
        points.waypoints.push_back(std::move(p));
    }
    r.expectEnd();
    return points;
}

void putWayPoints(ByteWriter& w, const WayPoints& points) {
    w.putU16(points.version);
    w.putU32(checkCount32(points.waypoints.size(), "WayPoints"));
    for (const Waypoint& p : points.waypoints) {
        w.putU32(p.id);
        w.putF32(p.x);
        w.putF32(p.y);
        w.putString8(p.name);
        w.putU32(p.flags);
        w.putU8(checkCount8(p.links.size(), "waypoint links"));
        for (const WaypointLink& link : p.links) {
            w.putU32(link.target);
            w.putU8(link.classes);
        }
    }
}

std::vector<std::uint8_t> writeWayPoints(const WayPoints& points) {
    ByteWriter w;
    putWayPoints(w, points);
    return std::move(w.bytes);
}

WayPoints MapFile::wayPoints() const {
    return readSection("WayPoints", readWayPoints);
}

} // namespace qor::map
