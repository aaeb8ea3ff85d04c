// The zoomed-out floor in squares of the screen, so that a change of a few
// tiles, or a pan by whole pixels, draws again a few squares and not the
// whole floor at full size.
//
// The squares lie on a lattice of whole screen pixels fixed to the world at
// the zoom: square (i, j) covers the lattice's columns [i * side, (i + 1) *
// side) and its rows likewise, wherever the view is; the view's corner sits
// on the lattice at a whole pixel and a fraction of one (floorLattice). Each
// square is drawn from a full-size picture of its world area and a margin of
// one screen pixel around it, scaled into a picture of the square and its
// margin, then copied unscaled into its place, cut to the square and to the
// target. Nothing but the square's own picture reaches its pixels, and the
// scaling never sees where the square lands: the same square drawn again
// gives the same pixels whatever was drawn around it and wherever the view
// lies, so a view panned by whole pixels shows the squares it showed, moved.

#include "qorsdl/src/map_view/map_view.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {
namespace {

constexpr int kMarginPixels = 1;
// The fraction of a pixel the view's corner lies off the lattice, in steps
// of this many a pixel: pans that keep it draw the same squares.
constexpr int kFractionSteps = 64;

// The squares' side on the screen: about 256 world pixels, so that a square
// holds a few hundred tiles: a dab draws little again, the margins add
// little to the whole.
int squareSide(float zoom) {
    return std::clamp(static_cast<int>(std::lround(256 * zoom)), 16, 256);
}

// floor(a / b) for b > 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return q * b > a ? q - 1 : q;
}

// A lattice coordinate as a world one at the zoom: the lattice's pixel
// `pixel` and `fraction` steps.
float latticeWorld(std::int64_t pixel, std::int32_t fraction, float zoom) {
    return static_cast<float>((static_cast<double>(pixel) + static_cast<double>(fraction) / kFractionSteps) /
                              static_cast<double>(zoom));
}

} // namespace

bool MapView::floorInSquares(const Camera& camera, const SpriteCache& cache) const {
    const bool hd = camera.zoom >= hdMinZoom_ && cache.hasPack();
    return !hd && camera.zoom < 1 && camera.zoom >= 1.0f / 64 && camera.width > 0 && camera.height > 0;
}

MapView::FloorLattice MapView::floorLattice(const Camera& camera) {
    FloorLattice at;
    const auto along = [](double corner, std::int64_t& pixel, std::int32_t& fraction) {
        // Far past any map: the view shows no floor there anyway.
        const double steps = std::isfinite(corner) ? std::clamp(corner, -1e12, 1e12) * kFractionSteps : 0;
        const auto q = static_cast<std::int64_t>(std::llround(steps));
        pixel = floorDiv(q, kFractionSteps);
        fraction = static_cast<std::int32_t>(q - pixel * kFractionSteps);
    };
    along(static_cast<double>(camera.left()) * camera.zoom, at.x, at.fractionX);
    along(static_cast<double>(camera.top()) * camera.zoom, at.y, at.fractionY);
    return at;
}

