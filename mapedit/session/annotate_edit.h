#pragma once

// The annotations an editor adds to an edit before it goes to the session
// host, read from the edit's inverse: which waypoints the edit created and
// what the polygon and group sections were before it.

#include "mapedit/edits/edit.h"

namespace qor::mapedit {

// Pairs op i with op n-1-i of the inverse (as applying gives it) and leaves
// an op alone when its partner does not match; an inverse with fewer ops
// than the edit changes nothing.
void annotateFromInverse(Edit& edit, const Edit& inverse);

} // namespace qor::mapedit
