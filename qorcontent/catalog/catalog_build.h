#pragma once

#include "qorcontent/catalog/catalog.h"

#include <span>

namespace qor::things {
class ThingDb;
}
namespace qor::video {
struct ImageBagEntry;
}

namespace videotools {

// The catalog of everything the database draws from the bag, in 17
// categories, with the bag images nothing references grouped by name. A type
// whose draw record doesn't decode is left out; other errors pass.
Catalog buildCatalog(const qor::things::ThingDb& db, std::span<const qor::video::ImageBagEntry> entries);

} // namespace videotools
