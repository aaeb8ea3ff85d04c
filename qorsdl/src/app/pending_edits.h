#pragma once

// The unpublished edits of a live edit session over the game's map, in the
// chosen view mode (shaded, as final or hidden): worked out again only when
// the map shown, the session's working copy, its published version or the
// view mode changed.

#include "mapedit/differences/document_differences.h"

namespace qorsdl {

struct Editing;

// What the session's document differs in from the map the game shows.
using PendingDiffer = qor::mapedit::PendingDiff (*)(const qor::mapedit::MapDocument& session,
                                                    const qor::mapedit::MapDocument& shown,
                                                    const qor::things::ThingDb& things);

// Once a frame while a game frame runs.
void showPendingEdits(Editing& editing, PendingDiffer differ = qor::mapedit::diffDocuments);

} // namespace qorsdl
