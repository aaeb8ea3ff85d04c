// The Script Reference window (builtins, the script's functions, a
// function's disassembly, its globals), a builtin's menu and tooltip, the
// Function Info window with the values its arguments accept, and the
// builtins' priorities.

#include "qorsdl/src/editor/script_panel/script_panel.h"

#include "qor/script/builtin_table.h"
#include "qor/things/thing_db.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/core/panel_windows.h"
#include "qorsdl/src/editor/script_panel/builtin_list.h"
#include "qorsdl/src/editor/script_panel/script_drawing.h"
#include "qorsdl/src/imgui_host/panel_helpers.h"
#include "qorsdl/src/imgui_host/theme.h"
#include "script/builtin_reference.h"
#include "script/disassembly.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qorsdl {
namespace {

unsigned clampBuiltin(std::int32_t n) {
    return static_cast<unsigned>(std::clamp(n, 0, 210));
}

std::string lowered(const char* text) {
    return qor::script::asciiLower(text);
}

bool contains(const std::string& name, const std::string& query) {
    return query.empty() || qor::script::asciiLower(name).find(query) != std::string::npos;
}

} // namespace

void ScriptPanel::setBuiltinPriority(std::int32_t builtin, std::int32_t priority) {
    const std::string name(qor::script::builtinAt(clampBuiltin(builtin)).name);
    const std::int32_t p = std::clamp(priority, 0, 3);
    editor::setPriorityEntry(editor.settings.builtinPriority, name, p);
    editor.saveSettings();
    editor.setStatus(name + ": " +
                     (p == editor::PriorityFavourite ? std::string("a favourite")
                                                     : std::string("priority ") + editor::priorityName(p)));
}

void ScriptPanel::insertBuiltin(std::int32_t builtin) {
    const qor::script::Builtin& b = qor::script::builtinAt(clampBuiltin(builtin));
    insertText(std::string(b.name) + (b.arguments.empty() ? "()" : "("));
}

void ScriptPanel::showBuiltinInfo(std::int32_t builtin, bool push) {
    if (!push) {
        infoHistory.clear();
    } else if (functionInfoShown && infoBuiltin != builtin) {
        infoHistory.push_back(infoBuiltin);
        if (infoHistory.size() > 64)
            infoHistory.erase(infoHistory.begin());
    }
    infoBuiltin = builtin;
    functionInfoShown = true;
    functionInfoFocus = true;
}

void ScriptPanel::builtinTooltip(std::int32_t builtin) {
    const unsigned n = clampBuiltin(builtin);
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 30);
    if (editor.imgui && editor.imgui->fixedFont)
        ImGui::PushFont(editor.imgui->fixedFont, 0.0f);
    ImGui::TextUnformatted(editor::builtinPrototype(n).c_str());
    if (editor.imgui && editor.imgui->fixedFont)
        ImGui::PopFont();
    if (const qor::script::BuiltinDoc* doc = qor::script::builtinDoc(n)) {
        ImGui::Spacing();
        ImGui::TextUnformatted(doc->shortText.c_str());
        ImGui::Spacing();
        ImGui::Text("%s, builtin %u. %s", doc->category.c_str(), n, editor::stockUsageText(*doc, false).c_str());
    }
    ImGui::TextUnformatted("Click: insert at the caret. Right-click: Function Info, priority.");
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

void ScriptPanel::builtinMenu(std::int32_t builtin) {
    const unsigned n = clampBuiltin(builtin);
    const std::string name(qor::script::builtinAt(n).name);
    ImGui::TextUnformatted(editor::builtinPrototype(n).c_str());
    ImGui::Separator();
    if (ImGui::MenuItem("Function Info"))
        showBuiltinInfo(builtin, false);
    editor::hoverTooltip(
        "The full description: parameters, return value, edge cases, related builtins and an example.");
    if (ImGui::MenuItem("Insert", nullptr, false, !readOnlyReason()))
        insertBuiltin(builtin);
    if (ImGui::MenuItem("Copy Name"))
        ImGui::SetClipboardText(name.c_str());
    ImGui::Separator();
    const std::int32_t current = editor::builtinPriority(editor.settings.builtinPriority, name);
    if (current == editor::PriorityFavourite) {
        if (ImGui::MenuItem("Remove from Favourites"))
            setBuiltinPriority(builtin, editor::PriorityNormal);
    } else if (ImGui::MenuItem("Add to Favourites")) {
        setBuiltinPriority(builtin, editor::PriorityFavourite);
    }
    if (ImGui::BeginMenu("Priority")) {
        for (const std::int32_t p : {3, 2, 1, 0})
            if (ImGui::MenuItem(editor::priorityName(p), nullptr, current == p))
                setBuiltinPriority(builtin, p);
        ImGui::Separator();
        ImGui::TextUnformatted("Sort the list by Priority: favourites first, low last.");
        ImGui::EndMenu();
    }
}

