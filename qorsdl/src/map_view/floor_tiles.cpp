#include "qorsdl/src/map_view/map_view.h"

#include "qor/things/thing_db.h"
#include "qor/video/colour_spreading.h"
#include "qor/video/edge_weights.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qorsdl {
namespace {

constexpr std::uint64_t kFloorWaitTotalMs = 500;

// A format the renderer keeps textures in as they are: one it lacks stands on
// a texture of another format, converted on every update, and the light pass
// of the software renderer reads the floor back and writes it again.
SDL_PixelFormat floorTargetFormat(SDL_Renderer* renderer) {
    const auto* formats = static_cast<const SDL_PixelFormat*>(SDL_GetPointerProperty(
        SDL_GetRendererProperties(renderer), SDL_PROP_RENDERER_TEXTURE_FORMATS_POINTER, nullptr));
    bool argb = false;
    for (std::size_t i = 0; formats && formats[i] != SDL_PIXELFORMAT_UNKNOWN; ++i) {
        if (formats[i] == SDL_PIXELFORMAT_ABGR8888)
            return SDL_PIXELFORMAT_ABGR8888;
        argb = argb || formats[i] == SDL_PIXELFORMAT_ARGB8888;
    }
    return argb ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_ABGR8888;
}

// The current target's clip narrowed to a rectangle while it lives, the
// caller's own clip put back after; no rectangle changes nothing.
class ClipScope {
public:
    ClipScope(SDL_Renderer* renderer, const SDL_Rect* rect) : renderer_(rect ? renderer : nullptr) {
        if (!renderer_)
            return;
        had_ = SDL_RenderClipEnabled(renderer_) && SDL_GetRenderClipRect(renderer_, &saved_);
        SDL_Rect clip = *rect;
        if (had_ && !SDL_GetRectIntersection(&saved_, rect, &clip))
            clip = {saved_.x, saved_.y, 0, 0};
        SDL_SetRenderClipRect(renderer_, &clip);
    }
    ~ClipScope() {
        if (renderer_)
            SDL_SetRenderClipRect(renderer_, had_ ? &saved_ : nullptr);
    }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    SDL_Renderer* renderer_;
    SDL_Rect saved_{0, 0, 0, 0};
    bool had_ = false;
};

// The screen's rectangle a part of a target covers when the target is
// copied with its corner at (x, y), scaled by (sx, sy), grown by two pixels
// and one of the target's on each side: the scaling's rounding, and the
// linear filter's reach below a zoom of one, stay inside it.
SDL_Rect screenArea(const SDL_Rect& part, float x, float y, float sx, float sy) {
    if (part.w <= 0 || part.h <= 0 || !std::isfinite(sx) || !std::isfinite(sy))
        return {0, 0, 0, 0};
    const float mx = 2 + std::ceil(sx), my = 2 + std::ceil(sy);
    const float x0 = std::floor(x + static_cast<float>(part.x) * sx - mx);
    const float y0 = std::floor(y + static_cast<float>(part.y) * sy - my);
    const float x1 = std::ceil(x + static_cast<float>(part.x + part.w) * sx + mx);
    const float y1 = std::ceil(y + static_cast<float>(part.y + part.h) * sy + my);
    auto clamp = [](float v) { return static_cast<int>(std::clamp(v, -1e6f, 1e6f)); };
    return {clamp(x0), clamp(y0), clamp(x1) - clamp(x0), clamp(y1) - clamp(y0)};
}

} // namespace

void MapView::fillBlack(SDL_Renderer* renderer, const SDL_FRect* rects, int count) {
    SDL_BlendMode previous = SDL_BLENDMODE_NONE;
    SDL_GetRenderDrawBlendMode(renderer, &previous);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderFillRects(renderer, rects, count);
    SDL_SetRenderDrawBlendMode(renderer, previous);
}

