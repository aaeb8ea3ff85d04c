#pragma once

// A full map for the editor's benchmarks: every tile pair floored, 5,000
// walls, 5,000 objects and 300 waypoints over the fixture thing database,
// saved once as an enciphered ".map" with the test key table.

#include "qor/crypto/key_table.h"
#include "qor/things/thing_db.h"
#include "testdata/temp_folder.h"

#include <filesystem>
#include <string>

namespace qor::bench {

struct FullMap {
    things::ThingDb things;
    testdata::TempFolder folder{"qor-full-map-bench"};
    std::filesystem::path path;
    StockKeys keys;

    FullMap();
};

// Built on first use.
const FullMap& fullMap();

// A maps folder beside the full map, `folder`, holding it as its one map
// `name` ("<name>/<name>.map" and its ".qxz"), for a benchmark that opens
// maps by name.
std::filesystem::path mapsFolderWithFullMap(const std::string& folder, const std::string& name);

} // namespace qor::bench
