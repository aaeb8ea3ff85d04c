// The edit session's mod: opened as a local copy once every file's content
// has arrived, followed each frame, and merged when files change in the
// session: answers to this editor's saves, others' changes and deletions,
// and conflicts with tabs that hold unsaved edits. The files come from
// other members: they reach the copy only through the mod folder access.

#include "qorsdl/src/editor/mod_panel/mod_panel.h"

#include "mapedit/mod_access/mod_file_write.h"
#include "modes/mods/manifest.h"
#include "qorsdl/src/editor/core/map_editor.h"

#include <system_error>

namespace qorsdl {

namespace {

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items)
        out += (out.empty() ? "" : ", ") + item;
    return out;
}

bool writeCopy(const std::filesystem::path& folder, const std::string& name, const std::string& text) {
    std::string error;
    return qor::mapedit::writeModFile(folder, name, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                      error);
}

} // namespace

std::filesystem::path ModPanel::sessionCopyFolder(const std::string& id) const {
    return sessionTestFolder() / id;
}

void ModPanel::sendToSession(const std::string& name, const std::optional<std::string>& text) {
    editor::ModSessionLink* link = session();
    if (!link || !link->carriesMod())
        return;
    if (!text) {
        link->sendFile(name, std::nullopt);
        sentFiles.erase(name);
        return;
    }
    // A save the session has not answered yet is sent again only when the
    // text changed since.
    if (const auto pending = sentFiles.find(name); pending != sentFiles.end() && pending->second.first == *text)
        return;
    link->sendFile(name, text);
    const std::optional<editor::SessionModFile> record = link->modFile(name);
    sentFiles[name] = {*text, record ? record->changes : 0};
}

void ModPanel::openSessionMod() {
    editor::ModSessionLink* link = session();
    if (!link)
        return;
    const std::string id = link->modId();
    dismissedSessionModId = id;
    sessionModDismissed = false;
    if (!qor::modes::script::isKey(id)) {
        editor.setStatus("The session's mod has a bad id: not opened");
        return;
    }
    closeMod();
    const std::filesystem::path folder = sessionCopyFolder(id);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    const auto shared = link->modFiles();
    for (const auto& [name, f] : shared)
        if (f.current != 0 && f.content)
            writeCopy(folder, name, *f.content);
    if (!std::filesystem::is_regular_file(folder / "mode.json", ec) || !openMod(folder)) {
        editor.setStatus("The session's mod " + id + " has no mode.json to open");
        return;
    }
    for (const auto& [name, f] : shared)
        if (f.current != 0 && f.content)
            baseRevisions[name] = f.current;
    sessionMod = true;
    sessionModSeen = link->modChanges();
    editor.setStatus("The session's mod " + id + ": saves go to the session, pending till its host publishes them");
}

void ModPanel::sessionTick() {
    editor::ModSessionLink* link = session();
    const bool carried = link && link->carriesMod();
    if (sessionMod && !carried) {
        // The session ended or took its mod away: what is unsaved stays in
        // the copy, which goes on as a mod of its own.
        std::vector<std::string> unsaved;
        for (const auto& tab : tabs)
            if (tab->dirty)
                unsaved.push_back(tab->name);
        if (description != baseline)
            unsaved.push_back("the Mod form");
        dismissedSessionModId.clear();
        sentFiles.clear();
        if (unsaved.empty()) {
            closeMod();
            editor.setStatus("The session's mod is closed");
        } else {
            sessionMod = false;
            baseRevisions.clear();
            editor.setStatus("The session ended: " + joined(unsaved) + " are unsaved in the copy mods/" +
                             qor::mapedit::folderName(mod->folder));
        }
        return;
    }
    if (!carried || !link->modComplete())
        return;
    const std::string id = link->modId();
    if (sessionMod) {
        if (id != dismissedSessionModId)
            openSessionMod();
        else if (link->modChanges() != sessionModSeen)
            mergeSessionMod();
        return;
    }
    if (sessionModDismissed && dismissedSessionModId == id)
        return;
    if (!mod || !hasUnsavedChanges()) {
        openSessionMod();
        return;
    }
    if (sessionAskPending)
        return;
    sessionAskPending = true;
    guardUnsaved(
        [this] {
            sessionAskPending = false;
            openSessionMod();
        },
        [this, id] {
            sessionAskPending = false;
            sessionModDismissed = true;
            dismissedSessionModId = id;
        });
}

