// The Script window, the Script and Play menus, and the script's section of
// the Problems window.

#include "qorsdl/src/editor/script_panel/script_panel.h"
#include "qorsdl/src/imgui_host/problem_table.h"

#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/core/play_view.h"
#include "qorsdl/src/imgui_host/panel_helpers.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <imgui.h>

#include <algorithm>
#include <numeric>

namespace qorsdl {
namespace {

ImVec4 paletteColour(int entry) {
    return editor::themeColor(editor::palette().colours[static_cast<std::size_t>(entry)]);
}

} // namespace

void ScriptPanel::toolbarButton(const char* label, const char* id) {
    editor.commandButton(label, id, false);
}

void ScriptPanel::draw() {
    if (!editor.imgui || !editor.imgui->initialised())
        return;
    editor::DockLayout& dock = editor.imgui->dock();
    if (!frontWindow.empty()) {
        dock.focusWindow(frontWindow);
        frontWindow.clear();
    }
    if (panelShown) {
        ImGui::SetNextWindowSize(ImVec2(700, 500), ImGuiCond_FirstUseEver);
        if (focusFrames > 0) {
            --focusFrames;
            dock.focusWindow("Script");
            ImGui::SetNextWindowFocus();
            if (focusSource)
                source.requestFocus();
            focusSource = focusFrames > 0 && focusSource;
        }
        if (dock.beginPanel("Script", &panelShown))
            drawWindow();
        dock.endPanel();
    }
    if (referenceShown)
        referenceWindow();
    if (functionInfoShown)
        functionInfoWindow();
}

void ScriptPanel::drawWindow() {
    decompileOnOpen();
    toolbarButton("Compile", "script.compile");
    const char* play = "Play";
    if (playTestRunning()) {
        const editor::PlayTestStatus state = editor.play() ? editor.play()->status() : editor::PlayTestStatus{};
        play = state.behindEditor ? "Back to Game" : state.gameHasInput ? "Playing" : "Focus Game";
    }
    toolbarButton(play, "play.start");
    toolbarButton("Hot Reload", "script.reload");
    toolbarButton("Restart Scripts", "script.restartScripts");
    toolbarButton("Stop", "play.stop");
    toolbarButton("Tests", "script.runTests");
    ImGui::NewLine();

    const StatusLine status = statusLine();
    if (status.colour < 0)
        ImGui::TextUnformatted(status.text.c_str());
    else
        ImGui::TextColored(paletteColour(status.colour), "%s", status.text.c_str());
    if (navigation && !navigation->functions.empty())
        functionCombo();
    if (playTestRunning())
        ImGui::TextColored(paletteColour(3), "Play-test running: Ctrl+S or Ctrl+R hot-reloads into it.%s",
                           lastReloadSummary.empty() ? "" : ("  Last: " + lastReloadSummary).c_str());
    if (const auto holder = scriptHolder()) {
        ImGui::TextColored(paletteColour(2), "%s is editing the script: read-only till they pause.", holder->c_str());
        if (editor.session && editor.session->role() == 3) {
            ImGui::SameLine();
            if (ImGui::Button("Take Over")) {
                editor.takeOver(qor::mapedit::wholeScriptKey());
                lastTyping = editor.now();
            }
            editor::hoverTooltip("Take the script from them now (what they typed and haven't sent yet is dropped).");
        }
    }
    objectVariableNotice(readOnlyReason());
    findBar();
    goToLinePopup();

    if (ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows) && ImGui::GetIO().KeyCtrl &&
        ImGui::GetIO().MouseWheel != 0)
        zoomByWheel(ImGui::GetIO().MouseWheel);
    ImGui::PushFont(nullptr, ImGui::GetStyle().FontSizeBase * editor.settings.scriptFontScale);
    source.render("##source", editor.imgui->fixedFont);
    ImGui::PopFont();
    if (source.takeChanged()) {
        noteTyping();
        updateCompletion(true);
    } else if (source.cursorMoved()) {
        updateCompletion(false);
    }
    if (completion.active) {
        // A popup whose source lost the keyboard goes, unless the mouse is
        // on it or a scripted run drives it.
        const bool lost = completion.focusLastFrame && !source.focused;
        if (!lost || completion.hovered || !editor.automationSteps.empty())
            drawCompletion();
        else
            closeCompletion();
    }
    completion.focusLastFrame = source.focused;
    codeBuiltinMenu();
}