void ScriptPanel::referenceWindow() {
    editor::PanelWindows windows(editor);
    ImGui::SetNextWindowSize(ImVec2(320, 420), ImGuiCond_FirstUseEver);
    if (!windows.begin("Script Reference", &referenceShown)) {
        windows.end();
        return;
    }
    ImGui::SetNextItemWidth(-1);
    ImGui::InputTextWithHint("##refsearch", "Search", referenceSearch.data(), referenceSearch.size());
    const std::string query = lowered(referenceSearch.data());
    if (ImGui::BeginTabBar("##ref")) {
        if (ImGui::BeginTabItem("Builtins")) {
            builtinList(query);
            ImGui::EndTabItem();
        }
        const auto goTo = [this](std::uint32_t line, std::uint32_t column) {
            revealSource(static_cast<std::int32_t>(std::min<std::uint32_t>(line, 1u << 30)),
                         static_cast<std::int32_t>(std::min<std::uint32_t>(column, 1u << 30)));
        };
        if (ImGui::BeginTabItem("Functions")) {
            if (!navigation) {
                ImGui::TextUnformatted("Compile the script for its functions.");
            } else if (ImGui::BeginChild("##fns")) {
                for (const auto& f : navigation->functions) {
                    if (!contains(f.name, query))
                        continue;
                    const std::string label =
                        std::string(qor::script::typeName(static_cast<qor::script::Type>(f.returns))) + " " + f.name +
                        "##f" + std::to_string(f.index);
                    if (ImGui::Selectable(label.c_str()))
                        goTo(f.line, f.column);
                    if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal))
                        ImGui::SetTooltip("line %u, function %u", f.line, f.index);
                }
            }
            if (navigation)
                ImGui::EndChild();
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Disassembly")) {
            const std::int32_t shown = disassemblyFunction();
            if (shown < 0) {
                ImGui::TextUnformatted("Compile the script and put the caret in a function.");
            } else {
                const std::string& name = lastCheck.program->functions[static_cast<std::size_t>(shown)].name;
                ImGui::Text("%s (function %d)", name.c_str(), shown);
                if (ImGui::BeginChild("##disasm", ImVec2(0, 0), ImGuiChildFlags_Borders,
                                      ImGuiWindowFlags_HorizontalScrollbar)) {
                    if (editor.imgui && editor.imgui->fixedFont)
                        ImGui::PushFont(editor.imgui->fixedFont, 0.0f);
                    const std::string text =
                        qor::script::disassemble(*lastCheck.program, static_cast<std::size_t>(shown));
                    ImGui::TextUnformatted(text.c_str());
                    if (editor.imgui && editor.imgui->fixedFont)
                        ImGui::PopFont();
                }
                ImGui::EndChild();
            }
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Globals")) {
            if (!navigation) {
                ImGui::TextUnformatted("Compile the script for its globals.");
            } else if (ImGui::BeginChild("##globals")) {
                for (const ReferenceRow& row : globalRows(query))
                    if (ImGui::Selectable(row.label.c_str()))
                        goTo(row.line, row.column);
            }
            if (navigation)
                ImGui::EndChild();
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    windows.end();
}

