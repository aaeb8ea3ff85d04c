#pragma once

// A recoloured thing to look at: a tabard lying on the floor of a room of
// its own ("Wardrobe"), drawn in four upright bands of plain colour (red,
// green, blue, yellow from left to right) above a hem of colour class 2,
// the first class an item's colours tint, which its armour definition
// tints magenta. Drawn whole, all four bands show side by side; the hem
// shows that it was recoloured. Its image comes last in the fixture's image
// bag and its type last in the thing database, so that nothing before them
// moves.

#include "testdata/image_bag_builder.h"
#include "testdata/map_builder.h"
#include "testdata/thing_db_builder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qor::testdata {

inline constexpr std::int32_t kBandedTabardImageCount = 1;
std::vector<DrawnImage> bandedTabardImages();

// "BandedTabard", worn like armour, its picture the image numbered image.
void addBandedTabardThing(ThingDbBuilder& b, std::int32_t image);

// Its entry for the ARMOR_DEFINITIONS section of modifier.bin.
std::string bandedTabardDefinition();

// The tabard lying 60 east of (x, y), where the first-person view of a
// player standing at (x, y) looks when its yaw is 0.
void placeBandedTabard(MapBuilder& map, const qor::things::ThingDb& db, float x, float y);

} // namespace qor::testdata
