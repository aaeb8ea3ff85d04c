#pragma once
// The content packs' changes to the thing database. Start-up calls
// applyThingPatches right after loading the database, before anything else
// sees it. Each pack's "thing.patch" works on a copy that replaces the
// database only when the patch had no problem; bad patches are reported and
// skipped, never thrown.

#include "qor/content/pack.h"
#include "qor/content/packs_in_use.h"
#include "qor/things/things_fwd.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qor::content {

// Applies the installed packs' thing patches to `db` and makes the record of
// the types they add the process's one. Returns 1 when an installed pack
// carries a thing patch, else 0; the result is informational only.
std::int32_t applyThingPatches(things::ThingDb& db);

// The step behind it, over a given pack list, adding report lines and
// filling `record`.
bool patchThings(things::ThingDb& db, const std::vector<Pack>& packs, std::vector<std::string>& lines,
                 PacksInUse& record);

} // namespace qor::content
