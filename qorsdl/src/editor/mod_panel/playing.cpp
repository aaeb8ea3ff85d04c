// Play Mod: the open mod saved, its mode.json checked against the game's
// reader, then hosted here as a play-test (on the mode's own map, a named
// one or the open one) or, in an edit session, as a private test of the
// session's mod in a second copy of the program.

#include "qorsdl/src/editor/mod_panel/mod_panel.h"

#include "qor/core/files.h"
#include "qorsdl/src/editor/core/map_editor.h"

namespace qorsdl {

std::filesystem::path ModPanel::sessionTestFolder() const {
    // The session's copy lives here under its id, so a private test's
    // program finds it in this mods folder.
    return playTestFolder() / "session_mod" / "mods";
}

std::filesystem::path ModPanel::playTestFolder() const {
    if (!editor.context.playTestFolder.empty())
        return editor.context.playTestFolder;
    return editor.context.userFolder / "playtest";
}

qor::mapedit::PlayTestRequest ModPanel::playRequest(const std::string& choice) const {
    const std::string name = choice.empty() ? std::string("Estate") : choice;
    qor::mapedit::PlayTestRequest r;
    r.mapPath = qor::resolveIgnoringCase(editor.context.gameFolder / "maps" / name / (name + ".map"));
    r.folder = playTestFolder();
    r.mode = 0x100;
    r.playerClass = -1;
    r.playersCanDie = true;
    r.mod = description.id;
    r.modChoosesMap = true;
    return r;
}

bool ModPanel::inSession() const {
    return session() != nullptr || editor.inSession();
}

void ModPanel::play(const std::string& choice) {
    if (!mod)
        return;
    const editor::EditorContext& c = editor.context;
    if (!c.startPlayTest) {
        editor.setStatus("Play-test isn't available here");
        return;
    }
    const bool openMap = choice == "open";
    // The name becomes a folder and a file of the game's maps folder.
    if (!choice.empty() && !openMap && !qor::isPlainFileName(choice)) {
        editor.setStatus("No map " + choice);
        return;
    }
    const auto loads = [this] {
        const std::string problem = qor::mapedit::gameReaderProblem(*mod);
        if (problem.empty())
            return true;
        editor.problemText = "The mod doesn't load:\n" + problem;
        return false;
    };

    if (inSession()) {
        if (!sessionMod || !c.startPrivateTest) {
            editor.setStatus("In a session, Play Mod plays the session's mod (it carries none here)");
            return;
        }
        if (!save() || !loads())
            return;
        const std::filesystem::path copy = sessionCopyFolder(description.id);
        if (openMap) {
            if (editor.scriptPanel)
                editor.scriptPanel->playTestMod(editor, description.id, copy);
            return;
        }
        qor::mapedit::PlayTestRequest request = playRequest(choice);
        // The launcher takes the mod's own folder and hosts from the
        // folder that holds it.
        request.modFolder = copy;
        const std::string error = c.startPrivateTest(request);
        if (!error.empty()) {
            editor.problemText = "The mod's private test didn't start:\n" + error;
            return;
        }
        editor.setStatus("A private test of the session's mod " + description.id +
                         " in its own window (the session goes on here)");
        return;
    }

    if (c.playTestRunning && c.playTestRunning()) {
        if (!playing)
            editor.setStatus("A play-test is running: stop it first");
        else if (c.giveInputToGame)
            c.giveInputToGame();
        return;
    }
    if (!save() || !loads())
        return;
    if (openMap) {
        if (editor.scriptPanel)
            editor.scriptPanel->playTestMod(editor, description.id, {});
    } else {
        qor::mapedit::PlayTestRequest request = playRequest(choice);
        request.fullWindow = editor.settings.playFullWindow;
        const std::string error = c.startPlayTest(request);
        if (!error.empty()) {
            editor.problemText = "The mod's play-test didn't start:\n" + error;
            return;
        }
    }
    playing = c.playTestRunning && c.playTestRunning();
    playNote.clear();
    if (!playing)
        return;
    focusMapCountdown = 2;
    const std::string where = openMap          ? std::string(" on the open map")
                              : choice.empty() ? std::string()
                                               : " on " + choice;
    editor.setStatus("Playing mod " + description.id + where + ": saving a server script reloads it, its state kept");
}

} // namespace qorsdl
