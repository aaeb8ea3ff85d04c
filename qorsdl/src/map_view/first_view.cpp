// Making the images of a map's first view ahead of its first frame, a slice
// at a time, so that the first frames do not stall on decoding.
#include "qorsdl/src/map_view/map_view.h"

#include "qor/things/thing_db.h"

namespace qorsdl {
namespace {

// How far past the view walls and objects are made: a tall image standing
// just outside still reaches in.
constexpr float kReach = 160;

bool near(const Camera& camera, float x, float y) {
    return x >= camera.left() - kReach && x <= camera.right() + kReach && y >= camera.top() - kReach &&
           y <= camera.bottom() + kReach;
}

} // namespace

bool MapView::prepareFirstView(const Camera& camera, SpriteCache& cache, std::uint64_t deadline) {
    const auto late = [&] { return SDL_GetTicksNS() > deadline; };
    // A plain image that the cache does not hold yet is made; one it holds is
    // passed over without looking at the clock.
    const auto make = [&](int id) {
        if (id < 0 || cache.plainSprites.count(id))
            return false;
        cache.get(id);
        return true;
    };

    for (auto& tile : tiles_) {
        if (!tileInView(camera, tile.x, tile.y, 0))
            continue;
        if (tile.image == -2)
            resolveTileImages(tile, cache);
        if (!tile.edges.empty() || tile.mark != 0) {
            if (cache.namedSprites.count(tile.key))
                continue;
            edgedTile(tile, cache);
        } else if (!make(tile.image)) {
            continue;
        }
        if (late())
            return true;
    }

    for (const auto& wall : walls_) {
        if (!near(camera, 23.0f * wall.x, 23.0f * wall.y) || wall.material >= things_.walls.size())
            continue;
        const int shape = wall.facing & 0x7F;
        const bool window = windowWalls_.count(static_cast<std::uint16_t>(wall.x << 8 | wall.y)) != 0;
        const int facing = shape <= 1 && window ? shape + 11 : shape;
        if (facing > 14)
            continue;
        const auto& variants = things_.walls[wall.material].directions[static_cast<std::size_t>(facing)];
        std::size_t variant = wall.variant;
        if (variant >= variants.size()) {
            if (!(facing == 11 || facing == 12) || variants.empty())
                continue;
            variant = 0;
        }
        for (const auto& placed : variants[variant]) {
            if (!make(cache.indexOf(placed.image)))
                continue;
            if (late())
                return true;
        }
    }

    for (const auto& o : objects_) {
        if (o.isPlate || !o.art || !near(camera, o.x, o.y))
            continue;
        bool asked = false;
        if (!o.layers.empty()) {
            for (const auto& layer : o.layers) {
                if (layer.colours) {
                    cache.recoloured(layer.image, *layer.colours);
                    asked = true;
                } else {
                    asked = make(cache.indexOf(layer.image)) || asked;
                }
            }
        } else if (const auto* image = o.frameAt(time_)) {
            if (o.colours) {
                cache.recoloured(*image, *o.colours);
                asked = true;
            } else {
                asked = make(cache.indexOf(*image));
            }
        }
        if (asked && late())
            return true;
    }
    return false;
}

} // namespace qorsdl
