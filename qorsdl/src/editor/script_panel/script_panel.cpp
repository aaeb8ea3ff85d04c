// The panel's life and the source against the document: the per-frame
// work, the commit of typing, the sync after changes from elsewhere, the
// load of a new document, the script lock of a session; the object-variable
// gate, the holder, the Problems rows and the value sets.

#include "qorsdl/src/editor/script_panel/script_panel.h"

#include "mapedit/placing/type_palette.h"
#include "mapedit/script/document_script.h"
#include "mapedit/script/map_name_sets.h"
#include "mapedit/script/script_sidecar.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/imgui_host/dialog_result.h"
#include "script/name_lists.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace qorsdl {

ScriptPanel::ScriptPanel(MapEditor& owner) : editor(owner), pendingImport(std::make_shared<editor::DialogResult>()) {
    source.language = qor::mapedit::CodeLanguage::MapScript;
    source.classifyWord = [this](std::string_view word) { return wordKind(word); };
    source.onShortcut = [this](int chord) { return editorKey(chord); };
    source.onGoToDefinition = [this](const std::string& word) { goToDefinition(word); };
    source.hoverText = [this](const std::string& word) { return hoverText(word); };
    source.onRightClickWord = [this](const std::string& word) { wordMenu(word); };
    source.onPopupKey = [this](int key) { return completionKey(key); };
}

ScriptPanel::~ScriptPanel() {
    if (startedPlayTest && playTestRunning() && editor.context.endPlayTest)
        editor.context.endPlayTest();
}

bool ScriptPanel::playTestRunning() const {
    return editor.context.playTestRunning && editor.context.playTestRunning();
}

// What the caches of this panel are valid for: the document shown, the
// history's place and the session's changes, which leave the history alone.
std::array<std::uint64_t, 3> ScriptPanel::documentKey() const {
    return {editor.documentGeneration, editor.history.revision,
            editor.session != nullptr ? editor.session->changes() : 0};
}

void ScriptPanel::update() {
    const std::uint64_t now = editor.now();
    if (typingPending && now - lastTyping > 800 && !source.focused)
        commitEdit();
    if (typingPending && now - lastTyping > 1500)
        commitEdit();
    checkScriptLock(now);
    syncFromDocument();
    source.setReadOnly(readOnly());
    if (hasLastCheck && checkedSetting != editor.settings.allowQorCoreFeatures && nextCheck == 0)
        nextCheck = std::max<std::uint64_t>(now, 1);
    takeBackgroundCheck();
    if (nextCheck != 0 && nextCheck <= now && (!typingPending || now - lastTyping > 350) && !backgroundCheck) {
        nextCheck = 0;
        runCheck(true);
    }
    if (settingsSaveDue != 0 && settingsSaveDue <= now) {
        settingsSaveDue = 0;
        editor.saveSettings();
    }
    if (watchOn && now - lastPoll > 249) {
        lastPoll = now;
        pollWatchedFile();
    }
    if (startedPlayTest && !playTestRunning()) {
        startedPlayTest = false;
        editor.setStatus("The play-test ended");
    }
    if (const auto path = pendingImport->take())
        importObject(*path);
}

void ScriptPanel::commitEdit() {
    if (!typingPending)
        return;
    typingPending = false;
    std::string text = source.text();
    if (committedSource ? *committedSource == text : text.empty())
        return;
    committedSource = text;
    qor::mapedit::Edit edit{"Edit script", {qor::mapedit::ScriptSourceOp{text}}};
    // A refused edit leaves the file as it was: it follows the document.
    if (!editor.apply(edit) || !watchOn)
        return;
    if (writeBytes(watchedPath, text))
        rememberWatchedFile();
    else
        editor.setStatus("Can't write " + watchedPath.string());
}

void ScriptPanel::syncFromDocument() {
    if (typingPending)
        return;
    const std::optional<std::string>& now = editor.document.scriptSource;
    if (committedSource == now)
        return;
    committedSource = now;
    source.setText(now.value_or(std::string{}), true);
    nextCheck = std::max<std::uint64_t>(editor.now(), 1);
}

void ScriptPanel::loadDocumentScript() {
    if (startedPlayTest)
        stopOwnPlayTest();
    qor::mapedit::MapDocument& doc = editor.document;
    // In a session the document is the host's: a source of the sidecar put
    // in here alone would make this member's copy differ from everyone's.
    if (!editor.inSession() && !doc.scriptSource)
        if (auto kept = qor::mapedit::sidecarScriptSource(editor.sidecar))
            doc.scriptSource = std::move(*kept);
    navigation = qor::mapedit::sidecarScriptDebug(editor.sidecar);
    committedSource.reset();
    readOnlyValid = false;
    decompileNotes.clear();
    typingPending = false;
    decompileAttempted = false;
    lastCheck = {};
    ++checkGeneration;
    hasLastCheck = false;
    checked = false;
    checkedText.clear();
    testRun = {};
    lastReloadSummary.clear();
    reloadProblems.clear();
    source.setText(doc.scriptSource.value_or(std::string{}), false);
    source.setDiagnostics({});
    committedSource = doc.scriptSource;
    nextCheck = std::max<std::uint64_t>(editor.now(), 1);
    if (watchOn) {
        setWatch(false);
        setWatch(true);
    }
}

