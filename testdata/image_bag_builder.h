#pragma once

// Synthetic image bags: image records drawn from small patterns, with the
// planes the decoder must give back, and video.idx / video.bag pairs that hold
// them in stored or qxz-compressed segments.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qor::testdata {

using Bytes = std::vector<std::uint8_t>;

// A record and the planes it stands for (RGBA, materials or empty, edge mask
// or empty), sized width x height.
struct DrawnImage {
    std::uint8_t type = 0;
    Bytes record;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    std::uint8_t headerByte = 0;
    Bytes rgba;
    Bytes materials;
    Bytes edgeMask;
};

// The 17-byte header of types 2 to 8.
Bytes spriteHeader(std::uint32_t width, std::uint32_t height, std::int32_t offsetX = 0, std::int32_t offsetY = 0,
                   std::uint8_t headerByte = 0);

// A floor tile whose colours follow the seed.
DrawnImage drawFloorTile(std::uint32_t seed);
// A tile edge with rows 5 to 40: runs of all three ops.
DrawnImage drawTileEdge(std::uint32_t seed);
// A tile edge that looks like one: a band along one side of the diamond
// (0 upper left, 1 upper right, 2 lower right, 3 lower left) taken from the
// other tile, a line of the RGB555 colour where it ends, the rest untouched.
DrawnImage drawSideTileEdge(int side, std::uint16_t line);
// A full image (type 2 or 7) of width x height with some pixels of zero alpha.
DrawnImage drawFullImage(std::uint8_t type, std::int32_t width, std::int32_t height, std::uint32_t seed);
// A run-length sprite (types 3 to 6: skip, colour, material and RGBA4444 runs;
// type 8: skip and RGB565 colour runs).
DrawnImage drawRunLengthSprite(std::uint8_t type, std::int32_t width, std::int32_t height, std::uint32_t seed);

// Images in known colours. A full image (type 2) whose every pixel is the
// RGB555 colour (bit 15 set: transparent).
DrawnImage drawSolidImage(std::int32_t width, std::int32_t height, std::uint16_t rgb555, std::int32_t offsetX = 0,
                          std::int32_t offsetY = 0);
// A full image (type 2) of width x height whose pixel (x, y) is pixel(x, y),
// an RGB555 colour (bit 15 set: transparent): drawn shapes.
DrawnImage drawShapeImage(std::int32_t width, std::int32_t height,
                          const std::function<std::uint16_t(int x, int y)>& pixel, std::int32_t offsetX = 0,
                          std::int32_t offsetY = 0);
// One pixel of a painted sprite: left clear, an RGB555 colour, or a material
// pixel of a grey value in colour class colourClass (1 to 16).
struct SpritePixel {
    enum Kind : std::uint8_t { clear, colour, material };
    Kind kind = clear;
    std::uint16_t rgb555 = 0;
    std::uint8_t grey = 0;
    std::uint8_t colourClass = 1;
};
// A run-length sprite (type 3) of width x height whose pixel (x, y) is
// pixel(x, y): skip, colour and material runs, each at most 255 long.
DrawnImage drawPaintedSprite(std::int32_t width, std::int32_t height,
                             const std::function<SpritePixel(int x, int y)>& pixel, std::int32_t offsetX = 0,
                             std::int32_t offsetY = 0);
// A run-length sprite (type 3) with colour classes: the left half of each
// row in the RGB555 colour (class 0), the right half material pixels of the
// grey value in colour class colourClass (1 to 16).
DrawnImage drawClassedImage(std::int32_t width, std::int32_t height, std::uint16_t rgb555, std::uint8_t grey,
                            std::uint8_t colourClass, std::int32_t offsetX = 0, std::int32_t offsetY = 0);

struct BagImage {
    std::string rawName; // stored as is: NUL padding goes here
    std::uint8_t type = 0;
    Bytes record;
    std::uint32_t secondWord = 0;
};

struct BagSegment {
    std::vector<BagImage> images;
    bool compressed = false;  // qxz; needs the packed magic
    bool singleImage = false; // entry count -1; exactly one image
    std::uint32_t word = 0;
};

struct BagFiles {
    Bytes index; // video.idx
    Bytes bag;   // video.bag
};

// Builds the pair. packedMagic picks 0xFAEDBCEB (stored lengths) over
// 0xFAEDBCEA. A compressed segment under the stored magic, or a single-image
// segment without exactly one image, throws std::invalid_argument.
BagFiles buildImageBag(const std::vector<BagSegment>& segments, bool packedMagic, std::uint32_t headerWordA = 0,
                       std::uint32_t headerWordB = 0);

// One stored segment holding the images in order, named "img<N>.pcx" where
// names gives none.
BagFiles imageBagOf(const std::vector<DrawnImage>& images, const std::vector<std::string>& names = {});

// A bag of every kind of record: segmentCount segments of imagesPerSegment
// images each (every other segment compressed, names "img<N>.pcx"), and the
// drawn images in entry order.
struct SyntheticBag {
    std::vector<BagSegment> segments;
    std::vector<DrawnImage> images;
};
SyntheticBag syntheticImageBag(int segmentCount, int imagesPerSegment, std::uint32_t seed = 1);

} // namespace qor::testdata
