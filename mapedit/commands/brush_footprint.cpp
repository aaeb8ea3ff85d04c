#include "mapedit/commands/brush_footprint.h"

#include "mapedit/commands/floor_variants.h"

#include <algorithm>
#include <cmath>

namespace qor::mapedit {

namespace {

// Two cells that share a side lie 23 x sqrt(2) units apart.
constexpr float sideStep = 32.526913f;

float noiseCorner(int i, int j, std::uint32_t seed) {
    const std::uint32_t h =
        cellHash(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j), seed, brushNoiseUse) & 0xFFFFu;
    return static_cast<float>(h) / 65535.0f;
}

float smooth(float t) {
    return t * t * (3.0f - 2.0f * t);
}

// Value noise over blocks three cells wide.
float valueNoise(int x, int y, std::uint32_t seed) {
    const float fx = static_cast<float>(x) / 3.0f, fy = static_cast<float>(y) / 3.0f;
    const float flx = std::floor(fx), fly = std::floor(fy);
    const int ix = static_cast<int>(flx), iy = static_cast<int>(fly);
    const float su = smooth(fx - flx), sv = smooth(fy - fly);
    const float q00 = noiseCorner(ix, iy, seed), q10 = noiseCorner(ix + 1, iy, seed);
    const float q01 = noiseCorner(ix, iy + 1, seed), q11 = noiseCorner(ix + 1, iy + 1, seed);
    const float top = q00 + (q10 - q00) * su;
    const float bottom = q01 + (q11 - q01) * su;
    return top + (bottom - top) * sv;
}

} // namespace

std::optional<FloorCell> nearestFloorCell(WorldPoint p) {
    return tileAt(p);
}

std::vector<FloorCell> brushCells(BrushShape shape, std::int32_t size, float hardness, float noise, std::uint32_t seed,
                                  WorldPoint p) {
    std::vector<FloorCell> out;
    const std::optional<FloorCell> centre = nearestFloorCell(p);
    if (!centre)
        return out;
    const int n = std::clamp(size, 1, 16);
    const float radius = static_cast<float>(n) * 0.5f;
    float h = hardness, o = 1.0f + (1.0f - hardness) * 0.5f;
    if (hardness < 0) {
        h = 0;
        o = 1.5f;
    } else if (hardness > 1) {
        h = 1;
        o = 1;
    }
    const int reach = 2 * (n + 2);
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            if ((dx + dy) % 2 != 0)
                continue;
            const int x = centre->x + dx, y = centre->y + dy;
            if (!isTileCell(x, y))
                continue;
            const FloorCell cell{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
            if (cell == *centre) {
                out.push_back(cell);
                continue;
            }
            const WorldPoint c = cellCentre(cell);
            const float ex = c.x - p.x, ey = c.y - p.y;
            float d = 0;
            switch (shape) {
                case BrushShape::Round:
                    d = std::sqrt(ex * ex + ey * ey) / (radius * sideStep);
                    break;
                case BrushShape::Square:
                    d = std::max(std::abs(ex), std::abs(ey)) / (radius * sideStep);
                    break;
                case BrushShape::Diamond:
                    d = std::max(std::abs(ex - ey), std::abs(ex + ey)) / 46.0f / radius;
                    break;
                default:
                    break;
            }
            if (h >= 1) {
                if (d <= 1)
                    out.push_back(cell);
                continue;
            }
            const float t = (d - h) / (o - h);
            const float falloff = t < 0 ? 1.0f : t > 1 ? 0.0f : 1.0f - t * t * (3.0f - 2.0f * t);
            if (t > 1 && noise < 0)
                continue;
            const float strength = noise < 0 ? 0.0f : std::min(noise, 1.0f);
            const float threshold = (valueNoise(x, y, seed) - 0.5f) * strength * 0.98f + 0.5f;
            if (falloff > threshold)
                out.push_back(cell);
        }
    return out;
}

} // namespace qor::mapedit
