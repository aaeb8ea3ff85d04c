#include "qorsdl/src/imgui_host/problem_table.h"

#include "qorsdl/src/imgui_host/panel_helpers.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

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

float ProblemTable::widestText(const std::vector<std::string>& texts) {
    float widest = 0;
    for (const std::string& w : texts)
        widest = std::max(widest, ImGui::CalcTextSize(w.c_str(), w.c_str() + w.size()).x);
    return widest;
}

bool ProblemTable::begin(const char* id, const std::vector<std::string>& wheres, ImGuiTableFlags extra, bool header,
                         float height) {
    return begin(id, widestText(wheres), extra, header, height);
}

bool ProblemTable::begin(const char* id, float widestWhere, ImGuiTableFlags extra, bool header, float height) {
    const ImGuiStyle& style = ImGui::GetStyle();
    // Each column's text plus the cell padding on both sides and the border.
    const float pad = 2 * style.CellPadding.x + 1;
    const float widest = std::max(ImGui::CalcTextSize("Where").x, widestWhere);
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

std::optional<std::size_t> ProblemTable::rows(std::size_t count, const std::function<RowView(std::size_t)>& at) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float line = ImGui::GetTextLineHeight();
    // A row's height without drawing it: its text's lines at the column's
    // width, from the text's length and the font's average advance.
    const float wrapWidth = std::max(columns_.problem - 2 * style.CellPadding.x - 1, line);
    const float advance = std::max(ImGui::CalcTextSize("abcdefghijklmnopqrstuvwxyz ").x / 27.0f, 1.0f);
    const auto heightOf = [&](const RowView& r) {
        const float textWidth = r.text ? static_cast<float>(r.text->size()) * advance : 0.0f;
        const float lines = std::max(1.0f, std::ceil(textWidth / wrapWidth));
        return lines * line + (columns_.stacked ? line : 0.0f) + 2 * style.CellPadding.y;
    };
    const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
    float top = ImGui::GetCursorScreenPos().y;
    std::size_t i = 0;
    float skipped = 0;
    for (; i < count; ++i) {
        const float h = heightOf(at(i));
        if (top + h >= clip.Min.y)
            break;
        top += h;
        skipped += h;
    }
    if (skipped > 0)
        ImGui::TableNextRow(ImGuiTableRowFlags_None, skipped);
    std::optional<std::size_t> clicked;
    // A few rows past the bottom, as the estimates may fall short.
    std::size_t past = 0;
    for (; i < count && past < 3; ++i) {
        const RowView r = at(i);
        top += heightOf(r);
        if (top > clip.Max.y)
            ++past;
        ImGui::PushID(static_cast<int>(i));
        if (row(r.severity, r.colour, r.where ? *r.where : std::string(), "##row", r.text ? *r.text : std::string(),
                r.hint))
            clicked = i;
        ImGui::PopID();
    }
    float rest = 0;
    for (; i < count; ++i)
        rest += heightOf(at(i));
    if (rest > 0)
        ImGui::TableNextRow(ImGuiTableRowFlags_None, rest);
    return clicked;
}

void ProblemTable::end() {
    ImGui::EndTable();
}

} // namespace qorsdl::editor
