// Moving through the undo history, saving, and the session host's take-over.

#include "qorsdl/src/editor/core/map_editor.h"

#include "mapedit/check/save_map.h"
#include "mapedit/document/map_names.h"
#include "qor/core/files.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string_view>

namespace qorsdl {
namespace {

// Which way a step goes, and the words it reports with.
struct Direction {
    bool back;
    const char* cant;
    const char* nothingLeft;
    const char* done;
    const char* failed;
};

constexpr Direction undoing{true, "Can't undo: ", "Nothing left to undo in ", "Undid ", "Undo failed: "};
constexpr Direction redoing{false, "Can't redo: ", "Nothing left to redo in ", "Redid ", "Redo failed: "};

} // namespace

void MapEditor::undo() {
    ui->settleGestures(*this);
    if (scriptPanel)
        scriptPanel->commitEdit(*this);
    if (history.position == 0)
        return;
    const auto& step = history.steps[history.position - 1];
    const Direction& d = undoing;
    if (!session) {
        if (const auto held =
                lockTable.heldByOthers(ownEditorId, qor::mapedit::touchedElements(document, step.inverse))) {
            setStatus(std::string(d.cant) + qor::mapedit::elementName(held->first) + " is being edited by " +
                      editorName(held->second));
            return;
        }
    }
    stepSelections[absolutePosition()] = selection;
    qor::mapedit::Edit copy = step.inverse;
    copy.label = step.edit.label;
    if (session) {
        const auto result = session->submitStep(copy, step.edit);
        if (!result.submitted && !result.nothingLeft) {
            setStatus(std::string(d.cant) + result.error);
            return;
        }
        history.stepBack();
        sessionChangesSeen = session->changes();
        if (result.nothingLeft) {
            setStatus(std::string(d.nothingLeft) + copy.label + ": " + result.note);
        } else {
            ui->refreshViews(*this, copy);
            setStatus(std::string(d.done) + copy.label + (result.note.empty() ? "" : " (" + result.note + ")"));
        }
    } else {
        try {
            const std::string label = history.undo(document);
            setStatus(std::string(d.done) + label);
            ui->refreshViews(*this, copy);
        } catch (const std::exception& e) {
            setStatus(std::string(d.failed) + e.what());
        }
    }
    if (const auto it = stepSelections.find(absolutePosition()); it != stepSelections.end())
        select(it->second, true);
    else
        selection.prune(document);
    lastChangeTicks = now();
}

void MapEditor::redo() {
    ui->settleGestures(*this);
    if (scriptPanel)
        scriptPanel->commitEdit(*this);
    if (history.position >= history.steps.size())
        return;
    const auto& step = history.steps[history.position];
    const Direction& d = redoing;
    if (!session) {
        if (const auto held = lockTable.heldByOthers(ownEditorId, qor::mapedit::touchedElements(document, step.edit))) {
            setStatus(std::string(d.cant) + qor::mapedit::elementName(held->first) + " is being edited by " +
                      editorName(held->second));
            return;
        }
    }
    stepSelections[absolutePosition()] = selection;
    qor::mapedit::Edit copy = step.edit;
    if (session) {
        const auto result = session->submitStep(copy, step.inverse);
        if (!result.submitted && !result.nothingLeft) {
            setStatus(std::string(d.cant) + result.error);
            return;
        }
        history.stepForward();
        sessionChangesSeen = session->changes();
        if (result.nothingLeft) {
            setStatus(std::string(d.nothingLeft) + copy.label + ": " + result.note);
        } else {
            ui->refreshViews(*this, copy);
            setStatus(std::string(d.done) + copy.label + (result.note.empty() ? "" : " (" + result.note + ")"));
        }
    } else {
        try {
            const std::string label = history.redo(document);
            setStatus(std::string(d.done) + label);
            ui->refreshViews(*this, copy);
        } catch (const std::exception& e) {
            setStatus(std::string(d.failed) + e.what());
        }
    }
    if (const auto it = stepSelections.find(absolutePosition()); it != stepSelections.end())
        select(it->second, true);
    else
        selection.prune(document);
    lastChangeTicks = now();
}

void MapEditor::goToStep(std::uint64_t target) {
    while (history.position > target) {
        const auto before = history.position;
        undo();
        if (history.position == before)
            break;
    }
    while (history.position < target && history.position < history.steps.size()) {
        const auto before = history.position;
        redo();
        if (history.position == before)
            break;
    }
}

bool MapEditor::needsSaveAs() const {
    return !inSession() && (mapName.empty() || qor::mapedit::checkMapName(mapName).has_value());
}

namespace {

// Where a save under the name writes the map.
std::filesystem::path folderOf(const MapEditor& e, const std::string& name) {
    return qor::resolveIgnoringCase(e.context.mapsFolder / name);
}

std::filesystem::path saveFolder(const MapEditor& e) {
    return folderOf(e, e.mapName);
}

// A map opened from outside the maps folder is saved into it: the user
// hears where before anything is written.
bool savesAwayFromItsFile(const MapEditor& e) {
    return !e.mapPath.empty() && !qor::mapedit::samePlace(e.mapPath.parent_path(), saveFolder(e));
}

} // namespace

bool MapEditor::replacesAnotherMap(const std::string& name) const {
    if (name.empty())
        return false;
    const std::filesystem::path folder = folderOf(*this, name);
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec))
        return false;
    return mapPath.empty() || !qor::mapedit::samePlace(mapPath.parent_path(), folder);
}

