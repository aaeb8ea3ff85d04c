// The panels over what the editor holds: Properties over the selection,
// History over the undo steps, Problems over the map check.

#include "mapedit/commands/cp1252.h"
#include "mapedit/commands/labels.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/ui/editor_window.h"
#include "qorsdl/src/editor/ui/problem_summary.h"
#include "qorsdl/src/imgui_host/panel_helpers.h"
#include "qorsdl/src/imgui_host/problem_table.h"
#include "qorsdl/src/imgui_host/theme.h"

#include "qor/things/thing_db.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>

namespace qorsdl::editor {

namespace {

void disabledText(const std::string& text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopStyleColor();
}

void colouredText(const ImVec4& colour, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
}

ProblemSummary problemSummary(MapEditor& e) {
    std::array<std::size_t, 2> map{0, 0};
    for (const qor::mapedit::Issue& issue : e.issues)
        ++map[issue.severity == 0 ? 0 : 1];
    std::vector<std::array<std::size_t, 2>> sections;
    for (auto* slot : {&e.scriptPanel, &e.modPanel})
        if (*slot)
            sections.push_back((*slot)->problemCounts(e));
    return countProblems(map, sections);
}

std::string countText(const char* format, std::size_t n) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, n);
    return buffer;
}

// A selectable row showing the text as typed ("##" and "%" included); the
// caller's pushed id keeps rows of equal texts apart. True when clicked.
bool plainRow(const char* id, bool selected, const std::string& text, ImGuiSelectableFlags flags = 0,
              const char* hint = nullptr) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::Selectable(id, selected, flags | ImGuiSelectableFlags_AllowOverlap,
                                           ImVec2(0, ImGui::GetTextLineHeight()));
    if (hint)
        hoverTooltip(hint);
    ImGui::SetCursorScreenPos(at);
    ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
    return clicked;
}

} // namespace

void EditorWindow::propertiesWindow() {
    MapEditor& e = editor_;
    if (!layout().beginPanel("Properties", &e.showProperties)) {
        e.typingInProperties = false;
        layout().endPanel();
        return;
    }
    if (e.typingInProperties && !(e.selection == e.shownSelection)) {
        // The field being typed into commits as it loses focus this frame:
        // it must land on what it was shown for, not on the new selection.
        qor::mapedit::Selection kept = std::move(e.selection);
        e.selection = e.shownSelection;
        selectionSummary();
        e.selection = std::move(kept);
        e.selection.prune(e.document);
    } else {
        selectionSummary();
    }
    // Mirrored only when it changed: the mirror compares equal at once
    // while neither changes, however many cells are selected.
    if (!(e.shownSelection == e.selection))
        e.shownSelection.mirror(e.selection);
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImGuiWindow* here = ImGui::GetCurrentWindow();
    e.typingInProperties = g.ActiveId != 0 && ImGui::GetInputTextState(g.ActiveId) != nullptr && g.ActiveIdWindow &&
                           here && g.ActiveIdWindow->RootWindow == here->RootWindow;
    layout().endPanel();
}

void EditorWindow::selectionSummary() {
    MapEditor& e = editor_;
    const qor::mapedit::Selection& s = e.selection;
    const std::size_t o = s.objects.size(), w = s.walls.size(), t = s.tiles.size(), p = s.waypoints.size(),
                      g = s.polygons.size();
    const std::size_t kinds = (o > 0) + (w > 0) + (t > 0) + (p > 0) + (g > 0);
    if (kinds == 1 && t == 0) {
        if (w > 0) {
            paint.wallProperties(s.walls);
            return;
        }
        for (auto* slot : {&e.propertyPanel, &e.markerTools, &e.objectTools})
            if (*slot && (*slot)->properties(e, s))
                return;
        return;
    }
    if (kinds == 0) {
        mapSummary();
        return;
    }
    if (kinds == 1 && t == 1) {
        tileDetails(*s.tiles.begin());
        return;
    }
    ImGui::TextUnformatted(countText("%zu selected", o + w + t + p + g).c_str());
    using qor::mapedit::countedNoun;
    const std::pair<std::size_t, std::array<const char*, 2>> rows[] = {{o, {"object", "objects"}},
                                                                       {w, {"wall", "walls"}},
                                                                       {t, {"floor tile", "floor tiles"}},
                                                                       {p, {"waypoint", "waypoints"}},
                                                                       {g, {"polygon", "polygons"}}};
    for (const auto& [n, words] : rows)
        if (n > 0)
            ImGui::BulletText("%s", countedNoun(n, words[0], words[1]).c_str());
    ImGui::Spacing();
    ImGui::TextWrapped("%s", "Properties edit one kind at a time: select only objects, walls, waypoints or polygons.");
    if (o > 0 && ImGui::Button("Keep only the objects")) {
        qor::mapedit::Selection only;
        only.objects = s.objects;
        e.select(std::move(only));
    }
}

