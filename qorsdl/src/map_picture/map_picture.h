#pragma once

// A map file as one small square picture of its floor, edges, walls and the
// objects that never move, each image box-averaged down to the picture's
// scale. It reads only the map, the thing database and the image bag, keeps
// nothing between calls and touches no renderer: any thread may draw.

#include "qor/map/floor_map.h"
#include "qor/things/thing_db.h"
#include "qor/video/decoded_image.h"
#include "qor/video/image_bag.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qor::map {
struct WallMap;
}

namespace qorsdl {

// A drawn picture: width x height RGBA pixels, rows from the top, alpha 255.
// A width of 0 means no picture.
struct MapPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// The map pixels a picture must show: floor cells and walls with their art.
struct PictureBounds {
    bool empty = true;
    int left = 0, top = 0, right = 0, bottom = 0;

    void add(int x0, int y0, int x1, int y1);
};
PictureBounds mapPictureBounds(const qor::map::FloorMap& floor, const qor::map::WallMap& walls);

// The working canvas: each cell averages scale x scale map pixels, keeping
// red, green and blue premultiplied by coverage, and the coverage.
struct PictureCanvas {
    int width = 0;
    int height = 0;
    int scale = 1;
    int cornerX = 0;
    int cornerY = 0;
    std::vector<float> cells;   // 4 a cell
    std::vector<float> scratch; // one sprite's footprint, reused

    // The canvas that centres the bounds within at most `size` pixels a
    // side (size at least 1; the bounds not empty).
    static PictureCanvas fitting(const PictureBounds& bounds, int size);

    // Adds the image's pixels into the cells at map pixel (x, y) without
    // covering what is there: floor tiles lie side by side.
    void addImage(const std::uint8_t* rgba, int width, int height, int x, int y);
    // Lays the image over what is below it at map pixel (x, y) of its top-left.
    void drawSprite(const qor::video::DecodedImage& image, int x, int y);
    // The cells as pixels; what nothing covers is black.
    MapPicture output() const;
};

// One wall or object to draw, in order of depth.
struct MapSprite {
    float depth = 0;
    const qor::video::DecodedImage* image = nullptr;
    int x = 0;
    int y = 0;
};

// Where a picture's images come from, and the floor tiles already mixed
// with their edges (a map repeats the same few combinations).
struct PictureSources {
    const qor::things::ThingDb& things;
    qor::video::ImageBag& bag;
    std::map<std::string, std::vector<std::uint8_t>> mixedTiles{};
};

// One tile of a floor cell (with the edges that lap over it) at map pixel
// (x, y) of its top-left corner; tiles and edges the database or the bag
// cannot give are left out.
void drawFloorTile(PictureCanvas& canvas, PictureSources& sources, const qor::map::FloorTile& tile, int x, int y);

// The picture of the map at `mapFile`, at most `size` pixels a side. A map
// that cannot be read, or lacks its floor or walls, is logged ("map picture
// <path>: <why>") and gives the empty picture, as does a map with neither
// floor nor walls (unlogged). Throws what opening the game folder's image
// bag throws.
MapPicture drawMapPicture(const std::filesystem::path& mapFile, const qor::things::ThingDb& things,
                          const std::filesystem::path& gameFolder, int size);

} // namespace qorsdl