bool MapEditor::saveAsAfterAsking(const std::string& name) {
    if (qor::mapedit::checkMapName(name) || !replacesAnotherMap(name))
        return saveAs(name);
    Question q;
    q.title = "Replace the Map?";
    q.text = "The maps folder already holds a map named " + name + " (" + folderOf(*this, name).string() +
             "), and it is not the map open here. Saving under this name replaces that map's .map, .qxz and .qxe "
             "with this one.";
    q.answers.emplace_back("Replace", [this, name] {
        if (!saveAs(name))
            afterSave = nullptr;
    });
    q.answers.emplace_back("Another Name...", [this, name] {
        saveAsName.fill('\0');
        std::memcpy(saveAsName.data(), name.data(), std::min(name.size(), saveAsName.size() - 1));
        saveAsOpen = true;
    });
    q.answers.emplace_back("Cancel", [this] {
        afterSave = nullptr;
        setStatus("Not saved");
    });
    question = std::move(q);
    return false;
}

void MapEditor::saveThen(std::function<void()> action) {
    afterSave = std::move(action);
    const bool asksFirst = !session && (needsSaveAs() || savesAwayFromItsFile(*this) || replacesAnotherMap(mapName));
    if (!save() && !asksFirst)
        afterSave = nullptr;
}

bool MapEditor::save() {
    if (session) {
        session->publish(*this);
        return false;
    }
    if (!needsSaveAs()) {
        if (savesAwayFromItsFile(*this)) {
            const std::filesystem::path target = saveFolder(*this);
            const std::string name = mapName;
            Question q;
            q.title = "Save Into the Maps Folder?";
            q.text = name + " was opened from " + mapPath.parent_path().string() +
                     ". Save writes it into the maps folder, as " + (target / (name + ".map")).string() +
                     " (with its .qxz and .qxe); the file you opened stays as it is." +
                     (replacesAnotherMap(name) ? " A map of that name is there already: it is replaced." : "");
            q.answers.emplace_back("Save There", [this, name] {
                if (!saveAs(name))
                    afterSave = nullptr;
            });
            q.answers.emplace_back("Cancel", [this] {
                afterSave = nullptr;
                setStatus("Not saved");
            });
            question = std::move(q);
            return false;
        }
        return saveAsAfterAsking(mapName);
    }
    const std::string name = suggestedSaveName().substr(0, 63);
    saveAsName.fill('\0');
    std::memcpy(saveAsName.data(), name.data(), name.size());
    saveAsOpen = true;
    return false;
}

