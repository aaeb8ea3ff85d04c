// How a mod comes into the panel and leaves it: opening a folder, making a
// new mod, opening an entry of the mods list (a reference mod as a copy),
// closing, and the guard that asks before unsaved work is lost.

#include "qorsdl/src/editor/mod_panel/mod_panel.h"

#include "mapedit/base/places.h"
#include "mapedit/mod_model/mod_file_ops.h"
#include "qorsdl/src/editor/core/map_editor.h"

#include <SDL3/SDL.h>

namespace qorsdl {

std::string ModPanel::modsFolderNote() const {
    const char* base = SDL_GetBasePath();
    if (base && qor::mapedit::samePlace(modsFolder, std::filesystem::path(base) / "mods"))
        return "the mods folder beside the program; choose another in Editor Settings (Mods folder) or start it "
               "with --mods-dir FOLDER";
    if (modsFolderFromSettings)
        return "the mods folder chosen in Editor Settings";
    return "the mods folder the program was started with";
}

bool ModPanel::openMod(const std::filesystem::path& folder) {
    std::string error;
    std::optional<qor::mapedit::Mod> read = qor::mapedit::readMod(folder, error);
    if (!read) {
        editor.problemText = "The mod can't be opened:\n" + error;
        return false;
    }
    closeMod();
    mod = std::move(read);
    description = qor::mapedit::ModeDescription(mod->document);
    baseline = description;
    mapPrefix.clear();
    refreshFiles();
    formShown = filesShown = codeShown = true;
    focusWindowsCountdown = 4;
    for (const std::string* script : {&description.server, &description.ui})
        if (!script->empty() && qor::mapedit::readFileInMod(*mod, *script))
            openFile(*script);
    if (!tabs.empty())
        selectTab = 0;
    requestAnalysis();
    previewLoaded = false;
    editor.setStatus("Mod " + qor::mapedit::folderName(folder) + " (" + folder.native() + ")");
    return true;
}

void ModPanel::newMod(const std::string& id, const std::string& name) {
    std::string error;
    if (!qor::mapedit::createMod(modsFolder, id, name, error)) {
        editor.problemText = "The mod can't be made:\n" + error;
        return;
    }
    if (openMod(modsFolder / id))
        editor.setStatus("Made mods/" + id + " in " + modsFolder.string() + " (" + modsFolderNote() + ")");
}

void ModPanel::openListedMod(const qor::mapedit::ModListEntry& entry) {
    if (!entry.reference) {
        openMod(entry.folder);
        return;
    }
    const std::string id = qor::mapedit::freeCopyId(modsFolder, entry.id);
    std::string error;
    if (!qor::mapedit::copyReferenceMod(entry, modsFolder, id, qor::mapedit::copyName(entry.name), error)) {
        editor.problemText = "The reference mod can't be copied:\n" + error;
        return;
    }
    if (openMod(modsFolder / id))
        editor.setStatus(entry.id + " is a reference mod: opened as a copy, mods/" + id);
}

void ModPanel::closeMod() {
    mod.reset();
    tabs.clear();
    currentTab = -1;
    selectTab = -1;
    files.clear();
    selectedFile.clear();
    analysed = false;
    problemList.clear();
    previewLoaded = false;
    sessionMod = false;
    baseRevisions.clear();
    sentFiles.clear();
}

bool ModPanel::hasUnsavedChanges() const {
    if (!mod)
        return false;
    if (description != baseline)
        return true;
    for (const auto& tab : tabs)
        if (tab->dirty)
            return true;
    return false;
}

void ModPanel::guardUnsaved(std::function<void()> action, std::function<void()> cancel) {
    if (!hasUnsavedChanges()) {
        if (action)
            action();
        return;
    }
    guardAction = std::move(action);
    guardCancel = std::move(cancel);
    closeModRequested = true;
}

} // namespace qorsdl
