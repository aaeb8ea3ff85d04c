// The three panels the shell draws from the workspace: "Changes",
// "Problems" and "Log".
#include "qorcontent/views/workspace.h"

#include "qorsdl/src/imgui_host/theme.h"

#include <imgui.h>

namespace videotools::gui {

void Workspace::drawChanges(const std::vector<ChangeRow>& rows) {
    if (rows.empty()) {
        ImGui::TextDisabled("No changes: everything is as the game's files have it.");
        return;
    }
    const ImGuiTableFlags flags =
        ImGuiTableFlags_Resizable | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_ScrollY;
    if (!ImGui::BeginTable("changes", 4, flags))
        return;
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("Change", ImGuiTableColumnFlags_WidthStretch, 0.5f);
    ImGui::TableSetupColumn("What", ImGuiTableColumnFlags_WidthStretch, 0.25f);
    ImGui::TableSetupColumn("Reach", ImGuiTableColumnFlags_WidthStretch, 0.15f);
    ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed,
                            ImGui::GetStyle().FramePadding.x * 2 + ImGui::CalcTextSize("Revert").x);
    ImGui::TableHeadersRow();
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(rows.size()));
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const ChangeRow& row = rows[static_cast<std::size_t>(i)];
            ImGui::PushID(i);
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            if (ImGui::Selectable(row.change.c_str(), false,
                                  ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowOverlap) &&
                row.open)
                row.open();
            ImGui::TableSetColumnIndex(1);
            ImGui::TextUnformatted(row.what.c_str());
            ImGui::TableSetColumnIndex(2);
            ImGui::TextDisabled("%.*s", static_cast<int>(row.reach.size()), row.reach.data());
            ImGui::TableSetColumnIndex(3);
            if (row.revert && ImGui::SmallButton("Revert"))
                row.revert();
            ImGui::PopID();
        }
    }
    ImGui::EndTable();
}

void Workspace::drawProblems(const std::vector<ProblemRow>& rows) {
    const auto& palette = qorsdl::editor::palette();
    if (rows.empty()) {
        ImGui::TextColored(palette[qorsdl::editor::paletteSuccess], "No problems.");
        return;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ProblemRow& row = rows[i];
        ImGui::PushID(static_cast<int>(i));
        if (row.error)
            ImGui::TextColored(palette[qorsdl::editor::paletteError], "error");
        else
            ImGui::TextColored(palette[qorsdl::editor::paletteWarning], "warning");
        ImGui::SameLine();
        if (row.action) {
            if (ImGui::Selectable(row.text.c_str(), false))
                row.action();
        } else {
            ImGui::TextWrapped("%s", row.text.c_str());
        }
        ImGui::PopID();
    }
}

void Workspace::drawLog() {
    const auto& lines = session->messages;
    if (lines.empty()) {
        ImGui::TextDisabled("Nothing yet.");
        return;
    }
    // Following the end unless the user scrolled up.
    const bool atEnd = ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 4.0f;
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(lines.size()));
    while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
            ImGui::TextUnformatted(lines[static_cast<std::size_t>(i)].c_str());
    if (atEnd)
        ImGui::SetScrollHereY(1.0f);
}

} // namespace videotools::gui