void ScriptPanel::codeBuiltinMenu() {
    if (wordMenuRequested) {
        wordMenuRequested = false;
        codeMenuBuiltin = wordMenuBuiltin;
        ImGui::OpenPopup("##codeBuiltinMenu");
    }
    if (ImGui::BeginPopup("##codeBuiltinMenu")) {
        builtinMenu(codeMenuBuiltin);
        ImGui::EndPopup();
    }
}

void ScriptPanel::functionCombo() {
    ImGui::SameLine();
    ImGui::SetNextItemWidth(std::max(120.0f, ImGui::GetContentRegionAvail().x));
    if (!ImGui::BeginCombo("##functions", "Go to function...", ImGuiComboFlags_HeightLarge))
        return;
    const auto& functions = navigation->functions;
    std::vector<std::size_t> order(functions.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return functions[a].line < functions[b].line; });
    for (const std::size_t i : order) {
        const auto& f = functions[i];
        const std::string label = f.name + "##" + std::to_string(i);
        if (ImGui::Selectable(label.c_str()))
            revealSource(static_cast<std::int32_t>(f.line), static_cast<std::int32_t>(f.column));
    }
    ImGui::EndCombo();
}

void ScriptPanel::goToLinePopup() {
    if (goToLineRequested) {
        goToLineRequested = false;
        lineText.fill('\0');
        ImGui::OpenPopup("Go to line");
    }
    if (!ImGui::BeginPopup("Go to line"))
        return;
    if (ImGui::IsWindowAppearing())
        ImGui::SetKeyboardFocusHere();
    if (ImGui::InputText("Line", lineText.data(), lineText.size(),
                         ImGuiInputTextFlags_CharsDecimal | ImGuiInputTextFlags_EnterReturnsTrue)) {
        goToLine(lineText.data());
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

void ScriptPanel::objectVariableNotice(const std::optional<std::string>& reason) {
    const auto text = objectVariableNoticeText(reason);
    if (!text)
        return;
    ImGui::PushStyleColor(ImGuiCol_Text, paletteColour(7));
    ImGui::TextWrapped("%s", text->c_str());
    ImGui::PopStyleColor();
    if (ImGui::Button("Allow QoR Core-only script features"))
        allowQorCoreFeatures();
    editor::hoverTooltip(
        "Turns on Editor Settings > \"Allow QoR Core-only script features (object variables)\". Maps "
        "that use them crash the original game and need a QoR Core server.");
}

void ScriptPanel::menus() {
    if (ImGui::BeginMenu("Script")) {
        for (const char* id : {"script.compile",
                               "script.runTests",
                               "",
                               "script.reload",
                               "script.restartScripts",
                               "script.restartMap",
                               "",
                               "script.decompile",
                               "script.importObj",
                               "script.reimportSave",
                               "script.exportQs",
                               "script.exportObj",
                               "script.watch",
                               "",
                               "script.fontBigger",
                               "script.fontSmaller",
                               "script.fontReset",
                               "",
                               "window.script",
                               "window.scriptReference",
                               "window.functionInfo"}) {
            if (*id == '\0')
                ImGui::Separator();
            else
                editor.commandMenuItem(id);
        }
        ImGui::EndMenu();
    }
    if (!ImGui::BeginMenu("Play"))
        return;
    editor.commandMenuItem("play.start");
    editor.commandMenuItem("play.here");
    editor.commandMenuItem("play.stop");
    ImGui::Separator();
    editor.commandMenuItem("play.playersCanDie");
    if (ImGui::BeginMenu("Game Mode")) {
        const std::int32_t own = mapGameMode();
        const char* ownName = "Arena";
        for (const auto& mode : playModes())
            if (mode.value == own)
                ownName = mode.name;
        if (ImGui::MenuItem(("The map's own (" + std::string(ownName) + ")").c_str(), nullptr, chosenMode == 0))
            chosenMode = 0;
        ImGui::Separator();
        for (const auto& mode : playModes()) {
            if (mode.kind == 1)
                ImGui::Separator();
            const bool mapHas = (editor.document.info.gameTypes & mode.mapFlag) != 0;
            if (ImGui::MenuItem(mode.name, mapHas ? "map's" : nullptr, chosenMode == mode.value))
                chosenMode = mode.value;
            if (mode.kind == 1)
                editor::hoverTooltip(
                    "The campaign's solo game: the map hosted as the main menu's Solo hosts one, a "
                    "new character of the class chosen below, its saves in the play-test's folder.");
            else if (mode.kind == 2)
                editor::hoverTooltip(
                    "A quest, as Solo Quest plays one: the chat map, then OTQuest.rul begins the "
                    "quest, whose only map is this one (its saves in the play-test's folder).");
        }
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Character Class")) {
        const std::int32_t mapClass = classFromMapName(editor.document.name);
        const std::string first =
            mapClass < 0 ? std::string("The player's own") : "The map's (" + std::string(classNames[mapClass]) + ")";
        if (ImGui::MenuItem(first.c_str(), nullptr, chosenClass < 0))
            chosenClass = -1;
        ImGui::Separator();
        for (std::int32_t i = 0; i < 3; ++i)
            if (ImGui::MenuItem(classNames[static_cast<std::size_t>(i)], nullptr, chosenClass == i))
                chosenClass = i;
        ImGui::EndMenu();
    }
    ImGui::EndMenu();
}

std::array<std::size_t, 2> ScriptPanel::problemCounts(MapEditor&) {
    checkRows();
    std::array<std::size_t, 2> counts = checkRowCounts;
    for (const ProblemRow& row : otherRows())
        if (row.severity == 0 || row.severity == 1)
            ++counts[static_cast<std::size_t>(row.severity)];
    return counts;
}

void ScriptPanel::problems() {
    const std::vector<ProblemRow>& checkedRows = checkRows();
    const std::vector<ProblemRow> rest = otherRows();
    if (checkedRows.empty() && rest.empty())
        return;
    static constexpr std::array<const char*, 4> labels{"Error", "Warning", "Info", "Pass"};
    static constexpr std::array<int, 4> colours{0, 1, 3, 4};
    ImGui::SeparatorText("Script");
    if (!checkRowsMeasured) {
        std::vector<std::string> wheres;
        wheres.reserve(checkedRows.size());
        for (const ProblemRow& row : checkedRows)
            wheres.push_back(row.where);
        checkRowsWidest = editor::ProblemTable::widestText(wheres);
        checkRowsMeasured = true;
    }
    std::vector<std::string> restWheres;
    for (const ProblemRow& row : rest)
        restWheres.push_back(row.where);
    const float widest = std::max(checkRowsWidest, editor::ProblemTable::widestText(restWheres));
    editor::ProblemTable table;
    if (!table.begin("##scriptissues", widest, ImGuiTableFlags_Resizable, false))
        return;
    const auto rowAt = [&](std::size_t i) -> const ProblemRow& {
        return i < checkedRows.size() ? checkedRows[i] : rest[i - checkedRows.size()];
    };
    const std::optional<std::size_t> clicked = table.rows(checkedRows.size() + rest.size(), [&](std::size_t i) {
        const ProblemRow& row = rowAt(i);
        const auto s = static_cast<std::size_t>(std::clamp(row.severity, 0, 3));
        return editor::ProblemTable::RowView{labels[s], paletteColour(colours[s]), &row.where, &row.message, nullptr};
    });
    table.end();
    if (clicked && rowAt(*clicked).line > 0)
        revealSource(rowAt(*clicked).line, rowAt(*clicked).column);
}

} // namespace qorsdl
