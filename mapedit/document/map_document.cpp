#include "mapedit/document/map_document.h"

#include "qor/core/format_error.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace qor::mapedit {

std::size_t canonicalIndex(std::string_view name) {
    for (std::size_t i = 0; i < canonicalSections.size(); ++i)
        if (canonicalSections[i] == name)
            return i;
    return canonicalSections.size();
}

TileGrid::TileGrid() : cells_(cellCount) {}

std::size_t TileGrid::tileCount() const {
    std::size_t n = 0;
    for (const TileCell& c : cells_)
        n += (c.odd ? 1 : 0) + (c.even ? 1 : 0);
    return n;
}

MapDocument MapDocument::blank() {
    MapDocument doc;
    doc.sections.assign(canonicalSections.begin(), canonicalSections.end());
    doc.info.version = 3;
    return doc;
}

void MapDocument::useSection(std::string_view sectionName) {
    if (std::find(sections.begin(), sections.end(), sectionName) != sections.end())
        return;
    const std::size_t index = canonicalIndex(sectionName);
    auto at =
        std::find_if(sections.begin(), sections.end(), [&](const std::string& s) { return canonicalIndex(s) > index; });
    sections.insert(at, std::string(sectionName));
}

namespace {

// The cell index and slot of world tile (x, y); none off the grid.
struct TileSlot {
    std::size_t index;
    bool odd;
};

std::optional<TileSlot> slotOf(int x, int y) {
    if (x < 0 || x > 255 || y < -1 || y > 254 || (x + y) % 2 != 0)
        return std::nullopt;
    if (x % 2 != 0)
        return TileSlot{static_cast<std::size_t>((y + 1) / 2) * TileGrid::side + static_cast<std::size_t>((x - 1) / 2),
                        true};
    return TileSlot{static_cast<std::size_t>(y / 2) * TileGrid::side + static_cast<std::size_t>(x / 2), false};
}

} // namespace

const map::FloorTile* MapDocument::tileAt(int x, int y) const {
    const auto slot = slotOf(x, y);
    if (!slot)
        return nullptr;
    const TileCell& c = tiles[slot->index];
    const auto& t = slot->odd ? c.odd : c.even;
    return t ? &*t : nullptr;
}

map::FloorTile* MapDocument::tileAt(int x, int y) {
    return const_cast<map::FloorTile*>(std::as_const(*this).tileAt(x, y));
}

bool MapDocument::setTile(int x, int y, std::optional<map::FloorTile> tile) {
    const auto slot = slotOf(x, y);
    if (!slot)
        return false;
    TileCell& c = tiles[slot->index];
    (slot->odd ? c.odd : c.even) = std::move(tile);
    return true;
}

void MapDocument::setWall(const map::Wall& wall) {
    walls[Cell{wall.x, wall.y}] = wall;
    useSection("WallMap");
}

bool MapDocument::removeWall(Cell cell) {
    if (walls.erase(cell) == 0)
        return false;
    auto at = [&](const auto& e) { return e.x == cell.x && e.y == cell.y; };
    std::erase_if(secretWalls.walls, at);
    std::erase_if(destructableWalls.walls, at);
    std::erase_if(windowWalls.walls, at);
    return true;
}

std::optional<WallState> MapDocument::wallAt(Cell cell) const {
    const auto it = walls.find(cell);
    if (it == walls.end())
        return std::nullopt;
    auto at = [&](const auto& e) { return e.x == cell.x && e.y == cell.y; };
    WallState s;
    s.wall = it->second;
    if (auto secret = std::find_if(secretWalls.walls.begin(), secretWalls.walls.end(), at);
        secret != secretWalls.walls.end()) {
        s.hasSecret = true;
        s.secret = *secret;
    }
    s.destructable = std::any_of(destructableWalls.walls.begin(), destructableWalls.walls.end(), at);
    s.window = std::any_of(windowWalls.walls.begin(), windowWalls.walls.end(), at);
    return s;
}