void ModPanel::mergeSessionMod() {
    editor::ModSessionLink* link = session();
    if (!link || !mod)
        return;
    sessionModSeen = link->modChanges();
    const std::filesystem::path folder = mod->folder;
    std::map<std::string, editor::SessionModFile> shared;
    for (auto& [name, f] : link->modFiles())
        shared.emplace(name, std::move(f));
    const auto tabsNamed = [this](const std::string& name) {
        std::vector<CodeTab*> out;
        for (auto& tab : tabs)
            if (tab->name == name)
                out.push_back(tab.get());
        return out;
    };

    std::vector<std::string> notSaved;
    for (auto it = sentFiles.begin(); it != sentFiles.end();) {
        const auto& [name, sent] = *it;
        const auto found = shared.find(name);
        if (found == shared.end()) {
            it = sentFiles.erase(it);
            continue;
        }
        const editor::SessionModFile& f = found->second;
        if (f.changes <= sent.second || (f.current != 0 && (!f.content || f.contentRevision != f.current))) {
            ++it;
            continue;
        }
        const std::string held = f.content.value_or(std::string());
        if (held != sent.first) {
            if (f.current != 0 && writeCopy(folder, name, held))
                baseRevisions[name] = f.current;
            for (CodeTab* tab : tabsNamed(name)) {
                tab->savedText = held;
                tab->dirty = tab->editor.text() != held;
            }
            notSaved.push_back(name);
        }
        it = sentFiles.erase(it);
    }

    std::vector<std::string> conflicts;
    bool descriptionTouched = false;
    for (const auto& [name, f] : shared) {
        const auto base = baseRevisions.find(name);
        const std::uint32_t local = base == baseRevisions.end() ? 0 : base->second;
        bool touched = false;
        if (f.current == 0 && local != 0) {
            std::string error;
            qor::mapedit::removeModFile(folder, name, error);
            baseRevisions.erase(name);
            touched = true;
        } else if (f.current != 0 && f.content && f.contentRevision == f.current && local != f.current) {
            if (writeCopy(folder, name, *f.content)) {
                baseRevisions[name] = f.current;
                touched = true;
            }
        }
        if (!touched)
            continue;
        descriptionTouched = descriptionTouched || name == "mode.json";
        const std::string held = f.content.value_or(std::string());
        for (CodeTab* tab : tabsNamed(name)) {
            if (tab->dirty) {
                if (tab->editor.text() != held)
                    conflicts.push_back(name + " (" + link->memberName(f.savedBy) + ")");
            } else {
                tab->editor.setText(held);
                tab->editor.takeChanged();
            }
            tab->savedText = held;
        }
    }
    for (auto it = baseRevisions.begin(); it != baseRevisions.end();) {
        if (shared.contains(it->first)) {
            ++it;
            continue;
        }
        std::string error;
        qor::mapedit::removeModFile(folder, it->first, error);
        it = baseRevisions.erase(it);
    }
    if (descriptionTouched && description == baseline) {
        std::string error;
        if (std::optional<qor::mapedit::Mod> read = qor::mapedit::readMod(folder, error)) {
            mod = std::move(read);
            description = qor::mapedit::ModeDescription(mod->document);
            baseline = description;
            mapPrefix.clear();
        }
    }
    if (!notSaved.empty())
        editor.setStatus(joined(notSaved) +
                         ": not saved in the session (see the session log); your text is kept, unsaved");
    else if (!conflicts.empty())
        editor.setStatus("Changed in the session meanwhile: " + joined(conflicts) +
                         ": your edits are kept (saving them replaces theirs)");
    refreshFiles();
    requestAnalysis();
}

} // namespace qorsdl
