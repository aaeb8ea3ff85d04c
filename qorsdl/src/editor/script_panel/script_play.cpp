// The panel's three ways of running the map: a play-test of the edited map
// (offline in this process, in a session a private test of the working copy
// in a second one), the script's own tests run headless, and the recompiled
// script swapped into the running play-test.

#include "qorsdl/src/editor/script_panel/script_panel.h"

#include "mapedit/base/chord.h"
#include "mapedit/document/write_document.h"
#include "mapedit/edits/apply_edit.h"
#include "mapedit/script/map_compile.h"
#include "qor/core/files.h"
#include "qor/map/map_file.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "script/object_file.h"
#include "server/host/game_host.h"
#include "server/rules/shipped_seams.h"
#include "server/script/script_test_world.h"
#include "server/script/world_reload.h"

#include <fmt/format.h>

#include <cmath>
#include <exception>
#include <new>
#include <stdexcept>

namespace qorsdl {
namespace {

// The map's extent in world units on either axis.
constexpr float kMapExtent = 5888.0f;

bool onMap(std::array<float, 2> p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && p[0] >= 0 && p[1] >= 0 && p[0] <= kMapExtent &&
           p[1] <= kMapExtent;
}

const ScriptPanel::PlayModeChoice* modeRow(std::int32_t value) {
    for (const auto& row : ScriptPanel::playModes())
        if (row.value == value)
            return &row;
    return nullptr;
}

const char* modeName(std::int32_t value) {
    const ScriptPanel::PlayModeChoice* row = modeRow(value);
    return row ? row->name : "Arena";
}

void writeOrThrow(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    try {
        qor::writeFile(path, bytes.data(), bytes.size());
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw std::runtime_error("can't write " + path.string() + ": " + e.what());
    }
}

} // namespace

void ScriptPanel::playTest(std::optional<std::array<float, 2>> from) {
    const editor::EditorContext& c = editor.context;
    if (!c.startPlayTest) {
        editor.setStatus("Play-test isn't available here");
        return;
    }
    const bool session = editor.inSession();
    qor::mapedit::MapDocument copy;
    std::string name;
    if (session) {
        if (!c.startPrivateTest) {
            editor.setStatus("A private test isn't available here");
            return;
        }
        commitEdit();
        decompileOnOpen();
        // The working copy with its compiled script brought up to date; the
        // editor's own document and history stay as they are.
        copy = editor.document;
        if (copy.scriptSource) {
            const qor::script::CompileResult r = qor::mapedit::compileMapScript(
                copy, *copy.scriptSource, editor.settings.allowQorCoreFeatures, &gameValueSets());
            if (!r.program) {
                editor.problemText = "The script doesn't compile: fix its errors (Problems) before the private test.";
                return;
            }
            const qor::mapedit::Edit edit = qor::mapedit::compiledScriptEdit(copy, *r.program);
            if (!edit.empty())
                qor::mapedit::apply(copy, edit);
        }
        name = "EDPRIV";
    } else {
        if (playTestRunning()) {
            if (from && c.putPlayer)
                c.putPlayer(*from);
            if (c.giveInputToGame)
                c.giveInputToGame();
            return;
        }
        commitEdit();
        decompileOnOpen();
        if (editor.document.scriptSource) {
            if (!compile()) {
                editor.problemText = readOnlyReason().value_or(
                    "The script doesn't compile: fix its errors (Problems) before the play-test.");
                return;
            }
            runningDebug = lastCheck.debugInfo;
        } else {
            runningDebug = {};
        }
        copy = editor.document;
        name = "EDTEST";
    }

    const std::filesystem::path folder = playTestFolder();
    const std::filesystem::path mapPath = folder / name / (name + ".map");
    try {
        if (!c.things)
            throw std::runtime_error("no thing database");
        std::error_code ec;
        std::filesystem::create_directories(mapPath.parent_path(), ec);
        const qor::map::MapImages images = qor::mapedit::encodeMapFile(copy, *c.things);
        writeOrThrow(mapPath, images.map);
        // A failed .qxz would leave the last test's beside the new .map.
        std::filesystem::path qxz = mapPath;
        qxz.replace_extension(".qxz");
        writeOrThrow(qxz, images.qxz);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        editor.problemText = std::string("The play-test's map can't be written:\n") + e.what();
        return;
    }

    const std::int32_t wanted = chosenMode != 0 ? chosenMode : mapGameMode();
    const PlayModeChoice* row = modeRow(wanted);
    qor::mapedit::PlayTestRequest request;
    request.mapPath = mapPath;
    request.folder = folder;
    request.kind = row ? row->kind : 0;
    request.mode = row && row->kind == 0 ? static_cast<std::uint32_t>(wanted) : 0x100u;
    request.playerClass = playTestClass();
    request.playersCanDie = playersCanDie;
    request.fullWindow = editor.settings.playFullWindow;
    request.startPoint = from.value_or(std::array<float, 2>{0, 0});
    request.fromPoint = from.has_value();
    request.mod = std::exchange(nextMod, {});
    request.modChoosesMap = false;
    request.modFolder = std::exchange(nextModFolder, {});
    if (!request.mod.empty() || session)
        request.playersCanDie = true;

    if (session) {
        const std::string answer = c.startPrivateTest(request);
        if (!answer.empty()) {
            editor.problemText = "The private test didn't start:\n" + answer;
            return;
        }
        editor.setStatus(std::string("Private test of the working copy: ") +
                         modeName(static_cast<std::int32_t>(request.mode)) +
                         ", in its own window (the session goes on here)");
        return;
    }
    const std::string answer = c.startPlayTest(request);
    if (!answer.empty()) {
        editor.problemText = "The play-test didn't start:\n" + answer;
        return;
    }
    startedPlayTest = true;
    reloadProblems.clear();
    lastReloadSummary.clear();
    std::string status = std::string("Play-test: ") + (row ? row->name : "Arena");
    if (request.playerClass >= 0 && request.playerClass < static_cast<std::int32_t>(classNames.size()))
        status += std::string(", ") + classNames[static_cast<std::size_t>(request.playerClass)];
    if (!playersCanDie)
        status += ", players can't die";
    if (request.fromPoint)
        status += fmt::format(", from {:.0f}, {:.0f}", request.startPoint[0], request.startPoint[1]);
    if (request.fullWindow)
        status += " (F2 in the game comes back)";
    else
        status += " (" + qor::mapedit::formatChord(editor.registry.shortcut("play.release")) + " frees the mouse)";
    editor.setStatus(status);
}

void ScriptPanel::playHere(std::array<float, 2> point) {
    // The point reaches the running game and a child's command line.
    if (!onMap(point)) {
        editor.setStatus("Play From Here needs a point on the map");
        return;
    }
    if (editor.inSession()) {
        editor.session->playFrom(point[0], point[1]);
        return;
    }
    const editor::EditorContext& c = editor.context;
    if (!c.startPlayTest) {
        editor.setStatus("Play-test isn't available here");
        return;
    }
    if (playTestRunning()) {
        if (c.putPlayer) {
            c.putPlayer(point);
            editor.setStatus(fmt::format("Play-test: the player put at {:.0f}, {:.0f}", point[0], point[1]));
        }
        if (c.giveInputToGame)
            c.giveInputToGame();
        return;
    }
    playTest(point);
}

void ScriptPanel::playTestMod(const std::string& mod, const std::filesystem::path& folder) {
    nextMod = mod;
    nextModFolder = folder;
    playTest(std::nullopt);
    nextMod.clear();
    nextModFolder.clear();
}

void ScriptPanel::reload(Reload what) {
    const editor::EditorContext& c = editor.context;
    if (editor.inSession()) {
        commitEdit();
        if (what == Reload::Map) {
            editor.setStatus("In a session the map restarts with a publish");
            return;
        }
        if (editor.session->role() < 2) {
            editor.setStatus("Only editors can reload the session's script");
            return;
        }
        editor.session->reloadSessionScript(what == Reload::Hot);
        editor.setStatus(std::string("Asked the host to ") + (what == Reload::Hot ? "hot-reload" : "restart") +
                         " the script for everyone in the game");
        return;
    }
    if (!playTestRunning()) {
        editor.setStatus("No play-test is running");
        return;
    }
    if (what == Reload::Map) {
        stopOwnPlayTest();
        playTest(std::nullopt);
        return;
    }
    commitEdit();
    if (!compile())
        return;
    // Copies on this frame's stack: the host's thread sees nothing of the
    // panel once the call is over.
    const qor::script::Program program = *lastCheck.program;
    const qor::script::DebugInfo newInfo = lastCheck.debugInfo;
    const qor::script::DebugInfo oldInfo = runningDebug;
    qor::script::ReloadReport report;
    bool ran = false;
    if (c.runOnHost)
        c.runOnHost([&](qor::server::GameHost& host) {
            ran = true;
            report = what == Reload::Scripts ? qor::server::restartScripts(host.world(), program)
                                             : qor::server::hotReloadScripts(host.world(), program, oldInfo, newInfo);
        });
    if (!ran) {
        // A connected game without an in-process host: nothing was swapped.
        editor.setStatus("Hot reload needs the play-test's own host");
        return;
    }
    if (report.ok)
        runningDebug = newInfo;
    reloadProblems.clear();
    bool warned = false;
    for (const auto& line : report.lines) {
        reloadProblems.push_back({line.kind, line.text, static_cast<std::int32_t>(line.position & 0xFFFFFFFFu),
                                  static_cast<std::int32_t>(line.position >> 32)});
        warned = warned || line.kind == 1;
    }
    if (what == Reload::Scripts)
        lastReloadSummary = "Restart scripts: " +
                            (report.lines.empty() ? qor::script::reloadSummary(report) : report.lines.back().text);
    else
        lastReloadSummary = "Hot reload: " + qor::script::reloadSummary(report);
    if (!report.ok && !report.lines.empty())
        lastReloadSummary = "Not reloaded: " + report.lines.front().text;
    editor.setStatus(lastReloadSummary);
    if (c.printToConsole)
        c.printToConsole(lastReloadSummary);
    if (warned)
        editor.showProblems = true;
}

void ScriptPanel::runTests() {
    commitEdit();
    decompileOnOpen();
    qor::mapedit::MapDocument copy = editor.document;
    if (copy.scriptSource) {
        checked = false;
        runCheck();
        if (!lastCheck.program) {
            editor.setStatus("The script has errors: no tests run");
            editor.showProblems = true;
            return;
        }
        const qor::mapedit::Edit edit = qor::mapedit::compiledScriptEdit(copy, *lastCheck.program);
        if (!edit.empty())
            qor::mapedit::apply(copy, edit);
    }
    TestRun run;
    run.done = true;
    try {
        if (!editor.context.things)
            throw std::runtime_error("no thing database");
        // A program that never hosted a game has no rules installed yet.
        qor::server::installShippedSeamsOnce();
        const std::vector<std::uint8_t> body = qor::mapedit::mapBytes(copy, *editor.context.things);
        const qor::map::MapFile map(body.data(), body.size());
        qor::script::ScriptTestOptions options;
        options.settleFrames = 30;
        options.maxWaitFrames = 9000;
        const qor::script::ScriptTestResults results =
            qor::server::runScriptTests(map, "EDTEST.map", *editor.context.things, options);
        run.error = results.mapError;
        run.mapStart = results.mapStartFailures;
        for (const auto& t : results.tests)
            run.tests.push_back({t.name, t.problems, t.stopped});
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        run = {};
        run.done = true;
        run.error = e.what();
    }
    testRun = std::move(run);
    editor.showProblems = true;
    if (!testRun.error.empty()) {
        editor.setStatus("Script tests didn't run: " + testRun.error);
        return;
    }
    std::size_t passed = 0;
    for (const auto& t : testRun.tests)
        passed += t.failures.empty() && !t.stopped ? 1 : 0;
    editor.setStatus("Script tests: " + std::to_string(passed) + " passed, " +
                     std::to_string(testRun.tests.size() - passed) + " failed");
}

} // namespace qorsdl
