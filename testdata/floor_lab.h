#pragma once

// What the floor tools' fixture maps are made of: the floor DirtDark beside
// GrassNorm, and BlendEdge as a 3 x 3 edge set whose twelve pieces each blend
// in the lapping floor over their part of the tile.

#include "testdata/image_bag_builder.h"
#include "testdata/thing_db_builder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qor::testdata {

// The images appended below: DirtDark's, then BlendEdge's twelve pieces.
inline constexpr std::int32_t floorLabImageCount = 13;

// Appends the images and their names ("img<N>.pcx").
void addFloorLabImages(std::vector<DrawnImage>& images, std::vector<std::string>& names);
// Adds DirtDark when absent and makes BlendEdge, where it stands, the 3 x 3
// set drawn with the images appended from firstImage on.
void addFloorLabThings(ThingDbBuilder& b, std::int32_t firstImage);

// A tile edge piece of class 0..11 (S point, SW side, W point, SE side, NW
// side, E point, NE side, N point, SE+SW, SW+NW, NE+NW, NE+SE) taking the
// other floor over its part of the diamond and leaving the rest untouched.
DrawnImage drawEdgePiece(int pieceClass);

} // namespace qor::testdata
