// The Mod Files window: the open mod's tree, its buttons, and what its
// Mod File and Delete? dialogs do once confirmed; opening a file in a tab.

#include "qorsdl/src/editor/mod_panel/mod_panel.h"

#include "mapedit/mod_access/mod_file_name.h"
#include "mapedit/mod_model/mod_file_ops.h"
#include "qor/json/json_writer.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/core/panel_windows.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>

namespace qorsdl {

namespace {

bool atOrBelow(const std::string& name, const std::string& top) {
    return name == top || (name.size() > top.size() && name.starts_with(top) && name[top.size()] == '/');
}

std::size_t depthOf(const std::string& parent) {
    return parent.empty() ? 0 : static_cast<std::size_t>(std::count(parent.begin(), parent.end(), '/')) + 1;
}

} // namespace

void ModPanel::refreshFiles() {
    files = mod ? qor::mapedit::listModFiles(mod->folder) : std::vector<qor::mapedit::ModFileEntry>{};
}

std::vector<std::string> ModPanel::carriedFiles(const std::string& name) const {
    std::vector<std::string> out;
    for (const qor::mapedit::ModFileEntry& f : files)
        if (!f.folder && atOrBelow(f.name, name) && sessionFileState(f.name))
            out.push_back(f.name);
    return out;
}

void ModPanel::askFileName(const std::string& kind) {
    fileDialogKind = kind;
    fileDialogRequested = true;
    const std::size_t slash = selectedFile.rfind('/');
    const std::string prefix = slash == std::string::npos ? std::string() : selectedFile.substr(0, slash + 1);
    std::string proposal;
    if (kind == "rename")
        proposal = selectedFile;
    else if (kind == "new")
        proposal = (prefix.empty() ? std::string("server/") : prefix) + "new.luau";
    else
        proposal = prefix + "folder";
    const std::size_t n = std::min(proposal.size(), fileNameBuffer.size() - 1);
    std::memcpy(fileNameBuffer.data(), proposal.data(), n);
    fileNameBuffer[n] = '\0';
}

void ModPanel::renameTabs(const std::string& from, const std::string& to) {
    for (auto& tab : tabs)
        if (atOrBelow(tab->name, from))
            tab->name = to + tab->name.substr(from.size());
}

void ModPanel::confirmFileName() {
    const std::string name = fileNameBuffer.data();
    std::string error;
    if (!mod) {
        fileDialogKind.clear();
        return;
    }
    if (!qor::mapedit::isModFileName(name)) {
        // The dialog keeps OK off for such a name; a name that gets here
        // by another road moves nothing.
        editor.problemText = "\"" + name + "\" isn't a path inside the mod";
    } else if (fileDialogKind == "new") {
        const std::string content = name.ends_with(".luau") ? "-- " + name + "\nreturn {}\n" : std::string();
        if (qor::mapedit::createFileInMod(*mod, name, content, error)) {
            if (sessionMod)
                sendToSession(name, content);
            openFile(name);
        } else {
            editor.problemText = error;
        }
    } else if (fileDialogKind == "folder") {
        if (!qor::mapedit::createFolderInMod(*mod, name, error))
            editor.problemText = error;
    } else if (fileDialogKind == "rename") {
        const std::string from = selectedFile;
        const std::vector<std::string> carried = carriedFiles(from);
        const std::string keptDescription = qor::json::write(mod->document);
        if (!qor::mapedit::moveInMod(*mod, from, name, error)) {
            editor.problemText = error;
        } else {
            if (sessionMod) {
                for (const std::string& old : carried) {
                    const std::string moved = name + old.substr(from.size());
                    if (const std::optional<std::string> text = qor::mapedit::readFileInMod(*mod, moved))
                        sendToSession(moved, *text);
                    sendToSession(old, std::nullopt);
                    baseRevisions.erase(old);
                }
                const std::string now = qor::json::write(mod->document);
                if (now != keptDescription)
                    sendToSession("mode.json", now);
            }
            renameTabs(from, name);
            const qor::mapedit::ModeDescription updated(mod->document);
            description.server = baseline.server = updated.server;
            description.ui = baseline.ui = updated.ui;
            selectedFile = name;
        }
    }
    fileDialogKind.clear();
    refreshFiles();
    requestAnalysis();
}

void ModPanel::confirmDelete() {
    const std::string target = deleteTarget;
    deleteTarget.clear();
    if (mod && !target.empty()) {
        const std::vector<std::string> carried = carriedFiles(target);
        std::string error;
        if (!qor::mapedit::deleteInMod(*mod, target, error)) {
            editor.problemText = error;
        } else {
            for (const std::string& name : carried) {
                sendToSession(name, std::nullopt);
                baseRevisions.erase(name);
            }
            std::erase_if(tabs, [&](const auto& tab) { return atOrBelow(tab->name, target); });
            currentTab = -1;
            selectTab = -1;
            selectedFile.clear();
        }
    }
    refreshFiles();
    requestAnalysis();
}

void ModPanel::openFile(const std::string& name) {
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i]->name == name) {
            selectTab = static_cast<int>(i);
            codeShown = true;
            return;
        }
    if (name == "mode.json") {
        formShown = true;
        editor::PanelWindows(editor).focus("Mod");
        return;
    }
    std::optional<std::string> text = mod ? qor::mapedit::readFileInMod(*mod, name) : std::nullopt;
    if (!text) {
        editor.setStatus(name + " can't be read (over 1 MB, or not a file)");
        return;
    }
    auto tab = std::make_unique<CodeTab>();
    tab->name = name;
    classify(tab->editor, name);
    tab->editor.setText(*text);
    tab->editor.takeChanged();
    tab->savedText = std::move(*text);
    tabs.push_back(std::move(tab));
    codeShown = true;
    selectTab = static_cast<int>(tabs.size()) - 1;
    requestAnalysis();
}

