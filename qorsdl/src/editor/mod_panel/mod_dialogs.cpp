// The panel's modal dialogs: New Mod, Open Mod, Close Mod?, and the Mod
// File and Delete? dialogs of the Mod Files window.

#include "qorsdl/src/editor/mod_panel/mod_panel.h"

#include "mapedit/mod_access/mod_file_name.h"
#include "mapedit/mod_model/mod_id.h"
#include "modes/mods/manifest.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <system_error>

namespace qorsdl {

namespace {

constexpr std::size_t newIdBytes = 24;

int noBlanks(ImGuiInputTextCallbackData* data) {
    return data->EventChar == ' ' || data->EventChar == '\t' ? 1 : 0;
}

bool somethingAt(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    return !ec && status.type() != std::filesystem::file_type::not_found;
}

} // namespace

void ModPanel::dialogs() {
    if (newModRequested) {
        newModRequested = false;
        newModIdTyped = false;
        ImGui::OpenPopup("New Mod");
    }
    if (openModRequested) {
        openModRequested = false;
        ImGui::OpenPopup("Open Mod");
    }
    if (closeModRequested) {
        closeModRequested = false;
        ImGui::OpenPopup("Close Mod?");
    }
    if (fileDialogRequested) {
        fileDialogRequested = false;
        ImGui::OpenPopup("Mod File");
    }
    if (!deleteTarget.empty() && !ImGui::IsPopupOpen("Delete?##mod"))
        ImGui::OpenPopup("Delete?##mod");
    newModDialog();
    openModDialog();
    closeModDialog();
    fileNameDialog();
    deleteDialog();
}

void ModPanel::newModDialog() {
    if (!ImGui::BeginPopupModal("New Mod", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    const float s = scale();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 420 * s);
    ImGui::TextWrapped(
        "A new mod in %s, from the template: mode.json, server/main.luau, ui/main.luau and "
        "ui/preview.luau.",
        (modsFolder / newModId.data()).string().c_str());
    ImGui::TextDisabled("%s", modsFolderNote().c_str());
    ImGui::PopTextWrapPos();
    ImGui::SetNextItemWidth(260 * s);
    // The id (and so the folder) follows the name until the user types an
    // id of his own.
    if (ImGui::InputText("Name", newModName.data(), newModName.size()) && !newModIdTyped) {
        const std::string followed = qor::mapedit::modIdFromName(newModName.data(), newIdBytes);
        newModId.fill('\0');
        std::memcpy(newModId.data(), followed.data(), std::min(followed.size(), newModId.size() - 1));
    }
    ImGui::SetNextItemWidth(260 * s);
    if (ImGui::InputText("Id", newModId.data(), newModId.size(), ImGuiInputTextFlags_CallbackCharFilter, noBlanks))
        newModIdTyped = true;
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal))
        ImGui::SetTooltip("Its folder and the mode's key: a-z, 0-9 and _, at most 24.");
    const std::string id = newModId.data();
    bool ok = true;
    const ImVec4 warning = editor::palette()[editor::paletteWarning];
    if (!qor::modes::script::isKey(id) || id.size() > newIdBytes) {
        ImGui::TextColored(warning, "An id is 1-24 of a-z, 0-9 and _.");
        ok = false;
    } else if (somethingAt(modsFolder / id)) {
        ImGui::TextColored(warning, "mods/%s is there already.", id.c_str());
        ok = false;
    }
    ImGui::BeginDisabled(!ok);
    if (ImGui::Button("Create", ImVec2(120 * s, 0))) {
        newMod(id, newModName.data());
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(120 * s, 0)))
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

