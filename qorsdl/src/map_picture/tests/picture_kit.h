#pragma once

// A small game folder for map pictures: floors, an edge, a wall kind with
// window pictures, fixed and moving object types, each image a block of its
// own colour, and maps written into the folder's "maps".

#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/thing_db_builder.h"

#include "qorsdl/src/map_picture/map_picture.h"

#include <array>
#include <cstdint>
#include <string>

namespace qorsdl::testing {

enum KitImage : int {
    kFloorA,
    kFloorB,
    kEdgeMask,
    kWall,
    kWallVariant,
    kWindow,
    kWindowVariant,
    kWallCross,
    kRock,
    kPebble,
    kDoorShut,
    kDoorSwung,
    kFlame,
    kLantern,
    kRug,
    kShifted,
    kTall,
    kRugHigh,
    kLevel,
    kKitImageCount
};

struct PictureKit {
    qor::testdata::TempFolder folder{"qor-map-picture"};
    qor::testdata::ThingDbBuilder builder;
    qor::things::ThingDb things;

    PictureKit();
    // The colour an image draws in (red, green, blue).
    std::array<std::uint8_t, 3> colour(KitImage image) const;
    // Writes maps/<name>/<name>.map under `root` (the kit's folder when empty).
    std::filesystem::path writeMap(const std::string& name, const qor::testdata::MapBuilder& map,
                                   const std::filesystem::path& root = {}) const;
    std::uint32_t classBits(const std::string& type) const;

private:
    std::vector<std::array<std::uint8_t, 3>> colours_;
};

// The pixel of a drawn picture that shows map pixel (x, y), at the canvas
// the map's bounds give for `size`.
std::array<std::uint8_t, 3> pixelAt(const MapPicture& picture, const qor::testdata::MapBuilder& map, int size, int x,
                                    int y);

} // namespace qorsdl::testing
