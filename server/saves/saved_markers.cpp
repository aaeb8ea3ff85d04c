#include "server/saves/saved_markers.h"

#include "server/maps/object_sections.h"
#include "server/world/world.h"

#include "qor/map/map_file.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace qor::server {

namespace {

// The game reads a group's name into a buffer of 76 bytes with its NUL.
constexpr std::size_t longestGroupName = 75;

qor::map::ScriptHandler savedHandler(const std::string& name, std::int32_t flags,
                                     const HasScriptFunction& hasFunction) {
    qor::map::ScriptHandler h;
    h.version = 1;
    h.flags = static_cast<std::uint32_t>(flags);
    const std::string_view cut = textUpToNul(name);
    // A name the script lacks would fail when the saved map is loaded.
    if (!cut.empty() && hasFunction && hasFunction(cut))
        h.name = std::string(cut);
    return h;
}

} // namespace

qor::map::WayPoints savedWayPoints(const World& world) {
    qor::map::WayPoints out;
    out.version = 4;
    out.waypoints.reserve(world.waypoints.size());
    for (const Waypoint& w : world.waypoints) {
        qor::map::Waypoint p;
        p.id = w.id;
        p.x = w.x;
        p.y = w.y;
        p.name = std::string(textUpToNul(w.name));
        p.flags = w.enabled;
        p.links.reserve(w.links.size());
        for (std::size_t i = 0; i < w.links.size(); ++i)
            p.links.push_back({w.links[i], i < w.linkClasses.size() ? w.linkClasses[i] : std::uint8_t{0}});
        out.waypoints.push_back(std::move(p));
    }
    return out;
}

qor::map::GroupData savedGroupData(const World& world) {
    qor::map::GroupData out;
    out.version = 3;
    out.groups.reserve(world.groups.size());
    for (auto it = world.groups.rbegin(); it != world.groups.rend(); ++it) {
        qor::map::Group g;
        g.name = std::string(textUpToNul(it->name).substr(0, longestGroupName));
        g.nameHasNul = true;
        g.kind = it->kind;
        g.id = it->id;
        g.members = it->members;
        g.wallMembers.reserve(it->wallMembers.size());
        for (const ObjectGroup::Cell& c : it->wallMembers)
            g.wallMembers.push_back({c.x, c.y});
        out.groups.push_back(std::move(g));
    }
    return out;
}

qor::map::Polygons savedPolygons(const World& world, const qor::map::MapFile& loaded,
                                 const HasScriptFunction& hasFunction) {
    const bool loadedHasPolygons = loaded.section("Polygons") != nullptr;
    qor::map::Polygons stored;
    if (loadedHasPolygons)
        stored = loaded.polygons();
    if ((!world.polygons.empty() && !loadedHasPolygons) ||
        (loadedHasPolygons && stored.polygons.size() != world.polygons.size()))
        throw std::logic_error("saveMapSections: the world's polygons aren't the loaded map's");

    qor::map::Polygons out;
    out.version = 4;
    if (!loadedHasPolygons)
        return out;

    // Points are numbered again from 1 in their order; a corner names the
    // last point that had its id.
    std::unordered_map<std::uint32_t, std::uint32_t> renumbered;
    out.points.reserve(stored.points.size());
    for (std::size_t i = 0; i < stored.points.size(); ++i) {
        const auto& p = stored.points[i];
        const auto id = static_cast<std::uint32_t>(i + 1);
        out.points.push_back({id, p.x, p.y});
        renumbered[p.id] = id;
    }
    if (world.polygons.empty())
        return out;

    out.polygons.reserve(stored.polygons.size());
    for (std::size_t k = 0; k < stored.polygons.size(); ++k) {
        const qor::mapedit::Polygon& from = stored.polygons[k];
        const MapPolygon& live = world.polygons[k];
        qor::mapedit::Polygon p;
        p.name = std::string(textUpToNul(from.name));
        p.ambient = from.ambient;
        p.minimapGroup = live.minimapGroup;
        p.corners.reserve(from.corners.size());
        for (std::uint32_t c : from.corners) {
            auto it = c == 0 ? renumbered.end() : renumbered.find(c);
            p.corners.push_back(it == renumbered.end() ? c : it->second);
        }
        p.playerEnter = savedHandler(live.enterHandler, live.enterNumber, hasFunction);
        p.monsterEnter = savedHandler(live.exitHandler, live.exitNumber, hasFunction);
        p.flags = live.flags;
        out.polygons.push_back(std::move(p));
    }
    return out;
}

} // namespace qor::server
