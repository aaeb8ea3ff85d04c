#include "mapedit/grid/grid_geometry.h"

#include <cmath>

namespace qor::mapedit {

WorldPoint wallCellCentre(Cell cell) {
    return {cell.x * cellSize + 11.5f, cell.y * cellSize + 11.5f};
}

WorldPoint cellCentre(FloorCell cell) {
    return {cell.x * cellSize + 12.0f, cell.y * cellSize + 35.0f};
}

bool isTileCell(int x, int y) {
    // Bounds first: the parity sum of two far-off numbers would overflow.
    return x >= 0 && x <= 255 && y >= -1 && y <= 254 && (x + y) % 2 == 0;
}

std::optional<Cell> wallCellAt(WorldPoint p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || p.x < 0 || p.y < 0)
        return std::nullopt;
    const float cx = std::trunc(p.x / cellSize), cy = std::trunc(p.y / cellSize);
    if (cx > 255 || cy > 255)
        return std::nullopt;
    return Cell{static_cast<std::uint8_t>(cx), static_cast<std::uint8_t>(cy)};
}

std::optional<Cell> wallCellUnder(WorldPoint p) {
    const auto cell = wallCellAt(p);
    if (!cell)
        return std::nullopt;
    int cx = cell->x, cy = cell->y;
    if ((cx + cy) % 2 == 0)
        return cell;
    const float fx = p.x / 23 - static_cast<float>(cx) - 0.5f;
    const float fy = p.y / 23 - static_cast<float>(cy) - 0.5f;
    if (std::fabs(fx) > std::fabs(fy)) {
        if (fx > 0)
            ++cx;
        else if (cx == 0)
            return std::nullopt;
        else
            --cx;
    } else {
        if (fy > 0)
            ++cy;
        else if (cy == 0)
            return std::nullopt;
        else
            --cy;
    }
    if (cx > 254 || cy > 255)
        return std::nullopt;
    return Cell{static_cast<std::uint8_t>(cx), static_cast<std::uint8_t>(cy)};
}

std::optional<FloorCell> tileAt(WorldPoint p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
        return std::nullopt;
    const float a = (p.x - 12.0f) / cellSize, b = (p.y - 35.0f) / cellSize;
    const float c = std::round((a + b) * 0.5f), d = std::round(0.5f * (a - b));
    const float x = c + d, y = c - d;
    // Compared as floats first, so that far points never meet an integer
    // conversion they would overflow.
    if (!(x >= 0 && x <= 255 && y >= -1 && y <= 254))
        return std::nullopt;
    return FloorCell{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
}

} // namespace qor::mapedit