std::vector<ScriptPanel::ReferenceRow> ScriptPanel::globalRows(const std::string& query) const {
    std::vector<ReferenceRow> rows;
    if (!navigation)
        return rows;
    const auto add = [&](const qor::script::VariableDebugInfo& v, const char* between, const char* id,
                         std::size_t index) {
        rows.push_back({std::string(qor::script::typeName(static_cast<qor::script::Type>(v.type))) +
                            (v.size > 1 ? "[" + std::to_string(v.size) + "]" : std::string()) + between + v.name + id +
                            std::to_string(index),
                        v.line, v.column});
    };
    // Globals 0 to 3 are the compiler's own.
    for (std::size_t i = 4; i < navigation->globals.size(); ++i)
        if (contains(navigation->globals[i].name, query))
            add(navigation->globals[i], " ", "##g", i);
    for (std::size_t i = 0; i < navigation->objectVars.size(); ++i) {
        const auto& v = navigation->objectVars[i];
        if (!v.name.empty() && contains(v.name, query))
            add(v, " object.", "##o", i);
    }
    return rows;
}

// The function of the last check's program that the caret's line is in:
// the last to start at or before it; -1 when there is none to show.
std::int32_t ScriptPanel::disassemblyFunction() const {
    if (!navigation || navigation->functions.empty() || !hasLastCheck || !checked || !lastCheck.program)
        return -1;
    const auto line = static_cast<std::uint32_t>(source.cursorPos().line + 1);
    const qor::script::FunctionDebugInfo* found = nullptr;
    for (const auto& f : navigation->functions)
        if (f.line <= line && (!found || f.line > found->line))
            found = &f;
    if (!found || found->index >= lastCheck.program->functions.size())
        return -1;
    return static_cast<std::int32_t>(found->index);
}

void ScriptPanel::builtinList(const std::string& query) {
    qor::mapedit::EditorSettings& s = editor.settings;
    ImGui::TextUnformatted("Sort");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(std::min(ImGui::GetContentRegionAvail().x * 0.5f, ImGui::GetFontSize() * 9.5f));
    const std::int32_t sort = std::clamp(s.builtinSort, 0, 4);
    if (ImGui::BeginCombo("##bsort", editor::builtinSortName(sort))) {
        for (std::int32_t i = 0; i < 5; ++i)
            if (ImGui::Selectable(editor::builtinSortName(i), i == sort)) {
                s.builtinSort = i;
                editor.saveSettings();
            }
        ImGui::EndCombo();
    }
    editor::hoverTooltip(
        "Priority: favourites first, then high, normal and low, each by name (right-click a builtin "
        "to set its priority). Use in stock maps: the most called first.");
    ImGui::SameLine();
    if (ImGui::Checkbox("Favourites only", &s.builtinFavouritesOnly))
        editor.saveSettings();
    const std::vector<std::int32_t> shown =
        editor::filterBuiltins(editor::builtinRows(), s.builtinPriority, sort, s.builtinFavouritesOnly, query);
    if (shown.empty()) {
        ImGui::TextUnformatted(s.builtinFavouritesOnly ? "No favourites here: right-click a builtin, Add to Favourites."
                                                       : "No builtin matches.");
        return;
    }
    if (!ImGui::BeginChild("##builtins")) {
        ImGui::EndChild();
        return;
    }
    if (editor.imgui && editor.imgui->fixedFont)
        ImGui::PushFont(editor.imgui->fixedFont, 0.0f);
    const auto& rows = editor::builtinRows();
    const std::string* category = nullptr;
    for (const std::int32_t n : shown) {
        const editor::BuiltinRow& row = rows[static_cast<std::size_t>(n)];
        if (sort == editor::SortCategory && (!category || *category != row.category)) {
            ImGui::SeparatorText(row.category.empty() ? "(none)" : row.category.c_str());
            category = &row.category;
        }
        const std::int32_t priority = editor::builtinPriority(s.builtinPriority, row.name);
        const std::string label = "  " + editor::builtinPrototype(static_cast<unsigned>(n)) + "##b" + std::to_string(n);
        if (priority == editor::PriorityLow)
            ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const bool clicked = ImGui::Selectable(label.c_str());
        if (priority == editor::PriorityLow)
            ImGui::PopStyleColor();
        const float h = ImGui::GetItemRectSize().y;
        const ImU32 star = ImGui::ColorConvertFloat4ToU32(editor::themeColor(editor::palette().colours[10]));
        const ImVec2 centre(at.x + ImGui::CalcTextSize(" ").x, at.y + h * 0.5f);
        if (priority == editor::PriorityFavourite)
            editor::drawStar(ImGui::GetWindowDrawList(), star, true, centre, h * 0.4f);
        else if (priority == editor::PriorityHigh)
            editor::drawStar(ImGui::GetWindowDrawList(), star, false, centre, h * 0.34f);
        if (clicked)
            insertBuiltin(n);
        const std::string popup = "##menu" + std::to_string(n);
        if (menuRequested && menuBuiltin == n) {
            menuRequested = false;
            ImGui::OpenPopup(popup.c_str());
        }
        if (ImGui::IsItemClicked(ImGuiMouseButton_Right))
            ImGui::OpenPopup(popup.c_str());
        const bool menuOpen = ImGui::IsPopupOpen(popup.c_str());
        if (!menuOpen && ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal))
            builtinTooltip(n);
        if (ImGui::BeginPopup(popup.c_str())) {
            builtinMenu(n);
            ImGui::EndPopup();
        }
    }
    if (editor.imgui && editor.imgui->fixedFont)
        ImGui::PopFont();
    ImGui::EndChild();
}

