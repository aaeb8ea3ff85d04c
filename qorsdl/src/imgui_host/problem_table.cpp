#include "qorsdl/src/imgui_host/problem_table.h"

#include "qorsdl/src/imgui_host/panel_helpers.h"

#include <algorithm>

namespace qorsdl::editor {

ProblemColumns problemColumns(float region, float severity, float widestWhere, float measure) {
    ProblemColumns c;
    c.severity = severity;
    c.where = std::min(widestWhere, std::max(region / 3, 0.0f));
    c.problem = region - c.severity - c.where;
    if (c.problem < measure) {
        c.stacked = true;
        c.where = 0;
        c.problem = std::max(region - c.severity, 0.0f);
    }
    return c;
}

bool ProblemTable::begin(const char* id, const std::vector<std::string>& wheres, ImGuiTableFlags extra, bool header,
                         float height) {
    const ImGuiStyle& style = ImGui::GetStyle();
    // Each column's text plus the cell padding on both sides and the border.
    const float pad = 2 * style.CellPadding.x + 1;
    float widest = ImGui::CalcTextSize("Where").x;
    for (const std::string& w : wheres)
        widest = std::max(widest, ImGui::CalcTextSize(w.c_str()).x);
    columns_ = problemColumns(ImGui::GetContentRegionAvail().x, ImGui::CalcTextSize("Warning").x + pad, widest + pad,
                              ImGui::GetFontSize() * 16);
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV | extra;
    if (!ImGui::BeginTable(id, columns_.stacked ? 2 : 3, flags, ImVec2(0, height)))
        return false;
    if (extra & ImGuiTableFlags_ScrollY)
        ImGui::TableSetupScrollFreeze(0, header ? 1 : 0);
    ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, columns_.severity - pad);
    if (!columns_.stacked)
        ImGui::TableSetupColumn("Where", ImGuiTableColumnFlags_WidthFixed, columns_.where - pad);
    ImGui::TableSetupColumn(columns_.stacked ? "Where / Problem" : "Problem", ImGuiTableColumnFlags_WidthStretch);
    if (header)
        ImGui::TableHeadersRow();
    return true;
}

bool ProblemTable::row(const char* severity, ImVec4 colour, const std::string& where, const char* id,
                       const std::string& text, const char* hint) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextColored(colour, "%s", severity);
    ImGui::TableNextColumn();
    // The place comes from the map or the mod: drawn as it is, never read
    // as a format or an identifier.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const bool clicked =
        ImGui::Selectable(id, false, ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowOverlap,
                          ImVec2(0, ImGui::GetTextLineHeight()));
    if (hint)
        hoverTooltip(hint);
    ImGui::SetCursorScreenPos(at);
    ImGui::TextUnformatted(where.c_str(), where.c_str() + where.size());
    if (!columns_.stacked)
        ImGui::TableNextColumn();
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopTextWrapPos();
    return clicked;
}

void ProblemTable::end() {
    ImGui::EndTable();
}

} // namespace qorsdl::editor
