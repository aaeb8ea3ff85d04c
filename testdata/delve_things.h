#pragma once

// What the Vadov's generated levels are made of beyond the Dungeon: every
// biome's floors, blend edges and wall sets, and its chests, so that a run
// on the fixture folder can be drawn in any biome.

#include "testdata/image_bag_builder.h"
#include "testdata/thing_db_builder.h"

#include <cstdint>
#include <vector>

namespace qor::testdata {

// Appends the images the records below draw with; the first lands at
// images.size() as it was.
void addDelveImages(std::vector<DrawnImage>& images);
// How many images addDelveImages appends.
std::int32_t delveImageCount();
// Adds the records, drawn with the images appended from firstImage on.
// Names the database already has are left as they are.
void addDelveThings(ThingDbBuilder& b, std::int32_t firstImage);
// How many images addDelveImages appends.
std::int32_t delveImageCount();

} // namespace qor::testdata
