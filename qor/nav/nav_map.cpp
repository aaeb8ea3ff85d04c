#include "qor/nav/nav_map.h"

#include "qor/core/float_to_int.h"
#include "qor/map/floor_map.h"
#include "qor/map/map_file.h"
#include "qor/map/object_data.h"
#include "qor/map/object_toc.h"
#include "qor/map/object_xfer.h"
#include "qor/map/wall_lists.h"
#include "qor/map/wall_map.h"
#include "qor/things/thing_db.h"
#include "qor/things/thing_type.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace qor::bot {

namespace {

constexpr std::size_t kCells = static_cast<std::size_t>(NavMap::kSize) * NavMap::kSize;

// Class bits of the thing database's class table.
constexpr std::uint32_t kClassObstacle = 0x8;
constexpr std::uint32_t kClassDoor = 0x80;
constexpr std::uint32_t kClassTransporter = 0x400;
constexpr std::uint32_t kClassHole = 0x800;
constexpr std::uint32_t kClassElevator = 0x4000;
constexpr std::uint32_t kClassElevatorShaft = 0x8000;
constexpr std::uint32_t kClassDangerous = 0x10000;
constexpr std::uint32_t kClassImmobile = 0x400000;

constexpr std::uint8_t kDangerFloorTile = 6;

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The next word of `text` from `pos`, words parted by white space.
std::string_view nextWord(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    std::size_t start = pos;
    while (pos < text.size() && text[pos] != ' ' && text[pos] != '\t')
        ++pos;
    return text.substr(start, pos - start);
}

bool parseNumber(std::string_view word, float& value) {
    if (word.empty())
        return false;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size();
}

// A cell index from a float truncated toward zero; values that do not fit an
// int come out as the most negative int and so as cell 0.
int cellOfFloat(double value) {
    return NavMap::cellOf(qor::floatToInt32(value));
}

} // namespace

NavMap::NavMap(const qor::map::MapFile& map) : cells(kCells, 0) {
    if (map.section("WallMap")) {
        for (const qor::map::Wall& wall : map.wallMap().walls)
            cells[static_cast<std::size_t>(wall.y) * kSize + wall.x] |= Wall;
    }
    try {
        if (map.section("WindowWalls")) {
            for (const qor::map::WallCell& cell : map.windowWalls().walls) {
                auto x = static_cast<std::int32_t>(cell.x);
                auto y = static_cast<std::int32_t>(cell.y);
                if (onGrid(x, y))
                    cells[static_cast<std::size_t>(y) * kSize + x] |= Window;
            }
        }
    } catch (const std::exception&) {
        // Windows only let sight through; a map whose list is unreadable
        // keeps its walls.
    }
}

void NavMap::markObject(float px, float py, bool circle, float r, float w, float h, float margin, std::uint8_t bit) {
    float reach = circle ? r : std::max(w, h) / 2;
    int x0 = cellOfFloat(px - (reach + margin)), x1 = cellOfFloat(px + (reach + margin));
    int y0 = cellOfFloat(py - (reach + margin)), y1 = cellOfFloat(py + (reach + margin));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            float cx = static_cast<float>(x * kCellUnits + 11), cy = static_cast<float>(y * kCellUnits + 11);
            bool inside = circle ? std::hypot(cx - px, cy - py) <= r + margin
                                 : std::fabs(cx - px) <= w / 2 + margin && std::fabs(cy - py) <= h / 2 + margin;
            if (inside)
                cells[static_cast<std::size_t>(y) * kSize + x] |= bit;
        }
    }
    int ox = cellOfFloat(px), oy = cellOfFloat(py);
    cells[static_cast<std::size_t>(oy) * kSize + ox] |= bit;
}

