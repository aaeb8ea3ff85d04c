// The Object tool's and the scatter brush's part of the Tool Options
// window.

#include "qorsdl/src/editor/object_tools/object_tools.h"

#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/imgui_host/panel_helpers.h"

#include <imgui.h>

#include <algorithm>
#include <optional>

namespace qorsdl {

bool ObjectTools::addScatterType(const std::string& type) {
    auto& list = scatter.entries;
    if (type.empty() || std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.typeName == type; }))
        return false;
    list.push_back({type, 1.0f});
    return true;
}

std::size_t ObjectTools::addScatterFolder() {
    std::size_t added = 0;
    for (const auto* entry : palette.inFolder(browserFolder, subFolders))
        if (entry->hasImage && addScatterType(entry->name))
            ++added;
    return added;
}

void ObjectTools::drawObjectOptions() {
    const float s = uiScale();
    ImGui::SeparatorText("Object");
    ImGui::RadioButton("Place", &toolMode, 0);
    ImGui::SameLine();
    ImGui::RadioButton("Scatter brush", &toolMode, 1);
    if (toolMode == 1) {
        drawScatterOptions();
    } else {
        if (armedPrefab >= 0 && static_cast<std::size_t>(armedPrefab) < prefabs.size()) {
            ImGui::Text("Placing prefab %s", prefabs[static_cast<std::size_t>(armedPrefab)].name.c_str());
            if (ImGui::SmallButton("Back to the browser's type"))
                armedPrefab = -1;
        } else if (const auto* entry = palette.find(selectedType)) {
            thumbnailImage(entry->typeIndex, 40 * s);
            ImGui::SameLine();
            ImGui::BeginGroup();
            ImGui::TextUnformatted(entry->name.c_str());
            ImGui::TextDisabled("%s", entry->folder.c_str());
            ImGui::EndGroup();
        } else {
            ImGui::TextDisabled("Pick a type in the Content Browser (or drag one onto the map).");
        }
        ImGui::SliderFloat("Facing", &facing, 0, 359, "%.0f deg", ImGuiSliderFlags_AlwaysClamp);
        editor::hoverTooltip(
            "New doors, creatures, NPCs and sentries face this way (0 east, 90 south). Q and E turn "
            "it a step: a door a quarter, a creature an eighth, a sentry 5 degrees. With the Select "
            "tool, Q and E turn the selection.");
        ImGui::Checkbox("Random from the folder", &randomFromFolder);
        editor::hoverTooltip("Each click places a random type from the browser's folder (the old editor's Randomize).");
        ImGui::Checkbox("Right click deletes", &rightClickDeletes);
        editor::hoverTooltip("A right click deletes the object under the mouse (the old editor's place-mode binding).");
        ImGui::TextWrapped(
            "Click to place (again and again: multi-place); Alt+click takes the type under the mouse. "
            "Objects snap as the toolbar's Snap says; doors always snap to the grid, as the old editor "
            "placed them. Each placement is one change.");
    }
    ImGui::SeparatorText("New objects");
    ImGui::TextWrapped(
        "Each is the record the game's own save writes for a thing just made: the type's fresh state "
        "(MonsterCreate's numbers with monster.bin's solo table, a weapon's durability, a plate's "
        "colours...), its next free extent, no script id (the load gives one).");
}

void ObjectTools::drawScatterOptions() {
    const float s = uiScale();
    constexpr ImGuiSliderFlags clamp = ImGuiSliderFlags_AlwaysClamp;
    ImGui::SliderFloat("Radius", &scatter.radius, 23, 460, "%.0f", clamp);
    ImGui::SliderFloat("Density", &scatter.density, 0.05f, 3, "%.2f a tile", clamp);
    editor::hoverTooltip("Objects a dab tries to place per floor tile (46 x 46 diamond) inside the radius.");
    ImGui::SliderFloat("Spacing", &scatter.spacing, 4, 200, "%.0f", clamp);
    editor::hoverTooltip(
        "The least distance between scattered objects, and from objects already on the map (Poisson disc).");
    ImGui::Checkbox("Random facing", &scatter.randomFacing);
    ImGui::SameLine();
    ImGui::Checkbox("Avoid walls", &scatter.avoidWalls);
    ImGui::SameLine();
    ImGui::Checkbox("Only on floor", &scatter.onlyOnFloor);
    ImGui::TextDisabled("The list (a weighted pick each time):");
    std::optional<std::size_t> remove;
    const float square = ImGui::GetFontSize() + 2 * ImGui::GetStyle().FramePadding.y;
    for (std::size_t i = 0; i < scatter.entries.size(); ++i) {
        auto& entry = scatter.entries[i];
        ImGui::PushID(static_cast<int>(i));
        if (const auto* known = palette.find(entry.typeName)) {
            thumbnailImage(known->typeIndex, square);
            ImGui::SameLine();
        }
        ImGui::SetNextItemWidth(70 * s);
        ImGui::DragFloat("##w", &entry.weight, 0.05f, 0, 100, "%.2f", clamp);
        ImGui::SameLine();
        ImGui::TextUnformatted(entry.typeName.c_str());
        ImGui::SameLine();
        if (ImGui::SmallButton("x"))
            remove = i;
        ImGui::PopID();
    }
    if (remove)
        scatter.entries.erase(scatter.entries.begin() + static_cast<std::ptrdiff_t>(*remove));
    ImGui::BeginDisabled(selectedType.empty());
    if (ImGui::Button("Add the Browser's Type"))
        addScatterType(selectedType);
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Add the Folder"))
        addScatterFolder();
    editor::hoverTooltip("Every placeable type of the browser's folder, weight 1 each (trees, rocks, flowers...).");
    ImGui::SameLine();
    if (ImGui::Button("Clear"))
        scatter.entries.clear();
    if (scatter.entries.empty())
        ImGui::TextDisabled("(empty: the browser's type)");
    ImGui::TextWrapped(
        "Drag on the map: one stroke is one change (undo takes it all back). The same stroke places "
        "the same objects every time (seeded by the stroke count, never the clock).");
}

} // namespace qorsdl
