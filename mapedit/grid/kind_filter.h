#pragma once

namespace qor::mapedit {

// Which element kinds a click, a drag region or select-all may take, in
// this order: objects, walls, floor tiles, waypoints. Polygons are never
// taken this way.
struct KindFilter {
    bool objects = true;
    bool walls = true;
    bool tiles = true;
    bool waypoints = true;

    friend bool operator==(const KindFilter&, const KindFilter&) = default;
};

} // namespace qor::mapedit