void MapView::renderFloorSquares(SDL_Renderer* renderer, const Camera& camera, SpriteCache& cache,
                                 const std::vector<SDL_FRect>* areas, const std::vector<SDL_Rect>* screenAreas) {
    floorTilesLeft_ = 0;
    floorDeadline_ = floorDeadlineFromNow();
    floorMadeOne_ = false;
    const int side = squareSide(camera.zoom);
    const float zoom = camera.zoom;
    const FloorLattice at = floorLattice(camera);
    const auto s = static_cast<float>(floorFactor(zoom, cache.hasPack()));
    // The squares in view along one axis: the first's index and the count.
    const auto inView = [side](std::int64_t corner, int size) {
        const std::int64_t first = floorDiv(corner, side), last = floorDiv(corner + size - 1, side);
        return std::pair{first, static_cast<int>(last - first + 1)};
    };
    // Plain names, not a structured binding: the lambdas below capture them.
    const auto columnsInView = inView(at.x, camera.width);
    const auto rowsInView = inView(at.y, camera.height);
    const std::int64_t firstColumn = columnsInView.first, firstRow = rowsInView.first;
    const int columns = columnsInView.second, rows = rowsInView.second;
    // The squares in view a span [u0, u1] of lattice pixels touches, along
    // one axis: from the first to the last, counted from the first in view.
    const auto spanOf = [side](double u0, double u1, std::int64_t first, int count) {
        const double lo = std::floor(u0 / side) - static_cast<double>(first);
        const double hi = std::floor(u1 / side) - static_cast<double>(first);
        const int from = !(lo > 0) ? 0 : lo >= count ? count : static_cast<int>(lo);
        const int to = !(hi >= 0) ? -1 : hi >= count - 1 ? count - 1 : static_cast<int>(hi);
        return std::pair{from, to};
    };
    // The squares a world span [a, b) touches, margins and all, along one
    // axis: in lattice pixels, a world point lies at its coordinate times
    // the zoom less the corner's fraction.
    const auto worldSpan = [&](float a, float b, std::int32_t fraction, std::int64_t first, int count) {
        const double f = static_cast<double>(fraction) / kFractionSteps;
        return spanOf(static_cast<double>(a) * zoom - f - kMarginPixels,
                      static_cast<double>(b) * zoom - f + kMarginPixels, first, count);
    };

    // The squares to draw, each with the tiles it shows in their order.
    std::vector<std::int32_t> wanted(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), -1);
    std::vector<std::vector<const Tile*>> lists;
    const auto slotAt = [&](int r, int c) -> std::int32_t& {
        return wanted[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c)];
    };
    const auto want = [&](std::pair<int, int> cs, std::pair<int, int> rs) {
        for (int r = rs.first; r <= rs.second; ++r)
            for (int c = cs.first; c <= cs.second; ++c)
                if (std::int32_t& slot = slotAt(r, c); slot < 0) {
                    slot = static_cast<std::int32_t>(lists.size());
                    lists.emplace_back();
                }
    };
    const bool some = areas || screenAreas;
    if (areas)
        for (const SDL_FRect& area : *areas)
            want(worldSpan(area.x, area.x + area.w, at.fractionX, firstColumn, columns),
                 worldSpan(area.y, area.y + area.h, at.fractionY, firstRow, rows));
    if (screenAreas)
        for (const SDL_Rect& area : *screenAreas)
            if (area.w > 0 && area.h > 0)
                want(spanOf(static_cast<double>(at.x + area.x), static_cast<double>(at.x + area.x + area.w - 1),
                            firstColumn, columns),
                     spanOf(static_cast<double>(at.y + area.y), static_cast<double>(at.y + area.y + area.h - 1),
                            firstRow, rows));
    if (some && lists.empty())
        return;
    const auto add = [&](const Tile& tile) {
        const auto cs = worldSpan(tile.x, tile.x + 46, at.fractionX, firstColumn, columns);
        const auto rs = worldSpan(tile.y, tile.y + 46, at.fractionY, firstRow, rows);
        for (int r = rs.first; r <= rs.second; ++r)
            for (int c = cs.first; c <= cs.second; ++c) {
                std::int32_t& slot = slotAt(r, c);
                if (slot < 0 && !some) {
                    slot = static_cast<std::int32_t>(lists.size());
                    lists.emplace_back();
                }
                if (slot >= 0)
                    lists[static_cast<std::size_t>(slot)].push_back(&tile);
            }
    };
    for (const Tile& tile : tiles_)
        if (hiddenTiles_.empty() || !hiddenTiles_.count(tileIdAt(tile.x, tile.y)))
            add(tile);
    for (const Tile& tile : pendingTiles_)
        add(tile);

    if (!some) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
    }
    const int scaledSide = side + 2 * kMarginPixels;
    const float reach = static_cast<float>(scaledSide) / zoom; // world pixels a square's picture shows
    const int pictureSide = static_cast<int>(std::ceil(reach * s));
    if (!ensureFloorTarget(renderer, pictureSide, pictureSide) || !ensureSquareTarget(renderer, scaledSide))
        return;
    SDL_SetTextureScaleMode(floorTarget_, SDL_SCALEMODE_LINEAR);
    const SDL_FRect src{0, 0, reach * s, reach * s};
    const SDL_FRect scaled{0, 0, static_cast<float>(scaledSide), static_cast<float>(scaledSide)};
    const SDL_FRect whole{0, 0, static_cast<float>(pictureSide), static_cast<float>(pictureSide)};
    SDL_Texture* previous = SDL_GetRenderTarget(renderer);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const std::int32_t slot = slotAt(r, c);
            if (slot < 0)
                continue;
            const std::vector<const Tile*>& list = lists[static_cast<std::size_t>(slot)];
            const std::int64_t column = firstColumn + c, row = firstRow + r;
            // The square on the target, cut to it.
            const int x = static_cast<int>(column * side - at.x), y = static_cast<int>(row * side - at.y);
            const int x0 = std::max(x, 0), y0 = std::max(y, 0);
            const int x1 = std::min(x + side, camera.width), y1 = std::min(y + side, camera.height);
            if (x0 >= x1 || y0 >= y1)
                continue;
            const SDL_FRect shown{static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0),
                                  static_cast<float>(y1 - y0)};
            if (list.empty()) {
                fillBlack(renderer, &shown, 1);
                continue;
            }
            const float wx = latticeWorld(column * side - kMarginPixels, at.fractionX, zoom);
            const float wy = latticeWorld(row * side - kMarginPixels, at.fractionY, zoom);
            const Camera picture{wx + static_cast<float>(pictureSide) / (2 * s),
                                 wy + static_cast<float>(pictureSide) / (2 * s), s, pictureSide, pictureSide};
            SDL_SetRenderTarget(renderer, floorTarget_);
            fillBlack(renderer, &whole, 1);
            drawFloor(renderer, picture, cache, false, &list);
            SDL_SetRenderTarget(renderer, squareTarget_);
            SDL_RenderTexture(renderer, floorTarget_, &src, &scaled);
            SDL_SetRenderTarget(renderer, previous);
            const SDL_FRect from{static_cast<float>(x0 - x + kMarginPixels), static_cast<float>(y0 - y + kMarginPixels),
                                 shown.w, shown.h};
            SDL_RenderTexture(renderer, squareTarget_, &from, &shown);
        }
}

bool MapView::ensureSquareTarget(SDL_Renderer* renderer, int side) {
    if (squareTarget_ && (squareTarget_->w < side || squareTarget_->h < side)) {
        SDL_DestroyTexture(squareTarget_);
        squareTarget_ = nullptr;
    }
    if (squareTarget_)
        return true;
    // Of the floor target's format: the scaling's pixels are copied as they are.
    squareTarget_ = SDL_CreateTexture(renderer, floorTarget_->format, SDL_TEXTUREACCESS_TARGET, 256 + 2 * kMarginPixels,
                                      256 + 2 * kMarginPixels);
    if (!squareTarget_) {
        if (floorTargetFailures_.insert({-1, -1}).second)
            SDL_Log("floor square target: %s", SDL_GetError());
        return false;
    }
    SDL_SetTextureBlendMode(squareTarget_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(squareTarget_, SDL_SCALEMODE_NEAREST);
    return true;
}

} // namespace qorsdl
