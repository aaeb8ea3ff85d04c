#pragma once

#include "qor/things/things_fwd.h"

#include <cstdint>

namespace qor::content {

// Applies the thing patches of the loaded content packs to `db`; start-up
// calls it right after loading the thing database. Bad patches are
// reported and skipped, never thrown. The result is informational only.
std::int32_t applyThingPatches(qor::things::ThingDb& db);

} // namespace qor::content