void EditorWindow::mapSummary() {
    MapEditor& e = editor_;
    const qor::mapedit::MapDocument& d = e.document;
    disabledText("Nothing selected.");
    ImGui::Spacing();
    const auto& title = d.info.title;
    const std::size_t length = std::find(title.begin(), title.end(), '\0') - title.begin();
    ImGui::TextWrapped("Map: %s", qor::mapedit::fromCp1252(title.data(), length).c_str());
    using qor::mapedit::countedNoun;
    const std::string counts = countedNoun(d.walls.size(), "wall", "walls") + ", " +
                               countedNoun(d.tiles.tileCount(), "floor tile", "floor tiles") + ", " +
                               countedNoun(d.objects.size(), "object", "objects") + ", " +
                               countedNoun(d.wayPoints.waypoints.size(), "waypoint", "waypoints") + ", " +
                               countedNoun(d.polygons.polygons.size(), "polygon", "polygons") + ", " +
                               countedNoun(d.groupData.groups.size(), "group", "groups");
    ImGui::PushTextWrapPos(0.0f);
    disabledText(counts);
    ImGui::PopTextWrapPos();
    ImGui::Spacing();
    if (ImGui::Button("Map Info..."))
        e.registry.run("window.mapInfo");
    ImGui::SameLine();
    if (ImGui::Button("Groups..."))
        e.registry.run("window.groups");
}

void EditorWindow::tileDetails(qor::mapedit::FloorCell cell) {
    MapEditor& e = editor_;
    const auto* tile = e.document.tileAt(cell.x, cell.y);
    if (!tile)
        return;
    const qor::things::ThingDb* db = e.context.things;
    auto floorName = [db](std::size_t i, const char* none) -> std::string {
        return db && i < db->floors.size() ? db->floors[i].name : none;
    };
    ImGui::SeparatorText(floorName(tile->tile, "Floor").c_str());
    const float valueAt = 90 * scale();
    auto row = [valueAt](const char* label, const std::string& value) {
        const float start = ImGui::GetCursorPosX();
        disabledText(label);
        ImGui::SameLine(start + valueAt);
        ImGui::TextUnformatted(value.c_str());
    };
    row("Tile", std::to_string(cell.x) + ", " + std::to_string(cell.y));
    row("Variant", std::to_string(static_cast<std::int16_t>(tile->variation)));
    row("Edges", std::to_string(tile->edges.size()));
    for (const auto& edge : tile->edges) {
        const std::string edgeName = db && edge.edge < db->edges.size() ? db->edges[edge.edge].name : "?";
        ImGui::BulletText("%s over %s, direction %d", edgeName.c_str(), floorName(edge.tile, "?").c_str(),
                          edge.direction);
    }
}

void EditorWindow::historyPanel() {
    MapEditor& e = editor_;
    if (layout().beginPanel("History", &e.showHistory)) {
        const auto& h = e.history;
        ImGui::BeginDisabled(h.position == 0);
        if (ImGui::Button("Undo"))
            e.undo();
        ImGui::EndDisabled();
        ImGui::SameLine();
        ImGui::BeginDisabled(h.position >= h.steps.size());
        if (ImGui::Button("Redo"))
            e.redo();
        ImGui::EndDisabled();
        ImGui::SameLine();
        disabledText(countText(h.steps.size() == 1 ? "%zu change" : "%zu changes", h.steps.size()));
        if (ImGui::BeginChild("##hist", ImVec2(0, 0), ImGuiChildFlags_Borders)) {
            // Row 0 is the opened state; row i + 1 the state after step i.
            std::optional<std::uint64_t> target;
            ImGuiListClipper clipper;
            clipper.Begin(static_cast<int>(h.steps.size() + 1));
            while (clipper.Step()) {
                for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) {
                    ImGui::PushID(r);
                    const auto row = static_cast<std::uint64_t>(r);
                    if (row == 0) {
                        if (ImGui::Selectable(h.dropped > 0 ? "(older changes dropped)" : "(opened)", h.position == 0))
                            target = 0;
                    } else {
                        const std::size_t i = row - 1;
                        // Labels may come from a peer: drawn as typed, never
                        // read as a label; the pushed index keeps equal rows apart.
                        const bool redoStep = i >= h.position;
                        if (redoStep)
                            ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
                        const std::string shown = std::to_string(i + 1 + h.dropped) + ". " + h.steps[i].edit.label;
                        if (plainRow("##h", h.position == row, shown))
                            target = row;
                        if (redoStep)
                            ImGui::PopStyleColor();
                    }
                    ImGui::PopID();
                }
            }
            if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 4)
                ImGui::SetScrollHereY(1.0f);
            if (target)
                e.goToStep(*target);
        }
        ImGui::EndChild();
    }
    layout().endPanel();
}

