#pragma once

// The keys of what a selection holds, and a selection less what other
// editors hold.

#include "mapedit/grid/selection.h"
#include "mapedit/session/element_key.h"
#include "mapedit/session/lock_table.h"

#include <cstddef>
#include <cstdint>

namespace qor::mapedit {

// Objects by their top owner, walls and tiles by cell, waypoints by id,
// polygons by key; members are not checked to exist.
ElementKeys selectionKeys(const MapDocument& doc, const Selection& sel);

// A copy of the selection without the members whose keys someone other
// than id holds (an object keeps its own id); how many went is stored
// through `dropped` when given.
Selection dropLockedByOthers(const MapDocument& doc, const Selection& sel, const LockTable& table, std::uint32_t id,
                             std::size_t* dropped = nullptr);

} // namespace qor::mapedit
