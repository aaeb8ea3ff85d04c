#pragma once

// What the map drawing keeps of a gesture's live preview: the edit shown on
// the document and its undo, what it was built for, and the selection it
// stood in for. The operations are the map drawing's (edit_preview.cpp).

#include "mapedit/grid/selection.h"
#include "mapedit/session/preview.h"
#include "qorsdl/src/editor/core/editor_context.h"

#include <optional>

namespace qorsdl::editor {

struct PreviewState {
    qor::mapedit::Preview shown;
    PreviewKey key{0, 0, 0, 0};
    // Requested since the last drop, even when nothing could be applied.
    bool active = false;
    // The selection as it was before the preview's own replaced it.
    std::optional<qor::mapedit::Selection> savedSelection;

    bool applied() const { return shown.inverse.has_value(); }
};

} // namespace qorsdl::editor