void NavMap::build(const qor::map::MapFile& map, const qor::things::ThingDb& things) {
    if (cells.empty())
        cells.assign(kCells, 0);
    // Type number -> thing type; the first entry of a number wins.
    std::vector<const qor::things::ThingType*> types(65536, nullptr);
    std::vector<bool> known(65536, false);
    for (const qor::map::ObjectTocEntry& entry : map.objectToc().entries) {
        if (known[entry.id])
            continue;
        known[entry.id] = true;
        types[entry.id] = things.find(entry.name);
    }
    qor::map::ObjectData data = map.objectData();
    std::uint32_t skip = 0;
    for (const qor::map::ObjectRecord& record : data.records) {
        if (skip > 0) {
            --skip; // the inventory of the object before
            continue;
        }
        float px = 0, py = 0;
        try {
            qor::map::ObjectXfer xfer(record.data);
            px = xfer.header.x;
            py = xfer.header.y;
            skip = xfer.header.details ? xfer.header.details->inventoryCount : 0;
        } catch (const std::exception&) {
            continue;
        }
        const qor::things::ThingType* type = types[record.typeId];
        if (!type)
            continue;
        // Positions off every map (and not numbers at all) come only from
        // broken or hostile files: such an object marks nothing.
        if (!std::isfinite(px) || !std::isfinite(py) || std::fabs(px) > kFarLimit || std::fabs(py) > kFarLimit)
            continue;
        std::uint32_t classBits = type->classBits();
        std::string_view flags = type->field("FLAGS").value_or(std::string_view{});
        std::string_view collide = type->field("COLLIDE").value_or(std::string_view{});
        if (collide.starts_with("NoCollide") || contains(flags, "NO_COLLIDE") ||
            (classBits & (kClassDoor | kClassTransporter | kClassElevator | kClassElevatorShaft)))
            continue;
        bool dangerous = classBits & kClassDangerous;
        bool solid = !contains(flags, "ALLOW_OVERLAP") && !contains(flags, "BELOW") &&
                     (classBits & (kClassObstacle | kClassImmobile)) && !(classBits & kClassHole);
        if (!solid && !dangerous)
            continue;
        std::optional<std::string_view> extent = type->lastField("EXTENT");
        if (!extent)
            continue;
        std::size_t pos = 0;
        std::string_view shape = nextWord(*extent, pos);
        float r = 0, w = 0, h = 0;
        bool circle = shape == "CIRCLE";
        if (circle) {
            if (!parseNumber(nextWord(*extent, pos), r))
                continue;
        } else if (shape == "BOX") {
            if (!parseNumber(nextWord(*extent, pos), w) || !parseNumber(nextWord(*extent, pos), h))
                continue;
        } else {
            continue;
        }
        if (solid)
            markObject(px, py, circle, r, w, h, 0, Obstacle);
        if (dangerous)
            markObject(px, py, circle, r, w, h, 10, Danger);
    }
}

void NavMap::applyFloor(const qor::map::MapFile& map) {
    if (!map.section("FloorMap"))
        return;
    std::vector<qor::map::TilePair> pairs = qor::map::floorCells(map.floorMap());
    if (cells.empty())
        cells.assign(kCells, 0);
    std::vector<std::uint8_t> floor(kCells, 0), dangerFloor(kCells, 0);
    auto mark = [&](int tx, int ty, std::uint8_t tile) {
        // Cells whose centre (23c + 11) lies within 24 of the tile's centre.
        int cx0 = std::max(0, (tx - 35) / kCellUnits), cx1 = std::min(kSize - 1, (tx + 13) / kCellUnits + 1);
        int cy0 = std::max(0, (ty - 35) / kCellUnits), cy1 = std::min(kSize - 1, (ty + 13) / kCellUnits + 1);
        for (int y = cy0; y <= cy1; ++y) {
            for (int x = cx0; x <= cx1; ++x) {
                int cx = x * kCellUnits + 11, cy = y * kCellUnits + 11;
                if (std::abs(cx - tx) + std::abs(cy - ty) > 24)
                    continue;
                std::size_t i = static_cast<std::size_t>(y) * kSize + x;
                floor[i] = 1;
                if (tile == kDangerFloorTile)
                    dangerFloor[i] = 1;
            }
        }
    };
    for (const qor::map::TilePair& pair : pairs) {
        if (pair.first)
            mark(46 * pair.x + 35, 46 * pair.y + 12, pair.first->tile);
        if (pair.second)
            mark(46 * pair.x + 12, 46 * pair.y + 35, pair.second->tile);
    }
    for (std::size_t i = 0; i < kCells; ++i) {
        if (!floor[i])
            cells[i] |= NoFloor;
        else if (dangerFloor[i])
            cells[i] |= Danger;
    }
}

