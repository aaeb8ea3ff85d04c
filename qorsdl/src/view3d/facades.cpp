// The facades: building fronts painted on floor tiles stood up as upright
// faces along the base line the map's Extent things give, textured from the
// floor texture itself.
#include "qorsdl/src/view3d/view3d.h"

#include "qor/things/thing_db.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qorsdl {
namespace {

constexpr int kCells = 400;

// Truncation toward zero, with values beyond the int range pinned.
int truncated(float v) {
    if (!(v > -2147483520.0f))
        return std::numeric_limits<int>::min();
    if (v >= 2147483520.0f)
        return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

} // namespace

void View3D::buildFacades(const Frame& frame) {
    if (!floorTexture || !frame.mapView)
        return;
    MapView& view = *frame.mapView;
    facadeMask.assign(static_cast<std::size_t>(kCells) * kCells, 0);
    const auto& floors = view.things_.floors;
    if (facadeTable != floors.data() || facadeTableSize != floors.size() || facadeTypes.size() != floors.size()) {
        facadeTable = floors.data();
        facadeTableSize = floors.size();
        facadeTypes.resize(floors.size());
        for (std::size_t i = 0; i < floors.size(); ++i)
            facadeTypes[i] = floors[i].name.find("Facade") != std::string::npos ? 1 : 0;
    }
    auto isFacade = [&](const MapView::Tile& t) { return t.tile < facadeTypes.size() && facadeTypes[t.tile]; };

    if (viewDebug()) {
        static bool logged = false;
        if (!logged) {
            logged = true;
            std::map<int, float> groups;
            for (const MapView::Tile& t : view.tiles_)
                if (isFacade(t)) {
                    float& base = groups.try_emplace(truncated(t.x) / 100, t.y + 46).first->second;
                    base = std::max(base, t.y + 46);
                }
            for (const auto& [group, base] : groups)
                SDL_Log("view3d: facade x %d-%d: base y %.0f", group * 100, group * 100 + 99,
                        static_cast<double>(base));
        }
    }

    const float cornerX = floorCorner[0], cornerY = floorCorner[1];
    bool any = false;
    for (const MapView::Tile& t : view.tiles_) {
        if (!isFacade(t))
            continue;
        const int r0 = truncated((t.y - cornerY) / 4), c0 = truncated((t.x - cornerX) / 4);
        if (r0 >= kCells || c0 >= kCells || r0 < -12 || c0 < -12)
            continue;
        for (int row = std::max(0, r0); row < std::min(r0 + 12, kCells); ++row)
            for (int col = std::max(0, c0); col < std::min(c0 + 12, kCells); ++col) {
                const float cx = cornerX + 4 * (static_cast<float>(col) + 0.5f);
                const float cy = cornerY + 4 * (static_cast<float>(row) + 0.5f);
                if (std::fabs(cx - t.x - 23) + std::fabs(cy - t.y - 23) <= 23) {
                    facadeMask[static_cast<std::size_t>(row) * kCells + col] = 1;
                    any = true;
                }
            }
    }
    if (!any)
        return;
    auto marked = [&](int row, int col) {
        return row >= 0 && row < kCells && col >= 0 && col < kCells &&
               facadeMask[static_cast<std::size_t>(row) * kCells + col] != 0;
    };

    std::array<float, kCells> base;
    base.fill(-1);
    for (const MapView::MapObject& o : view.objects_) {
        if (!o.art || o.art->name.rfind("Extent", 0) != 0)
            continue;
        const TypeArt& art = *o.art;
        const float reach =
            (art.extentIsBox ? std::max(art.extentSize[0], art.extentSize[1]) / 2 : art.extentRadius) + 12;
        if (!std::isfinite(reach) || !std::isfinite(o.x) || !std::isfinite(o.y))
            continue;
        const int row = truncated((o.y - cornerY) / 4);
        if (row < 0 || row >= kCells)
            continue;
        const int from = std::max(0, truncated((o.x - reach - cornerX) / 4));
        const int to = std::min(kCells - 1, truncated((o.x + reach - cornerX) / 4));
        for (int col = from; col <= to; ++col) {
            const float k = cornerX + 4 * (static_cast<float>(col) + 0.5f) - o.x;
            if (std::fabs(k) <= reach && marked(row, col))
                base[col] = std::max(base[col], o.y + std::sqrt(reach * reach - k * k) / 2);
        }
    }
    std::array<float, kCells> smooth;
    for (int c = 0; c < kCells; ++c) {
        smooth[c] = -1;
        if (base[c] < 0)
            continue;
        float sum = 0;
        int n = 0;
        for (int k = std::max(0, c - 4); k <= std::min(kCells - 1, c + 4); ++k)
            if (base[k] >= 0) {
                sum += base[k];
                ++n;
            }
        smooth[c] = sum / static_cast<float>(n);
    }
    std::array<float, kCells> heights{};
    for (int c = 0; c < kCells; ++c) {
        if (smooth[c] < 0)
            continue;
        const float b = smooth[c];
        float v = b - 4;
        float h = 0;
        for (int guard = 0; guard < kCells + 2; ++guard) {
            h = std::min({b - cornerY - 8, b - v, 450.0f});
            const int row = truncated((v - 4 - cornerY) / 4);
            if (!marked(row, c))
                break;
            v -= 4;
        }
        heights[c] = h;
    }

    floorSprite = Sprite{};
    floorSprite.texture = floorTexture;
    floorSprite.width = 1600;
    floorSprite.height = 1600;
    floorSprite.source = {0, 0, static_cast<float>(floorTextureSize), static_cast<float>(floorTextureSize)};
    floorSprite.hd = true;
    // Runs of consecutive columns with a base.
    std::array<int, kCells> run{};
    for (int c = 0; c < kCells;) {
        if (smooth[c] < 0) {
            ++c;
            continue;
        }
        int end = c;
        while (end < kCells && smooth[end] >= 0)
            ++end;
        for (int k = c; k < end; ++k)
            run[k] = end - c;
        c = end;
    }
    for (int c = 0; c < kCells; ++c) {
        if (smooth[c] < 0 || run[c] < 4)
            continue;
        const float b = smooth[c];
        const float leftY = c > 0 && smooth[c - 1] >= 0 ? (b + smooth[c - 1]) / 2 : b;
        const float rightY = c + 1 < kCells && smooth[c + 1] >= 0 ? (b + smooth[c + 1]) / 2 : b;
        const float x0 = cornerX + 4 * static_cast<float>(c), x1 = x0 + 4;
        if (!(groundDistance((x0 + x1) / 2, (leftY + rightY) / 2) <= 800) || std::fabs(leftY - rightY) > 10)
            continue;
        verticalQuad(&floorSprite, nullptr, true, cornerX, cornerY, x0, leftY, x1, rightY, x0, leftY, x1, rightY,
                     heights[c], 1);
    }
}

} // namespace qorsdl
