// The canvas of a map picture: fitting the map's bounds, box-averaging
// images into its cells, laying sprites over them, and the pixels out.

#include "qorsdl/src/map_picture/map_picture.h"

#include "qor/map/wall_map.h"

#include <algorithm>
#include <cstddef>

namespace qorsdl {

namespace {

// Division rounding towards minus infinity (b > 0).
int floorDiv(int a, int b) {
    const int q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The cell column (or row) of each of `count` map pixels from `first`, or
// -1 outside [0, cells).
void cellIndices(std::vector<int>& out, int first, int count, int corner, int scale, int cells) {
    out.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int c = floorDiv(first + i - corner, scale);
        out[static_cast<std::size_t>(i)] = c >= 0 && c < cells ? c : -1;
    }
}

// Adds an image's pixels, each weighted by its alpha and 1 / scale², into a
// grid of gridWidth cells a row whose cell (0, 0) is canvas cell
// (gridColumn, gridRow); pixels outside the grid are dropped.
void accumulate(std::vector<float>& grid, int gridColumn, int gridRow, int gridWidth, int gridHeight,
                const std::uint8_t* rgba, int width, int height, int x, int y, int cornerX, int cornerY, int scale) {
    thread_local std::vector<int> columns, rows;
    cellIndices(columns, x, width, cornerX + gridColumn * scale, scale, gridWidth);
    cellIndices(rows, y, height, cornerY + gridRow * scale, scale, gridHeight);
    const float perPixel = 1.0f / (255.0f * static_cast<float>(scale) * static_cast<float>(scale));
    for (int r = 0; r < height; ++r) {
        const int row = rows[static_cast<std::size_t>(r)];
        if (row < 0)
            continue;
        float* line = grid.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(gridWidth) * 4;
        const std::uint8_t* p = rgba + static_cast<std::size_t>(r) * static_cast<std::size_t>(width) * 4;
        for (int c = 0; c < width; ++c, p += 4) {
            const int column = columns[static_cast<std::size_t>(c)];
            if (p[3] == 0 || column < 0)
                continue;
            const float weight = static_cast<float>(p[3]) * perPixel;
            float* cell = line + static_cast<std::size_t>(column) * 4;
            cell[0] += static_cast<float>(p[0]) * weight;
            cell[1] += static_cast<float>(p[1]) * weight;
            cell[2] += static_cast<float>(p[2]) * weight;
            cell[3] += weight;
        }
    }
}

} // namespace

void PictureBounds::add(int x0, int y0, int x1, int y1) {
    if (empty) {
        left = x0, top = y0, right = x1, bottom = y1;
        empty = false;
        return;
    }
    left = std::min(left, x0);
    top = std::min(top, y0);
    right = std::max(right, x1);
    bottom = std::max(bottom, y1);
}

PictureBounds mapPictureBounds(const qor::map::FloorMap& floor, const qor::map::WallMap& walls) {
    PictureBounds b;
    for (const auto& pair : floor.pairs)
        b.add(46 * pair.x - 11, 46 * pair.y - 11, 46 * pair.x + 58, 46 * pair.y + 58);
    for (const auto& wall : walls.walls)
        b.add(23 * wall.x, 23 * wall.y - 40, 23 * wall.x + 23, 23 * wall.y + 23);
    return b;
}

PictureCanvas PictureCanvas::fitting(const PictureBounds& bounds, int size) {
    const int extent = std::max(bounds.right - bounds.left, bounds.bottom - bounds.top);
    PictureCanvas canvas;
    // The picture keeps 46 map pixels of margin (92 in all) on the longer
    // axis; a map too large for `size` is scaled down by whole steps.
    canvas.scale = (size + extent + 91) / size;
    int side = extent + 92;
    if (canvas.scale > 1)
        side = std::max((extent + 92) / canvas.scale, 1);
    else
        canvas.scale = 1;
    const int span = canvas.scale * side;
    canvas.width = canvas.height = side;
    canvas.cornerX = (bounds.left + bounds.right) / 2 - span / 2;
    canvas.cornerY = (bounds.top + bounds.bottom) / 2 - span / 2;
    canvas.cells.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4, 0.0f);
    return canvas;
}

void PictureCanvas::addImage(const std::uint8_t* rgba, int imageWidth, int imageHeight, int x, int y) {
    accumulate(cells, 0, 0, width, height, rgba, imageWidth, imageHeight, x, y, cornerX, cornerY, scale);
}

void PictureCanvas::drawSprite(const qor::video::DecodedImage& image, int x, int y) {
    if (image.width <= 0 || image.height <= 0)
        return;
    const int column0 = std::max(floorDiv(x - cornerX, scale), 0);
    const int column1 = std::min(floorDiv(x + image.width - 1 - cornerX, scale), width - 1);
    const int row0 = std::max(floorDiv(y - cornerY, scale), 0);
    const int row1 = std::min(floorDiv(y + image.height - 1 - cornerY, scale), height - 1);
    if (column1 < column0 || row1 < row0)
        return;
    const int columns = column1 - column0 + 1, rows = row1 - row0 + 1;
    scratch.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows) * 4, 0.0f);
    accumulate(scratch, column0, row0, columns, rows, image.pixels.data(), image.width, image.height, x, y, cornerX,
               cornerY, scale);
    for (int r = 0; r < rows; ++r) {
        const float* s = scratch.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) * 4;
        float* d = cells.data() + (static_cast<std::size_t>(row0 + r) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(column0)) *
                                      4;
        for (int c = 0; c < columns; ++c, s += 4, d += 4) {
            const float a = s[3];
            if (a <= 0)
                continue;
            const float keep = a < 1 ? 1 - a : 0;
            for (int k = 0; k < 4; ++k)
                d[k] = d[k] * keep + s[k];
        }
    }
}

MapPicture PictureCanvas::output() const {
    MapPicture picture;
    picture.width = width;
    picture.height = height;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    picture.rgba.resize(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t k = 0; k < 3; ++k) {
            const float v = cells[i * 4 + k] + 0.5f;
            picture.rgba[i * 4 + k] = v <= 0 ? 0 : v >= 255 ? 255 : static_cast<std::uint8_t>(v);
        }
        picture.rgba[i * 4 + 3] = 255;
    }
    return picture;
}

} // namespace qorsdl
