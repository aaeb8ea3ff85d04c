// Saving the open mod: its form into mode.json when it changed and every
// changed code tab into its file, the session told of each written file,
// then a fresh analysis, a running test's reload and the preview's.

#include "qorsdl/src/editor/mod_panel/mod_panel.h"

#include "mapedit/mod_model/mod_file_ops.h"
#include "modes/registry/registry.h"
#include "qor/json/json_writer.h"
#include "qorsdl/src/editor/core/map_editor.h"

namespace qorsdl {

bool ModPanel::isUiFile(std::string_view name) {
    return name.size() > 2 && name.starts_with("ui/");
}

const std::string& ModPanel::mapPrefixProblem() {
    return mapPrefix.problem(description.mapPrefix, [this]() -> std::string {
        if (!mod)
            return {};
        // The session's mod is a copy of the host's, kept outside the mods
        // folder: its own folder there is the one of its name, which is
        // never counted against it.
        const std::filesystem::path own = sessionMod ? modsFolder / qor::mapedit::folderName(mod->folder) : mod->folder;
        return qor::mapedit::checkMapPrefix(description.mapPrefix, modsFolder, own, qor::modes::registry(),
                                            description.id);
    });
}

bool ModPanel::save() {
    if (!mod)
        return false;
    bool ok = description == baseline || saveDescription();
    bool serverSaved = false, uiSaved = false;
    for (const auto& tab : tabs) {
        if (!tab->dirty && tab->editor.text() == tab->savedText)
            continue;
        if (saveTab(*tab))
            (isUiFile(tab->name) ? uiSaved : serverSaved) = true;
        else
            ok = false;
    }
    refreshFiles();
    afterSave(serverSaved, uiSaved);
    if (!ok)
        return false;
    std::string status = "Mod " + qor::mapedit::folderName(mod->folder) + " saved";
    if (!playNote.empty())
        status += "; " + playNote;
    editor.setStatus(status);
    return true;
}

bool ModPanel::saveDescription() {
    if (const std::string& problem = mapPrefixProblem(); !problem.empty()) {
        editor.problemText =
            "The mod's mode.json isn't saved: its map prefix " + description.mapPrefix + ": " + problem + ".";
        return false;
    }
    description.applyTo(mod->document);
    std::string error;
    if (!mod->saveDescription(error)) {
        editor.problemText = "The mod's mode.json can't be saved:\n" + error;
        return false;
    }
    baseline = description;
    if (sessionMod)
        sendToSession("mode.json", qor::json::write(mod->document));
    return true;
}

bool ModPanel::saveTab(CodeTab& tab) {
    const std::string text = tab.editor.text();
    std::string error;
    if (!qor::mapedit::writeFileInMod(*mod, tab.name, text, error)) {
        editor.problemText = "The mod's " + tab.name + " can't be saved:\n" + error;
        return false;
    }
    tab.savedText = text;
    tab.dirty = false;
    if (sessionMod)
        sendToSession(tab.name, text);
    return true;
}

void ModPanel::afterSave(bool serverSaved, bool uiSaved) {
    requestAnalysis();
    analysisDue = 0;
    if (playing && editor.context.playTestRunning && editor.context.playTestRunning()) {
        if (!serverSaved && !uiSaved)
            return;
        if (editor.context.hostCommand) {
            playNote = "reloading the running mode...";
            editor.context.hostCommand("mode reload keep", [this](const std::vector<std::string>& lines) {
                playNote = lines.empty() ? std::string("the running mode didn't answer the reload") : lines.front();
                editor.setStatus(playNote);
                if (editor.context.printToConsole)
                    editor.context.printToConsole(playNote);
            });
        }
    }
    if (uiSaved && previewLoaded)
        reloadPreview();
}

} // namespace qorsdl
