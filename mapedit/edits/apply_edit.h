#pragma once

// Applying edits to a map document, all or nothing, each giving back its
// exact inverse: the edit that, applied right after, restores the document
// (all but its three id counters, which never go down).

#include "mapedit/edits/edit.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qor::mapedit {

// Applies the edit and returns its inverse. Throws FormatError (texts
// beginning "map editor op: ") when an op can't apply; the document is then
// exactly as it was.
Edit apply(MapDocument& doc, const Edit& edit);

// One op and its inverse op. A failing op leaves the document as it was,
// section list included.
Op applyOp(MapDocument& doc, const Op& op);

// The ids of a replaced polygon or group list of n entries: the given ids
// (one per entry, none repeated or 0), or without ids the current ones by
// position and fresh ones from `next` on.
std::vector<std::uint32_t> keysFor(const std::vector<std::uint32_t>& ids, const std::vector<std::uint32_t>& current,
                                   std::size_t n, std::uint32_t next);

// Appends the object and, depth first by order key and id, everything it
// carries.
void collectObject(const MapDocument& doc, std::uint32_t id, std::vector<ObjectEntry>& list);

} // namespace qor::mapedit
