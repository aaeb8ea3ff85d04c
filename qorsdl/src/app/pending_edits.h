#pragma once

// The unpublished edits of a live edit session over the game's map, in the
// chosen view mode (shaded, as final or hidden): worked out again only when
// the map shown, the session's working copy, its published version or the
// view mode changed.

namespace qorsdl {

class App;

// Once a frame while a game frame runs.
void showPendingEdits(App& app);

} // namespace qorsdl
