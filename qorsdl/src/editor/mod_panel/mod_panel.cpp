// The panel object: its commands and the Mod menu, the frame's tick, the
// order its windows are drawn in, and what the editor asks of it.

#include "qorsdl/src/editor/mod_panel/mod_panel.h"

#include "mapedit/base/places.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/core/panel_windows.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>

namespace qorsdl {

namespace {

void copyInto(char* buffer, std::size_t size, std::string_view text) {
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

} // namespace

ModPanel::ModPanel(MapEditor& owner, std::filesystem::path folder)
    : editor(owner),
      modsFolder(std::move(folder)),
      modsFolderFromSettings(!owner.settings.modsFolder.empty() &&
                             qor::mapedit::samePlace(modsFolder, owner.settings.modsFolder)) {
    copyInto(newModId.data(), newModId.size(), "my_mode");
    copyInto(newModName.data(), newModName.size(), "My Mode");
}

ModPanel::~ModPanel() {
    dropPreviewTextures();
}

editor::ModSessionLink* ModPanel::session() const {
    return sessionLink ? sessionLink() : nullptr;
}

float ModPanel::scale() const {
    if (editor.imgui && editor.imgui->initialised())
        return editor.imgui->uiScale() * editor.imgui->displayScale();
    return 1.0f;
}

void ModPanel::registerCommands(MapEditor&) {
    const auto add = [this](const char* id, const char* label, const char* menu, std::string hint,
                            std::function<void()> action, std::function<bool()> enabled,
                            std::function<bool()> checked = {}) {
        editor.registry.add(id, label, menu, "", std::move(hint), std::move(action), std::move(enabled),
                            std::move(checked));
    };
    const auto hasFolder = [this] { return !modsFolder.empty(); };
    const auto isOpen = [this] { return modOpen(); };
    add(
        "mod.new", "New Mod...", "Mod",
        "A new mod from the template (mode.json, a server script, a UI script and its preview) in the mods folder "
        "(mods/ beside the program unless --mods-dir names another): playable as soon as it's saved.",
        [this] { newModRequested = true; }, hasFolder);
    add(
        "mod.open", "Open Mod...", "Mod", "A mod in mods/ (a reference mod opens as a copy of its own).",
        [this] {
            modsList = qor::mapedit::listMods(modsFolder);
            openModRequested = true;
        },
        hasFolder);
    add(
        "mod.save", "Save Mod", "Mod",
        "Save the mod's open files and its form (mode.json). A running test of the mod reloads its server scripts, "
        "keeping their state.",
        [this] { save(); }, isOpen);
    add(
        "mod.play", "Play Mod", "Mod",
        "Host the mod here and play it (on its own map, or the open one: the Play Map setting below), as the map's "
        "play-test does.",
        [this] { play(playMap); },
        [this] {
            if (!modOpen() || !editor.context.startPlayTest)
                return false;
            return !inSession() || (sessionMod && editor.context.startPrivateTest);
        });
    add(
        "mod.publish", "Publish Mod", "Mod",
        "(The session's host) Write the session's mod files as they stand now into your mods/ folder: the pending "
        "changes become the mod.",
        [this] {
            if (editor::ModSessionLink* link = session())
                link->publishMod();
        },
        [this] {
            const editor::ModSessionLink* link = session();
            return sessionMod && link && link->role() == 3;
        });
    add(
        "mod.sessionOpen", "Open the Session's Mod", "Mod",
        "The mod the session carries in the Mod windows again (after Close Mod).",
        [this] {
            sessionModDismissed = false;
            dismissedSessionModId.clear();
        },
        [this] {
            const editor::ModSessionLink* link = session();
            return link && link->carriesMod() && !sessionMod;
        });
    add(
        "mod.export", "Export Mod...", "Mod",
        "Write the mod's folder as a zip for someone to unzip into their own mods/ (nothing is uploaded).",
        [this] { askExportTarget(); }, isOpen);
    add(
        "mod.close", "Close Mod", "Mod", "Close the mod's windows (unsaved changes are asked about).",
        [this] {
            guardUnsaved(
                [this] {
                    const bool wasSession = sessionMod;
                    closeMod();
                    sessionModDismissed = wasSession;
                },
                {});
        },
        isOpen);
    add(
        "mod.preview", "Preview UI", "Mod",
        "Run the mod's UI here with no server, fed by ui/preview.luau's test messages.",
        [this] {
            previewShown = true;
            previewFocusFrames = 2;
            reloadPreview();
        },
        [this] { return modOpen() && !description.ui.empty(); });
    add(
        "window.modForm", "Mod", "Window", "Shows or hides the mod's form (mode.json).",
        [this] { formShown = !formShown; }, isOpen, [this] { return formShown; });
    add(
        "window.modFiles", "Mod Files", "Window", "Shows or hides the mod's files.",
        [this] { filesShown = !filesShown; }, isOpen, [this] { return filesShown; });
    add(
        "window.modCode", "Mod Code", "Window", "Shows or hides the mod's open files.",
        [this] { codeShown = !codeShown; }, isOpen, [this] { return codeShown; });
    add(
        "window.modReference", "Mod Reference", "Window", "Shows or hides the server toolbox and the UI API.",
        [this] { referenceShown = !referenceShown; }, {}, [this] { return referenceShown && modOpen(); });
    add(
        "window.modPreview", "Mod Preview", "Window", "Shows or hides the UI preview.",
        [this] { previewShown = !previewShown; }, isOpen, [this] { return previewShown; });
}

void ModPanel::menu() {
    if (modsFolder.empty() || !ImGui::BeginMenu("Mod"))
        return;
    for (const char* id : {"mod.new", "mod.open", "mod.save"})
        editor.commandMenuItem(id);
    if (const editor::ModSessionLink* link = session(); link && link->carriesMod()) {
        editor.commandMenuItem("mod.publish");
        editor.commandMenuItem("mod.sessionOpen");
    }
    ImGui::Separator();
    editor.commandMenuItem("mod.play");
    if (ImGui::BeginMenu("Play Map", modOpen())) {
        if (ImGui::MenuItem("The mode's own", nullptr, playMap.empty()))
            playMap.clear();
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal))
            ImGui::SetTooltip("The map the mode's configure names (Estate when it names none).");
        if (ImGui::MenuItem("The open map", nullptr, playMap == "open"))
            playMap = "open";
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal))
            ImGui::SetTooltip("The map open in the editor, written as Play writes it, whatever map the mode names.");
        ImGui::EndMenu();
    }
    editor.commandMenuItem("mod.preview");
    ImGui::Separator();
    editor.commandMenuItem("mod.export");
    editor.commandMenuItem("mod.close");
    ImGui::Separator();
    for (const char* id :
         {"window.modForm", "window.modFiles", "window.modCode", "window.modReference", "window.modPreview"})
        editor.commandMenuItem(id);
    ImGui::EndMenu();
}

