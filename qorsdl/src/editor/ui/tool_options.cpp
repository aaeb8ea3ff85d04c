// The Tool Options panel: the Select tool's region shape, area copy and
// guide, and every other tool's own options.

#include "qorsdl/src/editor/ui/editor_window.h"

#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/imgui_host/panel_helpers.h"

#include <imgui.h>

namespace qorsdl::editor {

using qor::mapedit::CopyKinds;

void EditorWindow::toolOptions() {
    MapEditor& e = editor_;
    switch (e.tool) {
        case MapEditor::Tool::Select: {
            ImGui::SeparatorText("Select");
            ImGui::TextWrapped(
                "Click to select; Shift-click adds or toggles, Ctrl-click removes. Drag on empty map to "
                "select an area, drag a selected item to move the selection. Middle- or right-drag "
                "pans, the wheel zooms.");
            ImGui::RadioButton("Box", &e.settings.regionShape, 0);
            ImGui::SameLine();
            ImGui::RadioButton("45\xC2\xB0 box", &e.settings.regionShape, 1);
            ImGui::SameLine();
            ImGui::RadioButton("Lasso", &e.settings.regionShape, 2);
            ImGui::SeparatorText("Copy area");
            ImGui::TextWrapped("Takes everything in a dragged box, of the layers ticked:");
            CopyKinds& kinds = e.settings.copyKinds;
            ImGui::Checkbox("Walls##ca", &kinds.walls);
            ImGui::SameLine();
            ImGui::Checkbox("Floor##ca", &kinds.tiles);
            ImGui::SameLine();
            ImGui::Checkbox("Objects##ca", &kinds.objects);
            ImGui::SameLine();
            ImGui::Checkbox("Waypoints##ca", &kinds.waypoints);
            if (ImGui::Button(e.areaCopyArmed ? "Drag a box on the map...###copyArea" : "Copy Area###copyArea"))
                e.registry.run("edit.areaCopy");
            hoverTooltip("The copy goes to the system clipboard too, so it pastes into another map (Ctrl+V).");
            ImGui::SeparatorText("Move");
            ImGui::TextWrapped(
                "Arrows nudge one unit, Shift+arrows one cell. Objects and waypoints snap as the "
                "toolbar's Snap says; walls and floor tiles move by whole cells, keeping their grid.");
            ImGui::TextDisabled("Move and rotate gizmos come with the property panels.");
            break;
        }
        case MapEditor::Tool::Wall:
            paint.wallOptions();
            break;
        case MapEditor::Tool::Floor:
            paint.floorOptions();
            break;
        case MapEditor::Tool::Edge:
            paint.edgeOptions();
            break;
        case MapEditor::Tool::Object:
            if (e.objectTools)
                e.objectTools->toolOptions(e);
            break;
        case MapEditor::Tool::Waypoint:
        case MapEditor::Tool::Polygon:
            if (e.markerTools)
                e.markerTools->toolOptions(e);
            break;
    }
}

} // namespace qorsdl::editor
