#pragma once

// Maps that store what a careful reader must keep to write them back byte
// for byte: walls out of order, repeated and empty floor entries, header
// words and bounds other than the computed ones, an odd type table, record
// padding and size words, the older container layout, sections out of the
// usual order, an older Polygons version and a chest with its items. Each is
// made with the project's map writers; `bytes` is the plain container with
// its CRC word as encodeMap stores it (where the name says otherwise, as the
// map stores it).

#include "qor/things/things_fwd.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qor::testdata {

struct QuirkMap {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// Over the fixture thing database (fixtureThingDb()).
std::vector<QuirkMap> quirkMaps(const qor::things::ThingDb& things);

} // namespace qor::testdata