void ScriptPanel::functionInfoWindow() {
    const float font = ImGui::GetFontSize();
    const ImGuiViewport* main = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(main->GetCenter(), ImGuiCond_FirstUseEver, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(36 * font, 40 * font), ImGuiCond_FirstUseEver);
    if (functionInfoFocus) {
        functionInfoFocus = false;
        ImGui::SetNextWindowFocus();
    }
    if (!ImGui::Begin("Function Info", &functionInfoShown)) {
        ImGui::End();
        return;
    }
    infoBuiltin = static_cast<std::int32_t>(clampBuiltin(infoBuiltin));
    const unsigned n = static_cast<unsigned>(infoBuiltin);
    const std::string name(qor::script::builtinAt(n).name);
    const qor::script::BuiltinDoc* doc = qor::script::builtinDoc(n);

    ImGui::BeginDisabled(infoHistory.empty());
    if (ImGui::ArrowButton("##back", ImGuiDir_Left) && !infoHistory.empty()) {
        infoBuiltin = infoHistory.back();
        infoHistory.pop_back();
    }
    ImGui::EndDisabled();
    editor::hoverTooltip("Back to the builtin shown before.",
                         ImGuiHoveredFlags_DelayNormal | ImGuiHoveredFlags_AllowWhenDisabled);
    ImGui::SameLine();
    const std::int32_t priority = editor::builtinPriority(editor.settings.builtinPriority, name);
    const float frame = ImGui::GetFrameHeight();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    if (ImGui::Button("##fav", ImVec2(frame, frame)))
        setBuiltinPriority(infoBuiltin,
                           priority == editor::PriorityFavourite ? editor::PriorityNormal : editor::PriorityFavourite);
    const bool hovered = ImGui::IsItemHovered();
    editor::hoverTooltip(priority == editor::PriorityFavourite ? "A favourite: click to take it out of the favourites."
                                                               : "Add to the favourites.");
    const ImVec2 centre(at.x + frame * 0.5f, at.y + frame * 0.5f);
    if (priority == editor::PriorityFavourite)
        editor::drawStar(ImGui::GetWindowDrawList(),
                         ImGui::ColorConvertFloat4ToU32(editor::themeColor(editor::palette().colours[10])), true,
                         centre, frame * 0.36f);
    else
        editor::drawStar(ImGui::GetWindowDrawList(),
                         ImGui::GetColorU32(hovered ? ImGuiCol_Text : ImGuiCol_TextDisabled), false, centre,
                         frame * 0.36f);
    ImGui::SameLine();
    ImGui::PushFont(nullptr, ImGui::GetStyle().FontSizeBase * 1.3f);
    ImGui::TextUnformatted(name.c_str());
    ImGui::PopFont();
    ImGui::SameLine();
    const float comboWidth = 7.5f * font;
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - comboWidth));
    ImGui::SetNextItemWidth(comboWidth);
    if (ImGui::BeginCombo("##prio", editor::priorityName(priority))) {
        for (const std::int32_t p : {3, 2, 1, 0})
            if (ImGui::Selectable(editor::priorityName(p), p == priority))
                setBuiltinPriority(infoBuiltin, p);
        ImGui::EndCombo();
    }
    editor::hoverTooltip("Its priority: sort Script Reference's Builtins by Priority for the favourites first.");

    const std::string prototype = editor::builtinPrototype(n);
    if (editor.imgui && editor.imgui->fixedFont)
        ImGui::PushFont(editor.imgui->fixedFont, 0.0f);
    ImGui::TextUnformatted(prototype.c_str());
    if (editor.imgui && editor.imgui->fixedFont)
        ImGui::PopFont();
    ImGui::SameLine();
    if (ImGui::Button("Copy"))
        ImGui::SetClipboardText(prototype.c_str());
    editor::hoverTooltip("Copy the prototype.");
    std::string line = doc ? doc->category + ", builtin " : std::string("builtin ");
    line += std::to_string(n);
    if (const auto placeholder = qor::script::placeholderBuiltinName(n))
        line += " (the community tools' " + std::string(*placeholder) + ")";
    ImGui::TextUnformatted(line.c_str());
    if (doc && !valueGroups(infoBuiltin).empty()) {
        ImGui::SameLine();
        if (ImGui::Button("Values"))
            scrollToValues = 3;
        editor::hoverTooltip(
            "Go to the list of every value its parameters accept (also offered as you type the "
            "argument, or with Ctrl+Space).");
    }
    if (!doc) {
        ImGui::Separator();
        ImGui::TextUnformatted("No description for this builtin yet.");
        ImGui::End();
        return;
    }
    ImGui::Separator();
    const ImVec4 heading = editor::themeColor(editor::palette().colours[6]);
    if (ImGui::BeginChild(("##infobody" + std::to_string(n)).c_str())) {
        ImGui::TextWrapped("%s", doc->shortText.c_str());
        ImGui::SeparatorText("Description");
        editor::drawDocText(doc->description);
        ImGui::SeparatorText("Parameters");
        if (doc->params.empty())
            ImGui::TextUnformatted("None.");
        for (const auto& p : doc->params) {
            if (editor.imgui && editor.imgui->fixedFont)
                ImGui::PushFont(editor.imgui->fixedFont, 0.0f);
            ImGui::TextColored(heading, "%s %s", p.type.c_str(), p.name.c_str());
            if (editor.imgui && editor.imgui->fixedFont)
                ImGui::PopFont();
            ImGui::Indent();
            editor::drawDocText(p.text);
            ImGui::Unindent();
        }
        valuesSection(infoBuiltin);
        ImGui::SeparatorText("Returns");
        editor::drawDocText(doc->returns);
        if (!doc->edge.empty()) {
            ImGui::SeparatorText("Edge cases");
            editor::drawDocText(doc->edge);
        }
        if (!doc->related.empty()) {
            ImGui::SeparatorText("Related");
            const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
            bool first = true;
            for (const std::string& other : doc->related) {
                const std::string label = other + "##rel";
                const float width = ImGui::CalcTextSize(other.c_str()).x + ImGui::GetStyle().FramePadding.x * 2;
                if (!first) {
                    ImGui::SameLine();
                    if (ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + width > right)
                        ImGui::NewLine();
                }
                first = false;
                const auto index = qor::script::builtinIndex(other);
                if (ImGui::Button(label.c_str()) && index)
                    showBuiltinInfo(static_cast<std::int32_t>(*index), true);
                if (index && ImGui::IsItemHovered(ImGuiHoveredFlags_DelayShort))
                    builtinTooltip(static_cast<std::int32_t>(*index));
            }
        }
        ImGui::SeparatorText("Example");
        ImGui::BeginDisabled(readOnlyReason().has_value());
        if (ImGui::Button("Insert at Cursor"))
            insertText(doc->example + "\n");
        ImGui::EndDisabled();
        editor::hoverTooltip("Type the example into the Script panel at the caret.");
        ImGui::SameLine();
        if (ImGui::Button("Copy Example"))
            ImGui::SetClipboardText(doc->example.c_str());
        const auto lines = static_cast<float>(std::count(doc->example.begin(), doc->example.end(), '\n') + 1);
        const ImGuiStyle& style = ImGui::GetStyle();
        const float height =
            lines * ImGui::GetTextLineHeightWithSpacing() + style.WindowPadding.y * 2 + style.ScrollbarSize;
        if (ImGui::BeginChild("##example", ImVec2(0, height), ImGuiChildFlags_Borders,
                              ImGuiWindowFlags_HorizontalScrollbar)) {
            if (editor.imgui && editor.imgui->fixedFont)
                ImGui::PushFont(editor.imgui->fixedFont, 0.0f);
            ImGui::TextUnformatted(doc->example.c_str());
            if (editor.imgui && editor.imgui->fixedFont)
                ImGui::PopFont();
        }
        ImGui::EndChild();
        ImGui::SeparatorText("In the stock maps");
        ImGui::TextWrapped("%s", editor::stockUsageText(*doc, true).c_str());
    }
    ImGui::EndChild();
    ImGui::End();
}

