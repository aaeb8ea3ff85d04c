#pragma once

// The keys of what a selection holds, and a selection less what other
// editors hold. A selection is five ordered sets: object ids, wall cells,
// floor tiles, waypoint ids and polygon keys; cells and tiles have x and y.

#include "qorsdl/src/editor/session/element_key.h"
#include "qorsdl/src/editor/session/lock_table.h"

#include <cstddef>
#include <cstdint>

namespace qor::mapedit {

// Objects by their top owner; members are not checked to exist.
template <class Sel>
ElementKeys selectionKeys(const MapDocument& doc, const Sel& sel) {
    ElementKeys keys;
    for (std::uint32_t id : sel.objects)
        keys.insert(elementKey(ElementKind::Object, static_cast<std::int32_t>(doc.topOwner(id))));
    for (const auto& c : sel.walls)
        keys.insert(elementKey(ElementKind::Wall, c.x, c.y));
    for (const auto& t : sel.tiles)
        keys.insert(elementKey(ElementKind::Tile, t.x, t.y));
    for (std::uint32_t id : sel.waypoints)
        keys.insert(elementKey(ElementKind::Waypoint, static_cast<std::int32_t>(id)));
    for (std::uint32_t key : sel.polygons)
        keys.insert(elementKey(ElementKind::Polygon, static_cast<std::int32_t>(key)));
    return keys;
}

// A copy of the selection without the members whose keys someone other
// than id holds; how many went is stored through `dropped` when given.
template <class Sel>
Sel dropLockedByOthers(const MapDocument& doc, const Sel& sel, const LockTable& table, std::uint32_t id,
                       std::size_t* dropped = nullptr) {
    Sel out;
    std::size_t count = 0;
    auto keep = [&](const ElementKey& key) {
        const auto holder = table.holder(key);
        if (holder && *holder != id) {
            ++count;
            return false;
        }
        return true;
    };
    for (std::uint32_t o : sel.objects)
        if (keep(elementKey(ElementKind::Object, static_cast<std::int32_t>(doc.topOwner(o)))))
            out.objects.insert(o);
    for (const auto& c : sel.walls)
        if (keep(elementKey(ElementKind::Wall, c.x, c.y)))
            out.walls.insert(c);
    for (const auto& t : sel.tiles)
        if (keep(elementKey(ElementKind::Tile, t.x, t.y)))
            out.tiles.insert(t);
    for (std::uint32_t w : sel.waypoints)
        if (keep(elementKey(ElementKind::Waypoint, static_cast<std::int32_t>(w))))
            out.waypoints.insert(w);
    for (std::uint32_t p : sel.polygons)
        if (keep(elementKey(ElementKind::Polygon, static_cast<std::int32_t>(p))))
            out.polygons.insert(p);
    if (dropped)
        *dropped = count;
    return out;
}

} // namespace qor::mapedit
