#pragma once

// The three steps of the session's merging the director calls: the rebase
// of an incoming edit on the working document, the one edit that turns the
// base into the working copy for a joining member, and the equality of two
// documents that checks it.

#include "qor/things/thing_db.h"
#include "qorsdl/src/editor/document/map_document.h"
#include "qorsdl/src/editor/edits/edit.h"
#include "qorsdl/src/editor/session/id_remap.h"

#include <optional>

namespace qor::server {

// Brings the edit up to date with the working document before it is
// committed. Whole-section merges are not made yet: the edit goes on as it
// came, already renumbered, and applying it decides.
void rebaseOnWorking(const mapedit::MapDocument& working, mapedit::Edit& edit, mapedit::IdRemap& remap);

// None while no compact form is made: the joining member then replays the log.
std::optional<mapedit::Edit> snapshotEdit(const mapedit::MapDocument& base, const mapedit::MapDocument& working);

// Equal in everything a member receives: the session-document bytes.
bool sameSessionDocument(const mapedit::MapDocument& a, const mapedit::MapDocument& b, const things::ThingDb& things);

} // namespace qor::server
