#pragma once

// What the toolbar shows of a session member and keeps of the custom snap
// step, apart from the drawing.

#include <string>

namespace qorsdl::editor {

// The role byte's name: "Host" 3, "Editor" 2, "Viewer" for any other (a peer
// may send anything).
const char* roleName(int role);

// The custom snap step after an edit of its field: clamped to 1..230; a
// value that is not a number keeps the step it had.
float keptSnapStep(float edited, float before);

} // namespace qorsdl::editor
