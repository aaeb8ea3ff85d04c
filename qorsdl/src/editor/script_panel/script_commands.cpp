// The panel's 22 commands with their rules, the play-test's choices of
// mode and class, the source's font scale, and the places on disk that the
// exports, the watch and the play-test use.

#include "qorsdl/src/editor/script_panel/script_panel.h"

#include "qor/core/ascii_case.h"

#include "qor/core/files.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/core/play_view.h"
#include "qorsdl/src/imgui_host/dialog_result.h"

#include <SDL3/SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace qorsdl {

const std::array<ScriptPanel::PlayModeChoice, 7>& ScriptPanel::playModes() {
    static const std::array<PlayModeChoice, 7> modes = {{
        {0x100, 0x4, "Arena", 0},
        {0x20, 0x8, "Capture the Flag", 0},
        {0x10, 0x10, "King of the Realm", 0},
        {0x40, 0x40, "Flag Ball", 0},
        {0x400, 0x20, "Elimination", 0},
        {0x800, 0x1, "Solo", 1},
        {0x1000, 0x2, "Quest", 2},
    }};
    return modes;
}

void ScriptPanel::addCommand(const char* id, const char* label, const char* menu, const char* chord, const char* help,
                             std::function<void()> action, std::function<bool()> enabled,
                             std::function<bool()> checkedTest) {
    editor.registry.add(id, label, menu, chord, help, std::move(action), std::move(enabled), std::move(checkedTest));
}

void ScriptPanel::registerCommands(MapEditor&) {
    auto writable = [this] { return !readOnlyReason(); };
    auto live = [this] { return playTestRunning() || editor.inSession(); };
    auto canPlay = [this] { return editor.context.startPlayTest != nullptr; };
    addCommand(
        "window.script", "Script", "Window", "", "Shows or hides the Script panel.",
        [this] { panelShown = !panelShown; }, {}, [this] { return panelShown; });
    addCommand("script.focus", "Go to Script Panel", "Script", "Ctrl+Shift+E",
               "Show the Script panel and put the keyboard in its source.", [this] {
                   panelShown = true;
                   focusFrames = 2;
                   focusSource = true;
                   source.requestFocus();
               });
    addCommand(
        "window.scriptReference", "Script Reference", "Window", "",
        "Shows or hides the builtins, functions and globals.", [this] { referenceShown = !referenceShown; }, {},
        [this] { return referenceShown; });
    addCommand(
        "window.functionInfo", "Function Info", "Window", "",
        "Shows or hides Function Info: a builtin's full description, parameters, edge cases and example (right-click "
        "a builtin).",
        [this] { functionInfoShown = !functionInfoShown; }, {}, [this] { return functionInfoShown; });
    addCommand(
        "script.compile", "Compile Script", "Script", "Ctrl+B",
        "Compile the source into the map's script (an undoable change); errors and warnings go to the Problems "
        "panel.",
        [this] { compileCommand(); }, writable);
    addCommand(
        "script.reload", "Hot Reload", "Script", "Ctrl+R",
        "Compile and swap the new script into the running play-test, keeping the globals' values, timers and "
        "dialogs (matched by name).",
        [this] { reload(Reload::Hot); }, [live, writable] { return live() && writable(); });
    addCommand(
        "script.restartScripts", "Restart Scripts", "Script", "Ctrl+Shift+R",
        "Compile, then run GLOBAL, MapInitialize and MapEntry again in the play-test (objects stay, timers are "
        "cleared).",
        [this] { reload(Reload::Scripts); }, [live, writable] { return live() && writable(); });
    addCommand(
        "script.restartMap", "Restart Map", "Script", "", "Restart the play-test on a fresh load of the edited map.",
        [this] { reload(Reload::Map); }, live);
    addCommand("script.runTests", "Run Script Tests", "Script", "Ctrl+T",
               "Run the script's Test* functions headless in the server, each on a fresh load of the map; asserts "
               "that fail are listed in Problems.",
               [this] { runTests(); });
    addCommand("script.decompile", "Decompile Map Script", "Script", "",
               "Replace the source with the map's compiled script decompiled (undoable).",
               [this] { decompileIntoEdit(); });
    addCommand("script.exportQs", "Export .qs", "Script", "",
               "Write the source beside the map as <name>.qs (the file the watch follows).",
               [this] { exportSource(); });
    addCommand("script.importObj", "Import qsc .obj...", "Script", "",
               "Replace the map's script with a compiled .obj (qsc's, or the game's qc.obj) and decompile it.",
               [this] { chooseObjectFile(); });
    addCommand(
        "script.reimportSave", "Re-import .obj and Save", "Script", "",
        "Import the last imported .obj again (after compiling it outside) and save the map (the old editor's F10).",
        [this] {
            if (lastImported.empty()) {
                editor.setStatus("No .obj imported yet");
                return;
            }
            importObject(lastImported);
            editor.save();
        },
        [this] { return !lastImported.empty(); });
    addCommand("script.exportObj", "Export .obj", "Script", "",
               "Compile and write the map's script as <name>.obj beside the map (the ScriptObject's bytes, qsc's "
               "format).",
               [this] { exportObject(); });
    addCommand("script.fontBigger", "Script Font Bigger", "Script",
               "Ctrl+=", "A bigger font in the Script panel (also Ctrl+wheel there).",
               [this] { setFontScale(editor.settings.scriptFontScale * 1.1f); });
    addCommand("script.fontSmaller", "Script Font Smaller", "Script", "Ctrl+-",
               "A smaller font in the Script panel (also Ctrl+wheel there).",
               [this] { setFontScale(editor.settings.scriptFontScale / 1.1f); });
    addCommand("script.fontReset", "Script Font Normal Size", "Script", "Ctrl+0",
               "The Script panel's font back to the panels' size.", [this] { setFontScale(1.0f); });
    addCommand(
        "script.watch", "Watch .qs File", "Script", "",
        "Follow the .qs file beside the map: saving it in an outside editor updates the source and hot-reloads a "
        "running play-test.",
        [this] { setWatch(!watchOn); }, {}, [this] { return watchOn; });
    addCommand(
        "play.start", "Play-Test", "Play", "F5",
        "Host the edited map here in its game mode and play it in the Map panel (click it to play, Shift+F1 "
        "frees the mouse), or over the whole window with Play > Play-Tests Fill the Window ticked (F2 in the game "
        "comes back). "
        "While it runs: the keyboard and mouse back to the game in the Map panel, or back to the game over "
        "the whole window.",
        [this] { playTest(std::nullopt); }, canPlay);
    addCommand(
        "play.here", "Play From Here", "Play", "Ctrl+F5",
        "Jump in at the cursor: the play-test starts with the player at the map point under the mouse (the "
        "view's centre when the mouse isn't on the map). While a test runs, its player is put at the point "
        "under the mouse, on the editor's map or on the game in the Map panel.",
        [this] {
            if (const auto point = playFromHerePoint())
                playHere(*point);
        },
        canPlay);
    addCommand(
        "play.stop", "Stop Play-Test", "Play", "Shift+F5", "End the play-test.",
        [this] {
            if (playTestRunning() && editor.context.endPlayTest)
                editor.context.endPlayTest();
            startedPlayTest = false;
        },
        live);
    addCommand(
        "play.playersCanDie", "Players Can Die", "Play", "",
        "For testing traps: players die as in the map's mode. Off (the sandbox's rule): their health stops at 1.",
        [this] { playersCanDie = !playersCanDie; }, {}, [this] { return playersCanDie; });
}