void ModPanel::filesWindow() {
    editor::PanelWindows windows(editor);
    ImGui::SetNextWindowSize(ImVec2(260 * scale(), 400 * scale()), ImGuiCond_FirstUseEver);
    if (windows.begin("Mod Files", &filesShown)) {
        if (ImGui::SmallButton("New File"))
            askFileName("new");
        ImGui::SameLine();
        if (ImGui::SmallButton("New Folder"))
            askFileName("folder");
        const bool canChange = !selectedFile.empty() && selectedFile != "mode.json";
        ImGui::BeginDisabled(!canChange);
        ImGui::SameLine();
        if (ImGui::SmallButton("Rename"))
            askFileName("rename");
        ImGui::SameLine();
        if (ImGui::SmallButton("Delete"))
            deleteTarget = selectedFile;
        ImGui::EndDisabled();
        ImGui::SameLine();
        if (ImGui::SmallButton("Refresh"))
            refreshFiles();
        ImGui::Separator();

        std::vector<std::string> open;
        const ImGuiTreeNodeFlags base =
            ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_OpenOnDoubleClick | ImGuiTreeNodeFlags_SpanAvailWidth;
        std::string toOpen;
        for (const qor::mapedit::ModFileEntry& f : files) {
            const std::size_t slash = f.name.rfind('/');
            const std::string parent = slash == std::string::npos ? std::string() : f.name.substr(0, slash);
            const std::string leaf = slash == std::string::npos ? f.name : f.name.substr(slash + 1);
            while (!open.empty() && !(parent == open.back() || parent.starts_with(open.back() + "/"))) {
                ImGui::TreePop();
                open.pop_back();
            }
            if (open.size() != depthOf(parent))
                continue;
            ImGui::PushID(f.name.c_str());
            ImGuiTreeNodeFlags flags = base | (f.name == selectedFile ? ImGuiTreeNodeFlags_Selected : 0);
            if (f.folder) {
                ImGui::SetNextItemOpen(true, ImGuiCond_Once);
                const bool nodeOpen = ImGui::TreeNodeEx("##node", flags, "%s", leaf.c_str());
                if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen())
                    selectedFile = f.name;
                if (nodeOpen)
                    open.push_back(f.name);
            } else {
                std::string label = leaf;
                const bool unsaved =
                    std::any_of(tabs.begin(), tabs.end(), [&](const auto& t) { return t->name == f.name && t->dirty; });
                if (unsaved)
                    label += " *";
                bool pending = false;
                if (const std::optional<editor::SessionModFile> s = sessionFileState(f.name);
                    s && s->current != s->published) {
                    pending = true;
                    label += s->published == 0 ? " (new, pending)" : " (pending)";
                }
                if (const std::string holder = fileHolderName(f.name); !holder.empty())
                    label += " [" + holder + "]";
                if (pending)
                    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
                ImGui::TreeNodeEx("##leaf", flags | ImGuiTreeNodeFlags_Leaf | ImGuiTreeNodeFlags_NoTreePushOnOpen, "%s",
                                  label.c_str());
                if (pending)
                    ImGui::PopStyleColor();
                if (ImGui::IsItemClicked())
                    selectedFile = f.name;
                if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
                    toOpen = f.name;
                if (const std::ptrdiff_t errors = fileErrorCount(f.name); errors > 0) {
                    ImGui::SameLine();
                    ImGui::TextColored(editor::palette()[editor::paletteError], "(%td)", errors);
                }
            }
            ImGui::PopID();
        }
        while (!open.empty()) {
            ImGui::TreePop();
            open.pop_back();
        }
        if (const editor::ModSessionLink* link = session(); sessionMod && link && link->carriesMod())
            for (const auto& [name, s] : link->modFiles())
                if (s.current == 0 && s.published != 0)
                    ImGui::TextDisabled("%s (deleted, pending)", name.c_str());
        if (!toOpen.empty())
            openFile(toOpen);
    }
    windows.end();
}

} // namespace qorsdl
