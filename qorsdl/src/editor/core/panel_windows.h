#pragma once

// A tool's windows go through the editor's dock when it has one and are
// plain Dear ImGui windows otherwise (a test's own context): the dock places
// those its layout lists, and floats the rest.

#include "qorsdl/src/editor/core/map_editor.h"

#include <imgui.h>

namespace qorsdl::editor {

class PanelWindows {
public:
    explicit PanelWindows(MapEditor& editor) : editor_(editor) {}

    bool docked() const { return editor_.imgui && editor_.imgui->initialised(); }
    // Call end either way.
    bool begin(const char* name, bool* open, ImGuiWindowFlags flags = 0) {
        if (docked())
            return editor_.imgui->dock().beginPanel(name, open, flags);
        return ImGui::Begin(name, open, flags);
    }
    void end() {
        if (docked())
            editor_.imgui->dock().endPanel();
        else
            ImGui::End();
    }
    // Brings the window to the front of its dock and gives it the focus.
    void focus(const char* name) {
        if (docked())
            editor_.imgui->dock().focusWindow(name);
        else
            ImGui::SetWindowFocus(name);
    }

private:
    MapEditor& editor_;
};

} // namespace qorsdl::editor
