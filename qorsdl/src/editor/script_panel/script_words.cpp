// The words of the source: their colour class, hover text, definition and
// right-click menu, resolved against the builtins and the navigation debug
// information; and the find bar over the source.

#include "qorsdl/src/editor/script_panel/script_panel.h"

#include "qor/script/builtin_table.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/script_panel/builtin_list.h"
#include "qorsdl/src/imgui_host/panel_helpers.h"
#include "script/builtin_reference.h"

#include <imgui.h>

#include <algorithm>

namespace qorsdl {
namespace {

std::string typeText(std::uint8_t code) {
    return std::string(qor::script::typeName(static_cast<qor::script::Type>(code)));
}

std::string sizeSuffix(std::uint32_t size) {
    return size < 2 ? std::string() : "[" + std::to_string(size) + "]";
}

} // namespace

std::uint8_t ScriptPanel::wordKind(std::string_view word) const {
    if (qor::script::builtinIndex(word))
        return 3;
    if (navigation && navigation->findFunction(word))
        return 4;
    return 0;
}

std::string ScriptPanel::hoverText(const std::string& word) const {
    if (const auto n = qor::script::builtinIndex(word)) {
        std::string text = editor::builtinPrototype(*n) + "\n\n";
        if (const qor::script::BuiltinDoc* doc = qor::script::builtinDoc(*n))
            text += doc->shortText + "\n\n";
        return text + "(builtin " + std::to_string(*n) + "; right-click it for Function Info)";
    }
    if (!navigation)
        return {};
    if (const auto* f = navigation->findFunction(word))
        return typeText(f->returns) + " " + f->name + "  line " + std::to_string(f->line) +
               " (F12 / Ctrl+click to go there)";
    for (const auto& g : navigation->globals)
        if (g.name == word && g.symbol > 3)
            return "global " + typeText(g.type) + sizeSuffix(g.size) + " " + g.name + "  line " +
                   std::to_string(g.line);
    for (const auto& v : navigation->objectVars)
        if (!v.name.empty() && v.name == word)
            return "object variable " + typeText(v.type) + sizeSuffix(v.size) + " object." + v.name + "  line " +
                   std::to_string(v.line) + " (each object's own; QoR Core only)";
    return {};
}

void ScriptPanel::goToDefinition(const std::string& word) {
    if (word.empty())
        return;
    if (navigation) {
        const auto reveal = [this](std::uint32_t line, std::uint32_t column) {
            revealSource(static_cast<std::int32_t>(std::min<std::uint32_t>(line, 1u << 30)),
                         static_cast<std::int32_t>(std::min<std::uint32_t>(column, 1u << 30)));
        };
        if (const auto* f = navigation->findFunction(word)) {
            reveal(f->line, f->column);
            return;
        }
        for (const auto& g : navigation->globals)
            if (g.name == word && g.line != 0) {
                reveal(g.line, g.column);
                return;
            }
        // The function around the cursor: the last to start at or before it.
        const auto cursorLine = static_cast<std::uint32_t>(source.cursorPos().line + 1);
        const qor::script::FunctionDebugInfo* around = nullptr;
        for (const auto& f : navigation->functions)
            if (f.line <= cursorLine && (!around || f.line > around->line))
                around = &f;
        if (around)
            for (const auto& local : around->symbols)
                if (local.name == word && local.line != 0) {
                    reveal(local.line, local.column);
                    return;
                }
        for (const auto& v : navigation->objectVars)
            if (v.name == word && v.line != 0) {
                reveal(v.line, v.column);
                return;
            }
    }
    if (const auto n = qor::script::builtinIndex(word)) {
        editor.setStatus(editor::generatedPrototype(*n) + " is a builtin");
        return;
    }
    editor.setStatus("No definition of " + word + " (compile the script for its names)");
}

void ScriptPanel::wordMenu(const std::string& word) {
    if (const auto n = qor::script::builtinIndex(word)) {
        wordMenuRequested = true;
        wordMenuBuiltin = static_cast<std::int32_t>(*n);
    }
}

void ScriptPanel::setFindText(std::string_view text) {
    const std::string cut = editor::cutAtCharacter(text, findText.size() - 1);
    findText.fill('\0');
    std::copy(cut.begin(), cut.end(), findText.begin());
}

bool ScriptPanel::findInSource(bool forward, bool reportMiss) {
    const std::string text = findText.data();
    const bool found = source.findNext(text, forward, matchCase);
    if (!found && reportMiss)
        editor.setStatus("Not found: " + text);
    return found;
}

void ScriptPanel::findBar() {
    if (!findOpen)
        return;
    const float scale = editor.imgui ? editor.imgui->uiScale() * editor.imgui->displayScale() : 1.0f;
    ImGui::SetNextItemWidth(220 * scale);
    if (findFocus) {
        ImGui::SetKeyboardFocusHere();
        findFocus = false;
    }
    const bool escape = ImGui::IsKeyPressed(ImGuiKey_Escape, false);
    if (ImGui::InputTextWithHint("##find", "Find (Enter: next, Shift+Enter: previous)", findText.data(),
                                 findText.size(), ImGuiInputTextFlags_EnterReturnsTrue)) {
        findInSource(!ImGui::GetIO().KeyShift, true);
        findFocus = true;
    }
    if (escape && (ImGui::IsItemActive() || ImGui::IsItemDeactivated())) {
        findOpen = false;
        source.requestFocus();
    }
    ImGui::SameLine();
    if (ImGui::ArrowButton("##prev", ImGuiDir_Up))
        findInSource(false, false);
    editor::hoverTooltip("Previous match (Shift+F3)");
    ImGui::SameLine();
    if (ImGui::ArrowButton("##next", ImGuiDir_Down))
        findInSource(true, false);
    editor::hoverTooltip("Next match (F3)");
    ImGui::SameLine();
    ImGui::Checkbox("Match case", &matchCase);
    source.setFind(findText.data(), matchCase);
    ImGui::SameLine();
    ImGui::Text("%d matches", source.countMatches());
    ImGui::SameLine();
    if (ImGui::SmallButton("x"))
        findOpen = false;
}

} // namespace qorsdl
