#include "mapedit/session/selection_keys.h"

namespace qor::mapedit {

namespace {

// Calls `each` with every member's key and the member, set by set.
template <class Each>
void forEachMember(const MapDocument& doc, const Selection& sel, Each each) {
    for (std::uint32_t id : sel.objects)
        each(elementKey(ElementKind::Object, static_cast<std::int32_t>(doc.topOwner(id))), sel.objects, id);
    for (const Cell& c : sel.walls)
        each(elementKey(ElementKind::Wall, c.x, c.y), sel.walls, c);
    for (const FloorCell& t : sel.tiles)
        each(elementKey(ElementKind::Tile, t.x, t.y), sel.tiles, t);
    for (std::uint32_t id : sel.waypoints)
        each(elementKey(ElementKind::Waypoint, static_cast<std::int32_t>(id)), sel.waypoints, id);
    for (std::uint32_t key : sel.polygons)
        each(elementKey(ElementKind::Polygon, static_cast<std::int32_t>(key)), sel.polygons, key);
}

} // namespace

ElementKeys selectionKeys(const MapDocument& doc, const Selection& sel) {
    ElementKeys keys;
    forEachMember(doc, sel, [&](ElementKey key, const auto&, const auto&) { keys.insert(std::move(key)); });
    return keys;
}

Selection dropLockedByOthers(const MapDocument& doc, const Selection& sel, const LockTable& table, std::uint32_t id,
                             std::size_t* dropped) {
    Selection out;
    std::size_t count = 0;
    // The same set of the result as the member's own set of the selection.
    auto into = [&](const auto& from) -> auto& {
        using Set = std::decay_t<decltype(from)>;
        if constexpr (std::is_same_v<Set, std::set<Cell>>)
            return out.walls;
        else if constexpr (std::is_same_v<Set, std::set<FloorCell>>)
            return out.tiles;
        else if (&from == &sel.objects)
            return out.objects;
        else if (&from == &sel.waypoints)
            return out.waypoints;
        else
            return out.polygons;
    };
    forEachMember(doc, sel, [&](const ElementKey& key, const auto& from, const auto& member) {
        const auto holder = table.holder(key);
        if (holder && *holder != id)
            ++count;
        else
            into(from).insert(member);
    });
    if (dropped)
        *dropped = count;
    return out;
}

} // namespace qor::mapedit
