#include "qorsdl/src/map_view/map_view.h"

#include "qor/things/thing_db.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {

const qor::video::DecodedImage* MapView::tilePixels(std::uint8_t tile, std::int16_t variation,
                                                    SpriteCache& cache) const {
    const auto* ref = tileImage(tile, variation);
    if (!ref)
        return nullptr;
    const int id = cache.indexOf(*ref);
    if (id < 0)
        return nullptr;
    const auto* image = cache.decodeImage(id);
    if (!image || image->width != 46 || image->height != 46 || image->pixels.size() != 46u * 46u * 4u)
        return nullptr;
    return image;
}

Sprite* MapView::edgedTile(const Tile& tile, SpriteCache& cache) const {
    auto pixels = [&]() {
        std::vector<std::uint8_t> out(46u * 46u * 4u, 0);
        if (const auto* base = tilePixels(tile.tile, tile.variation, cache))
            std::copy(base->pixels.begin(), base->pixels.end(), out.begin());
        for (const auto& e : tile.edges) {
            const auto* maskRef = edgeImage(e);
            if (!maskRef)
                continue;
            const int id = cache.indexOf(*maskRef);
            const auto* mask = id >= 0 ? cache.decodeImage(id) : nullptr;
            if (!mask || mask->edgeMask.size() != 46u * 46u || mask->pixels.size() != 46u * 46u * 4u)
                continue;
            const auto* t = tilePixels(e.tile, static_cast<std::int16_t>(e.variation), cache);
            for (std::size_t i = 0; i < 46u * 46u; ++i) {
                const std::uint8_t c = mask->edgeMask[i];
                if (c == 1)
                    std::copy_n(mask->pixels.begin() + static_cast<std::ptrdiff_t>(i * 4), 4,
                                out.begin() + static_cast<std::ptrdiff_t>(i * 4));
                else if (c == 2 && t)
                    std::copy_n(t->pixels.begin() + static_cast<std::ptrdiff_t>(i * 4), 4,
                                out.begin() + static_cast<std::ptrdiff_t>(i * 4));
            }
        }
        markPixels(out, 46, tile.mark, 1);
        return out;
    };
    auto& handle = const_cast<SpriteCache::Handle&>(tile.edgedHandle);
    return cache.composite(tile.key, 46, 46, pixels, false, &handle);
}

Sprite* MapView::hdTile(const Tile&, SpriteCache&, bool*) const {
    return nullptr;
}

void markPixels(std::vector<std::uint8_t>& pixels, int width, std::uint8_t mark, int cell) {
    if (mark == 0 || width <= 0)
        return;
    cell = std::max(cell, 1);
    const bool ghost = mark == 2;
    const double w[3] = {ghost ? 0.74 : 0.80, ghost ? 0.76 : 0.87, ghost ? 0.86 : 1.00};
    const double factor = ghost ? 0.78 : 1.12;
    const std::size_t count = pixels.size() / 4;
    for (std::size_t k = 0; k < count; ++k) {
        std::uint8_t* p = pixels.data() + k * 4;
        const double L = (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255;
        for (int c = 0; c < 3; ++c) {
            const double v = w[c] * L * factor;
            p[c] = v < 0 ? 0 : v > 1 ? 255 : static_cast<std::uint8_t>(v * 255 + 0.5);
        }
        if (ghost) {
            const std::size_t row = k / static_cast<std::size_t>(width), column = k % static_cast<std::size_t>(width);
            const double shade =
                ((row / static_cast<std::size_t>(cell) + column / static_cast<std::size_t>(cell)) & 4) ? 0.80 : 0.45;
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>(p[c] * shade);
        }
    }
}

bool MapView::tileInView(const Camera& camera, float x, float y, float margin) {
    return x + 46 >= camera.left() - margin && x <= camera.right() + margin && y + 46 >= camera.top() - margin &&
           y <= camera.bottom() + margin;
}

int MapView::floorFactor(float zoom, bool hasPack) {
    if (!hasPack)
        return 1;
    const float c = std::ceil(zoom);
    return !(c >= 1) ? 1 : c > 4 ? 4 : static_cast<int>(c);
}

std::array<int, 2> MapView::floorTargetSize(const Camera& camera, bool hasPack) {
    const int s = floorFactor(camera.zoom, hasPack);
    const float L = std::floor(camera.left()), T = std::floor(camera.top());
    const float W = std::ceil(camera.right() - L) + 1, H = std::ceil(camera.bottom() - T) + 1;
    const int Wp = worldInt(W * static_cast<float>(s)), Hp = worldInt(H * static_cast<float>(s));
    auto round256 = [](int v) { return (std::max(v, 1) + 255) / 256 * 256; };
    return {round256(Wp), round256(Hp)};
}

void MapView::renderFloorTarget(SDL_Renderer* renderer, const Camera& camera, SpriteCache& cache,
                                const MapLighting* light, const MapSight* sight) {
    const bool hasPack = false; // no HD image pack is read yet
    const int s = floorFactor(camera.zoom, hasPack);
    const float left = camera.left(), top = camera.top();
    const float L = std::floor(left), T = std::floor(top);
    const float W = std::ceil(camera.right() - L) + 1, H = std::ceil(camera.bottom() - T) + 1;
    if (!std::isfinite(W) || !std::isfinite(H) || !(W > 0) || !(H > 0) || W > 1e6f || H > 1e6f)
        return;
    const int Wp = static_cast<int>(W * static_cast<float>(s)), Hp = static_cast<int>(H * static_cast<float>(s));
    const bool gpuLight = light && light->gpuLight();
    const bool single = Wp <= 4096 && Hp <= 4096;
    const float C = single ? 0 : static_cast<float>(static_cast<int>(4096 / s));
    for (float y0 = T; single ? y0 == T : y0 < T + H; y0 += single ? H : C) {
        for (float x0 = L; single ? x0 == L : x0 < L + W; x0 += single ? W : C) {
            const float w = single ? W : std::min(C, L + W - x0);
            const float h = single ? H : std::min(C, T + H - y0);
            const int pw = static_cast<int>(w * static_cast<float>(s)),
                      ph = static_cast<int>(h * static_cast<float>(s));
            if (floorTarget_ && (floorTargetWidth_ < pw || floorTargetHeight_ < ph)) {
                SDL_DestroyTexture(floorTarget_);
                floorTarget_ = nullptr;
            }
            if (!floorTarget_) {
                const int tw = (pw + 255) / 256 * 256, th = (ph + 255) / 256 * 256;
                floorTarget_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, tw, th);
                if (!floorTarget_) {
                    // Logged once per size: a refused size would fill the log every frame.
                    if (floorTargetFailures_.insert({tw, th}).second)
                        SDL_Log("floor target %dx%d: %s", tw, th, SDL_GetError());
                    return;
                }
                floorTargetWidth_ = tw;
                floorTargetHeight_ = th;
            }
            Camera chunk{x0 + static_cast<float>(pw) / (2.0f * static_cast<float>(s)),
                         y0 + static_cast<float>(ph) / (2.0f * static_cast<float>(s)), static_cast<float>(s), pw, ph};
            SDL_Texture* previous = SDL_GetRenderTarget(renderer);
            SDL_SetRenderTarget(renderer, floorTarget_);
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
            drawFloor(renderer, chunk, cache, camera.zoom >= hdMinZoom_);
            if (light && !gpuLight)
                light->cpuLightPass(renderer, chunk);
            SDL_SetRenderTarget(renderer, previous);
            SDL_SetTextureScaleMode(floorTarget_, camera.zoom >= 1 ? SDL_SCALEMODE_NEAREST : SDL_SCALEMODE_LINEAR);
            const SDL_FRect src{0, 0, static_cast<float>(pw), static_cast<float>(ph)};
            SDL_FRect dst;
            if (single) {
                dst = {(L - left) * camera.zoom, (T - top) * camera.zoom, W * camera.zoom, H * camera.zoom};
            } else {
                const float dx = (x0 - left) * camera.zoom, dy = (y0 - top) * camera.zoom;
                dst = {dx, dy, (x0 + w - left) * camera.zoom - dx, (y0 + h - top) * camera.zoom - dy};
            }
            SDL_RenderTexture(renderer, floorTarget_, &src, &dst);
            if (single)
                break;
        }
        if (single)
            break;
    }
    if (sight)
        sight->drawShadow(renderer, camera);
    if (gpuLight)
        light->gpuLightPass(renderer, camera);
}