std::vector<std::pair<qor::script::RefKind, std::string>> ScriptPanel::valueGroups(std::int32_t builtin) const {
    const unsigned n = clampBuiltin(builtin);
    const qor::script::BuiltinDoc* doc = qor::script::builtinDoc(n);
    std::vector<std::pair<qor::script::RefKind, std::string>> groups;
    const std::size_t count = qor::script::builtinAt(n).arguments.size();
    for (std::size_t i = 0; i < count; ++i) {
        const auto kind = qor::script::argumentRefKind(n, i);
        if (!kind)
            continue;
        const std::string label = doc && i < doc->params.size() && !doc->params[i].name.empty()
                                      ? doc->params[i].name
                                      : "argument " + std::to_string(i + 1);
        const auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == *kind; });
        if (it == groups.end())
            groups.emplace_back(*kind, label);
        else
            it->second += ", " + label;
    }
    return groups;
}

void ScriptPanel::valuesSection(std::int32_t builtin) {
    const auto groups = valueGroups(builtin);
    if (groups.empty())
        return;
    if (builtin != valuesBuiltin) {
        valuesBuiltin = builtin;
        valuesSearch.fill('\0');
        pickedValue.clear();
    }
    ImGui::SeparatorText("Values");
    if (scrollToValues > 0) {
        --scrollToValues;
        ImGui::SetScrollHereY(0.0f);
    }
    const bool mapKinds =
        std::any_of(groups.begin(), groups.end(), [](const auto& g) { return qor::script::isMapElementKind(g.first); });
    ImGui::TextWrapped(
        "Every value it accepts (the game's own data%s). Double-click one, or pick it and Insert at "
        "Cursor.",
        mapKinds ? " and this map's names" : "");
    const float font = ImGui::GetFontSize();
    ImGui::SetNextItemWidth(std::min(ImGui::GetContentRegionAvail().x, 16 * font));
    ImGui::InputTextWithHint("##valsearch", "Search values and notes", valuesSearch.data(), valuesSearch.size());
    ImGui::SameLine();
    const bool locked = readOnlyReason().has_value();
    ImGui::BeginDisabled(locked || pickedValue.empty());
    if (ImGui::Button("Insert at Cursor"))
        insertValue(pickedKind, pickedValue);
    ImGui::EndDisabled();
    editor::hoverTooltip(
        "Type the picked value into the Script panel at the caret: into the string the caret is in "
        "when it takes these values, else in quotes.",
        ImGuiHoveredFlags_DelayNormal | ImGuiHoveredFlags_AllowWhenDisabled);
    ImGui::SameLine();
    ImGui::BeginDisabled(pickedValue.empty());
    if (ImGui::Button("Copy##value"))
        ImGui::SetClipboardText(pickedValue.c_str());
    ImGui::EndDisabled();
    editor::hoverTooltip("Copy the picked value.", ImGuiHoveredFlags_DelayNormal | ImGuiHoveredFlags_AllowWhenDisabled);
    const qor::script::NameLists& sets = valueSets();
    const ImVec4 heading = editor::themeColor(editor::palette().colours[6]);
    for (const auto& [kind, label] : groups) {
        ImGui::Separator();
        if (editor.imgui && editor.imgui->fixedFont)
            ImGui::PushFont(editor.imgui->fixedFont, 0.0f);
        ImGui::TextColored(heading, "%s", label.c_str());
        if (editor.imgui && editor.imgui->fixedFont)
            ImGui::PopFont();
        ImGui::SameLine();
        ImGui::TextUnformatted(std::string(qor::script::refListTitle(kind)).c_str());
        const auto list = qor::script::listOf(sets, kind);
        if (!list || list->entries.empty()) {
            ImGui::TextUnformatted(qor::script::isMapElementKind(kind)
                                       ? "None on this map yet."
                                       : "Not available: the game's data isn't loaded.");
            continue;
        }
        const std::vector<std::size_t> shown =
            qor::script::completionMatches(*list, valuesSearch.data(), std::numeric_limits<std::size_t>::max());
        ImGui::Text(" %zu of %zu", shown.size(), list->entries.size());
        const bool thumbs = kind == 2 || kind == 12;
        const float rowHeight = thumbs ? std::floor(font * 1.7f) : font;
        const ImGuiStyle& style = ImGui::GetStyle();
        const float visible = static_cast<float>(std::clamp<std::size_t>(shown.size(), 1, 12));
        const float height = visible * (rowHeight + style.ItemSpacing.y) + style.FramePadding.y * 2;
        if (!ImGui::BeginListBox(("##values" + std::to_string(kind)).c_str(), ImVec2(-1, height)))
            continue;
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(shown.size()), rowHeight + style.ItemSpacing.y);
        while (clipper.Step())
            for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) {
                const auto& entry = list->entries[shown[static_cast<std::size_t>(r)]];
                ImGui::PushID(r);
                const bool selected = pickedKind == kind && pickedValue == entry.name;
                if (valueRow(entry, selected, thumbs, rowHeight, ImGuiSelectableFlags_AllowDoubleClick)) {
                    pickedValue = entry.name;
                    pickedKind = kind;
                    if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && !readOnlyReason())
                        insertValue(kind, entry.name);
                }
                ImGui::PopID();
            }
        ImGui::EndListBox();
    }
}

