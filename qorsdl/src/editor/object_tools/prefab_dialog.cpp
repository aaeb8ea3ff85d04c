// Saving the selection as a prefab: the name dialog and the save itself.

#include "qorsdl/src/editor/object_tools/object_tools.h"

#include "mapedit/commands/labels.h"
#include "qor/things/thing_db.h"
#include "qorsdl/src/editor/core/map_editor.h"

#include <imgui.h>

namespace qorsdl {

namespace {

// What a prefab can hold of the selection: polygons are never copied.
std::size_t prefabCount(const qor::mapedit::Selection& s) {
    return s.objects.size() + s.tiles.size() + s.walls.size() + s.waypoints.size();
}

} // namespace

void ObjectTools::savePrefab(const std::string& name) {
    const qor::mapedit::Selection& sel = editor.selection;
    if (prefabCount(sel) == 0) {
        editor.setStatus("Select what the prefab holds first");
        return;
    }
    qor::mapedit::Prefab prefab = qor::mapedit::makePrefab(name, editor.document, sel, true, true, true, true);
    if (saveDir.empty()) {
        prefabs.push_back(std::move(prefab));
        editor.setStatus("Prefab " + name + " kept for this session (no user folder to save it in)");
        return;
    }
    if (!editor.context.things) {
        editor.setStatus("Prefab not saved: no thing database");
        return;
    }
    try {
        const std::filesystem::path path =
            qor::mapedit::savePrefab(saveDir / "prefabs", prefab, *editor.context.things);
        reloadPrefabs();
        editor.setStatus("Saved prefab " + name + " (" +
                         qor::mapedit::countedNoun(prefab.clip.objectCount(), "object", "objects") + ") to " +
                         path.string());
    } catch (const std::exception& e) {
        editor.setStatus(std::string("Prefab not saved: ") + e.what());
    }
}

void ObjectTools::prefabDialog() {
    if (openPrefabDialog) {
        ImGui::OpenPopup("Save Prefab");
        openPrefabDialog = false;
    }
    if (!ImGui::BeginPopupModal("Save Prefab", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    ImGui::Text("%zu selected: they're saved with their places relative to each other,", prefabCount(editor.selection));
    ImGui::TextUnformatted("their links between each other (teleporters, elevators, movers, waypoints) kept.");
    if (ImGui::IsWindowAppearing())
        ImGui::SetKeyboardFocusHere();
    ImGui::InputTextWithHint("##prefab", "name", prefabName.data(), prefabName.size());
    const bool named = prefabName[0] != 0;
    ImGui::BeginDisabled(!named);
    const bool save = ImGui::Button("Save");
    ImGui::EndDisabled();
    if ((save || ImGui::IsKeyPressed(ImGuiKey_Enter, true) || ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, true)) &&
        named) {
        savePrefab(prefabName.data());
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGuiKey_Escape, false))
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

} // namespace qorsdl
