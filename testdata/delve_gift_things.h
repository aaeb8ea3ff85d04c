#pragma once

// What a Vadov level's stronger foes and gifts stand on in the fixture
// folder: the marker of a champion's boss spot, the altar, the shrine, and
// the shrine's sound.

#include "testdata/thing_db_builder.h"

namespace qor::testdata {

void addDelveGiftThings(ThingDbBuilder& b);

} // namespace qor::testdata
