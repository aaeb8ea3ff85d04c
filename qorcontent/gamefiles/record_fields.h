#pragma once
// The form of one record: its fields as rows of a label and a display text,
// in each kind's fixed order, read from the opened game files and never
// changing them.

#include "qorcontent/gamefiles/field_rows.h"
#include "qorcontent/gamefiles/game_files.h"
#include "qorcontent/gamefiles/record_index.h"

#include <vector>

namespace videotools::content {

// The rows of the record `ref` names (by its kind and id). Empty when its
// table is not loaded, its id lies outside that table, or the kind has no
// form (files, image views); a monster shows its 29 rows even when missing
// ("-" for each side). Every text of every row is valid UTF-8. Throws
// nothing for bad data; only exhausted memory escapes.
std::vector<FieldRow> recordFields(const GameFiles& files, const RecordRef& ref);

} // namespace videotools::content