void ScriptPanel::setFontScale(float scale) {
    float s = std::clamp(scale, 0.5f, 3.0f);
    if (std::fabs(s - 1.0f) <= 0.02f)
        s = 1.0f;
    if (s == editor.settings.scriptFontScale)
        return;
    editor.settings.scriptFontScale = s;
    settingsSaveDue = editor.now() + 1000;
}

bool ScriptPanel::sourceHasKeyboard() const {
    return panelShown && source.focused;
}

void ScriptPanel::stopOwnPlayTest() {
    if (playTestRunning() && editor.context.endPlayTest)
        editor.context.endPlayTest();
    startedPlayTest = false;
}

std::int32_t ScriptPanel::mapGameMode() const {
    for (const auto& mode : playModes())
        if (editor.document.info.gameTypes & mode.mapFlag)
            return mode.value;
    return 0x100;
}

std::int32_t ScriptPanel::playTestClass() const {
    return chosenClass >= 0 ? chosenClass : classFromMapName(editor.document.name);
}

std::int32_t ScriptPanel::classFromMapName(const std::string& name) {
    if (name.size() <= 3 || !std::isdigit(static_cast<unsigned char>(name[3])))
        return -1;
    const std::string head = qor::lowerAscii(name.substr(0, 3));
    if (head == "war")
        return 0;
    if (head == "wiz")
        return 1;
    if (head == "con")
        return 2;
    return -1;
}

std::optional<std::array<float, 2>> ScriptPanel::playFromHerePoint() {
    const PlayView* view = editor.play();
    if (playTestRunning() && view && view->gameInMapPanel()) {
        // Mouse positions relative to the main window's corner, which is the
        // origin of Dear ImGui's coordinates here.
        std::optional<std::array<float, 2>> point;
        if (editor.context.windowToWorld && ImGui::GetCurrentContext()) {
            const ImVec2 mouse = ImGui::GetIO().MousePos;
            point = editor.context.windowToWorld(mouse.x, mouse.y);
        }
        if (!point)
            editor.setStatus("Put the mouse on the game in the Map panel to jump there");
        return point;
    }
    if (const auto world = editor.ui->mouseWorld(editor))
        return world;
    return editor.viewCentre;
}

std::filesystem::path ScriptPanel::playTestFolder() const {
    if (!editor.context.playTestFolder.empty())
        return editor.context.playTestFolder;
    return editor.context.userFolder / "playtest";
}

std::filesystem::path ScriptPanel::sourceFilePath() const {
    if (!editor.mapPath.empty() && !editor.mapName.empty() && qor::isPlainFileName(editor.mapName))
        return editor.mapPath.parent_path() / (editor.mapName + ".qs");
    // The document's name comes from map files and session snapshots: only a
    // plain file name may name a file, or "../x" would write elsewhere.
    std::string name = editor.document.name;
    if (!qor::isPlainFileName(name))
        name = "untitled";
    return playTestFolder() / (name + ".qs");
}

std::filesystem::path ScriptPanel::objectFilePath() const {
    std::filesystem::path path = sourceFilePath();
    path.replace_extension(".obj");
    return path;
}

void ScriptPanel::chooseObjectFile() {
    static const SDL_DialogFileFilter filters[] = {{"Compiled VevOvazev", "obj"}, {"All files", "*"}};
    SDL_ShowOpenFileDialog(editor::storeDialogResult, editor::dialogUserData(pendingImport), editor.context.window,
                           filters, 2, nullptr, false);
}

} // namespace qorsdl