void EditorWindow::problemsPanel() {
    MapEditor& e = editor_;
    if (layout().beginPanel("Problems", &e.showProblems)) {
        const bool running = e.checkTask.valid();
        const ProblemSummary summary = problemSummary(e);
        if (running)
            disabledText("Validating...");
        else if (summary.errors == 0 && summary.warnings == 0)
            colouredText(e.themeColour(paletteSuccess), "No problems: the game will load this map.");
        else {
            const float room = ImGui::GetContentRegionAvail().x;
            ImGui::TextUnformatted(summary.text().c_str());
            if (summary.mapErrors > 0) {
                // Beside the counts when it fits, else wrapped below them.
                const char* note = "(saving is refused until the errors are fixed)";
                const float used = ImGui::GetItemRectSize().x + ImGui::GetStyle().ItemSpacing.x;
                ImGui::PushStyleColor(ImGuiCol_Text, e.themeColour(paletteError));
                if (used + ImGui::CalcTextSize(note).x <= room) {
                    ImGui::SameLine();
                    ImGui::TextUnformatted(note);
                } else {
                    ImGui::TextWrapped("%s", note);
                }
                ImGui::PopStyleColor();
            }
        }
        // The map's rows come first and scroll with the panel like the
        // sections below them: a table scrolling on its own got only the
        // height the sections left, none at all under a long script list.
        std::vector<std::string> wheres;
        wheres.reserve(e.issues.size());
        for (const auto& issue : e.issues)
            wheres.push_back(issue.where);
        ProblemTable table;
        if (!e.issues.empty() && table.begin("##issues", wheres, ImGuiTableFlags_Resizable, true)) {
            std::optional<std::size_t> clicked;
            const auto row = [&](std::size_t r) {
                const auto& issue = e.issues[r];
                const bool error = issue.severity == 0;
                const std::string id = "##p" + std::to_string(r);
                if (table.row(error ? "Error" : "Warning", e.themeColour(error ? paletteError : paletteWarning),
                              issue.where, id.c_str(), issue.text, "Click to show it on the map."))
                    clicked = r;
            };
            // A wrapped row may be taller than the first: the clipper,
            // which takes every row for the first one's height, only lays
            // out lists too long to draw whole each frame.
            constexpr std::size_t drawnWhole = 300;
            if (e.issues.size() <= drawnWhole) {
                for (std::size_t r = 0; r < e.issues.size(); ++r)
                    row(r);
            } else {
                ImGuiListClipper clipper;
                clipper.Begin(static_cast<int>(e.issues.size()));
                while (clipper.Step())
                    for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r)
                        row(static_cast<std::size_t>(r));
            }
            table.end();
            if (clicked && *clicked < e.issues.size()) {
                const qor::mapedit::Issue issue = e.issues[*clicked];
                e.showIssue(issue);
            }
        }
        for (auto* slot : {&e.scriptPanel, &e.modPanel})
            if (*slot)
                (*slot)->problems(e);

        if (e.session) {
            const auto problems = e.session->problems();
            if (!problems.empty()) {
                ImGui::SeparatorText("Session");
                for (const auto& [id, text] : problems) {
                    ImGui::PushID(static_cast<int>(id));
                    colouredText(e.themeColour(paletteWarning), "Session");
                    ImGui::SameLine();
                    if (plainRow("##sp", false, text, 0, "Click to show the object on the map.")) {
                        if (const auto found = e.document.objects.find(id); found != e.document.objects.end()) {
                            qor::mapedit::Selection only;
                            only.objects.insert(id);
                            e.select(std::move(only));
                            e.viewCentre = {found->second.header.x, found->second.header.y};
                        }
                    }
                    ImGui::PopID();
                }
            }
        }
    }
    layout().endPanel();
}

} // namespace qorsdl::editor
