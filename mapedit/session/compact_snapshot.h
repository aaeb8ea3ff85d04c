#pragma once

// One edit that turns a session's base document into its working copy, so
// that a joining member catches up with the difference between the two
// instead of every commit since the base. Its size follows the difference.

#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"

#include <optional>

namespace qor::mapedit {

// An edit labelled "Snapshot" whose last op sets the working copy's section
// list; ids are the working copy's own and no op carries annotations. The
// three id counters are not in it: the receiver sets them. None when the
// edit cannot express the difference (a removed object whose owner neither
// document has, polygons or groups whose key list does not fit them); the
// caller then sends the log. Before sending, the host checks the result on
// a copy of the base.
std::optional<Edit> compactSnapshot(const MapDocument& base, const MapDocument& working);

} // namespace qor::mapedit
