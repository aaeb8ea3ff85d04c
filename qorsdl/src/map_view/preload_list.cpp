// The list of images a shown map needs, for the sprite cache's preload.
#include "qorsdl/src/map_view/map_view.h"

#include "qor/map/object_data.h"
#include "qor/map/object_nesting.h"
#include "qor/map/object_toc.h"
#include "qor/map/xfer_monster_generator.h"
#include "qor/map/xfer_registry.h"
#include "qor/things/thing_db.h"

#include <exception>
#include <map>
#include <set>
#include <string>

namespace qorsdl {
namespace {

constexpr std::uint32_t kMonsterClass = 1u << 1;
constexpr std::uint32_t kDoorClass = 1u << 7;
constexpr std::uint32_t kGeneratorClass = 1u << 17;
constexpr std::uint8_t kMaidenDraw = 3;
constexpr int kTileSide = 46;

} // namespace

PreloadList MapView::preloadList(const qor::map::MapFile& map, ThingArt& art, SpriteCache& cache,
                                 std::string name) const {
    std::vector<PreloadImage> floor, walls, doors, others, monsters;
    std::uint64_t compositeBytes = 0;
    std::set<std::string> composites;
    auto idOf = [&](const qor::things::ImageRef* image) { return image ? cache.indexOf(*image) : -1; };

    for (const Tile& tile : tiles_) {
        const int base = idOf(tileImage(tile.tile, tile.variation));
        int h = 1;
        if (base >= 0) {
            floor.push_back({base, 1, 0});
            h = cache.hdScale(base);
        }
        for (const qor::map::TileEdge& edge : tile.edges) {
            const int edgeTile = idOf(tileImage(edge.tile, static_cast<std::int16_t>(edge.variation)));
            if (edgeTile >= 0) {
                floor.push_back({edgeTile, 1, 0});
                h = std::max(h, cache.hdScale(edgeTile));
            }
            const int mask = idOf(edgeImage(edge));
            if (mask >= 0)
                floor.push_back({mask, 1, 0});
        }
        if (h >= 2) {
            const std::string key =
                (tile.key.empty() ? "tile:" + std::to_string(base) : tile.key) + "@x" + std::to_string(h);
            if (composites.insert(key).second) {
                const std::uint64_t side = std::uint64_t{kTileSide} * static_cast<std::uint64_t>(h) + 4;
                compositeBytes += 4 * side * side;
            }
        }
    }

    auto addWallImages = [&](const qor::things::WallRecord& record, unsigned facing, unsigned variation) {
        if (facing >= record.directions.size() || variation >= record.directions[facing].size())
            return;
        for (const qor::things::WallImage& slot : record.directions[facing][variation]) {
            if (slot.image.index < 0 && slot.image.name.empty())
                continue;
            const int id = cache.indexOf(slot.image);
            if (id >= 0)
                walls.push_back({id, 0, 0});
        }
    };
    for (const qor::map::Wall& wall : baseWalls_) {
        if (wall.material >= things_.walls.size())
            continue;
        const qor::things::WallRecord& record = things_.walls[wall.material];
        const unsigned facing = wall.facing & 0x7f;
        if (facing < 15)
            addWallImages(record, facing, wall.variant);
        const std::uint16_t key = static_cast<std::uint16_t>(wall.x * 256 + wall.y);
        if (windowWalls_.count(key) && (wall.facing & 0x7e) == 0) {
            addWallImages(record, facing + 11, wall.variant);
            addWallImages(record, facing + 11, 0);
        }
    }

    std::set<std::string, std::less<>> typesSeen;
    auto addType = [&](const std::string& typeName) {
        if (!typesSeen.insert(typeName).second)
            return;
        const TypeArt* typeArt = art.byName(typeName);
        if (!typeArt || typeArt->editVisible || typeArt->draw.kind == qor::things::DrawKind::PlayerStates)
            return;
        const std::uint8_t recolour = typeArt->wornKind != 0 || typeArt->specialDraw == kMaidenDraw ? 1 : 0;
        auto& group = (typeArt->classes & kDoorClass) ? doors : (typeArt->classes & kMonsterClass) ? monsters : others;
        typeArt->forEachImage([&](const qor::things::ImageRef& image) {
            const int id = cache.indexOf(image);
            if (id >= 0)
                group.push_back({id, 0, recolour});
        });
    };
    // Maps come from anywhere: a damaged object section ends the objects'
    // share, a damaged generator only its own templates.
    try {
        std::map<std::uint16_t, std::string> names;
        for (const auto& e : map.objectToc().entries)
            names[e.id] = e.name;
        const auto data = map.objectData();
        std::vector<qor::map::ObjectXfer> records;
        records.reserve(data.records.size());
        for (const auto& record : data.records)
            records.emplace_back(std::span<const std::uint8_t>(record.data));
        for (const auto& node : qor::map::nestInventories(records, records.size())) {
            const auto found = names.find(data.records[node.index].typeId);
            if (found == names.end())
                continue;
            addType(found->second);
            const TypeArt* typeArt = art.byName(found->second);
            if (!typeArt || !(typeArt->classes & kGeneratorClass))
                continue;
            try {
                const qor::map::ObjectXfer& r = records[node.index];
                const auto decoded = qor::map::readXfer(typeArt->xfer, r.version, r.data.data(), r.data.size(),
                                                        {typeArt->classes, typeArt->subclasses}, r.headerSize());
                if (const auto* generator = std::get_if<qor::map::xfer::MonsterGenerator>(&decoded))
                    for (const auto& group : generator->groups)
                        for (const auto& templ : group)
                            addType(templ.typeName);
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception&) {
    }

    PreloadList list;
    list.name = std::move(name);
    list.compositeBytes = compositeBytes;
    for (auto* group : {&floor, &walls, &doors, &others, &monsters})
        list.images.insert(list.images.end(), group->begin(), group->end());
    return list;
}

} // namespace qorsdl
