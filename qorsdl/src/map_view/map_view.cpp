#include "qorsdl/src/map_view/map_view.h"

#include "qor/core/float_to_int.h"
#include "qor/things/thing_db.h"

#include <fmt/format.h>

#include <cmath>

namespace qorsdl {
namespace {

std::uint64_t viewCounter = 0;
std::uint64_t revisionCounter = 0;

std::uint16_t wallKeyOf(std::uint32_t x, std::uint32_t y) {
    return static_cast<std::uint16_t>(((x & 0xFF) << 8) | (y & 0xFF));
}
std::uint16_t wallKeyOf(const qor::map::Wall& w) {
    return wallKeyOf(w.x, w.y);
}

} // namespace

std::int32_t worldInt(float v) {
    return qor::floatToInt32(static_cast<double>(v));
}

std::string tileKey(std::uint8_t tile, std::int16_t variation, const std::vector<qor::map::TileEdge>& edges) {
    std::string key = fmt::format("{}.{}", static_cast<unsigned>(tile), variation);
    for (const auto& e : edges)
        key += fmt::format("|{}.{}.{}.{}", static_cast<unsigned>(e.tile), static_cast<std::int16_t>(e.variation),
                           static_cast<unsigned>(e.edge), static_cast<unsigned>(e.direction));
    return key;
}

MapView::MapView(const qor::map::MapFile& map, const qor::things::ThingDb& things, ThingArt& art,
                 const qor::things::ModifierDb& modifiers, int mode)
    : things_(things), art_(art), modifiers_(modifiers), mode_(mode) {
    viewId_ = ++viewCounter;
    bumpRevision();

    // Floor: one entry per cell, first half then second half.
    const auto cells = qor::map::floorCells(map.floorMap());
    double sumX = 0, sumY = 0;
    for (const auto& cell : cells) {
        const float cx = cell.x, cy = cell.y;
        if (cell.first)
            addTile(tiles_, 46 * cx + 12, 46 * cy - 11, *cell.first);
        if (cell.second)
            addTile(tiles_, 46 * cx - 11, 46 * cy + 12, *cell.second);
        sumX += 46.0 * cell.x + 23;
        sumY += 46.0 * cell.y + 23;
    }
    if (!cells.empty())
        centre_ = {static_cast<float>(sumX / static_cast<double>(cells.size())),
                   static_cast<float>(sumY / static_cast<double>(cells.size()))};

    forgetDrawing();
    walls_ = map.wallMap().walls;
    try {
        const auto windows = map.windowWalls();
        for (const auto& w : windows.walls)
            windowWalls_.insert(wallKeyOf(w.x, w.y));
        if (windows.version < 2)
            for (auto& w : walls_)
                if (windowWalls_.count(wallKeyOf(w)))
                    w.variant = 0;
    } catch (const qor::FormatError&) {
    }
    baseWalls_ = walls_;
    try {
        for (const auto& w : map.destructableWalls().walls)
            breakableWalls_.push_back(wallKeyOf(w.x, w.y));
    } catch (const qor::FormatError&) {
    }
    try {
        for (const auto& w : map.secretWalls().walls)
            secretWalls_.push_back({wallKeyOf(w.x, w.y), (w.flags & 8) != 0});
    } catch (const qor::FormatError&) {
    }
    rebuildWalls({}, {}, {}, {});

    std::optional<qor::map::AmbientData> ambient;
    try {
        ambient = map.ambientData();
    } catch (const qor::FormatError&) {
    }
    qor::map::Polygons polygons;
    try {
        polygons = map.polygons();
    } catch (const qor::FormatError&) {
    }
    setRegions(ambient ? &*ambient : nullptr, polygons);

    loadObjects(map);

    static constexpr const char* lockNames[4] = {"DoorLockSilverSW", "DoorLockSilverSE", "DoorLockGoldSW",
                                                 "DoorLockGoldSE"};
    for (std::size_t i = 0; i < 4; ++i)
        for (const auto& record : things_.images)
            if (record.name == lockNames[i]) {
                doorLockImages_[i] = record.image ? &*record.image : nullptr;
                break;
            }
}

MapView::~MapView() {
    if (floorTarget_)
        SDL_DestroyTexture(floorTarget_);
    if (squareTarget_)
        SDL_DestroyTexture(squareTarget_);
}

void MapView::addTile(std::vector<Tile>& into, float x, float y, const qor::map::FloorTile& half) {
    Tile t;
    t.x = x;
    t.y = y;
    t.tile = half.tile;
    t.variation = static_cast<std::int16_t>(half.variation);
    t.edges = half.edges;
    if (!t.edges.empty())
        t.key = tileKey(t.tile, t.variation, t.edges);
    into.push_back(std::move(t));
}

void MapView::rebuildWalls(const std::set<std::uint16_t>& broken, const std::set<std::uint16_t>& opened,
                           const std::set<std::uint16_t>& closed, const std::vector<AddedWall>& added) {
    std::unordered_set<std::uint16_t> removed;
    for (auto i : broken)
        if (i < breakableWalls_.size())
            removed.insert(breakableWalls_[i]);
    for (std::size_t i = 0; i < secretWalls_.size(); ++i) {
        const auto index = static_cast<std::uint16_t>(i);
        if (i > 0xFFFF)
            break;
        if (opened.count(index))
            removed.insert(secretWalls_[i].key);
        else if (secretWalls_[i].startsOpen && !closed.count(index))
            removed.insert(secretWalls_[i].key);
    }
    std::unordered_set<std::uint16_t> replaced;
    for (const auto& a : added)
        replaced.insert(wallKeyOf(static_cast<std::uint32_t>(a.x), static_cast<std::uint32_t>(a.y)));
    forgetDrawing();
    walls_.clear();
    for (const auto& w : baseWalls_) {
        const auto key = wallKeyOf(w);
        if (!removed.count(key) && !replaced.count(key))
            walls_.push_back(w);
    }
    for (const auto& a : added) {
        qor::map::Wall w;
        w.x = static_cast<std::uint8_t>(a.x);
        w.y = static_cast<std::uint8_t>(a.y);
        w.facing = a.bytes[0];
        w.material = a.bytes[1];
        w.variant = a.bytes[2];
        w.minimapGroup = a.bytes[3];
        w.extra = a.bytes[4];
        walls_.push_back(w);
    }
    wallIndex_.clear();
    for (std::size_t i = 0; i < walls_.size(); ++i)
        wallIndex_[wallKeyOf(walls_[i])] = i;
}

void MapView::setWalls(const std::vector<qor::map::Wall>& walls, const qor::map::WindowWalls& windowWalls,
                       const qor::map::DestructableWalls& breakableWalls, const qor::map::SecretWalls& secretWalls) {
    bumpRevision();
    baseWalls_ = walls;
    windowWalls_.clear();
    for (const auto& w : windowWalls.walls)
        windowWalls_.insert(wallKeyOf(w.x, w.y));
    breakableWalls_.clear();
    for (const auto& w : breakableWalls.walls)
        breakableWalls_.push_back(wallKeyOf(w.x, w.y));
    secretWalls_.clear();
    for (const auto& w : secretWalls.walls)
        secretWalls_.push_back({wallKeyOf(w.x, w.y), (w.flags & 8) != 0});
    rebuildWalls({}, {}, {}, {});
}

std::array<float, 2> MapView::tilePosition(int col, int row) {
    if (col % 2 != 0)
        return {static_cast<float>(46 * ((col - 1) / 2) + 12), static_cast<float>(46 * ((row + 1) / 2) - 11)};
    return {static_cast<float>(46 * (col / 2) - 11), static_cast<float>(46 * (row / 2) + 12)};
}

std::uint32_t MapView::tileIdAt(float x, float y) {
    // Rounded halves away from zero; NaN and huge values become the most
    // negative integer instead of undefined behaviour.
    const std::int64_t X = qor::floatToInt32(std::round(static_cast<double>(x)));
    const std::int64_t Y = qor::floatToInt32(std::round(static_cast<double>(y)));
    std::int64_t column = 0, row = 0;
    if (((X % 46) + 46) % 46 == 12) {
        column = 2 * ((X - 12) / 46) + 1;
        row = 2 * ((Y + 11) / 46);
    } else {
        column = 2 * ((X + 11) / 46);
        row = 2 * ((Y - 12) / 46) + 1;
    }
    return static_cast<std::uint32_t>(row * 512 + (column & 0x1FF));
}

void MapView::setTile(int col, int row, const qor::map::FloorTile* source) {
    if (tileIndex_.empty())
        for (std::size_t i = 0; i < tiles_.size(); ++i)
            tileIndex_[tileIdAt(tiles_[i].x, tiles_[i].y)] = i;
    const auto id = static_cast<std::uint32_t>((static_cast<std::int64_t>(row) + 1) * 512 + (col & 0x1FF));
    const auto found = tileIndex_.find(id);
    if (source && found != tileIndex_.end()) {
        // The same tile set again draws nothing new.
        const Tile& now = tiles_[found->second];
        if (now.tile == source->tile && now.variation == static_cast<std::int16_t>(source->variation) &&
            now.edges == source->edges && now.mark == 0)
            return;
    }
    if (!source && found == tileIndex_.end())
        return;
    const auto pos = tilePosition(col, row);
    changedFloor_.push_back({pos[0], pos[1], 46, 46});
    if (!source) {
        const std::size_t at = found->second;
        const std::size_t last = tiles_.size() - 1;
        if (at != last) {
            changedFloor_.push_back({tiles_[last].x, tiles_[last].y, 46, 46});
            tiles_[at] = std::move(tiles_[last]);
            tileIndex_[tileIdAt(tiles_[at].x, tiles_[at].y)] = at;
        }
        tiles_.pop_back();
        tileIndex_.erase(id);
        return;
    }
    std::vector<Tile> one;
    addTile(one, pos[0], pos[1], *source);
    if (found != tileIndex_.end()) {
        tiles_[found->second] = std::move(one[0]);
    } else {
        tiles_.push_back(std::move(one[0]));
        tileIndex_[id] = tiles_.size() - 1;
    }
}

void MapView::resolveTileImages(Tile& tile, SpriteCache& cache) const {
    const auto* base = tileImage(tile.tile, tile.variation);
    tile.image = base ? cache.indexOf(*base) : -1;
    tile.edgeImages.clear();
    for (const auto& e : tile.edges) {
        const auto* t = tileImage(e.tile, static_cast<std::int16_t>(e.variation));
        const auto* m = edgeImage(e);
        tile.edgeImages.emplace_back(t ? cache.indexOf(*t) : -1, m ? cache.indexOf(*m) : -1);
    }
}

const qor::things::ImageRef* MapView::tileImage(std::uint8_t tile, std::int16_t variation) const {
    if (tile >= things_.floors.size() || variation < 0)
        return nullptr;
    const auto& images = things_.floors[tile].images;
    if (static_cast<std::size_t>(variation) >= images.size())
        return nullptr;
    return &images[static_cast<std::size_t>(variation)];
}

const qor::things::ImageRef* MapView::edgeImage(const qor::map::TileEdge& edge) const {
    if (edge.edge >= things_.edges.size())
        return nullptr;
    const auto& images = things_.edges[edge.edge].images;
    if (edge.direction >= images.size())
        return nullptr;
    return &images[edge.direction];
}

void MapView::bumpRevision() {
    revision_ = ++revisionCounter;
}

void MapView::forgetDrawing() {
    drawList_.clear();
    firstPassWalls_.clear();
    frontWalls_.clear();
}

void MapView::showPending(const qor::mapedit::PendingOverlay& o) {
    forgetDrawing();
    hiddenWalls_.clear();
    wallTints_.clear();
    pendingWalls_.clear();
    hiddenTiles_.clear();
    pendingTiles_.clear();
    pendingObjects_.clear();
    hiddenObjectMarks_.clear();
    hiddenObjects_.clear();
    if (o.hiddenWalls.empty() && o.hiddenTiles.empty() && o.hiddenObjects.empty() && o.wallItems.empty() &&
        o.pendingTiles.empty() && o.pendingObjects.empty()) {
        pendingShown_ = false;
        return;
    }
    pendingShown_ = true;
    for (auto key : o.hiddenWalls)
        hiddenWalls_.insert(key);
    for (const auto& item : o.wallItems) {
        if (item.overExisting) {
            wallTints_[wallKeyOf(item.wall[0], item.wall[1])] = item.mark;
        } else {
            PendingWall p;
            p.wall = item.wall;
            p.window = item.window;
            p.mark = item.mark;
            pendingWalls_.push_back(p);
        }
    }
    for (const auto& t : o.hiddenTiles)
        hiddenTiles_.insert(static_cast<std::uint32_t>((t.row + 1) * 512 + (t.col & 0x1FF)));
    for (const auto& t : o.pendingTiles) {
        Tile tile;
        const auto pos = tilePosition(t.col, t.row);
        tile.x = pos[0];
        tile.y = pos[1];
        tile.tile = t.tile;
        tile.variation = t.variation;
        tile.edges = t.edges;
        tile.mark = t.mark;
        if (!tile.edges.empty())
            tile.key = tileKey(tile.tile, tile.variation, tile.edges);
        else if (tile.mark != 0)
            tile.key = fmt::format("{}.{}", static_cast<unsigned>(tile.tile), tile.variation);
        if (tile.mark != 0)
            tile.key += tile.mark == 1 ? "~p" : "~g";
        pendingTiles_.push_back(std::move(tile));
    }
    for (const auto& p : o.pendingObjects) {
        const TypeArt* art = art_.byName(p.typeName);
        if (!art || !art->defaultImage || art->editVisible || art->specialDraw == 7)
            continue;
        MapObject object;
        object.x = p.x;
        object.y = p.y;
        object.art = art;
        object.enabled = true;
        object.mark = p.mark;
        pendingObjects_.push_back(std::move(object));
    }
    for (const auto& h : o.hiddenObjects)
        hiddenObjectMarks_.push_back({h.typeName, h.x, h.y, h.mark});
    markHiddenObjects();
}

void MapView::markHiddenObjects() {
    hiddenObjects_.clear();
    if (hiddenObjectMarks_.empty())
        return;
    hiddenObjects_.assign(objects_.size(), 0);
    for (const auto& mark : hiddenObjectMarks_) {
        const TypeArt* art = art_.byName(mark.typeName);
        if (!art)
            continue;
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            const auto& o = objects_[i];
            if (hiddenObjects_[i] || o.art != art)
                continue;
            if (std::fabs(o.x - mark.x) < 0.5f && std::fabs(o.y - mark.y) < 0.5f) {
                hiddenObjects_[i] = 1;
                break;
            }
        }
    }
}

} // namespace qorsdl