std::optional<Cell> MapDocument::wallCorner() const {
    if (walls.empty())
        return std::nullopt;
    Cell corner{255, 255};
    for (const auto& [cell, wall] : walls) {
        corner.x = std::min(corner.x, wall.x);
        corner.y = std::min(corner.y, wall.y);
    }
    return corner;
}

std::uint32_t MapDocument::addObject(DocObject object) {
    if (object.carrier != 0 && !objects.contains(object.carrier))
        throw FormatError("map editor: inventory owner doesn't exist");
    if (nextObjectId == 0xFFFFFFFFu || nextObjectId == 0)
        throw FormatError("map editor: no free object id");
    map::ObjectHeader& h = object.header;
    if (h.extent == 0)
        h.extent = nextExtent();
    if (h.details) {
        if (h.detailsFlag == 0)
            h.detailsFlag = 255;
        if (h.version >= 63 && !h.details->onPickup)
            h.details->onPickup = map::ScriptHandler{};
        if (h.version <= 62)
            h.details->onPickup.reset();
        if (h.version < 64)
            h.details->decay.reset();
        else if (!h.details->decay)
            h.details->decay = 0;
    } else {
        h.detailsFlag = 0;
    }
    std::optional<std::uint64_t> highest;
    for (const auto& [id, o] : objects)
        if (o.carrier == object.carrier)
            highest = std::max(highest.value_or(0), o.order);
    object.order = highest ? *highest + 1 : 0;
    object.tocId = 0;
    const std::uint32_t id = nextObjectId++;
    objects.emplace(id, std::move(object));
    useSection("ObjectTOC");
    useSection("ObjectData");
    return id;
}

bool MapDocument::removeObject(std::uint32_t id) {
    if (!objects.contains(id))
        return false;
    // Iterative, with a visited set: a carrying cycle must not loop.
    std::unordered_multimap<std::uint32_t, std::uint32_t> carried;
    for (const auto& [key, o] : objects)
        if (o.carrier != 0)
            carried.emplace(o.carrier, key);
    std::set<std::uint32_t> doomed{id};
    std::vector<std::uint32_t> stack{id};
    while (!stack.empty()) {
        const std::uint32_t at = stack.back();
        stack.pop_back();
        auto [from, to] = carried.equal_range(at);
        for (auto it = from; it != to; ++it)
            if (doomed.insert(it->second).second)
                stack.push_back(it->second);
    }
    for (std::uint32_t key : doomed)
        objects.erase(key);
    return true;
}

std::uint32_t MapDocument::topOwner(std::uint32_t id) const {
    for (int step = 0; step < 64; ++step) {
        auto it = objects.find(id);
        if (it == objects.end() || it->second.carrier == 0)
            return id;
        id = it->second.carrier;
    }
    return id;
}

std::vector<std::uint32_t> MapDocument::carriedBy(std::uint32_t owner) const {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> found;
    for (const auto& [id, o] : objects)
        if (o.carrier == owner)
            found.emplace_back(o.order, id);
    std::sort(found.begin(), found.end());
    std::vector<std::uint32_t> ids;
    ids.reserve(found.size());
    for (const auto& f : found)
        ids.push_back(f.second);
    return ids;
}

std::optional<std::size_t> MapDocument::polygonIndex(std::uint32_t id) const {
    const auto at = std::find(polygonIds.begin(), polygonIds.end(), id);
    const auto index = static_cast<std::size_t>(at - polygonIds.begin());
    if (at == polygonIds.end() || index >= polygons.polygons.size())
        return std::nullopt;
    return index;
}

std::optional<std::size_t> MapDocument::groupIndex(std::uint32_t id) const {
    const auto at = std::find(groupIds.begin(), groupIds.end(), id);
    const auto index = static_cast<std::size_t>(at - groupIds.begin());
    if (at == groupIds.end() || index >= groupData.groups.size())
        return std::nullopt;
    return index;
}

std::uint32_t MapDocument::nextExtent() const {
    std::uint32_t highest = 0;
    for (const auto& [id, o] : objects)
        highest = std::max(highest, o.header.extent);
    return highest + 1;
}

} // namespace qor::mapedit
