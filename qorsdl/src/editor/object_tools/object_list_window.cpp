// The Object List window: every object on the map, searched, sorted,
// selected and framed.

#include "qorsdl/src/editor/object_tools/object_tools.h"

#include "mapedit/commands/labels.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/core/panel_windows.h"
#include "qorsdl/src/imgui_host/dock_layout.h"
#include "qorsdl/src/imgui_host/imgui_host.h"
#include "qorsdl/src/imgui_host/panel_helpers.h"

#include <imgui.h>

#include <algorithm>

namespace qorsdl {

void ObjectTools::refreshObjectListRows() {
    const bool hasObjects = !editor.document.objects.empty();
    if (objectListRevision != editor.history.revision || objectListRows.empty() == hasObjects) {
        objectListRows = qorsdl::objectListRows(editor.document, &palette);
        objectListRevision = editor.history.revision;
    }
}

void ObjectTools::drawObjectList() {
    // In the editor's dock, at its place in the default layout; a window of
    // its own without the editor's interface.
    editor::PanelWindows windows(editor);
    auto end = [&windows] { windows.end(); };
    if (!windows.begin("Object List", &objectListOpen)) {
        end();
        return;
    }
    refreshObjectListRows();
    const float s = editor.imgui ? editor.imgui->uiScale() * editor.imgui->displayScale() : 1.0f;

    ImGui::SetNextItemWidth(200 * s);
    ImGui::InputTextWithHint("##objsearch", "search (type, game name, script name, folder, #extent)",
                             objectListSearch.data(), objectListSearch.size());
    ImGui::SameLine();
    ImGui::Checkbox("In view", &objectListInView);
    editor::hoverTooltip("Only the objects the map panel shows.");

    std::optional<ViewRect> view;
    if (objectListInView && editor.zoom > 0)
        view = ViewRect{editor.viewCentre[0] - editor.viewSize[0] / (2 * editor.zoom),
                        editor.viewCentre[1] - editor.viewSize[1] / (2 * editor.zoom), editor.viewSize[0] / editor.zoom,
                        editor.viewSize[1] / editor.zoom};
    std::vector<const ObjectListRow*> listed = listedRows(objectListRows, objectListSearch.data(), view);

    ImGui::SameLine();
    ImGui::TextDisabled("%zu of %s", listed.size(),
                        qor::mapedit::countedNoun(objectListRows.size(), "object", "objects").c_str());
    const bool anyObject = !editor.selection.objects.empty();
    ImGui::BeginDisabled(!anyObject);
    if (ImGui::Button("Go to"))
        editor.frameSelection();
    ImGui::SameLine();
    if (ImGui::Button("Delete"))
        editor.deleteSelection();
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Select listed")) {
        qor::mapedit::Selection sel;
        for (const ObjectListRow* r : listed)
            sel.objects.insert(r->id);
        editor.select(sel, false);
    }

    const ImGuiTableFlags flags = ImGuiTableFlags_Resizable | ImGuiTableFlags_Reorderable | ImGuiTableFlags_Hideable |
                                  ImGuiTableFlags_Sortable | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_RowBg |
                                  ImGuiTableFlags_ScrollY;
    if (!ImGui::BeginTable("##objects", 7, flags)) {
        end();
        return;
    }
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("Extent", ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_DefaultSort, 44 * s);
    ImGui::TableSetupColumn("Type", ImGuiTableColumnFlags_WidthStretch, 2.0f);
    ImGui::TableSetupColumn("Script name", ImGuiTableColumnFlags_WidthStretch, 1.2f);
    ImGui::TableSetupColumn("X", ImGuiTableColumnFlags_WidthFixed, 40 * s);
    ImGui::TableSetupColumn("Y", ImGuiTableColumnFlags_WidthFixed, 40 * s);
    ImGui::TableSetupColumn("Team", ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_DefaultHide, 38 * s);
    ImGui::TableSetupColumn("Folder", ImGuiTableColumnFlags_WidthStretch | ImGuiTableColumnFlags_DefaultHide);
    ImGui::TableHeadersRow();

    if (const ImGuiTableSortSpecs* specs = ImGui::TableGetSortSpecs(); specs && specs->SpecsCount > 0) {
        objectListSortColumn = static_cast<std::uint32_t>(specs->Specs[0].ColumnIndex);
        objectListSortAscending = specs->Specs[0].SortDirection != ImGuiSortDirection_Descending;
    }
    sortRows(listed, objectListSortColumn, objectListSortAscending);

    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(listed.size()));
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const ObjectListRow& r = *listed[static_cast<std::size_t>(i)];
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            const std::string label = std::to_string(r.extent) + "##o" + std::to_string(r.id);
            const bool selected = editor.selection.objects.count(r.id) != 0;
            if (ImGui::Selectable(label.c_str(), selected,
                                  ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowDoubleClick)) {
                const ImGuiIO& io = ImGui::GetIO();
                const qor::mapedit::Selection next =
                    rowClick(editor.selection, listed, i, io.KeyShift, io.KeyCtrl, listAnchor_);
                editor.select(next, false);
                if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
                    editor.frameSelection();
            }
            if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal))
                ImGui::SetTooltip("%s", rowTooltip(r).c_str());
            ImGui::TableSetColumnIndex(1);
            ImGui::TextUnformatted(r.type.c_str());
            ImGui::TableSetColumnIndex(2);
            ImGui::TextUnformatted(r.scriptName.c_str());
            ImGui::TableSetColumnIndex(3);
            ImGui::Text("%.0f", r.x);
            ImGui::TableSetColumnIndex(4);
            ImGui::Text("%.0f", r.y);
            ImGui::TableSetColumnIndex(5);
            if (r.team != 0)
                ImGui::Text("%d", r.team);
            ImGui::TableSetColumnIndex(6);
            ImGui::TextUnformatted(r.folder.c_str());
        }
    }
    ImGui::EndTable();
    end();
}

} // namespace qorsdl
