#pragma once

// One draw's geometry and findings, shared by the widget's drawing and its
// input handling.

#include "qorsdl/src/editor/code/code_editor.h"

#include <imgui.h>

#include <cstdint>
#include <string>

namespace qorsdl::editor {

struct CodeEditor::Frame {
    int theme = 0;
    ImVec2 windowPos{0, 0};
    ImVec2 windowSize{0, 0};
    ImVec2 corner{0, 0}; // the content's top-left, moving with the scroll
    ImVec2 mouse{0, 0};
    bool hovered = false;
    float gutterWidth = 0;
    float textLeft = 0;
    float glyphOffset = 0;
    float scrollX = 0;
    float scrollY = 0;
    double now = 0;             // ImGui time
    std::uint64_t nowTicks = 0; // SDL milliseconds
    bool hoverPossible = false;
    std::string tooltip; // the findings under the mouse

    bool inTextArea(ImVec2 p) const {
        return p.x >= windowPos.x + gutterWidth && p.x < windowPos.x + windowSize.x - ImGui::GetStyle().ScrollbarSize;
    }
};

// The gutter's width in characters for a text of so many lines.
int gutterColumns(std::size_t lineCount);

} // namespace qorsdl::editor
