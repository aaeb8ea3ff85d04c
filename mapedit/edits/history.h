#pragma once

// The undo history of one map document: steps of an edit and its inverse,
// the position between the applied steps and those that can be redone, the
// saved mark, a revision counter, and a memory budget past which the oldest
// steps go.

#include "mapedit/edits/edit.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qor::mapedit {

class History {
public:
    struct Step {
        Edit edit;
        Edit inverse;
        std::uint64_t bytes = 0; // editSize of both
    };

    std::vector<Step> steps;
    std::uint64_t position = 0; // steps now applied
    std::uint64_t dropped = 0;  // steps trimmed off the front since the last clear
    // The absolute position (dropped + position) last saved; -1 when that
    // state can't be reached any more.
    std::int64_t savedMark = 0;
    std::uint64_t totalBytes = 0;
    std::uint64_t budget = 256ull << 20;
    std::uint64_t revision = 0;

    // Adds a step after the position, dropping any redo branch; an empty
    // edit records nothing.
    void record(Edit edit, Edit inverse);
    // Applies the edit and records it; an empty edit is not even applied.
    void apply(MapDocument& doc, const Edit& edit);
    // The label of the step undone or redone; empty when there was none.
    // A failure to apply passes on and leaves the history as it was.
    std::string undo(MapDocument& doc);
    std::string redo(MapDocument& doc);
    // Move the position without touching the document.
    bool stepBack();
    bool stepForward();
    void clear();
    // Replaces the step k steps before the position (1: the last applied).
    void replaceStep(std::uint64_t k, Edit edit, Edit inverse);
    // Drops the oldest steps while over budget, never the last applied one.
    void trim();
};

} // namespace qor::mapedit