void NavMap::setLiveWalls(const std::vector<std::pair<std::int32_t, std::int32_t>>& closed,
                          const std::vector<std::pair<std::int32_t, std::int32_t>>& opened) {
    if (cells.empty())
        return;
    for (std::uint8_t& cell : cells)
        cell &= static_cast<std::uint8_t>(~(Closed | Opened));
    for (auto [x, y] : closed) {
        if (onGrid(x, y))
            cells[static_cast<std::size_t>(y) * kSize + x] |= Closed;
    }
    for (auto [x, y] : opened) {
        if (onGrid(x, y))
            cells[static_cast<std::size_t>(y) * kSize + x] |= Opened;
    }
}

bool NavMap::walkBlocked(int x, int y) const {
    if (!onGrid(x, y) || cells.empty())
        return true;
    std::uint8_t c = at(x, y);
    return ((c & Wall) && !(c & Opened)) || (c & (Obstacle | NoFloor | Closed));
}

bool NavMap::sightBlocked(int x, int y) const {
    if (!onGrid(x, y) || cells.empty())
        return true;
    std::uint8_t c = at(x, y);
    if ((c & Window) && !(c & Closed))
        return false;
    return ((c & Wall) && !(c & Opened)) || (c & Closed);
}

bool NavMap::isDangerous(int x, int y) const {
    if (!onGrid(x, y) || cells.empty())
        return false;
    return at(x, y) & Danger;
}

const NavLink* NavMap::linkAt(PathPoint point) const {
    int x = cellOf(point.x), y = cellOf(point.y);
    for (const NavLink& link : links) {
        if (cellOf(link.fromX) == x && cellOf(link.fromY) == y)
            return &link;
    }
    return nullptr;
}

void NavMap::setCellBits(int x, int y, std::uint8_t mask, bool on) {
    if (cells.empty())
        cells.assign(kCells, 0);
    if (!onGrid(x, y))
        return;
    std::uint8_t& cell = cells[static_cast<std::size_t>(y) * kSize + x];
    cell = on ? static_cast<std::uint8_t>(cell | mask) : static_cast<std::uint8_t>(cell & ~mask);
}

bool NavMap::cellFails(int x, int y, bool sight, bool avoidDanger, const CellSet* avoid) const {
    if (sight) {
        if (sightBlocked(x, y))
            return true;
    } else {
        if (walkBlocked(x, y))
            return true;
        if (avoid && !avoid->empty() && avoid->count({x, y}))
            return true;
    }
    return avoidDanger && isDangerous(x, y);
}

bool NavMap::lineClear(PathPoint from, PathPoint to, bool sight, bool avoidDanger, const CellSet* avoid) const {
    auto far = [](PathPoint p) { return std::abs(p.x) > kFarLimit || std::abs(p.y) > kFarLimit; };
    if (far(from) || far(to))
        return false;
    double dx = static_cast<double>(to.x) - from.x, dy = static_cast<double>(to.y) - from.y;
    auto steps = static_cast<std::int64_t>(std::ceil(std::hypot(dx, dy) / 4.0));
    if (steps < 1)
        steps = 1;
    int prevX = 0, prevY = 0;
    for (std::int64_t i = 0; i <= steps; ++i) {
        auto sx = static_cast<std::int32_t>(from.x + dx * static_cast<double>(i) / static_cast<double>(steps));
        auto sy = static_cast<std::int32_t>(from.y + dy * static_cast<double>(i) / static_cast<double>(steps));
        int x = cellOf(sx), y = cellOf(sy);
        if (i == 0) {
            // The walker may stand where it could not walk into.
            if (sightBlocked(x, y))
                return false;
        } else {
            if (x == prevX && y == prevY && i > 1)
                continue; // the same cell passed already
            if (x != prevX && y != prevY &&
                (cellFails(x, prevY, sight, avoidDanger, avoid) || cellFails(prevX, y, sight, avoidDanger, avoid)))
                return false;
            if (cellFails(x, y, sight, avoidDanger, avoid))
                return false;
        }
        prevX = x;
        prevY = y;
    }
    return true;
}

} // namespace qor::bot
