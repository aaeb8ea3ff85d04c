#pragma once

// What of an undo or redo step can still be applied in a session: every
// part of the step is checked against the document and against what the
// step's own edit left there; parts others changed since are held back as
// conflicts with their reason, and the whole-list polygon and group
// operations are merged with what others did to those lists.

#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"
#include "mapedit/session/conflict.h"

#include <vector>

namespace qor::mapedit {

// `edit` is what to apply (an undo: the step's inverse; a redo: the step's
// edit), `prior` the edit whose effect it takes back or repeats. Returns
// the surviving operations under the edit's label and appends one conflict
// per element held back, in the order found. Reads the document only.
// Exceptions from inside (a section writer's refusal) reach the caller.
Edit checkUndoStep(const MapDocument& doc, const Edit& edit, const Edit& prior, std::vector<Conflict>& conflicts);

} // namespace qor::mapedit
