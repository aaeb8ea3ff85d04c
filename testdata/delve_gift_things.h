#pragma once

// What a Vadov level's stronger foes and gifts stand on in the fixture
// folder: the marker of a boss, altar or shrine spot.

#include "testdata/thing_db_builder.h"

namespace qor::testdata {

void addDelveGiftThings(ThingDbBuilder& b);

} // namespace qor::testdata
