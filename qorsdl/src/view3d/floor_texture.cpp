// The floor texture: the 2D view's floor around the eye, with everything
// that lies flat on it, rendered into one large target each frame for the
// ground grid and the facades to sample.
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/view3d/view3d.h"

#include "qor/things/thing_db.h"

#include <cmath>
#include <limits>

namespace qorsdl {
namespace {

std::uint32_t packed(const MapView::Rgb& c) {
    return static_cast<std::uint32_t>(c[0]) | static_cast<std::uint32_t>(c[1]) << 8 |
           static_cast<std::uint32_t>(c[2]) << 16;
}

void logFloorTypes(const MapView& view) {
    const auto& defs = view.things_.floors;
    std::map<std::uint8_t, std::pair<int, const MapView::Tile*>> tally;
    for (const MapView::Tile& tile : view.tiles_) {
        auto& entry = tally[tile.tile];
        if (entry.first++ == 0)
            entry.second = &tile;
    }
    for (const auto& [index, entry] : tally) {
        if (index >= defs.size())
            continue;
        const auto& def = defs[index];
        SDL_Log("view3d: floor type %s: %dx%d cells, %d frames, %d tiles, e.g. at %.0f,%.0f", def.name.c_str(),
                def.columns, def.rows, def.frames, entry.first, static_cast<double>(entry.second->x),
                static_cast<double>(entry.second->y));
    }
}

} // namespace

void View3D::buildFloorTexture(const Frame& frame) {
    if (!frame.renderer || !frame.mapView || !frame.sprites)
        return;
    SDL_Renderer* renderer = frame.renderer;
    const int n = frame.hdPack ? 3200 : 1600;
    const float scale = frame.hdPack ? 2.0f : 1.0f;
    if (floorTexture && floorTextureSize != n) {
        SDL_DestroyTexture(floorTexture);
        floorTexture = nullptr;
        floorTextureSize = 0;
    }
    if (!floorTexture) {
        floorTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, n, n);
        if (!floorTexture) {
            // Logged once per size; later frames try again quietly.
            if (floorFailures_.insert(n).second)
                SDL_Log("view3d: floor texture %dx%d: %s", n, n, SDL_GetError());
            return;
        }
        floorTextureSize = n;
    }
    const float rx = std::round(camX), ry = std::round(camY);
    const Camera camera{rx, ry, scale, n, n};
    floorScale = scale;
    floorCorner = {rx - static_cast<float>(n) / (2 * scale), ry - static_cast<float>(n) / (2 * scale)};

    MapView& view = *frame.mapView;
    SpriteCache& cache = *frame.sprites;
    SDL_Texture* previous = SDL_GetRenderTarget(renderer);
    SDL_SetRenderTarget(renderer, floorTexture);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    view.renderFloorTarget(renderer, camera, cache, frame.light, nullptr);

    if (viewDebug()) {
        static bool logged = false;
        if (!logged) {
            logged = true;
            logFloorTypes(view);
        }
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int round = 0; round < 2; ++round) {
        for (const MapView::MapObject& o : view.objects_) {
            const TypeArt* art = o.art;
            if (!art || art->flat != (round == 0) || o.gone)
                continue;
            if (!(art->below || art->isShadowOrBridge || o.isPlate))
                continue;
            if (frame.liveExtents && frame.liveExtents->count(o.extent))
                continue;
            if (!(groundDistance(o.x, o.y) <= 800))
                continue;
            if (o.isPlate) {
                view.drawOutline(renderer, camera, o);
                continue;
            }
            const auto* image = o.frameAt(frame.time);
            if (!image)
                continue;
            Sprite* sprite = o.colours ? cache.recoloured(*image, *o.colours) : cache.get(*image);
            if (!sprite)
                continue;
            view.drawLitSprite(renderer, cache, camera, sprite, lightOf(frame.light, o.x, o.y), o.x - art->halfSize[0],
                               o.y - art->halfSize[1] - art->z, -1e9f, 1e9f, 1e9f, 1, nan, nan, 255, 0, 0, -1);
            if (viewDebug() && (sprite->width > 100 || sprite->height > 100) &&
                loggedTypes_.insert("f" + art->name).second)
                SDL_Log(
                    "view3d: floor %s at %.0f,%.0f: %.0fx%.0f below %d box %.0fx%.0f r%.0f z %.0f-%.0f Z %.0f "
                    "classes %08X",
                    art->name.c_str(), static_cast<double>(o.x), static_cast<double>(o.y),
                    static_cast<double>(sprite->width), static_cast<double>(sprite->height), art->below ? 1 : 0,
                    static_cast<double>(art->extentSize[0]), static_cast<double>(art->extentSize[1]),
                    static_cast<double>(art->extentRadius), static_cast<double>(art->zBottom),
                    static_cast<double>(art->zTop), static_cast<double>(art->z), art->classes);
        }
    }

    // Marks on the floor among the scene sprites.
    for (std::size_t i = 0; i < frame.sceneCount; ++i) {
        const MapView::SceneSprite& s = frame.sceneSprites[i];
        if (!s.image || !(s.key < s.worldY - 50000) || hiddenSprite(s))
            continue;
        const std::uint32_t colour = s.hasColour ? packed(s.colour) : lightOf(frame.light, s.worldX, s.worldY);
        view.drawLitSprite(renderer, cache, camera, s.image, colour, s.x, s.y, -1e9f, 1e9f, 1e9f, 1, nan, nan, s.alpha,
                           0, 0, -1);
    }
    SDL_SetRenderTarget(renderer, previous);
}

} // namespace qorsdl
