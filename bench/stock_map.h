#pragma once
// The stock-size map of the load benchmarks and the small thing database its
// objects come from.

#include "testdata/map_builder.h"

#include "qor/things/thing_db.h"

#include <cstdint>
#include <vector>

namespace qor::bench {

// Chest, Potion, Ghoul and Hero objects; Stone walls; a Plain floor.
const qor::things::ThingDb& stockMapThings();

// 5950 units square: walls on every other cell of the wall grid, `chests`
// chests with four potions each and `creatures` creatures, 64 linked
// waypoints, the first named "Entry".
qor::testdata::MapBuilder stockMap(int chests, int creatures);

// The container bytes of stockMap(1500, 500): 8,000 objects.
const std::vector<std::uint8_t>& stockMapBytes();

} // namespace qor::bench
