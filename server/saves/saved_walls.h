#pragma once

// The wall sections of a saved map, built from the world's wall records:
// which walls are kept, the facings the Wall spell overrides, the minimap
// group of a wall, and WallMap with the secret, breakable and window lists.

#include "server/world/map_state.h"

#include "qor/map/wall_lists.h"
#include "qor/map/wall_map.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qor::things {
class ThingDb;
}

namespace qor::server {

class World;

// A wall that a saved map keeps: not broken, not a door's cell.
struct KeptWall {
    std::int32_t x = 0, y = 0;
    const WallCell* cell = nullptr;
};

// The kept walls in the order the world made them, and the smallest x and y
// among them (256 each when there is none).
struct KeptWalls {
    std::vector<KeptWall> walls;
    std::int64_t minX = 256, minY = 256;
};

KeptWalls keptWalls(const World& world);

// The index of the first wall material named "MagicWallSystemUseOnly"; none
// when the database has no such material. WallMap leaves walls of it out.
std::optional<std::uint8_t> magicWallMaterial(const qor::things::ThingDb& things);

// While it lives, every wall the Wall spell reshaped carries the facing it
// had before the spell (what a saved map must hold); its destructor gives
// each the facing it had when the guard was made, on every exit.
class StoredFacings {
public:
    explicit StoredFacings(World& world);
    ~StoredFacings();
    StoredFacings(const StoredFacings&) = delete;
    StoredFacings& operator=(const StoredFacings&) = delete;

private:
    struct Saved {
        WallCell* cell;
        std::uint8_t facing;
    };
    World* world_;
    std::vector<Saved> saved_;
};

// The minimap group of the wall at cell (x, y): that of the polygon holding
// the cell's centre, else of the first polygon with an edge within 10 units
// of it, else 100. The world's polygon ray state is left as it was.
std::uint8_t wallMinimapGroup(World& world, std::int32_t x, std::int32_t y);

// WallMap version 7. Throws qor::FormatError for a wall the format cannot
// hold (x off 0 to 254 or y off 0 to 255).
qor::map::WallMap savedWallMap(World& world, const KeptWalls& kept, std::optional<std::uint8_t> magicMaterial);

// SecretWalls version 2, DestructableWalls version 1, WindowWalls version 2:
// every kept wall with the property, in creation order.
qor::map::SecretWalls savedSecretWalls(const KeptWalls& kept);
qor::map::DestructableWalls savedBreakableWalls(const KeptWalls& kept);
qor::map::WindowWalls savedWindowWalls(const KeptWalls& kept);

} // namespace qor::server