void ModPanel::openModDialog() {
    const float s = scale();
    ImGui::SetNextWindowSize(ImVec2(480 * s, 360 * s), ImGuiCond_Appearing);
    if (!ImGui::BeginPopupModal("Open Mod"))
        return;
    ImGui::TextDisabled("%s", modsFolder.string().c_str());
    const float buttons = ImGui::GetFrameHeightWithSpacing();
    std::optional<qor::mapedit::ModListEntry> chosen;
    if (ImGui::BeginChild("##mods", ImVec2(0, -buttons), ImGuiChildFlags_Borders)) {
        if (modsList.empty())
            ImGui::TextDisabled("No mods yet: New Mod makes one.");
        for (std::size_t i = 0; i < modsList.size(); ++i) {
            const qor::mapedit::ModListEntry& m = modsList[i];
            ImGui::PushID(static_cast<int>(i));
            std::string line = m.name + "  (" + qor::mapedit::folderName(m.folder) + ")";
            if (m.reference)
                line += "  reference: opens as a copy";
            if (ImGui::Selectable(line.c_str(), false, ImGuiSelectableFlags_AllowDoubleClick) &&
                ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
                chosen = m;
            if (!m.problem.empty()) {
                ImGui::SameLine();
                ImGui::TextColored(editor::palette()[editor::paletteWarning], "(doesn't load)");
                if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal))
                    ImGui::SetTooltip("%s", m.problem.c_str());
            }
            ImGui::PopID();
        }
    }
    ImGui::EndChild();
    if (ImGui::Button("Cancel"))
        ImGui::CloseCurrentPopup();
    ImGui::SameLine();
    ImGui::TextDisabled("Double-click a mod to open it.");
    if (chosen) {
        ImGui::CloseCurrentPopup();
        openListedMod(*chosen);
    }
    ImGui::EndPopup();
}

void ModPanel::closeModDialog() {
    if (!ImGui::BeginPopupModal("Close Mod?", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    ImGui::TextUnformatted("The mod has unsaved changes.");
    const ImVec2 size(100 * scale(), 0);
    int answer = -1; // 0 save, 1 don't save, 2 cancel
    if (ImGui::Button("Save", size))
        answer = 0;
    ImGui::SameLine();
    if (ImGui::Button("Don't Save", size))
        answer = 1;
    ImGui::SameLine();
    if (ImGui::Button("Cancel", size))
        answer = 2;
    if (answer >= 0) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        answerCloseMod(answer);
        return;
    }
    ImGui::EndPopup();
}

void ModPanel::answerCloseMod(int answer) {
    bool proceed = false;
    if (answer == 0) {
        proceed = save();
    } else if (answer == 1) {
        const bool wasSession = sessionMod;
        closeMod();
        sessionModDismissed = wasSession;
        proceed = true;
    }
    std::function<void()> action = std::exchange(guardAction, {});
    std::function<void()> cancel = std::exchange(guardCancel, {});
    const std::function<void()>& chosen = proceed ? action : cancel;
    if (chosen)
        chosen();
}

void ModPanel::fileNameDialog() {
    if (!ImGui::BeginPopupModal("Mod File", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    const float s = scale();
    if (fileDialogKind == "rename")
        ImGui::Text("Rename %s to:", selectedFile.c_str());
    else if (fileDialogKind == "new")
        ImGui::TextUnformatted("A new file ('/' separated, inside the mod):");
    else
        ImGui::TextUnformatted("A new folder:");
    if (ImGui::IsWindowAppearing())
        ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(320 * s);
    const bool entered = ImGui::InputText("##filename", fileNameBuffer.data(), fileNameBuffer.size(),
                                          ImGuiInputTextFlags_EnterReturnsTrue);
    const bool valid = qor::mapedit::isModFileName(fileNameBuffer.data());
    if (!valid)
        ImGui::TextColored(editor::palette()[editor::paletteWarning],
                           "Parts '/' separated, none empty, \"..\" or with < > : \" \\ | ? *");
    ImGui::BeginDisabled(!valid);
    const bool ok = ImGui::Button("OK", ImVec2(120 * s, 0));
    ImGui::EndDisabled();
    ImGui::SameLine();
    const bool cancel = ImGui::Button("Cancel", ImVec2(120 * s, 0));
    if ((ok || entered) && valid) {
        ImGui::CloseCurrentPopup();
        confirmFileName();
    } else if (cancel) {
        ImGui::CloseCurrentPopup();
        fileDialogKind.clear();
    }
    ImGui::EndPopup();
}

void ModPanel::deleteDialog() {
    if (!ImGui::BeginPopupModal("Delete?##mod", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    if (deleteTarget.empty()) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    bool folder = false;
    for (const qor::mapedit::ModFileEntry& f : files)
        if (f.name == deleteTarget && f.folder)
            folder = true;
    ImGui::Text("Delete %s%s? This can't be undone.", deleteTarget.c_str(), folder ? " and everything in it" : "");
    const ImVec2 size(120 * scale(), 0);
    if (ImGui::Button("Delete", size)) {
        ImGui::CloseCurrentPopup();
        confirmDelete();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel", size)) {
        deleteTarget.clear();
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

} // namespace qorsdl
