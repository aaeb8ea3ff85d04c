#pragma once

// An element a session undo or redo leaves as it is, and why.

#include "mapedit/session/element_key.h"

#include <string>
#include <vector>

namespace qor::mapedit {

struct Conflict {
    ElementKey element;
    std::string reason; // "changed since", "deleted since", ...

    bool operator==(const Conflict&) const = default;
};

// Appends the element and the reason when a list is given.
inline void addConflict(std::vector<Conflict>* conflicts, const ElementKey& element, const std::string& reason) {
    if (conflicts)
        conflicts->push_back({element, reason});
}

} // namespace qor::mapedit
