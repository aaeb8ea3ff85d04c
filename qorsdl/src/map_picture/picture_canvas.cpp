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

// The runs of `count` map pixels from `first` that fall into one cell each:
// the cell (column or row of the grid) and the pixels [begin, end) of the
// image; pixels outside [0, cells) are left out.
struct CellRun {
    int cell, begin, end;
};
void cellRuns(std::vector<CellRun>& out, int first, int count, int corner, int scale, int cells) {
    out.clear();
    for (int i = 0; i < count;) {
        const int c = floorDiv(first + i - corner, scale);
        // The pixels up to the cell's last one.
        const int end = std::min(count, (c + 1) * scale + corner - first);
        if (c >= 0 && c < cells)
            out.push_back({c, i, end});
        i = end;
    }
}

// Adds an image's pixels, each weighted by its alpha and 1 / scale², into a
// grid of gridWidth cells a row whose cell (0, 0) is canvas cell
// (gridColumn, gridRow); pixels outside the grid are dropped. The pixels of
// one cell are summed in integers first (a row's run within 32 bits, the
// rows within 64), then added once.
void accumulate(std::vector<float>& grid, int gridColumn, int gridRow, int gridWidth, int gridHeight,
                const std::uint8_t* rgba, int width, int height, int x, int y, int cornerX, int cornerY, int scale) {
    thread_local std::vector<CellRun> columns, rows;
    thread_local std::vector<std::uint64_t> sums;
    cellRuns(columns, x, width, cornerX + gridColumn * scale, scale, gridWidth);
    cellRuns(rows, y, height, cornerY + gridRow * scale, scale, gridHeight);
    const float perPixel = 1.0f / (255.0f * static_cast<float>(scale) * static_cast<float>(scale));
    for (const CellRun& rowRun : rows) {
        sums.assign(columns.size() * 4, 0);
        for (int r = rowRun.begin; r < rowRun.end; ++r) {
            const std::uint8_t* line = rgba + static_cast<std::size_t>(r) * static_cast<std::size_t>(width) * 4;
            for (std::size_t k = 0; k < columns.size(); ++k) {
                std::uint32_t red = 0, green = 0, blue = 0, alpha = 0;
                for (int c = columns[k].begin; c < columns[k].end; ++c) {
                    const std::uint8_t* p = line + static_cast<std::size_t>(c) * 4;
                    const std::uint32_t a = p[3];
                    red += p[0] * a;
                    green += p[1] * a;
                    blue += p[2] * a;
                    alpha += a;
                }
                std::uint64_t* sum = sums.data() + k * 4;
                sum[0] += red;
                sum[1] += green;
                sum[2] += blue;
                sum[3] += alpha;
            }
        }
        float* cells = grid.data() + static_cast<std::size_t>(rowRun.cell) * static_cast<std::size_t>(gridWidth) * 4;
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const std::uint64_t* sum = sums.data() + k * 4;
            if (sum[3] == 0)
                continue;
            float* cell = cells + static_cast<std::size_t>(columns[k].cell) * 4;
            cell[0] += static_cast<float>(sum[0]) * perPixel;
            cell[1] += static_cast<float>(sum[1]) * perPixel;
            cell[2] += static_cast<float>(sum[2]) * perPixel;
            cell[3] += static_cast<float>(sum[3]) * perPixel;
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