void ScriptPanel::noteTyping() {
    const std::uint64_t now = editor.now();
    typingPending = true;
    lastTyping = now;
    nextCheck = now + 350;
    if (editor.inSession() && !editor.holdElement(qor::mapedit::wholeScriptKey(), true))
        dropTyping();
}

// Typing the lock did not cover goes; the document's text comes back.
void ScriptPanel::dropTyping() {
    typingPending = false;
    committedSource = editor.document.scriptSource;
    source.setText(committedSource.value_or(std::string{}), true);
}

void ScriptPanel::checkScriptLock(std::uint64_t now) {
    if (!editor.inSession())
        return;
    const qor::mapedit::ElementKey key = qor::mapedit::wholeScriptKey();
    const auto other = editor.heldByOther(key);
    if (editor.heldElements.contains(key) && !other) {
        if (!typingPending && now - lastTyping > 4000)
            editor.holdElement(key, false);
        return;
    }
    // Taken over: the lock is someone else's now, so a later keystroke must
    // ask for it again.
    if (other)
        editor.heldElements.erase(key);
    if (!typingPending)
        return;
    dropTyping();
    editor.setStatus((other ? editor.editorName(*other) : std::string("Another editor")) +
                     " has the script: your last unsent typing was dropped");
}

bool ScriptPanel::insertText(const std::string& text) {
    decompileOnOpen();
    if (const auto reason = readOnlyReason()) {
        editor.setStatus(*reason);
        return false;
    }
    source.insert(text);
    noteTyping();
    panelShown = true;
    source.requestFocus();
    return true;
}

void ScriptPanel::revealSource(std::int32_t line, std::int32_t column) {
    panelShown = true;
    focusFrames = 2;
    focusSource = true;
    source.goTo(std::max(line, 1), std::max(column, 1));
    source.requestFocus();
}

void ScriptPanel::goToLine(std::string_view digits) {
    std::int64_t line = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), line);
    revealSource(static_cast<std::int32_t>(std::clamp<std::int64_t>(line, 1, std::int64_t{1} << 30)), 1);
}

void ScriptPanel::zoomByWheel(float wheel) {
    if (wheel != 0)
        setFontScale(editor.settings.scriptFontScale * (wheel > 0 ? 1.1f : 0.9090909f));
}

void ScriptPanel::setDocumentSource(const std::string& text) {
    editor.document.scriptSource = text;
    committedSource = text;
    source.setText(text, false);
    nextCheck = std::max<std::uint64_t>(editor.now(), 1);
}

std::optional<std::string> ScriptPanel::readOnlyReason() {
    const auto key = documentKey();
    const bool setting = editor.settings.allowQorCoreFeatures;
    if (!readOnlyValid || key != readOnlyKey || setting != readOnlySetting) {
        readOnlyKey = key;
        readOnlySetting = setting;
        readOnlyValid = true;
        readOnlyCache = qor::mapedit::objectVariableLock(editor.document, setting);
    }
    return readOnlyCache;
}

bool ScriptPanel::readOnly() {
    return readOnlyReason().has_value() || scriptHolder().has_value();
}

std::optional<std::string> ScriptPanel::scriptHolder() const {
    if (!editor.inSession())
        return std::nullopt;
    if (const auto other = editor.heldByOther(qor::mapedit::wholeScriptKey()))
        return editor.editorName(*other);
    return std::nullopt;
}

ScriptPanel::StatusLine ScriptPanel::statusLine() const {
    if (!checked)
        return {"not compiled yet", -1};
    std::ptrdiff_t errors = 0, warnings = 0;
    for (const auto& p : lastCheck.problems)
        ++(p.severity == qor::script::Severity::Error ? errors : warnings);
    if (errors == 0)
        return {warnings != 0 ? fmt::format("compiles ({} {})", warnings, warnings == 1 ? "warning" : "warnings")
                              : std::string("compiles"),
                4};
    return {fmt::format("{} {}, {} {}", errors, errors == 1 ? "error" : "errors", warnings,
                        warnings == 1 ? "warning" : "warnings"),
            0};
}

std::optional<std::string> ScriptPanel::objectVariableNoticeText(const std::optional<std::string>& reason) const {
    if (reason)
        return reason;
    if (hasLastCheck && lastCheck.objectVariablesRefused && !editor.settings.allowQorCoreFeatures)
        return std::string(
            "The script uses object variables, a QoR Core-only feature: the original game crashes on them, and a map "
            "with them needs a QoR Core server. They are off in Editor Settings, so the compiler refuses them (see "
            "Problems).");
    return std::nullopt;
}