bool MapView::ensureFloorTarget(SDL_Renderer* renderer, int width, int height) {
    if (floorTarget_ && (floorTargetWidth_ < width || floorTargetHeight_ < height)) {
        SDL_DestroyTexture(floorTarget_);
        floorTarget_ = nullptr;
    }
    if (floorTarget_)
        return true;
    const int tw = (width + 255) / 256 * 256, th = (height + 255) / 256 * 256;
    floorTarget_ = SDL_CreateTexture(renderer, floorTargetFormat(renderer), SDL_TEXTUREACCESS_TARGET, tw, th);
    if (!floorTarget_) {
        // Logged once per size: a refused size would fill the log every frame.
        if (floorTargetFailures_.insert({tw, th}).second)
            SDL_Log("floor target %dx%d: %s", tw, th, SDL_GetError());
        return false;
    }
    floorTargetWidth_ = tw;
    floorTargetHeight_ = th;
    // The floor is opaque (cleared black, then drawn over): copied, not
    // blended, onto the screen.
    SDL_SetTextureBlendMode(floorTarget_, SDL_BLENDMODE_NONE);
    return true;
}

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

namespace {

// One piece of an HD floor composite, gathered on the main thread: the pack
// image at the composite's size and a copy of the stock image.
struct HdPiece {
    std::shared_ptr<const qor::video::PackImage> hd;
    std::optional<qor::video::DecodedImage> stock;
};

constexpr int kSide = 46;
constexpr std::size_t kStockPixels = 46u * 46u;

HdPiece gatherPiece(SpriteCache& cache, int id, int side) {
    HdPiece piece;
    if (id < 0)
        return piece;
    auto hd = cache.sharedPackImage(id);
    if (hd && hd->width == side && hd->height == side && hd->pixels.size() == std::size_t(side) * std::size_t(side) * 4)
        piece.hd = std::move(hd);
    const auto* stock = cache.decodeImage(id);
    if (stock && stock->width == kSide && stock->height == kSide && stock->pixels.size() == kStockPixels * 4)
        piece.stock = *stock;
    return piece;
}

struct HdEdge {
    HdPiece mask;
    HdPiece tile;
};

// The HD floor composite: the tile's pixels, each edge blended in by its
// mask's weights at the scale, then the pending-edit filter. Runs on a
// decoder thread and touches only what it was given.
std::vector<std::uint8_t> composeHdTile(const HdPiece& base, const std::vector<HdEdge>& edges, int scale,
                                        std::uint8_t mark) {
    const int n = kSide * scale;
    const std::size_t count = std::size_t(n) * std::size_t(n);
    std::vector<std::uint8_t> out(count * 4, 0);
    auto stockAt = [scale](const qor::video::DecodedImage& image, int r, int c) {
        return image.pixels.data() + (std::size_t(r / scale) * kSide + std::size_t(c / scale)) * 4;
    };
    auto hdAt = [n](const qor::video::PackImage& image, int r, int c) {
        return image.pixels.data() + (std::size_t(r) * std::size_t(n) + std::size_t(c)) * 4;
    };
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const std::uint8_t* from = base.hd      ? hdAt(*base.hd, r, c)
                                       : base.stock ? stockAt(*base.stock, r, c)
                                                    : nullptr;
            if (from)
                std::copy_n(from, 4, out.data() + (std::size_t(r) * std::size_t(n) + std::size_t(c)) * 4);
        }
    std::vector<std::uint8_t> inside;
    if (base.stock) {
        inside.resize(kStockPixels);
        for (std::size_t i = 0; i < kStockPixels; ++i)
            inside[i] = base.stock->pixels[i * 4 + 3] != 0;
    }
    for (const HdEdge& edge : edges) {
        const qor::video::DecodedImage& maskStock = *edge.mask.stock;
        const qor::video::EdgeWeights weights = qor::video::edgeWeights(maskStock.edgeMask, kSide, scale, inside);
        std::vector<std::uint8_t> spread;
        if (!edge.mask.hd) {
            spread = maskStock.pixels;
            std::vector<std::uint8_t> known(kStockPixels);
            for (std::size_t i = 0; i < kStockPixels; ++i)
                known[i] = maskStock.edgeMask[i] == 1;
            qor::video::spreadColour(spread, known, kSide, kSide);
        }
        const bool hasTile = edge.tile.hd || edge.tile.stock;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                const std::size_t i = std::size_t(r) * std::size_t(n) + std::size_t(c);
                const float w1 = weights.mask1[i], w2 = weights.mask2[i];
                if (!(w1 > 0) && !(w2 > 0))
                    continue;
                const std::uint8_t* own =
                    edge.mask.hd ? hdAt(*edge.mask.hd, r, c)
                                 : spread.data() + (std::size_t(r / scale) * kSide + std::size_t(c / scale)) * 4;
                const std::uint8_t* tile = edge.tile.hd      ? hdAt(*edge.tile.hd, r, c)
                                           : edge.tile.stock ? stockAt(*edge.tile.stock, r, c)
                                                             : nullptr;
                std::uint8_t* p = out.data() + i * 4;
                for (int ch = 0; ch < 3; ++ch) {
                    const float o = own[ch], t = tile ? tile[ch] : 0, v = p[ch];
                    const float value = hasTile ? o * w1 + std::max(1 - w1 - w2, 0.0f) * v + t * w2
                                                : o * w1 + std::max(1 - w1, 0.0f) * v;
                    p[ch] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(value + 0.5f), 0, 255));
                }
                const int sr = std::clamp(r / scale, 0, kSide - 1), sc = std::clamp(c / scale, 0, kSide - 1);
                const std::uint8_t cls = maskStock.edgeMask[std::size_t(sr) * kSide + std::size_t(sc)];
                if (cls == 1) {
                    p[3] = own[3];
                    if (!edge.mask.hd)
                        p[3] = maskStock.pixels[(std::size_t(sr) * kSide + std::size_t(sc)) * 4 + 3];
                } else if (cls == 2 && tile) {
                    p[3] = tile[3];
                }
            }
    }
    markPixels(out, n, mark, scale);
    return out;
}

} // namespace