bool ScriptPanel::drawValueThumbnail(ImDrawList*, const qor::script::ValueSet::Entry& entry, const ImVec2& pos,
                                     float size) {
    const qor::things::ThingDb* things = editor.context.things;
    if (!things || entry.value < 0 || static_cast<std::size_t>(entry.value) >= things->types.size() ||
        !editor.objectTools)
        return false;
    // The object tools draw at the cursor, as an item of the row.
    ImGui::SetCursorScreenPos(pos);
    return editor.objectTools->typeIcon(editor, things->types[static_cast<std::size_t>(entry.value)].name, size);
}

bool ScriptPanel::valueRow(const qor::script::ValueSet::Entry& entry, bool selected, bool thumbs, float height,
                           int selectableFlags) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const bool pressed =
        ImGui::Selectable("##value", selected, selectableFlags | ImGuiSelectableFlags_AllowOverlap, ImVec2(0, height));
    if (!entry.detail.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal))
        ImGui::SetTooltip("%s\n%s", entry.name.c_str(), entry.detail.c_str());
    ImGui::SetCursorScreenPos(at);
    if (thumbs) {
        if (!drawValueThumbnail(ImGui::GetWindowDrawList(), entry, at, height))
            ImGui::Dummy(ImVec2(height, height));
        ImGui::SameLine();
    }
    ImGui::TextUnformatted(entry.name.c_str());
    if (!entry.detail.empty()) {
        ImGui::SameLine();
        ImGui::TextDisabled("%s", entry.detail.c_str());
    }
    return pressed;
}

