// The field through which objects' and polygons' handlers name a script
// function: a combo of the script's functions, "(none)" and "New
// function...", whose dialog appends an empty function and binds to it.

#include "qorsdl/src/editor/script_panel/script_panel.h"

#include "qor/script/builtin_table.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/script_panel/builtin_list.h"
#include "qorsdl/src/imgui_host/panel_helpers.h"
#include "qorsdl/src/imgui_host/theme.h"
#include "script/decompile.h"
#include "script/object_file.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <new>

namespace qorsdl {
namespace {

bool isLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// What Dear ImGui shows of a label: the text before "##".
std::string_view shownPart(std::string_view label) {
    return label.substr(0, label.find("##"));
}

} // namespace

std::vector<std::string> ScriptPanel::functionNames() const {
    std::vector<std::string> names;
    if (navigation) {
        for (const auto& f : navigation->functions)
            names.push_back(f.name);
    } else if (!editor.document.scriptObject.bytes.empty()) {
        try {
            const auto& bytes = editor.document.scriptObject.bytes;
            const qor::script::Program program = qor::script::readProgram(bytes.data(), bytes.size());
            for (std::size_t i = 2; i < program.functions.size(); ++i)
                names.push_back(program.functions[i].name);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            names.clear();
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ScriptPanel::proposedFunctionName(std::string_view label) {
    std::string name = "On";
    bool upper = true;
    for (const char c : shownPart(label)) {
        if (!isLetterOrDigit(c)) {
            upper = true;
            continue;
        }
        name += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        upper = false;
    }
    return name.substr(0, 63);
}

bool ScriptPanel::validNewFunctionName(std::string_view name) {
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    for (const char c : name)
        if (!isLetterOrDigit(c) && c != '_')
            return false;
    // A reserved word or GLOBAL would not compile as a function's name.
    return !qor::script::builtinIndex(name) && qor::script::isUsableName(name);
}

bool ScriptPanel::createFunction(std::string& function) {
    const std::string name = newFunctionName.data();
    if (!validNewFunctionName(name))
        return false;
    if (readOnlyReason()) {
        editor.setStatus("The script is read-only: it uses object variables, which Editor Settings doesn't allow");
        return false;
    }
    if (navigation)
        if (const auto* f = navigation->findFunction(name)) {
            function = name;
            revealSource(static_cast<std::int32_t>(std::min<std::uint32_t>(f->line, 1u << 30)),
                         static_cast<std::int32_t>(std::min<std::uint32_t>(f->column, 1u << 30)));
            return true;
        }
    commitEdit();
    decompileOnOpen();
    std::string text = editor.document.scriptSource.value_or(std::string{});
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    // Its line: after the old text and the empty line before it.
    const auto line = static_cast<std::int32_t>(std::count(text.begin(), text.end(), '\n') + 2);
    text += "\nvoid " + name + "()\n{\n}\n";
    const bool applied = editor.apply({"Add function " + name, {qor::mapedit::ScriptSourceOp{text}}});
    syncFromDocument();
    checked = false;
    runCheck();
    if (!applied)
        return false;
    function = name;
    // A script with errors elsewhere has no new navigation information yet.
    if (navigation && navigation->findFunction(name))
        goToDefinition(name);
    else
        revealSource(line, 1);
    return true;
}

bool ScriptPanel::handlerFunctionField(const char* label, std::string& function, bool mixed) {
    const std::vector<std::string> names = functionNames();
    bool changed = false;
    ImGui::PushID(label);
    const bool known = std::find(names.begin(), names.end(), function) != names.end();
    // Objects that differ show no one's name, as every mixed box shows "-".
    const std::string preview = mixed              ? std::string("-")
                                : function.empty() ? std::string("(none)")
                                : known            ? function
                                                   : function + "  (not in the script)";
    const bool caution = !mixed && !function.empty() && !known;
    if (caution)
        ImGui::PushStyleColor(ImGuiCol_Text, editor::themeColor(editor::palette().colours[7]));
    const bool open = ImGui::BeginCombo("##fn", preview.c_str(), ImGuiComboFlags_HeightLarge);
    if (caution)
        ImGui::PopStyleColor();
    if (open) {
        if (ImGui::Selectable("(none)", !mixed && function.empty())) {
            function.clear();
            changed = true;
        }
        for (const std::string& name : names)
            if (ImGui::Selectable(name.c_str(), !mixed && name == function)) {
                function = name;
                changed = true;
            }
        ImGui::Separator();
        if (ImGui::Selectable("New function...")) {
            const std::string proposal = proposedFunctionName(label);
            newFunctionName.fill('\0');
            std::copy(proposal.begin(), proposal.end(), newFunctionName.begin());
            newFunctionRequested = true;
        }
        ImGui::EndCombo();
    }
    if (ImGui::IsItemClicked(ImGuiMouseButton_Right) && !function.empty())
        goToDefinition(function);
    editor::hoverTooltip("The script function this handler calls (from the compiled script). Right-click: go to it.");
    if (newFunctionRequested) {
        newFunctionRequested = false;
        ++newFunctionOpenings;
        newFunctionBoxActive = newFunctionBoxTookKeys = false;
        newFunctionTypedEarly.clear();
        ImGui::OpenPopup("New function");
    }
    if (ImGui::BeginPopup("New function")) {
        ImGui::TextWrapped("A new void function in the script, for this handler:");
        if (ImGui::IsWindowAppearing())
            ImGui::SetKeyboardFocusHere();
        // The box takes the keys a frame or two after it opens: what is
        // typed before then is held, and it replaces the proposal.
        ImVector<ImWchar>& queued = ImGui::GetIO().InputQueueCharacters;
        if (!newFunctionBoxTookKeys && !queued.empty()) {
            newFunctionTypedEarly.insert(newFunctionTypedEarly.end(), queued.begin(), queued.end());
            queued.clear();
            newFunctionName.fill('\0');
        } else if (newFunctionBoxActive && !newFunctionTypedEarly.empty()) {
            std::vector<ImWchar> all(newFunctionTypedEarly.begin(), newFunctionTypedEarly.end());
            all.insert(all.end(), queued.begin(), queued.end());
            queued.clear();
            for (ImWchar c : all)
                queued.push_back(c);
            newFunctionTypedEarly.clear();
        }
        ImGui::PushID(static_cast<int>(newFunctionOpenings));
        const bool enter = ImGui::InputText("##newfn", newFunctionName.data(), newFunctionName.size(),
                                            ImGuiInputTextFlags_EnterReturnsTrue);
        newFunctionBoxActive = ImGui::IsItemActive();
        newFunctionBoxTookKeys = newFunctionBoxTookKeys || newFunctionBoxActive;
        ImGui::PopID();
        const bool valid = validNewFunctionName(newFunctionName.data());
        ImGui::BeginDisabled(!valid);
        const bool create = ImGui::Button("Create");
        ImGui::EndDisabled();
        if ((create || enter) && valid) {
            changed = createFunction(function) || changed;
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel"))
            ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    ImGui::PopID();
    return changed;
}

} // namespace qorsdl
