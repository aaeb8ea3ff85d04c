// The User Categories section: the import of another categories.xml and the
// panel that adds, changes and deletes categories and their rules.

#include "qorsdl/src/editor/object_tools/object_tools.h"

#include "mapedit/commands/labels.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/imgui_host/panel_helpers.h"

#include <imgui.h>

#include <array>
#include <cstdio>
#include <optional>

namespace qorsdl {

namespace {

constexpr const char* ruleKinds[] = {"NAME_BEGIN", "NAME_ENDING",  "NAME_CONTAIN",
                                     "NAME_EQUAL", "OBJECT_CLASS", "ANYTHING"};

template <std::size_t N>
std::array<char, N> bufferOf(const std::string& text) {
    std::array<char, N> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%s", text.c_str());
    return buffer;
}

} // namespace

std::array<char, 260> ObjectTools::categoryImportPath{};

void ObjectTools::drawCategoriesSection() {
    const float s = uiScale();
    ImGui::TextWrapped(
        "Your categories come from categories.xml in the user folder (the old community editor's "
        "format: <Category Name=\"..\"> with <Include Rule=\"NAME_BEGIN\">Tree</Include> and Exclude "
        "lines; rules OBJECT_CLASS, NAME_BEGIN, NAME_ENDING, NAME_CONTAIN, NAME_EQUAL, ANYTHING).");
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - 90 * s);
    ImGui::InputTextWithHint("##catpath", "path to a categories.xml", categoryImportPath.data(),
                             categoryImportPath.size());
    ImGui::SameLine();
    if (ImGui::Button("Import") && categoryImportPath[0] != 0)
        runStep(editor, std::string("categories:") + categoryImportPath.data());
    if (ImGui::Button("Reload"))
        loadCategories();
    ImGui::SameLine();
    ImGui::TextDisabled("%s", qor::mapedit::countedNoun(categories.size(), "category", "categories").c_str());
    drawCategoryEditor();
}

void ObjectTools::drawCategoryEditor() {
    const float s = uiScale();
    bool changed = false;
    ImGui::SeparatorText("Edit categories");
    std::optional<std::size_t> deleteCategory;
    for (std::size_t i = 0; i < categories.size(); ++i) {
        qor::mapedit::Category& category = categories[i];
        ImGui::PushID(static_cast<int>(i));
        const std::size_t count = qor::mapedit::categoryMembers(category, palette).size();
        const bool open =
            ImGui::TreeNodeEx("##cat", ImGuiTreeNodeFlags_SpanAvailWidth | ImGuiTreeNodeFlags_AllowOverlap, "%s  (%zu)",
                              category.name.c_str(), count);
        ImGui::SameLine(std::max(0.0f, ImGui::GetWindowContentRegionMax().x - 120 * s));
        if (ImGui::SmallButton("Show"))
            showFolder("User Categories/" + category.name);
        ImGui::SameLine();
        if (ImGui::SmallButton("Delete"))
            deleteCategory = i;
        if (open) {
            auto name = bufferOf<96>(category.name);
            ImGui::SetNextItemWidth(200 * s);
            // An emptied name is not taken: the field shows the old one again.
            if (ImGui::InputText("Name", name.data(), name.size()) && name[0] != 0)
                category.name = name.data();
            changed |= ImGui::IsItemDeactivatedAfterEdit();
            std::optional<std::size_t> deleteRule;
            for (std::size_t r = 0; r < category.rules.size(); ++r) {
                qor::mapedit::CategoryRule& rule = category.rules[r];
                ImGui::PushID(static_cast<int>(r));
                ImGui::SetNextItemWidth(90 * s);
                if (ImGui::BeginCombo("##inc", rule.include ? "Include" : "Exclude")) {
                    for (const bool include : {true, false})
                        if (ImGui::Selectable(include ? "Include" : "Exclude", rule.include == include)) {
                            rule.include = include;
                            changed = true;
                        }
                    ImGui::EndCombo();
                }
                ImGui::SameLine();
                ImGui::SetNextItemWidth(130 * s);
                if (ImGui::BeginCombo("##kind", rule.kind.c_str())) {
                    for (const char* kind : ruleKinds)
                        if (ImGui::Selectable(kind, rule.kind == kind)) {
                            rule.kind = kind;
                            changed = true;
                        }
                    ImGui::EndCombo();
                }
                if (rule.kind != "ANYTHING") {
                    ImGui::SameLine();
                    ImGui::SetNextItemWidth(160 * s);
                    auto value = bufferOf<128>(rule.value);
                    // Class names join with "+", as the rule reads them.
                    if (ImGui::InputTextWithHint("##pattern",
                                                 rule.kind == "OBJECT_CLASS" ? "MONSTER + ARMOR" : "type name text",
                                                 value.data(), value.size()))
                        rule.value = value.data();
                    changed |= ImGui::IsItemDeactivatedAfterEdit();
                }
                ImGui::SameLine();
                if (ImGui::SmallButton("x"))
                    deleteRule = r;
                ImGui::PopID();
            }
            if (deleteRule) {
                category.rules.erase(category.rules.begin() + static_cast<std::ptrdiff_t>(*deleteRule));
                changed = true;
            }
            if (ImGui::SmallButton("Add Rule")) {
                category.rules.push_back({true, "NAME_CONTAIN", ""});
                changed = true;
            }
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
    if (deleteCategory) {
        categories.erase(categories.begin() + static_cast<std::ptrdiff_t>(*deleteCategory));
        changed = true;
    }
    if (ImGui::Button("New Category")) {
        categories.push_back({uniqueCategoryName("New Category"), {{true, "NAME_CONTAIN", ""}}});
        saveCategories();
    }
    editor::hoverTooltip(
        "A new category in the user folder's categories.xml (right click a thumbnail: Add to Category).");
    if (changed)
        saveCategories();
}

} // namespace qorsdl
