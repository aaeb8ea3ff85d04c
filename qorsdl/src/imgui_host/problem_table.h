#pragma once

// The tables of the editor's Problems window (the map's issues, the map
// script's and the mod's sections) share their columns: a severity word,
// the place a problem is about, and its text, each sized to what it shows
// so that a narrow window still reads every row whole.

#include <imgui.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qorsdl::editor {

// Widths, in pixels, of a problems table's three columns in a region that
// wide. `severity` and `widestWhere` are the widths of the widest texts of
// those columns, `measure` the narrowest a problem's text may be wrapped to.
// The place column is as wide as its widest text but takes at most a third
// of the region; the text column has the rest. When that rest would be
// narrower than the measure, the table is stacked: `stacked` is set, the
// place goes above the text in one column and `where` is 0.
struct ProblemColumns {
    float severity = 0;
    float where = 0;
    float problem = 0;
    bool stacked = false;
};
ProblemColumns problemColumns(float region, float severity, float widestWhere, float measure);

// One table of problems in the current window: begun with its columns
// sized for the place texts it will show; rows are added one by one.
class ProblemTable {
public:
    // Begins the table "id" (ImGui flags added to the shared ones; `header`
    // draws the header row). False when the table is not shown, and then
    // nothing else is to be called.
    bool begin(const char* id, const std::vector<std::string>& wheres, ImGuiTableFlags extra, bool header,
               float height = 0);
    // The same, with the widest place text measured by the caller (kept
    // while its rows stay the same): `widestWhere` from widestText.
    bool begin(const char* id, float widestWhere, ImGuiTableFlags extra, bool header, float height = 0);
    static float widestText(const std::vector<std::string>& texts);
    // One row: the severity word in its colour, the place as a selectable
    // spanning the row (identifier `id`, the hint shown when hovered), the
    // text wrapped to its column. True when the row was clicked.
    bool row(const char* severity, ImVec4 colour, const std::string& where, const char* id, const std::string& text,
             const char* hint = nullptr);
    // Rows [0, count) by `at`: those in view drawn as row() draws them,
    // the others as blank space of about their height, so that a table of
    // tens of thousands costs what the rows in view cost. The index of the
    // row clicked, if one was.
    struct RowView {
        const char* severity = "";
        ImVec4 colour{};
        const std::string* where = nullptr;
        const std::string* text = nullptr;
        const char* hint = nullptr;
    };
    std::optional<std::size_t> rows(std::size_t count, const std::function<RowView(std::size_t)>& at);
    void end();

private:
    ProblemColumns columns_;
};

} // namespace qorsdl::editor