void ScriptPanel::insertValue(qor::script::RefKind kind, const std::string& value) {
    decompileOnOpen();
    if (const auto reason = readOnlyReason()) {
        editor.setStatus(*reason);
        return;
    }
    if (value.find('\0') != std::string::npos) {
        editor.setStatus("That name holds a zero byte, which no script string can");
        return;
    }
    const std::string text = source.text();
    const auto at =
        qor::script::referenceAt(text, static_cast<std::uint64_t>(source.offsetOf(source.cursorPos())), true);
    if (at && at->kind == kind) {
        putValue(*at, value);
        return;
    }
    qor::script::ArgReference bare;
    insertText(qor::script::completionText(bare, value));
}

// The argument's range replaced by the value, the caret after it and its
// closing quote.
void ScriptPanel::putValue(const qor::script::ArgReference& at, const std::string& value) {
    const std::string text = qor::script::completionText(at, value);
    source.replaceRange(static_cast<std::int64_t>(at.start), static_cast<std::int64_t>(at.end), text);
    std::int64_t after = static_cast<std::int64_t>(at.start + text.size());
    if (at.inLiteral && at.closed)
        ++after;
    source.setCursor(source.positionOf(after), false);
    noteTyping();
    panelShown = true;
}

} // namespace qorsdl