Sprite* MapView::hdTile(const Tile& constTile, SpriteCache& cache, bool* pending) const {
    // The draw cache of a tile is the view's own bookkeeping.
    Tile& tile = const_cast<Tile&>(constTile);
    if (tile.image == -2)
        resolveTileImages(tile, cache);
    int scale = 1;
    bool missing = false;
    auto look = [&](int id, bool counts) {
        if (id < 0)
            return;
        const SpriteCache::PackImageEntry* entry = cache.packImage(id);
        if (counts && entry && entry->image && entry->image->sourceWidth == kSide &&
            entry->image->sourceHeight == kSide)
            scale = std::max(scale, entry->image->width / kSide);
        if (!missing)
            missing = cache.requestRaw(id);
    };
    look(tile.image, true);
    for (const auto& [tileId, maskId] : tile.edgeImages) {
        look(tileId, true);
        look(maskId, false);
    }
    // Never a composite larger than the cache would scale an image.
    if (scale > SpriteCache::kMaxHdScale)
        scale = 1;
    if (scale < 2 || missing) {
        if (missing && pending)
            *pending = true;
        return nullptr;
    }
    const int side = kSide * scale;
    if (scale != tile.hdScale) {
        tile.hdKey =
            (tile.key.empty() ? "tile:" + std::to_string(tile.image) : tile.key) + "@x" + std::to_string(scale);
        tile.hdHandle = {};
        tile.hdScale = scale;
    }
    const Tile* source = &tile;
    auto maker = [this, &cache, source, side, scale]() -> SpriteCache::PixelFunction {
        HdPiece base = gatherPiece(cache, source->image, side);
        std::vector<HdEdge> edges;
        for (const auto& [tileId, maskId] : source->edgeImages) {
            HdEdge e{gatherPiece(cache, maskId, side), gatherPiece(cache, tileId, side)};
            if (!e.mask.stock || e.mask.stock->edgeMask.size() != kStockPixels)
                continue;
            edges.push_back(std::move(e));
        }
        const std::uint8_t mark = source->mark;
        return [base = std::move(base), edges = std::move(edges), scale, mark] {
            return composeHdTile(base, edges, scale, mark);
        };
    };
    Sprite* sprite = cache.compositeAsync(tile.hdKey, side, side, maker, tile.mark == 0, pending, &tile.hdHandle);
    if (sprite)
        sprite->scaleMode = SDL_SCALEMODE_LINEAR;
    return sprite;
}