void MapView::drawTileWith(SDL_Renderer* renderer, const Camera& camera, SpriteCache& cache, const Tile& tile,
                           Sprite* sprite) {
    if (!sprite) {
        if (!tile.edges.empty() || tile.mark != 0) {
            sprite = edgedTile(tile, cache);
        } else {
            const auto* image = tileImage(tile.tile, tile.variation);
            if (!image)
                return;
            sprite = cache.get(*image);
        }
    }
    if (!sprite)
        return;
    if (prefetch_) {
        deferredTiles_.push_back({&tile, sprite});
        return;
    }
    const float left = camera.left(), top = camera.top();
    const float X0 = std::floor((tile.x - left) * camera.zoom), Y0 = std::floor((tile.y - top) * camera.zoom);
    const float X1 = std::floor((tile.x + 46 - left) * camera.zoom), Y1 = std::floor((tile.y + 46 - top) * camera.zoom);
    const SDL_FRect dst{X0, Y0, X1 - X0, Y1 - Y0};
    drawSprite(renderer, sprite, nullptr, &dst);
}

void MapView::drawFloor(SDL_Renderer* renderer, const Camera& camera, SpriteCache& cache, bool) {
    deferredTiles_.clear();
    waitingTiles_.clear();
    ringTiles_.clear();
    auto flush = [&] {
        const float left = camera.left(), top = camera.top();
        for (const auto& d : deferredTiles_) {
            const float X0 = std::floor((d.tile->x - left) * camera.zoom);
            const float Y0 = std::floor((d.tile->y - top) * camera.zoom);
            const float X1 = std::floor((d.tile->x + 46 - left) * camera.zoom);
            const float Y1 = std::floor((d.tile->y + 46 - top) * camera.zoom);
            const SDL_FRect dst{X0, Y0, X1 - X0, Y1 - Y0};
            drawSprite(renderer, d.sprite, nullptr, &dst);
        }
        deferredTiles_.clear();
    };
    for (const auto& tile : tiles_) {
        if (!tileInView(camera, tile.x, tile.y, 0))
            continue;
        if (!hiddenTiles_.empty() && hiddenTiles_.count(tileIdAt(tile.x, tile.y)))
            continue;
        drawTileWith(renderer, camera, cache, tile, nullptr);
    }
    for (const auto& tile : pendingTiles_)
        if (tileInView(camera, tile.x, tile.y, 0))
            drawTileWith(renderer, camera, cache, tile, nullptr);
    flush();
}

} // namespace qorsdl