namespace {

// A map name made of the Title's letters and digits, at most the game's 8;
// empty when the Title gives none (or is a new map's "Untitled").
std::string nameFromTitle(std::string_view title) {
    std::string name;
    for (const char c : title) {
        if (c == '\0' || name.size() == 8)
            break;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
            name += c;
    }
    return name == "Untitled" ? std::string() : name;
}

} // namespace

std::string MapEditor::suggestedSaveName() const {
    if (!mapName.empty() && !qor::mapedit::checkMapName(mapName))
        return mapName;
    if (!mapName.empty())
        return qor::mapedit::suggestMapName(mapName);
    // The name the map was read under (a session's copy, recovered work) is
    // offered as it is when the game can take it; only a stock map's or an
    // unusable one is changed.
    if (!document.name.empty())
        return qor::mapedit::checkMapName(document.name) ? qor::mapedit::suggestMapName(document.name) : document.name;
    const std::string fromTitle =
        nameFromTitle(std::string_view(document.info.title.data(), document.info.title.size()));
    if (fromTitle.empty())
        return {};
    return qor::mapedit::checkMapName(fromTitle) ? qor::mapedit::suggestMapName(fromTitle) : fromTitle;
}

bool MapEditor::saveAs(const std::string& name) {
    if (const auto reason = qor::mapedit::checkMapName(name)) {
        problemText = "Can't save as \"" + name + "\": " + *reason;
        return false;
    }
    try {
        if (!context.things)
            throw std::runtime_error("no thing database");
        if (scriptPanel)
            scriptPanel->storeInSidecar(*this);
        storePaint();
        qor::mapedit::Sidecar copy = sidecar;
        copy.revision = sidecar.revision + 1;
        if (copy.origin.empty()) {
            copy.origin = document.name;
            copy.originStock = document.stock;
        }
        const auto saved = qor::mapedit::saveMap(document, *context.things, context.mapsFolder, name, copy);
        sidecar = std::move(copy);
        mapName = name;
        mapPath = saved.map;
        history.savedMark = static_cast<std::int64_t>(absolutePosition());
        fileIssues.clear();
        // The work is on disk: its recovery copies go, the one this editor
        // kept and any earlier run's of the map now written.
        dropOwnRecovery();
        if (writesUserFiles())
            if (auto earlier = qor::mapedit::findRecoveryCopy(recoveryFolder(), context.gameFolder, saved.map);
                earlier && !qor::mapedit::heldByRunningEditor(recoveryFolder(), *earlier))
                qor::mapedit::removeRecoveryCopy(*earlier);
        settings.addRecent(saved.map.string());
        saveSettings();
        setStatus("Saved " + saved.map.string());
    } catch (const std::exception& e) {
        problemText = "Not saved:\n" + std::string(editor::withoutLogLabel(e.what()));
        setStatus("Save failed");
        return false;
    }
    if (afterSave) {
        auto action = std::move(afterSave);
        afterSave = nullptr;
        action();
    }
    return true;
}

void MapEditor::takeOver(const qor::mapedit::ElementKey& key) {
    if (!session || session->role() != 3) {
        holdElement(key, true);
        return;
    }
    std::string suffix;
    if (const auto other = heldByOther(key))
        suffix = " from " + editorName(*other);
    session->takeOver(key);
    lockTable = session->locks();
    heldElements.insert(key);
    setStatus("Took over " + qor::mapedit::elementName(key) + suffix);
}

} // namespace qorsdl

namespace qorsdl::editor {

std::string_view withoutLogLabel(std::string_view text) {
    constexpr std::string_view label = "map editor: ";
    if (text.starts_with(label))
        text.remove_prefix(label.size());
    return text;
}

} // namespace qorsdl::editor