void ScriptPanel::allowQorCoreFeatures() {
    editor.settings.allowQorCoreFeatures = true;
    editor.saveSettings();
    checked = false;
    hasLastCheck = false;
    nextCheck = std::max<std::uint64_t>(editor.now(), 1);
    editor.setStatus(
        "QoR Core-only script features allowed (Editor Settings): maps that use them need a QoR Core server");
}

namespace {

// The line a test's failure names: its leading number after an optional
// "line "; 0 when there is none.
std::int32_t failureLine(const std::string& message) {
    std::string_view text = message;
    if (text.starts_with("line "))
        text.remove_prefix(5);
    std::int64_t n = 0;
    std::size_t i = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && n < 1000000000; ++i)
        n = n * 10 + (text[i] - '0');
    return i == 0 ? 0 : static_cast<std::int32_t>(n);
}

} // namespace

const std::vector<ScriptPanel::ProblemRow>& ScriptPanel::checkRows() const {
    if (checkRowsGeneration == checkGeneration && checkRowsKept.size() == lastCheck.problems.size())
        return checkRowsKept;
    checkRowsGeneration = checkGeneration;
    checkRowsMeasured = false;
    checkRowsKept.clear();
    checkRowCounts = {0, 0};
    checkRowsKept.reserve(lastCheck.problems.size());
    for (const auto& p : lastCheck.problems) {
        const auto line = static_cast<std::int32_t>(p.pos.line);
        const auto column = static_cast<std::int32_t>(p.pos.column);
        const int severity = p.severity == qor::script::Severity::Warning ? 1 : 0;
        ++checkRowCounts[static_cast<std::size_t>(severity)];
        checkRowsKept.push_back(
            {severity, line == 0 ? std::string("script (the map)") : fmt::format("script {}:{}", line, column),
             p.message, line, column});
    }
    return checkRowsKept;
}

std::vector<ScriptPanel::ProblemRow> ScriptPanel::otherRows() const {
    std::vector<ProblemRow> rows;
    // The map start's problems alone make no section: they show beside a
    // check's, a note's or the tests'.
    const bool testsShown = testRun.done && (!testRun.tests.empty() || !testRun.error.empty());
    if (lastCheck.problems.empty() && reloadProblems.empty() && decompileNotes.empty() && !testsShown)
        return rows;
    for (const auto& note : decompileNotes)
        rows.push_back({2, "decompiler", note, 0, 0});
    for (const auto& r : reloadProblems)
        rows.push_back({r.kind == 1 ? 1 : 2, "hot reload", r.message, r.line, r.column});
    if (!testRun.done)
        return rows;
    if (!testRun.error.empty())
        rows.push_back({0, "tests", testRun.error, 0, 0});
    for (const auto& text : testRun.mapStart)
        rows.push_back({0, "tests: map start", text, 0, 0});
    for (const auto& test : testRun.tests) {
        std::int32_t line = 0;
        if (navigation)
            if (const auto* f = navigation->findFunction(test.name))
                line = static_cast<std::int32_t>(f->line);
        const std::string where = "test " + test.name;
        if (test.failures.empty() && !test.stopped)
            rows.push_back({3, where, "passed", line, 1});
        if (test.stopped)
            rows.push_back({0, where, "stopped: it ran too long (a loop that never ends?)", line, 1});
        for (const auto& failure : test.failures) {
            const std::int32_t named = failureLine(failure);
            rows.push_back({0, where, failure, named >= 1 ? named : line, 1});
        }
    }
    return rows;
}

const qor::script::NameLists& ScriptPanel::gameValueSets() {
    if (!gameSets) {
        qor::script::NameSources sources;
        sources.things = editor.context.things;
        if (editor.markerTools)
            sources.strings = editor.markerTools->stringTable(editor);
        // The object tools' palette is built from the same thing database and
        // described with the string and modifier tables: the thing types show
        // its texts, the classes how many types each has.
        std::vector<qor::script::PaletteType> palette;
        const qor::mapedit::TypePalette* tools = editor.objectTools ? editor.objectTools->typePalette(editor) : nullptr;
        if (tools != nullptr && sources.things != nullptr) {
            palette.reserve(tools->entries.size());
            for (const qor::mapedit::TypePalette::Entry& e : tools->entries)
                palette.push_back({e.prettyName, e.folder, e.classBits});
            sources.palette = &palette;
        }
        gameSets.emplace();
        qor::script::buildNameLists(*gameSets, sources);
    }
    return *gameSets;
}

const qor::script::NameLists& ScriptPanel::valueSets() {
    const auto key = documentKey();
    if (mapSetsValid && key == mapSetsKey)
        return mapSets;
    mapSetsKey = key;
    mapSetsValid = true;
    mapSets = gameValueSets();
    qor::mapedit::addMapNames(mapSets, editor.document, editor.context.things);
    return mapSets;
}

} // namespace qorsdl
