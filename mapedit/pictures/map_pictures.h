#pragma once

// The quest intro pictures the Map Info window offers: which picture each map
// of the maps folder names, and the thing database's named images with their
// sizes and the maps that use each. Both run on a worker thread: they read
// files, the immutable thing database and an image bag of the worker's own.

#include "qor/crypto/key_table.h"
#include "qor/things/things_fwd.h"
#include "qor/video/decoded_image.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qor::video {
class ImageBag;
}

namespace qor::mapedit {

// Map stem (the ".map" file's name without extension, as found) to the
// quest picture its MapInfo names.
using MapPictures = std::map<std::string, std::string>;

struct PictureEntry {
    std::string name;       // the named image's
    std::int32_t width = 0; // 0 when the image is not found or doesn't decode
    std::int32_t height = 0;
    bool large = false;            // full screen: at least 600 wide and above 439 high
    std::vector<std::string> maps; // stems whose picture is exactly this name
};

// Every ".map" file under the folder (ASCII case ignored; links to folders
// not followed), walked in name order, a folder's entries before the next
// entry: a stem found twice keeps the picture of the one walked last. Maps
// that don't load, store no picture (MapInfo version 2 and below) or an
// empty one are skipped, and so are folders and entries the walk can't read.
// Never throws for the file system or the maps. `keys`: the installed table
// by default.
MapPictures mapPictures(const std::filesystem::path& folder, const StockKeys& keys = {});

// Called for each image decoded with a size of at least 1 x 1, with its
// entry's index, before the entry is appended.
using PicturePixels = std::function<void(std::size_t index, const video::DecodedImage& image)>;

// One entry per named image of the thing database, in its order. Images
// that can't be found, lie outside their segment or fail to decode give
// entries of size 0; nothing throws for them.
std::vector<PictureEntry> pictureEntries(const things::ThingDb& things, video::ImageBag& bag,
                                         const MapPictures& pictures, const PicturePixels& pixels = {});

} // namespace qor::mapedit
