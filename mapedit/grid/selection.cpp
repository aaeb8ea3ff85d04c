#include "mapedit/grid/selection.h"

#include <algorithm>
#include <atomic>
#include <unordered_set>

namespace qor::mapedit {

namespace {

// Applies `step` to the matching sets of two selections, set by set.
template <class Step>
void eachSet(Selection& a, const Selection& b, Step step) {
    step(a.objects, b.objects);
    step(a.walls, b.walls);
    step(a.tiles, b.tiles);
    step(a.waypoints, b.waypoints);
    step(a.polygons, b.polygons);
}

template <class Set, class Keep>
void keepIf(Set& set, Keep keep) {
    std::erase_if(set, [&](const auto& member) { return !keep(member); });
}

} // namespace

std::uint64_t SelectionStamp::next() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

bool Selection::operator==(const Selection& other) const {
    if (stamp == other.stamp)
        return true;
    return objects == other.objects && walls == other.walls && tiles == other.tiles && waypoints == other.waypoints &&
           polygons == other.polygons;
}

void Selection::mirror(const Selection& other) {
    if (&other == this)
        return;
    *this = other;
    stamp.share(other.stamp);
}

bool Selection::empty() const {
    return objects.empty() && walls.empty() && tiles.empty() && waypoints.empty() && polygons.empty();
}

std::size_t Selection::size() const {
    return objects.size() + walls.size() + tiles.size() + waypoints.size() + polygons.size();
}

void Selection::prune(const MapDocument& doc) {
    const std::size_t before = size();
    keepIf(objects, [&](std::uint32_t id) { return doc.objects.contains(id); });
    keepIf(walls, [&](Cell c) { return doc.walls.contains(c); });
    keepIf(tiles, [&](FloorCell c) { return doc.tileAt(c.x, c.y) != nullptr; });
    if (!waypoints.empty()) {
        std::unordered_set<std::uint32_t> present;
        for (const map::Waypoint& w : doc.wayPoints.waypoints)
            present.insert(w.id);
        keepIf(waypoints, [&](std::uint32_t id) { return present.contains(id); });
    }
    keepIf(polygons, [&](std::uint32_t id) { return doc.polygonIndex(id).has_value(); });
    if (size() != before)
        changed();
}

void Selection::add(const Selection& other) {
    eachSet(*this, other, [](auto& mine, const auto& theirs) { mine.insert(theirs.begin(), theirs.end()); });
    changed();
}

void Selection::subtract(const Selection& other) {
    if (&other == this) {
        *this = Selection{};
        return;
    }
    eachSet(*this, other, [](auto& mine, const auto& theirs) {
        for (const auto& m : theirs)
            mine.erase(m);
    });
    changed();
}

void Selection::toggle(const Selection& other) {
    if (&other == this) {
        *this = Selection{};
        return;
    }
    eachSet(*this, other, [](auto& mine, const auto& theirs) {
        for (const auto& m : theirs)
            if (!mine.erase(m))
                mine.insert(m);
    });
    changed();
}

} // namespace qor::mapedit
