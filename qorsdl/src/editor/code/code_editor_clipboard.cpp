// The widget's clipboard: Dear ImGui's, which the editor's host backs with
// the system clipboard.
#include "qorsdl/src/editor/code/code_editor.h"

#include <imgui.h>

#include <string>

namespace qorsdl::editor {

void CodeEditor::copyToClipboard(bool cut) {
    const bool removes = cut && !readOnly;
    if (hasSelection()) {
        ImGui::SetClipboardText(selectedText().c_str());
        if (removes) {
            deleteSelection();
            markEdited();
        }
        return;
    }
    const auto index = static_cast<std::size_t>(cursor.line);
    ImGui::SetClipboardText((lines[index] + "\n").c_str());
    if (!removes)
        return;
    if (lines.size() > 1) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(index));
        lineStates.resize(lines.size());
    } else {
        lines[0].clear();
    }
    cursor = anchor = clampPos(TextPos{cursor.line, 0});
    markEdited();
}

void CodeEditor::paste() {
    if (readOnly)
        return;
    const char* clip = ImGui::GetClipboardText();
    if (clip == nullptr || *clip == '\0')
        return;
    // A copy: the clipboard's buffer may change while inserting.
    const std::string text = clip;
    insertRaw(text);
    markEdited();
}

} // namespace qorsdl::editor
