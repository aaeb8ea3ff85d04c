// The mod's findings: gathering its Luau sources for the background check,
// taking the result into the tabs' margins, and its rows in the Problems
// window, a click opening the file at the problem.
#include "mapedit/mod_model/mod_file_ops.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/mod_panel/mod_panel.h"
#include "qorsdl/src/imgui_host/problem_table.h"
#include "qorsdl/src/imgui_host/theme.h"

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
    for (const qor::mapedit::ModFileEntry& entry : files) {
        if (entry.folder || !entry.name.ends_with(".luau") || entry.name.starts_with("assets/"))
            continue;
        if (std::optional<std::string> text = qor::mapedit::readFileInMod(*mod, entry.name))
            sources[entry.name] = std::move(*text);
    }
    for (const auto& tab : tabs)
        if (tab->name.ends_with(".luau"))
            sources[tab->name] = tab->editor.text();
    analysis.request(std::move(sources));
}

std::ptrdiff_t ModPanel::problemCount(bool errors) const {
    return std::count_if(problemList.begin(), problemList.end(),
                         [errors](const qor::mapedit::ModAnalysis::Problem& p) { return p.error == errors; });
}

std::ptrdiff_t ModPanel::fileErrorCount(const std::string& file) const {
    return std::count_if(problemList.begin(), problemList.end(),
                         [&](const qor::mapedit::ModAnalysis::Problem& p) { return p.error && p.file == file; });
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
        std::snprintf(line, sizeof line, "no errors (%td %s)", warnings, warnings == 1 ? "warning" : "warnings");
    else
        std::snprintf(line, sizeof line, "%td %s, %td %s (Problems)", errors, errors == 1 ? "error" : "errors",
                      warnings, warnings == 1 ? "warning" : "warnings");
    return line;
}

void ModPanel::takeAnalysis() {
    std::optional<qor::mapedit::ModAnalysis::Result> result = analysis.take();
    if (!result)
        return;
    problemList = std::move(result->problems);
    analysed = true;
    analysisMs = result->milliseconds;
    SDL_Log("mod analysis: %s, Luau analysis, %.0f ms", analysisStatus().c_str(), analysisMs);
    for (const auto& tab : tabs) {
        std::vector<editor::Diagnostic> marks;
        for (const qor::mapedit::ModAnalysis::Problem& p : problemList)
            if (p.file == tab->name)
                marks.push_back({p.line, p.column, p.error, p.text});
        tab->editor.setDiagnostics(std::move(marks));
    }
}

void ModPanel::openProblem(const std::string& file, int line, int column) {
    if (file.empty())
        return;
    const bool listed = file == "mode.json" ||
                        std::any_of(files.begin(), files.end(),
                                    [&](const qor::mapedit::ModFileEntry& f) { return !f.folder && f.name == file; });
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

const ModPanel::ProblemsShown& ModPanel::descriptionProblems() {
    const int frame = ImGui::GetCurrentContext() ? ImGui::GetFrameCount() : -1;
    if (frame >= 0 && frame == shownProblems.frame)
        return shownProblems;
    shownProblems = {};
    shownProblems.frame = frame;
    if (!mod)
        return shownProblems;
    qor::mapedit::Mod edited = *mod;
    description.applyTo(edited.document);
    shownProblems.verdict = qor::mapedit::gameReaderProblem(edited);
    if (const std::string& problem = mapPrefixProblem(); !problem.empty())
        shownProblems.prefixRow = "mapPrefix \"" + description.mapPrefix + "\": " + problem;
    return shownProblems;
}

std::array<std::size_t, 2> ModPanel::problemCounts(MapEditor&) {
    if (!mod)
        return {0, 0};
    const ProblemsShown& shown = descriptionProblems();
    const std::size_t rows = (shown.verdict.empty() ? 0 : 1) + (shown.prefixRow.empty() ? 0 : 1);
    return {rows + static_cast<std::size_t>(problemCount(true)), static_cast<std::size_t>(problemCount(false))};
}

void ModPanel::problemsSection() {
    if (!mod)
        return;
    const ProblemsShown shown = descriptionProblems();
    if (shown.verdict.empty() && shown.prefixRow.empty() && problemList.empty())
        return;
    ImGui::SeparatorText(("Mod " + qor::mapedit::folderName(mod->folder)).c_str());
    // Copies: a click may take a new result into the list.
    const std::vector<qor::mapedit::ModAnalysis::Problem> listed = problemList;
    struct Row {
        bool error;
        std::string where, text, file;
        int line = 0, column = 0;
    };
    std::vector<Row> rows;
    if (!shown.verdict.empty())
        rows.push_back({true, "mode.json", shown.verdict, "mode.json"});
    if (!shown.prefixRow.empty())
        rows.push_back({true, "mode.json", shown.prefixRow, "mode.json"});
    for (const qor::mapedit::ModAnalysis::Problem& p : listed)
        rows.push_back({p.error, p.file + " " + std::to_string(p.line) + ":" + std::to_string(p.column), p.text, p.file,
                        p.line, p.column});
    std::vector<std::string> wheres;
    for (const Row& r : rows)
        wheres.push_back(r.where);
    editor::ProblemTable table;
    if (!table.begin("##modissues", wheres, ImGuiTableFlags_Resizable, false))
        return;
    const editor::Palette& colours = editor::palette();
    const Row* clicked = nullptr;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const std::string id = "##m" + std::to_string(i);
        if (table.row(r.error ? "Error" : "Warning", colours[r.error ? editor::paletteError : editor::paletteWarning],
                      r.where, id.c_str(), r.text))
            clicked = &r;
    }
    table.end();
    if (clicked)
        openProblem(clicked->file, clicked->line, clicked->column);
}

} // namespace qorsdl
