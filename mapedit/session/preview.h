#pragma once

// A gesture's edit shown on the document before it is committed: applied
// while shown, taken back before anything else changes the document. It
// never enters the undo history and never travels to a session host.

#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"

#include <optional>

namespace qor::mapedit {

struct Preview {
    Edit edit;
    // Present exactly while `edit` is applied: the edit that takes it back.
    std::optional<Edit> inverse;

    // Takes the shown edit back and returns it; an empty edit when nothing
    // was applied.
    Edit revert(MapDocument& doc);
    // Reverts, then applies the new edit unless it is empty. When applying
    // throws, nothing stays previewed and the exception passes on.
    void show(MapDocument& doc, Edit next);
};

} // namespace qor::mapedit
