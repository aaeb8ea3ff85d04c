#pragma once

// What the toolbar shows of a session member and keeps of the custom snap
// step, apart from the drawing.

#include <array>
#include <cstddef>
#include <string>

namespace qorsdl::editor {

// The role byte's name: "Host" 3, "Editor" 2, "Viewer" for any other (a peer
// may send anything).
const char* roleName(int role);

// The custom snap step after an edit of its field: clamped to 1..230; a
// value that is not a number keeps the step it had.
float keptSnapStep(float edited, float before);

// Lays the toolbar's groups of controls out in lines: a group that would
// pass the window's right edge starts a new line, so that every control
// stays on screen however narrow the window. Each group's width is the one
// it took when last drawn.
class ToolbarFlow {
public:
    static constexpr std::size_t maxGroups = 16;

    // Whether a group that wide, starting at x, passes the right edge (and
    // does not start a line already).
    static bool wraps(float x, float lineStart, float width, float right);

    // Before group i: moves to a new line when it would not fit; whether it did.
    bool begin(std::size_t i);
    // After group i (its last item followed by a same-line): notes its width.
    void end(std::size_t i);

private:
    std::array<float, maxGroups> widths_{};
    float start_ = 0;
};

} // namespace qorsdl::editor
