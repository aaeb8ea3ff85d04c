#include "qor/content/thing_patches.h"

#include "qor/things/thing_db.h"

namespace qor::content {

// No content pack can be loaded yet, so there is nothing to apply: the
// database stays exactly as it was parsed.
std::int32_t applyThingPatches(qor::things::ThingDb& db) {
    (void)db;
    return 0;
}

} // namespace qor::content
