// The mod's findings: gathering its Luau sources for the background check,
// taking the result into the tabs' margins, and its rows in the Problems
// window, a click opening the file at the problem.
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/imgui_host/theme.h"
#include "mapedit/mod_model/mod_file_ops.h"
#include "qorsdl/src/editor/mod_panel/mod_panel.h"

#include <SDL3/SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace qorsdl {

void ModPanel::requestAnalysis() {
    ++analysisRequests;
    if (!mod)
        return;
    std::map<std::string, std::string> sources;
    for (const editor::ModFileEntry& entry : files) {
        if (entry.folder || !entry.name.ends_with(".luau") || entry.name.starts_with("assets/"))
            continue;
        if (std::optional<std::string> text = editor::readFileInMod(*mod, entry.name))
            sources[entry.name] = std::move(*text);
    }
    for (const auto& tab : tabs)
        if (tab->name.ends_with(".luau"))
            sources[tab->name] = tab->editor.text();
    analysis.request(std::move(sources));
}

std::ptrdiff_t ModPanel::problemCount(bool errors) const {
    return std::count_if(problemList.begin(), problemList.end(),
                         [errors](const editor::ModAnalysis::Problem& p) { return p.error == errors; });
}

std::string ModPanel::analysisStatus() const {
    if (analysis.busy())
        return "checking...";
    if (!analysed)
        return "not checked yet";
    const std::ptrdiff_t errors = problemCount(true), warnings = problemCount(false);
    char line[96];
    if (errors == 0 && warnings == 0)
        std::snprintf(line, sizeof line, "no errors");
    else if (errors == 0)
        std::snprintf(line, sizeof line, "no errors (%td warnings)", warnings);
    else
        std::snprintf(line, sizeof line, "%td %s, %td warnings (Problems)", errors, errors == 1 ? "error" : "errors",
                      warnings);
    return line;
}

void ModPanel::takeAnalysis() {
    std::optional<editor::ModAnalysis::Result> result = analysis.take();
    if (!result)
        return;
    problemList = std::move(result->problems);
    analysed = true;
    analysisMs = result->milliseconds;
    SDL_Log("mod analysis: %s, Luau analysis, %.0f ms", analysisStatus().c_str(), analysisMs);
    for (const auto& tab : tabs) {
        std::vector<editor::Diagnostic> marks;
        for (const editor::ModAnalysis::Problem& p : problemList)
            if (p.file == tab->name)
                marks.push_back({p.line, p.column, p.error, p.text});
        tab->editor.setDiagnostics(std::move(marks));
    }
}

void ModPanel::openProblem(const std::string& file, int line, int column) {
    if (file.empty())
        return;
    const bool listed =
        file == "mode.json" || std::any_of(files.begin(), files.end(),
                                           [&](const editor::ModFileEntry& f) { return !f.folder && f.name == file; });
    if (!listed) {
        // The row outlived its file: a rename or delete since the check.
        editor.setStatus(file + " isn't in the mod now");
        return;
    }
    openFile(file);
    if (line <= 0)
        return;
    for (const auto& tab : tabs)
        if (tab->name == file)
            tab->editor.goTo(line, column);
}

void ModPanel::problemsSection() {
    if (!mod)
        return;
    editor::Mod edited = *mod;
    description.applyTo(edited.document);
    const std::string verdict = editor::gameReaderProblem(edited);
    if (verdict.empty() && problemList.empty())
        return;
    ImGui::SeparatorText(("Mod " + editor::folderName(mod->folder)).c_str());
    const ImGuiTableFlags flags = ImGuiTableFlags_Resizable | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV;
    if (!ImGui::BeginTable("##modissues", 3, flags))
        return;
    ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, 60 * scale());
    ImGui::TableSetupColumn("Where", ImGuiTableColumnFlags_WidthFixed, 200 * scale());
    ImGui::TableSetupColumn("Problem", ImGuiTableColumnFlags_WidthStretch);
    const editor::Palette& colours = editor::palette();
    int counter = 0;
    const auto row = [&](bool error, const std::string& where, const std::string& text, const std::string& file,
                         int line, int column) {
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        if (error)
            ImGui::TextColored(colours[editor::paletteError], "Error");
        else
            ImGui::TextColored(colours[editor::paletteWarning], "Warning");
        ImGui::TableSetColumnIndex(1);
        const std::string id = where + "##m" + std::to_string(counter++);
        const bool clicked = ImGui::Selectable(id.c_str(), false, ImGuiSelectableFlags_SpanAllColumns);
        ImGui::TableSetColumnIndex(2);
        ImGui::TextWrapped("%s", text.c_str());
        if (clicked)
            openProblem(file, line, column);
    };
    if (!verdict.empty())
        row(true, "mode.json", verdict, "mode.json", 0, 0);
    // Copies: a click may take a new result into the list.
    const std::vector<editor::ModAnalysis::Problem> shown = problemList;
    for (const editor::ModAnalysis::Problem& p : shown)
        row(p.error, p.file + " " + std::to_string(p.line) + ":" + std::to_string(p.column), p.text, p.file, p.line,
            p.column);
    ImGui::EndTable();
}

} // namespace qorsdl
