#pragma once

// Map objects whose look follows what the host reports of them: an obelisk
// drawn in one of eight pictures by its charge, and a lantern that a map
// script switches off. Their images come last in the fixture's image bag,
// their types last in its thing database, so that nothing before them moves.

#include "testdata/image_bag_builder.h"
#include "testdata/thing_db_builder.h"

#include <cstdint>
#include <vector>

namespace qor::testdata {

// The obelisk's eight charge pictures (empty to full), then the lantern's.
constexpr std::int32_t kReportedObjectImageCount = 9;
std::vector<DrawnImage> reportedObjectImages();

// "ChargeObelisk" (a visible obelisk drawn by its charge: frame 0 dark, frame
// 7 bright) and "Lantern" (a light a script may switch on and off), their
// images numbered from firstImage on.
void addReportedObjectThings(ThingDbBuilder& b, std::int32_t firstImage);

} // namespace qor::testdata
