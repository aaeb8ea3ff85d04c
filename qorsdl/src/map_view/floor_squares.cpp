// The zoomed-out floor in squares of the screen, so that a change of a few
// tiles draws again a few squares and not the whole floor at full size.
//
// The squares are laid from the view's corner in whole screen pixels; each
// is drawn from a full-size picture of its world area and a margin of one
// screen pixel around it, scaled into the square and cut to it. Nothing
// but the square's own picture reaches its pixels, so the same square
// drawn again gives the same pixels whatever was drawn around it.

#include "qorsdl/src/map_view/map_view.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {
namespace {

constexpr int kMarginPixels = 1;

// The squares' side on the screen: about 256 world pixels, so that a square
// holds a few hundred tiles: a dab draws little again, the margins add
// little to the whole.
int squareSide(float zoom) {
    return std::clamp(static_cast<int>(std::lround(256 * zoom)), 16, 256);
}

} // namespace

bool MapView::floorInSquares(const Camera& camera, const SpriteCache& cache) const {
    const bool hd = camera.zoom >= hdMinZoom_ && cache.hasPack();
    return !hd && camera.zoom < 1 && camera.zoom >= 1.0f / 64 && camera.width > 0 && camera.height > 0;
}

void MapView::renderFloorSquares(SDL_Renderer* renderer, const Camera& camera, SpriteCache& cache,
                                 const std::vector<SDL_FRect>* areas) {
    const int side = squareSide(camera.zoom);
    const int columns = (camera.width + side - 1) / side, rows = (camera.height + side - 1) / side;
    const float zoom = camera.zoom, left = camera.left(), top = camera.top();
    const auto s = static_cast<float>(floorFactor(zoom, cache.hasPack()));
    // The squares a world span [a, b) touches, margins and all, along one axis.
    const auto span = [&](float a, float b, float origin, int count) {
        const float u0 = (a - origin) * zoom - kMarginPixels, u1 = (b - origin) * zoom + kMarginPixels;
        const float first = std::floor(u0 / static_cast<float>(side)), last = std::floor(u1 / static_cast<float>(side));
        const int lo = !(first > 0) ? 0 : first >= static_cast<float>(count) ? count : static_cast<int>(first);
        const int hi = !(last >= 0) ? -1 : last >= static_cast<float>(count - 1) ? count - 1 : static_cast<int>(last);
        return std::pair{lo, hi};
    };

    // The squares to draw, each with the tiles it shows in their order.
    std::vector<std::int32_t> wanted(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), -1);
    std::vector<std::vector<const Tile*>> lists;
    const auto slotAt = [&](int r, int c) -> std::int32_t& {
        return wanted[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c)];
    };
    // Each square a world rectangle touches: wanted first where `make`.
    const auto touched = [&](float x, float y, float w, float h, bool make, auto&& each) {
        const auto [c0, c1] = span(x, x + w, left, columns);
        const auto [r0, r1] = span(y, y + h, top, rows);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                std::int32_t& slot = slotAt(r, c);
                if (slot < 0 && make) {
                    slot = static_cast<std::int32_t>(lists.size());
                    lists.emplace_back();
                }
                if (slot >= 0)
                    each(lists[static_cast<std::size_t>(slot)]);
            }
    };
    if (areas) {
        for (const SDL_FRect& area : *areas)
            touched(area.x, area.y, area.w, area.h, true, [](std::vector<const Tile*>&) {});
        if (lists.empty())
            return;
    }
    const auto add = [&](const Tile& tile) {
        touched(tile.x, tile.y, 46, 46, !areas, [&](std::vector<const Tile*>& list) { list.push_back(&tile); });
    };
    for (const Tile& tile : tiles_)
        if (hiddenTiles_.empty() || !hiddenTiles_.count(tileIdAt(tile.x, tile.y)))
            add(tile);
    for (const Tile& tile : pendingTiles_)
        add(tile);

    if (!areas) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
    }
    const float reach = static_cast<float>(side + 2 * kMarginPixels) / zoom; // world pixels a square's picture shows
    const int pictureSide = static_cast<int>(std::ceil(reach * s));
    if (!ensureFloorTarget(renderer, pictureSide, pictureSide))
        return;
    SDL_SetTextureScaleMode(floorTarget_, SDL_SCALEMODE_LINEAR);
    const SDL_FRect src{0, 0, reach * s, reach * s};
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const std::int32_t slot = slotAt(r, c);
            if (slot < 0)
                continue;
            const std::vector<const Tile*>& list = lists[static_cast<std::size_t>(slot)];
            const SDL_Rect square{c * side, r * side, std::min(side, camera.width - c * side),
                                  std::min(side, camera.height - r * side)};
            if (areas) {
                const SDL_FRect area{static_cast<float>(square.x), static_cast<float>(square.y),
                                     static_cast<float>(square.w), static_cast<float>(square.h)};
                fillBlack(renderer, &area, 1);
            }
            if (list.empty())
                continue;
            const float x0 = left + static_cast<float>(square.x - kMarginPixels) / zoom;
            const float y0 = top + static_cast<float>(square.y - kMarginPixels) / zoom;
            const Camera picture{x0 + static_cast<float>(pictureSide) / (2 * s),
                                 y0 + static_cast<float>(pictureSide) / (2 * s), s, pictureSide, pictureSide};
            SDL_Texture* previous = SDL_GetRenderTarget(renderer);
            SDL_SetRenderTarget(renderer, floorTarget_);
            const SDL_FRect whole{0, 0, static_cast<float>(pictureSide), static_cast<float>(pictureSide)};
            fillBlack(renderer, &whole, 1);
            drawFloor(renderer, picture, cache, false, &list);
            SDL_SetRenderTarget(renderer, previous);
            SDL_SetRenderClipRect(renderer, &square);
            const SDL_FRect dst{
                static_cast<float>(square.x - kMarginPixels), static_cast<float>(square.y - kMarginPixels),
                static_cast<float>(side + 2 * kMarginPixels), static_cast<float>(side + 2 * kMarginPixels)};
            SDL_RenderTexture(renderer, floorTarget_, &src, &dst);
            SDL_SetRenderClipRect(renderer, nullptr);
        }
}

} // namespace qorsdl
