#include "testdata/delve_things.h"

#include "testdata/draw_record_builder.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace qor::testdata {

namespace {

struct Tile {
    const char* name;
    std::uint8_t r, g, b;
};

// Each biome's base floor, patches and path, in a colour of its own.
constexpr std::array<Tile, 27> kFloors{{
    {"CryptFloor", 70, 96, 80},
    {"TileDark", 64, 64, 96},
    {"RedBrick6", 130, 60, 50},
    {"ManaMineDirt", 100, 84, 60},
    {"DirtCrackedDark", 84, 70, 52},
    {"DirtCrackedLight", 150, 130, 96},
    {"CaveHardBrown", 110, 86, 60},
    {"DirtDark2", 90, 72, 50},
    {"CaveHardTan", 150, 126, 90},
    {"CaveHardDark", 70, 60, 48},
    {"GrassNorm", 64, 130, 50},
    {"GrassDense", 50, 110, 40},
    {"GrassSparse2", 100, 140, 70},
    {"DirtSand", 210, 190, 130},
    {"DirtLight2", 180, 150, 100},
    {"DirtLighter", 220, 200, 150},
    {"SwampGrass", 70, 100, 60},
    {"WeedsSparse", 90, 110, 60},
    {"GrassDenseYellow", 160, 160, 60},
    {"GrassSparseYellow", 180, 170, 90},
    {"IceFloorRough", 190, 220, 240},
    {"IceFloorDeepBlue", 110, 150, 220},
    {"IceFloorDark", 120, 140, 170},
    {"VolcanicCraggy", 60, 50, 50},
    {"Lava", 230, 90, 20},
    {"OakWoodFloor", 140, 96, 56},
    {"RugRed", 170, 30, 40},
}};

// The wall sets, four shapes each.
constexpr std::array<Tile, 10> kWalls{{
    {"BrickBlue", 70, 80, 150},
    {"ManaMineWall", 110, 90, 70},
    {"CaveWall2", 120, 100, 80},
    {"DecidiousWallGreen", 40, 100, 40},
    {"RootLight", 110, 100, 60},
    {"Dirt", 150, 120, 80},
    {"FieldStoneShort", 140, 140, 130},
    {"IceWall", 200, 230, 250},
    {"Volcano", 80, 40, 30},
    {"DunMirCathedral", 150, 140, 120},
}};

constexpr std::array<const char*, 3> kEdges{"BlendEdge", "LavaEdgeBlackDirt", "RugRedEdge"};

// The chests the open biomes name; a chest's INIT is what the level's loot
// looks for.
constexpr std::array<const char*, 5> kChests{"SackChestLarge1", "SackChestLarge2", "SackChestMedium1",
                                             "SackChestMedium2", "StumpChest1"};

// Images: the floors, four shapes a wall set, four edge images an edge, one
// chest.
constexpr std::int32_t kWallsAt = static_cast<std::int32_t>(kFloors.size());
constexpr std::int32_t kEdgesAt = kWallsAt + 4 * static_cast<std::int32_t>(kWalls.size());
constexpr std::int32_t kChestAt = kEdgesAt + 4 * static_cast<std::int32_t>(kEdges.size());

std::uint16_t rgb555(int r, int g, int b) {
    return static_cast<std::uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

template <typename Records>
bool named(const Records& records, std::string_view name) {
    return std::any_of(records.begin(), records.end(), [&](const auto& r) { return r.name == name; });
}

} // namespace

void addDelveImages(std::vector<DrawnImage>& images) {
    for (const Tile& t : kFloors)
        images.push_back(drawSolidImage(46, 46, rgb555(t.r, t.g, t.b)));
    for (const Tile& t : kWalls)
        for (int i = 0; i < 4; ++i)
            images.push_back(drawSolidImage(24, 56, rgb555(t.r - 8 * i, t.g - 8 * i, t.b - 8 * i), 50, 28));
    // Edges that blend the neighbouring floor in along a side, with a dark
    // seam: the generated levels and arenas join their floors with them.
    for (std::size_t e = 0; e < kEdges.size(); ++e)
        for (int i = 0; i < 4; ++i)
            images.push_back(drawSideTileEdge(i, rgb555(60, 48, 36)));
    images.push_back(drawSolidImage(24, 18, rgb555(150, 120, 70), -12, -16));
}

std::int32_t delveImageCount() {
    return kChestAt + 1;
}

void addDelveThings(ThingDbBuilder& b, std::int32_t firstImage) {
    for (std::size_t i = 0; i < kFloors.size(); ++i)
        if (!named(b.db.floors, kFloors[i].name))
            b.addFloor(kFloors[i].name, 1, 1, 1, firstImage + static_cast<std::int32_t>(i));
    for (std::size_t i = 0; i < kWalls.size(); ++i) {
        if (named(b.db.walls, kWalls[i].name))
            continue;
        auto& wall = b.addWall(kWalls[i].name, 1, 0, firstImage + kWallsAt + 4 * static_cast<std::int32_t>(i));
        // Both straight shapes and the four corners draw.
        for (std::size_t shape : {1u, 7u, 8u, 9u, 10u})
            wall.directions[shape] = wall.directions[0];
    }
    for (std::size_t i = 0; i < kEdges.size(); ++i)
        if (!named(b.db.edges, kEdges[i]))
            b.addEdge(kEdges[i], 1, 1, 1, firstImage + kEdgesAt + 4 * static_cast<std::int32_t>(i));
    qor::things::DrawData chest;
    chest.images = {imageNumber(firstImage + kChestAt)};
    for (const char* name : kChests)
        if (!named(b.db.types, name))
            b.addType(name, {"CLASS = OBSTACLE + IMMOBILE", "EXTENT = BOX 20 20", "COLLIDE = DefaultCollide",
                             "INIT = ChestInit"})
                .draw = encodeDrawRecord("StaticDraw", chest);
    // A seal of the Seals objective: a pool a player walks onto. It has a
    // collide handler, so that it is an object of the world the mode finds.
    if (!named(b.db.types, "OrbPoolWithOrb"))
        b.addType("OrbPoolWithOrb", {"CLASS = TRIGGER", "FLAGS = NO_COLLIDE + BELOW", "EXTENT = CIRCLE 12",
                                     "COLLIDE = TriggerCollide", "XFER = TriggerXfer"})
            .draw = encodeDrawRecord("StaticDraw", chest);
}

} // namespace qor::testdata
