// Drawing a map picture: the floor with its edges added tile by tile, then
// walls and fixed objects laid over it in depth order.

#include "qorsdl/src/map_picture/map_picture.h"

#include "qorsdl/src/draw/thing_art.h"

#include "qor/map/map_file.h"
#include "qor/map/object_data.h"
#include "qor/map/object_nesting.h"
#include "qor/map/object_toc.h"
#include "qor/map/wall_lists.h"
#include "qor/map/wall_map.h"
#include "qor/map/xfer_registry.h"

#include <SDL3/SDL_log.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace qorsdl {

namespace {

constexpr int kTile = 46;
constexpr std::size_t kTilePixels = 46u * 46u;
constexpr std::uint32_t kFire = 0x2000;
constexpr std::uint32_t kImmobile = 0x400000;
constexpr std::uint32_t kClientPersist = 0x20000000;
constexpr std::uint32_t kEnabled = 0x1000000;
// Positions beyond this many map pixels are no map's: such objects (and
// those at positions that are not numbers) are left out.
constexpr float kFarthest = 1000000.0f;
// Mixed floor tiles kept during one drawing: 8,464 bytes each.
constexpr std::size_t kKeptMixedTiles = 512;

std::uint16_t cellKey(std::uint32_t x, std::uint32_t y) {
    return static_cast<std::uint16_t>(x * 256 + y);
}

bool isWholeTile(const qor::video::DecodedImage* image) {
    return image && image->width == kTile && image->height == kTile && image->pixels.size() == kTilePixels * 4;
}

// The image of a floor tile type's variation: 46 x 46 with its pixels, or null.
const qor::video::DecodedImage* tileImage(PictureSources& sources, std::uint8_t tile, int variation) {
    if (tile >= sources.things.floors.size())
        return nullptr;
    const auto& images = sources.things.floors[tile].images;
    if (variation < 0 || static_cast<std::size_t>(variation) >= images.size())
        return nullptr;
    const auto* image = sources.bag.decoded(images[static_cast<std::size_t>(variation)]);
    return isWholeTile(image) ? image : nullptr;
}

// The set of wall cells of a section, none when it is missing or malformed.
template <class Read>
auto optionalSection(Read&& read) -> std::optional<decltype(read())> {
    try {
        return read();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The wall sprites: window walls take their window pictures, walls that a
// timer opens are left out (the picture shows the map as it starts open).
void addWalls(std::vector<MapSprite>& sprites, PictureSources& sources, const qor::map::MapFile& map,
              std::vector<qor::map::Wall> walls) {
    std::set<std::uint16_t> windows, open;
    if (const auto section = optionalSection([&] { return map.windowWalls(); })) {
        for (const auto& w : section->walls)
            windows.insert(cellKey(w.x, w.y));
        // Older sections leave the walls' variations unset.
        if (section->version <= 1)
            for (auto& wall : walls)
                if (windows.count(cellKey(wall.x, wall.y)))
                    wall.variant = 0;
    }
    if (const auto section = optionalSection([&] { return map.secretWalls(); }))
        for (const auto& w : section->walls)
            if (w.flags & qor::map::secret_wall_flags::timerOpens)
                open.insert(cellKey(w.x, w.y));

    for (const auto& wall : walls) {
        const std::uint16_t key = cellKey(wall.x, wall.y);
        if (open.count(key) || wall.material >= sources.things.walls.size())
            continue;
        const auto& type = sources.things.walls[wall.material];
        const int facing = wall.facing & 0x7F;
        const qor::things::WallVariant* entry = nullptr;
        if (windows.count(key) && facing <= 1) {
            const auto& list = type.directions[static_cast<std::size_t>(facing + 11)];
            if (list.empty())
                continue;
            entry = &list[wall.variant < list.size() ? wall.variant : 0];
        } else {
            if (facing > 14)
                continue;
            const auto& list = type.directions[static_cast<std::size_t>(facing)];
            if (wall.variant >= list.size())
                continue;
            entry = &list[wall.variant];
        }
        const qor::things::WallImage& placed = (*entry)[0];
        const auto* image = sources.bag.decoded(placed.image);
        if (!image)
            continue;
        sprites.push_back({static_cast<float>(23 * wall.y + 11), image,
                           23 * wall.x + placed.offsetX + image->offsetX - 50,
                           23 * wall.y - placed.offsetY + image->offsetY - 72});
    }
}

// The image a door shows: its draw data's picture for the way it hangs.
const qor::things::ImageRef& doorImage(const TypeArt& art, const qor::map::ObjectXfer& record) {
    try {
        const auto decoded = qor::map::readXfer(art.xfer, record.version, record.data.data(), record.data.size(),
                                                {art.classes, art.subclasses}, record.headerSize());
        if (const auto* door = std::get_if<qor::map::xfer::Door>(&decoded))
            return art.draw.images[(door->direction & 31) % art.draw.images.size()];
    } catch (const std::exception&) {
    }
    return *art.defaultImage;
}

// The object sprites: top-level objects of types that never move, hanging
// ones first and those lying below the rest next. A malformed section or
// record ends the objects there; those gathered stay.
void addObjects(std::vector<MapSprite>& sprites, PictureSources& sources, const qor::map::MapFile& map) try {
    std::map<std::uint16_t, std::string> names;
    for (const auto& e : map.objectToc().entries)
        names[e.id] = e.name;
    const auto data = map.objectData();
    std::vector<qor::map::ObjectXfer> records;
    records.reserve(data.records.size());
    for (const auto& r : data.records)
        records.emplace_back(std::span<const std::uint8_t>(r.data));
    ThingArt art(sources.things);
    for (const auto& node : qor::map::nestInventories(records, records.size())) {
        const auto& record = records[node.index];
        const auto name = names.find(data.records[node.index].typeId);
        if (name == names.end())
            continue;
        const TypeArt* type = art.byName(name->second);
        if (!type || !type->defaultImage || type->editVisible || !(type->classes & (kImmobile | kClientPersist)) ||
            type->drawName == "PressurePlateDraw")
            continue;
        const auto& details = record.header.details;
        if ((type->classes & kFire) && details && !(details->flags & kEnabled))
            continue;
        const float x = record.header.x, y = record.header.y;
        if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > kFarthest || std::fabs(y) > kFarthest)
            continue;
        const qor::things::ImageRef& ref =
            type->xfer == "DoorXfer" && !type->draw.images.empty() ? doorImage(*type, record) : *type->defaultImage;
        const auto* image = sources.bag.decoded(ref);
        if (!image)
            continue;
        float depth = y;
        if (type->hanging)
            depth = std::numeric_limits<float>::lowest();
        else if (type->below)
            depth = y - 100000.0f;
        sprites.push_back({depth, image, static_cast<int>(std::lround(x - type->halfSize[0])) + image->offsetX,
                           static_cast<int>(std::lround(y - type->halfSize[1] - type->z)) + image->offsetY});
    }
} catch (const std::exception&) {
}

} // namespace

void drawFloorTile(PictureCanvas& canvas, PictureSources& sources, const qor::map::FloorTile& tile, int x, int y) {
    const auto* base = tileImage(sources, tile.tile, static_cast<std::int16_t>(tile.variation));
    if (!base)
        return;
    if (tile.edges.empty()) {
        canvas.addImage(base->pixels.data(), kTile, kTile, x, y);
        return;
    }
    // The tile and its edges name the mixed picture; a few hundred are kept.
    std::string key;
    key.reserve(3 + 5 * tile.edges.size());
    const auto put = [&key](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            key.push_back(static_cast<char>(value >> (8 * i)));
    };
    put(tile.tile, 1);
    put(tile.variation, 2);
    for (const auto& edge : tile.edges) {
        put(edge.tile, 1);
        put(edge.variation, 2);
        put(edge.edge, 1);
        put(edge.direction, 1);
    }
    if (const auto kept = sources.mixedTiles.find(key); kept != sources.mixedTiles.end()) {
        canvas.addImage(kept->second.data(), kTile, kTile, x, y);
        return;
    }
    std::vector<std::uint8_t> mixed = base->pixels;
    for (const auto& edge : tile.edges) {
        if (edge.edge >= sources.things.edges.size())
            continue;
        const auto& masks = sources.things.edges[edge.edge].images;
        if (edge.direction >= masks.size())
            continue;
        const auto* mask = sources.bag.decoded(masks[edge.direction]);
        if (!mask || mask->edgeMask.size() != kTilePixels || mask->pixels.size() != kTilePixels * 4)
            continue;
        const auto* neighbour = tileImage(sources, edge.tile, static_cast<std::int16_t>(edge.variation));
        for (std::size_t i = 0; i < kTilePixels; ++i) {
            const std::uint8_t from = mask->edgeMask[i];
            if (from == 1)
                std::memcpy(mixed.data() + i * 4, mask->pixels.data() + i * 4, 4);
            else if (from == 2 && neighbour)
                std::memcpy(mixed.data() + i * 4, neighbour->pixels.data() + i * 4, 4);
        }
    }
    canvas.addImage(mixed.data(), kTile, kTile, x, y);
    if (sources.mixedTiles.size() < kKeptMixedTiles)
        sources.mixedTiles.emplace(std::move(key), std::move(mixed));
}

MapPicture drawMapPicture(const std::filesystem::path& mapFile, const qor::things::ThingDb& things,
                          const std::filesystem::path& gameFolder, int size) {
    qor::map::MapFile map;
    qor::map::FloorMap floor;
    qor::map::WallMap walls;
    try {
        map = qor::map::MapFile::load(mapFile);
        floor = map.floorMap();
        walls = map.wallMap();
    } catch (const std::exception& e) {
        SDL_Log("map picture %s: %s", mapFile.string().c_str(), e.what());
        return {};
    }
    const PictureBounds bounds = mapPictureBounds(floor, walls);
    if (bounds.empty || size < 1)
        return {};
    PictureCanvas canvas = PictureCanvas::fitting(bounds, size);

    qor::video::ImageBag bag(gameFolder / "video.bag", gameFolder / "video.idx");
    PictureSources sources{things, bag};
    for (const auto& cell : qor::map::floorCells(floor)) {
        if (cell.first)
            drawFloorTile(canvas, sources, *cell.first, kTile * cell.x + 12, kTile * cell.y - 11);
        if (cell.second)
            drawFloorTile(canvas, sources, *cell.second, kTile * cell.x - 11, kTile * cell.y + 12);
    }
    std::vector<MapSprite> sprites;
    addWalls(sprites, sources, map, std::move(walls.walls));
    addObjects(sprites, sources, map);
    std::stable_sort(sprites.begin(), sprites.end(),
                     [](const MapSprite& a, const MapSprite& b) { return a.depth < b.depth; });
    for (const auto& sprite : sprites) {
        const auto& image = *sprite.image;
        if (image.width > 0 && image.height > 0 &&
            image.pixels.size() == static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
            canvas.drawSprite(image, sprite.x, sprite.y);
    }
    return canvas.output();
}

} // namespace qorsdl
