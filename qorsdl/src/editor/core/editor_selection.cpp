#include "qorsdl/src/editor/core/editor_selection.h"

#include <algorithm>

namespace qorsdl::editor {

void Selection::prune(const qor::mapedit::MapDocument& doc) {
    std::erase_if(objects, [&](std::uint32_t id) { return !doc.objects.contains(id); });
    std::erase_if(walls, [&](const qor::mapedit::Cell& c) { return !doc.walls.contains(c); });
    std::erase_if(tiles, [&](const std::pair<int, int>& t) { return doc.tileAt(t.first, t.second) == nullptr; });
    std::erase_if(waypoints, [&](std::uint32_t id) {
        return std::none_of(doc.wayPoints.waypoints.begin(), doc.wayPoints.waypoints.end(),
                            [id](const auto& w) { return w.id == id; });
    });
    std::erase_if(polygons, [&](std::uint32_t id) { return !doc.polygonIndex(id).has_value(); });
}

KeySet selectionKeys(const Selection& s) {
    KeySet keys;
    for (auto id : s.objects)
        keys.insert({0, id, 0, {}});
    for (const auto& c : s.walls)
        keys.insert({1, c.x, c.y, {}});
    for (const auto& [x, y] : s.tiles)
        keys.insert({2, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), {}});
    for (auto id : s.waypoints)
        keys.insert({3, id, 0, {}});
    for (auto id : s.polygons)
        keys.insert({4, id, 0, {}});
    return keys;
}

std::optional<std::array<float, 4>> selectionBounds(const qor::mapedit::MapDocument& doc, const Selection& s) {
    std::optional<std::array<float, 4>> box;
    auto add = [&](float x0, float y0, float x1, float y1) {
        if (!box)
            box = std::array<float, 4>{x0, y0, x1, y1};
        else
            *box = {std::min((*box)[0], x0), std::min((*box)[1], y0), std::max((*box)[2], x1), std::max((*box)[3], y1)};
    };
    for (auto id : s.objects)
        if (const auto it = doc.objects.find(id); it != doc.objects.end())
            add(it->second.header.x, it->second.header.y, it->second.header.x, it->second.header.y);
    for (const auto& c : s.walls)
        add(c.x * 23.0f, c.y * 23.0f, c.x * 23.0f + 23, c.y * 23.0f + 23);
    for (const auto& [x, y] : s.tiles)
        add(x * 23.0f, y * 23.0f, x * 23.0f + 23, y * 23.0f + 23);
    for (const auto& w : doc.wayPoints.waypoints)
        if (s.waypoints.contains(w.id))
            add(w.x, w.y, w.x, w.y);
    return box;
}

} // namespace qorsdl::editor