void ModPanel::frame() {
    sessionTick();
    const std::uint64_t now = editor.now();
    takeAnalysis();
    if (playing && editor.context.playTestRunning && !editor.context.playTestRunning())
        playing = false;
    takeExportTarget();
    if (analysisDue != 0 && analysisDue <= now) {
        analysisDue = 0;
        requestAnalysis();
    }
    if (mod && filesShown && now >= nextListing) {
        nextListing = now + 1000;
        std::vector<qor::mapedit::ModFileEntry> listed = qor::mapedit::listModFiles(mod->folder);
        if (listed != files) {
            files = std::move(listed);
            requestAnalysis();
        }
    }
}

void ModPanel::drawWindows() {
    dialogs();
    if (!mod)
        return;
    editor::PanelWindows windows(editor);
    // Focusing a window closes the popups over it: a dialog opened in the
    // meantime keeps the focus.
    const bool dialogOpen = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
    if (focusMapCountdown > 0 && --focusMapCountdown == 0 && !dialogOpen)
        windows.focus("Map");
    if (focusWindowsCountdown > 0) {
        --focusWindowsCountdown;
        static constexpr const char* order[] = {"Mod Code", "Mod Files", "Mod"};
        if (focusWindowsCountdown <= 2 && !dialogOpen)
            windows.focus(order[focusWindowsCountdown]);
    }
    if (formShown)
        modWindow();
    if (filesShown)
        filesWindow();
    if (codeShown)
        codeWindow();
    if (referenceShown)
        referenceWindow();
    if (previewShown)
        previewWindow();
}

bool ModPanel::codeFocused() const {
    if (!codeShown)
        return false;
    return std::any_of(tabs.begin(), tabs.end(), [](const auto& t) { return t->editor.isFocused(); });
}

std::filesystem::path ModPanel::modForSession() {
    if (!mod || sessionMod)
        return {};
    save();
    return mod->folder;
}

std::optional<editor::SessionModFile> ModPanel::sessionFileState(const std::string& name) const {
    const editor::ModSessionLink* link = session();
    if (!sessionMod || !link || !link->carriesMod())
        return std::nullopt;
    return link->modFile(name);
}

std::string ModPanel::fileHolderName(const std::string& name) const {
    const std::optional<editor::SessionModFile> state = sessionFileState(name);
    if (!state || state->holder == 0)
        return {};
    const editor::ModSessionLink* link = session();
    if (link->ownId() != 0 && state->holder == link->ownId())
        return {};
    return link->memberName(state->holder);
}

} // namespace qorsdl