bool MapView::firstViewHdPending(const Camera& camera, SpriteCache& cache) {
    if (!cache.hasPack() || !cache.decoder() || cache.hdPlaceholders)
        return false;
    bool any = false;
    for (const Tile& tile : tiles_) {
        if (!tileInView(camera, tile.x, tile.y, 92))
            continue;
        bool pending = false;
        hdTile(tile, cache, &pending);
        if (pending && tileInView(camera, tile.x, tile.y, 0))
            any = true;
    }
    cache.floorWaitTiles.clear();
    cache.floorWaitComposites.clear();
    return any;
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

SDL_Rect MapView::floorCover(const Camera& chunk, int width, int height) const {
    const float left = chunk.left(), top = chunk.top();
    float x0 = static_cast<float>(width), y0 = static_cast<float>(height), x1 = 0, y1 = 0;
    auto cover = [&](const Tile& tile) {
        if (!tileInView(chunk, tile.x, tile.y, 0))
            return;
        // The corners drawTileWith puts the tile's picture at.
        x0 = std::min(x0, std::floor((tile.x - left) * chunk.zoom));
        y0 = std::min(y0, std::floor((tile.y - top) * chunk.zoom));
        x1 = std::max(x1, std::floor((tile.x + 46 - left) * chunk.zoom));
        y1 = std::max(y1, std::floor((tile.y + 46 - top) * chunk.zoom));
    };
    for (const Tile& tile : tiles_)
        cover(tile);
    for (const Tile& tile : pendingTiles_)
        cover(tile);
    const int l = static_cast<int>(std::max(x0, 0.0f)), t = static_cast<int>(std::max(y0, 0.0f));
    const int r = static_cast<int>(std::min(x1, static_cast<float>(width)));
    const int b = static_cast<int>(std::min(y1, static_cast<float>(height)));
    if (r <= l || b <= t)
        return {0, 0, 0, 0};
    return {l, t, r - l, b - t};
}

void MapView::drawCoveredFloor(SDL_Renderer* renderer, const Camera& camera, const Camera& chunk, SpriteCache& cache,
                               const MapLighting* light, float L, float T, SDL_Rect& drawn) {
    const int pw = chunk.width, ph = chunk.height;
    const SDL_Rect box = floorCover(chunk, pw, ph);
    // The software renderer puts a copy at its position cut toward zero: the
    // whole target's copy would have started here.
    const int X = static_cast<int>((L - camera.left()) * camera.zoom);
    const int Y = static_cast<int>((T - camera.top()) * camera.zoom);
    if (box.w > 0) {
        SDL_Texture* previous = SDL_GetRenderTarget(renderer);
        SDL_SetRenderTarget(renderer, floorTarget_);
        SDL_SetRenderClipRect(renderer, &box);
        const SDL_FRect area{static_cast<float>(box.x), static_cast<float>(box.y), static_cast<float>(box.w),
                             static_cast<float>(box.h)};
        fillBlack(renderer, &area, 1);
        drawFloor(renderer, chunk, cache, camera.zoom >= hdMinZoom_);
        if (light && !light->gpuLight())
            light->cpuLightPass(renderer, chunk);
        SDL_SetRenderClipRect(renderer, nullptr);
        SDL_SetRenderTarget(renderer, previous);
        SDL_SetTextureScaleMode(floorTarget_, SDL_SCALEMODE_NEAREST);
        const SDL_FRect dst{static_cast<float>(X + box.x), static_cast<float>(Y + box.y), area.w, area.h};
        SDL_RenderTexture(renderer, floorTarget_, &area, &dst);
    }
    // The rest of the target's place on the screen: above, below, left and
    // right of the floor.
    const auto f = [](int v) { return static_cast<float>(v); };
    const int bx = box.w > 0 ? box.x : 0, by = box.w > 0 ? box.y : ph;
    const SDL_FRect around[4] = {
        {f(X), f(Y), f(pw), f(by)},
        {f(X), f(Y + by + box.h), f(pw), f(ph - by - box.h)},
        {f(X), f(Y + by), f(bx), f(box.h)},
        {f(X + bx + box.w), f(Y + by), f(pw - bx - box.w), f(box.h)},
    };
    SDL_FRect strips[4];
    int count = 0;
    for (const SDL_FRect& r : around)
        if (r.w > 0 && r.h > 0)
            strips[count++] = r;
    if (count > 0)
        fillBlack(renderer, strips, count);
    drawn = {X + box.x, Y + box.y, box.w, box.h};
}

void MapView::renderFloorTarget(SDL_Renderer* renderer, const Camera& camera, SpriteCache& cache,
                                const MapLighting* light, const MapSight* sight) {
    floorTilesLeft_ = 0;
    const int s = floorFactor(camera.zoom, cache.hasPack());
    const float left = camera.left(), top = camera.top();
    const float L = std::floor(left), T = std::floor(top);
    const float W = std::ceil(camera.right() - L) + 1, H = std::ceil(camera.bottom() - T) + 1;
    if (!std::isfinite(W) || !std::isfinite(H) || !(W > 0) || !(H > 0) || W > 1e6f || H > 1e6f)
        return;
    const int Wp = static_cast<int>(W * static_cast<float>(s)), Hp = static_cast<int>(H * static_cast<float>(s));
    const bool gpuLight = light && light->gpuLight();
    const bool single = Wp <= 4096 && Hp <= 4096;
    // Where the floor is copied to the screen unscaled on the software
    // renderer, only the part its tiles cover is cleared, lit and copied,
    // the rest of the view filled black as the copy would have left it: the
    // map's edge in view leaves most of a target black, and each full-size
    // pass over it costs as much as the floor itself.
    const char* rendererName = renderer ? SDL_GetRendererName(renderer) : nullptr;
    const bool softwareRenderer = rendererName && std::string_view(rendererName) == SDL_SOFTWARE_RENDERER;
    const bool covered = single && camera.zoom == static_cast<float>(s) && softwareRenderer;
    SDL_Rect screenCover{0, 0, 0, 0};
    std::optional<SDL_Rect> scaledCover;
    const float C = single ? 0 : static_cast<float>(static_cast<int>(4096 / s));
    for (float y0 = T; single ? y0 == T : y0 < T + H; y0 += single ? H : C) {
        for (float x0 = L; single ? x0 == L : x0 < L + W; x0 += single ? W : C) {
            const float w = single ? W : std::min(C, L + W - x0);
            const float h = single ? H : std::min(C, T + H - y0);
            const int pw = static_cast<int>(w * static_cast<float>(s)),
                      ph = static_cast<int>(h * static_cast<float>(s));
            if (!ensureFloorTarget(renderer, pw, ph))
                return;
            Camera chunk{x0 + static_cast<float>(pw) / (2.0f * static_cast<float>(s)),
                         y0 + static_cast<float>(ph) / (2.0f * static_cast<float>(s)), static_cast<float>(s), pw, ph};
            if (covered) {
                drawCoveredFloor(renderer, camera, chunk, cache, light, L, T, screenCover);
                break;
            }
            SDL_Texture* previous = SDL_GetRenderTarget(renderer);
            SDL_SetRenderTarget(renderer, floorTarget_);
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
            // A target scaled to the screen whole on the software renderer
            // is lit only where its tiles lie (black stays black under any
            // light), and the shadow laid only over their place on the
            // screen: the rest of the view is the target's black.
            const SDL_Rect box = single && softwareRenderer ? floorCover(chunk, pw, ph) : SDL_Rect{0, 0, pw, ph};
            if (single && softwareRenderer)
                SDL_SetRenderClipRect(renderer, &box);
            drawFloor(renderer, chunk, cache, camera.zoom >= hdMinZoom_);
            if (light && !gpuLight && box.w > 0)
                light->cpuLightPass(renderer, chunk);
            if (single && softwareRenderer) {
                SDL_SetRenderClipRect(renderer, nullptr);
                scaledCover =
                    screenArea(box, (L - left) * camera.zoom, (T - top) * camera.zoom,
                               W * camera.zoom / static_cast<float>(pw), H * camera.zoom / static_cast<float>(ph));
            }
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
            scaledFloor_.draw(renderer, floorTarget_, src, dst);
            if (single)
                break;
        }
        if (single)
            break;
    }
    if (sight) {
        // Outside the floor the view is black already, and so is the shadow.
        const SDL_Rect* cover = covered ? &screenCover : scaledCover ? &*scaledCover : nullptr;
        ClipScope clip(renderer, cover);
        if (!cover || cover->w > 0)
            sight->drawShadow(renderer, camera);
    }
    if (gpuLight)
        light->gpuLightPass(renderer, camera);
}

std::uint64_t MapView::floorDeadlineFromNow() const {
    if (!(floorBudgetMs_ > 0))
        return 0;
    return SDL_GetTicksNS() + static_cast<std::uint64_t>(1'000'000.0 * std::min(floorBudgetMs_, 1e6));
}

void MapView::drawTileWith(SDL_Renderer* renderer, const Camera& camera, SpriteCache& cache, const Tile& tile,
                           Sprite* sprite) {
    if (!sprite) {
        // Past the frame's budget only what the cache has made already is
        // drawn; the rest is made in the frames after. The first image a
        // draw makes is made however late, so that every frame moves on.
        const auto leftForLater = [&](bool held) {
            if (held || floorDeadline_ == 0)
                return false;
            if (floorMadeOne_ && SDL_GetTicksNS() > floorDeadline_) {
                ++floorTilesLeft_;
                return true;
            }
            floorMadeOne_ = true;
            return false;
        };
        if (!tile.edges.empty() || tile.mark != 0) {
            if (leftForLater(cache.namedSprites.contains(tile.key)))
                return;
            sprite = edgedTile(tile, cache);
        } else {
            const auto* image = tileImage(tile.tile, tile.variation);
            if (!image)
                return;
            if (leftForLater(cache.plainSprites.contains(cache.indexOf(*image))))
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

void MapView::drawFloor(SDL_Renderer* renderer, const Camera& camera, SpriteCache& cache, bool hdAllowed,
                        const std::vector<const Tile*>* only) {
    const bool hd = !only && hdAllowed && cache.hasPack();
    const bool waitForHd = hd && cache.decoder() && !cache.hdPlaceholders;
    const float margin = waitForHd ? 92 : 0;
    deferredTiles_.clear();
    cache.floorWaitTiles.clear();
    cache.floorWaitComposites.clear();
    waitingTiles_.clear();
    ringTiles_.clear();
    // The squares' drawing gives all its squares one budget.
    if (!only) {
        floorDeadline_ = floorDeadlineFromNow();
        floorMadeOne_ = false;
    }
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
    if (only) {
        for (const Tile* tile : *only)
            if (tileInView(camera, tile->x, tile->y, 0))
                drawTileWith(renderer, camera, cache, *tile, nullptr);
        flush();
        return;
    }
    for (const auto& tile : tiles_) {
        if (!tileInView(camera, tile.x, tile.y, margin))
            continue;
        if (!hiddenTiles_.empty() && hiddenTiles_.count(tileIdAt(tile.x, tile.y)))
            continue;
        if (!tileInView(camera, tile.x, tile.y, 0)) {
            ringTiles_.push_back(&tile);
            continue;
        }
        if (!hd) {
            drawTileWith(renderer, camera, cache, tile, nullptr);
            continue;
        }
        bool pending = false;
        Sprite* sprite = hdTile(tile, cache, &pending);
        if (!sprite && pending && waitForHd)
            waitingTiles_.push_back(&tile);
        else
            drawTileWith(renderer, camera, cache, tile, sprite);
    }
    for (const auto& tile : pendingTiles_)
        if (tileInView(camera, tile.x, tile.y, 0))
            drawTileWith(renderer, camera, cache, tile, hd ? hdTile(tile, cache, nullptr) : nullptr);
    flush();
    // Tiles in view whose HD pieces are on their way wait a little for them,
    // 500 ms at most in up to three waits; what is still missing then is
    // drawn from the stock images.
    const std::uint64_t until = SDL_GetTicks() + kFloorWaitTotalMs;
    for (int wait = 0; wait < 3 && !waitingTiles_.empty(); ++wait) {
        const std::uint64_t now = SDL_GetTicks();
        if (now >= until || !cache.waitForFloor(until - now))
            break;
        std::vector<const Tile*> still;
        for (const Tile* tile : waitingTiles_) {
            bool pending = false;
            Sprite* sprite = hdTile(*tile, cache, &pending);
            if (sprite || !pending)
                drawTileWith(renderer, camera, cache, *tile, sprite);
            else
                still.push_back(tile);
        }
        waitingTiles_ = std::move(still);
    }
    for (const Tile* tile : waitingTiles_)
        drawTileWith(renderer, camera, cache, *tile, nullptr);
    waitingTiles_.clear();
    flush();
    // Asked for ahead, before they scroll in.
    for (const Tile* tile : ringTiles_)
        hdTile(*tile, cache, nullptr);
}

} // namespace qorsdl
