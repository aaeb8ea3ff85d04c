#pragma once

// The editor's script slot: the map's script in the code editor, typing
// committed as one "Edit script" edit after a pause, the background check
// whose problems fill the Problems window, Compile as one undoable edit, a
// compiled-only map decompiled on open, the .qs and .obj exports, and in a
// live edit session the script lock that one editor types under while the
// others read. Its commands make the Script and Play menus. What helps the
// author write: the find bar, words that explain themselves and lead to their
// definitions, the Script Reference and Function Info, completion of the
// names an argument takes, and the handler field other panels draw. Main
// thread only, but for the file dialog's answer, which lands in a shared slot.

#include "qorsdl/src/editor/code/code_editor.h"
#include "qorsdl/src/editor/core/editor_context.h"
#include "script/compile_result.h"
#include "script/debug_info.h"
#include "script/name_references.h"
#include "script/reference_completion.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorsdl::editor {
struct DialogResult;
}

struct ImDrawList;
struct ImVec2;

namespace qorsdl {

class ScriptPanel final : public editor::EditorTool {
public:
    // One game mode a play-test may host; kinds 1 and 2 are the solo game
    // and the quest, which start their own way.
    struct PlayModeChoice {
        std::int32_t value = 0;
        std::uint32_t mapFlag = 0;
        const char* name = "";
        std::uint8_t kind = 0;
    };
    static const std::array<PlayModeChoice, 7>& playModes();
    static constexpr std::array<const char*, 3> classNames{"Warrior", "Wizard", "Conjurer"};

    // A row of the Problems window's script section. Severity 0 error,
    // 1 warning, 2 information, 3 a passed test; line 0 links nowhere.
    struct ProblemRow {
        std::int32_t severity = 0;
        std::string where;
        std::string message;
        std::int32_t line = 0;
        std::int32_t column = 0;

        bool operator==(const ProblemRow&) const = default;
    };
    // What a hot reload or restart had to say: kind 1 a warning, else a note.
    struct ReloadProblem {
        std::uint8_t kind = 0;
        std::string message;
        std::int32_t line = 0;
        std::int32_t column = 0;
    };
    struct TestRun {
        struct Test {
            std::string name;
            std::vector<std::string> failures;
            bool stopped = false;
        };
        bool done = false;
        std::string error;
        std::vector<std::string> mapStart;
        std::vector<Test> tests;
    };
    // The status line over the source, with its palette entry.
    struct StatusLine {
        std::string text;
        int colour = 0;
    };

    explicit ScriptPanel(MapEditor& owner);
    ~ScriptPanel() override;
    ScriptPanel(const ScriptPanel&) = delete;
    ScriptPanel& operator=(const ScriptPanel&) = delete;

    // The tool slot.
    void registerCommands(MapEditor&) override;
    bool runStep(MapEditor&, const std::string& step) override { return runStep(step); }
    void update(MapEditor&) override { update(); }
    bool wantsKeyboard(const MapEditor&) const override { return sourceHasKeyboard(); }
    void commitEdit(MapEditor&) override { commitEdit(); }
    void loadDocumentScript(MapEditor&) override { loadDocumentScript(); }
    void storeInSidecar(MapEditor&) override { storeInSidecar(); }
    void drawPanels(MapEditor&) override { draw(); }
    void menus(MapEditor&) override { menus(); }
    void problems(MapEditor&) override { problems(); }
    std::array<std::size_t, 2> problemCounts(MapEditor&) override;
    void playFrom(MapEditor&, std::array<float, 2> world) override { playHere(world); }
    void playTestMod(MapEditor&, const std::string& mod, const std::filesystem::path& folder) override {
        playTestMod(mod, folder);
    }
    std::optional<bool> handlerField(MapEditor&, const char* label, std::string& function, bool mixed) override {
        return handlerFunctionField(label, function, mixed);
    }

    // The per-frame work and the drawing.
    void update();
    void draw();
    void menus();
    void problems();

    // The source and the document.
    void loadDocumentScript();
    void commitEdit();
    void syncFromDocument();
    void noteTyping();
    void checkScriptLock(std::uint64_t now);
    bool insertText(const std::string& text);
    // Puts the caret at a 1-based line and column, the window shown and
    // focused for the next two frames.
    void revealSource(std::int32_t line, std::int32_t column);
    // Go to line's answer: a decimal number, below 1 (or none) line 1.
    void goToLine(std::string_view digits);
    // Ctrl+wheel over the window: a step of 1.1 either way.
    void zoomByWheel(float wheel);

    // Checking, compiling, decompiling, exporting.
    // The check of the text against the map; `background`: a text past
    // backgroundCheckBytes is compiled on a thread of its own and its result
    // taken in a later frame (takeBackgroundCheck), so that a member's large
    // script never holds the editor's frames.
    void runCheck(bool background = false);
    bool takeBackgroundCheck();
    void takeCheck(qor::script::CompileResult result, std::string text, bool setting);
    static constexpr std::size_t backgroundCheckBytes = 64 * 1024;
    bool compile();
    void compileCommand();
    void decompileOnOpen();
    void decompileIntoEdit();
    void storeInSidecar();
    void exportSource();
    void exportObject();
    void setWatch(bool on);

    // Problems, the object-variable gate, the holder.
    std::optional<std::string> readOnlyReason();
    // The rows of the last check, built once a check (a script of tens of
    // thousands of problems is not rebuilt each frame), with the width of
    // their widest place text; and the few rows of the rest.
    const std::vector<ProblemRow>& checkRows() const;
    std::vector<ProblemRow> otherRows() const;
    std::optional<std::string> scriptHolder() const;
    StatusLine statusLine() const;
    // The notice's text for a reason, none when nothing is to be shown.
    std::optional<std::string> objectVariableNoticeText(const std::optional<std::string>& reason) const;
    void allowQorCoreFeatures();

    // Value sets.
    const qor::script::NameLists& gameValueSets();
    const qor::script::NameLists& valueSets();

    // Commands' rules and places.
    void setFontScale(float scale);
    bool sourceHasKeyboard() const;
    void stopOwnPlayTest();
    std::int32_t mapGameMode() const;
    std::int32_t playTestClass() const;
    static std::int32_t classFromMapName(const std::string& name);
    std::optional<std::array<float, 2>> playFromHerePoint();
    std::filesystem::path playTestFolder() const;
    std::filesystem::path sourceFilePath() const;
    std::filesystem::path objectFilePath() const;
    bool playTestRunning() const;

    // The play-test, its reloads and the script's own tests.
    enum class Reload { Hot = 0, Scripts = 1, Map = 2 };
    void playTest(std::optional<std::array<float, 2>> from);
    void playHere(std::array<float, 2> point);
    void playTestMod(const std::string& mod, const std::filesystem::path& folder);
    void reload(Reload what);
    void runTests();

    // Words of the source: their colour class (3 a builtin, 4 a function
    // of the navigation info, else 0), tooltip, definition and menu.
    std::uint8_t wordKind(std::string_view word) const;
    std::string hoverText(const std::string& word) const;
    void goToDefinition(const std::string& word);
    void wordMenu(const std::string& word);
    // The find bar over the source; a search with its text and case option.
    void findBar();
    bool findInSource(bool forward, bool reportMiss);
    void setFindText(std::string_view text);

    // Builtins: priorities, the Script Reference, Function Info.
    void setBuiltinPriority(std::int32_t builtin, std::int32_t priority);
    void builtinTooltip(std::int32_t builtin);
    void referenceWindow();
    // The function of the last check's program that the caret's line is in,
    // as the Disassembly tab shows it; -1 for none.
    std::int32_t disassemblyFunction() const;
    void builtinList(const std::string& query);
    void builtinMenu(std::int32_t builtin);
    void insertBuiltin(std::int32_t builtin);
    void showBuiltinInfo(std::int32_t builtin, bool push);
    void functionInfoWindow();
    void valuesSection(std::int32_t builtin);
    // The Globals tab's rows for a lower-case query: the globals from
    // number 4 on, then the named object variables.
    struct ReferenceRow {
        std::string label;
        std::uint32_t line = 0;
        std::uint32_t column = 0;
    };
    std::vector<ReferenceRow> globalRows(const std::string& query) const;
    // The argument groups of a builtin that take names: kind and label.
    std::vector<std::pair<qor::script::RefKind, std::string>> valueGroups(std::int32_t builtin) const;
    void insertValue(qor::script::RefKind kind, const std::string& value);
    bool drawValueThumbnail(ImDrawList* list, const qor::script::ValueSet::Entry& entry, const ImVec2& pos, float size);

    // Completion of the argument at the caret.
    void updateCompletion(bool typed);
    void openCompletion(bool explicitly);
    bool completionKey(int key);
    void acceptCompletion(std::size_t row);
    void closeCompletion();
    void drawCompletion();

    // Handler fields: the script's functions, the combo, New function.
    std::vector<std::string> functionNames() const;
    bool handlerFunctionField(const char* label, std::string& function, bool mixed = false);
    static std::string proposedFunctionName(std::string_view label);
    static bool validNewFunctionName(std::string_view name);
    // The new-function dialog's Create for the name in its buffer; true
    // when `function` now names it.
    bool createFunction(std::string& function);

    // Automation steps, the source's key chords, Ctrl+S.
    bool runStep(const std::string& step);
    bool editorKey(int chord);
    void saveScript();

    // The .obj import and the watch of the .qs file.
    void importObject(const std::string& path);
    void chooseObjectFile();
    void pollWatchedFile();

    MapEditor& editor;
    editor::CodeEditor source;

    // Value sets: the game's, built once, and this map's, keyed by the
    // document's state.
    std::optional<qor::script::NameLists> gameSets;
    qor::script::NameLists mapSets{};
    std::array<std::uint64_t, 3> mapSetsKey{};
    bool mapSetsValid = false;

    // Windows.
    bool panelShown = true;
    bool referenceShown = true;
    bool functionInfoShown = false;
    std::int32_t focusFrames = 0;
    // The source takes the keyboard in each of those frames: focusing the
    // window alone would take it away from the source again.
    bool focusSource = false;
    std::string frontWindow;

    // The source against the document.
    std::optional<std::string> committedSource;
    bool typingPending = false;
    std::uint64_t lastTyping = 0;
    bool decompileAttempted = false;
    std::vector<std::string> decompileNotes;
    qor::script::CompileResult lastCheck;
    // Counts each replacement of lastCheck, for the rows kept of it.
    std::uint64_t checkGeneration = 1;
    mutable std::uint64_t checkRowsGeneration = 0;
    mutable std::vector<ProblemRow> checkRowsKept;
    mutable std::array<std::size_t, 2> checkRowCounts{0, 0};
    mutable float checkRowsWidest = 0;
    mutable bool checkRowsMeasured = false;
    bool hasLastCheck = false;
    std::optional<qor::script::DebugInfo> navigation;
    std::string checkedText;
    bool checkedSetting = false;
    bool checked = false;
    std::optional<std::string> readOnlyCache;
    std::array<std::uint64_t, 3> readOnlyKey{};
    bool readOnlySetting = false;
    bool readOnlyValid = false;
    std::uint64_t nextCheck = 0;
    // A check under way on its own thread, of this text and setting.
    struct BackgroundCheck {
        std::future<qor::script::CompileResult> result;
        std::string text;
        bool setting = false;
    };
    std::optional<BackgroundCheck> backgroundCheck;

    // Go to line.
    bool goToLineRequested = false;
    std::array<char, 16> lineText{};

    // The find bar.
    bool findOpen = false;
    bool findFocus = false;
    bool matchCase = false;
    std::array<char, 128> findText{};

    // Builtin menus: the reference list's (set by a step), the code's.
    std::int32_t menuBuiltin = -1;
    bool menuRequested = false;
    bool wordMenuRequested = false;
    std::int32_t wordMenuBuiltin = 0;
    std::int32_t codeMenuBuiltin = 0;
    std::array<char, 64> referenceSearch{};

    // Function Info and its Values section.
    bool functionInfoFocus = false;
    std::int32_t infoBuiltin = 0;
    std::vector<std::int32_t> infoHistory;
    std::array<char, 64> valuesSearch{};
    std::string pickedValue;
    qor::script::RefKind pickedKind = 0;
    std::int32_t valuesBuiltin = -1;
    std::int32_t scrollToValues = 0;

    // The completion popup.
    struct Completion {
        bool active = false;
        bool explicitly = false;
        qor::script::RefKind kind = 0;
        bool inString = false;
        std::uint64_t start = 0;
        std::uint64_t end = 0;
        bool closingQuote = false;
        std::string prefix;
        std::vector<std::size_t> rows;
        std::int32_t selected = 0;
        bool scrollToSelection = false;
        bool hovered = false;
        bool dismissed = false;
        std::uint64_t dismissedStart = 0;
        bool focusLastFrame = false;
    };
    Completion completion;
    static constexpr std::size_t kCompletionRows = 1000;

    // The handler field's new-function dialog. Each opening is a fresh box
    // (its own id), so the proposal is selected and typing replaces it; the
    // letters typed before the box takes the keys wait for it.
    std::array<char, 64> newFunctionName{};
    bool newFunctionRequested = false;
    std::uint32_t newFunctionOpenings = 0;
    bool newFunctionBoxActive = false;
    bool newFunctionBoxTookKeys = false;
    std::vector<unsigned> newFunctionTypedEarly;

    std::uint64_t settingsSaveDue = 0;

    // Play-test, reload and tests.
    std::int32_t chosenMode = 0;
    std::int32_t chosenClass = -1;
    bool playersCanDie = false;
    bool startedPlayTest = false;
    std::string lastImported;
    std::string lastReloadSummary;
    // The mod the next play-test hosts, consumed by it; the debug
    // information of the script the running play-test executes.
    std::string nextMod;
    std::filesystem::path nextModFolder;
    qor::script::DebugInfo runningDebug;
    std::vector<ReloadProblem> reloadProblems;
    TestRun testRun;

    // The watched .qs file.
    bool watchOn = false;
    std::filesystem::path watchedPath;
    std::filesystem::file_time_type watchedTime{};
    std::uintmax_t watchedSize = 0;
    std::uint64_t lastPoll = 0;
    std::uint64_t outsideChange = 0;

    // The .obj file dialog's answer.
    std::shared_ptr<editor::DialogResult> pendingImport;

    // Set by a save whose compile failed, told once the save is done.
    bool saveKeptOldScript = false;

private:
    void addCommand(const char* id, const char* label, const char* menu, const char* chord, const char* help,
                    std::function<void()> action, std::function<bool()> enabled = {},
                    std::function<bool()> checkedTest = {});
    void toolbarButton(const char* label, const char* id);
    void objectVariableNotice(const std::optional<std::string>& reason);
    void dropTyping();
    void setDocumentSource(const std::string& text);
    bool writeBytes(const std::filesystem::path& path, const std::string& bytes);
    void rememberWatchedFile();
    std::array<std::uint64_t, 3> documentKey() const;
    bool readOnly();
    void drawWindow();
    void functionCombo();
    void goToLinePopup();
    void refreshCompletion(const qor::script::ArgReference& at, bool force);
    void putValue(const qor::script::ArgReference& at, const std::string& value);
    void codeBuiltinMenu();
    // One value as a selectable row: its thumbnail for thing types and
    // objects, its name, its note dimmed; true when clicked.
    bool valueRow(const qor::script::ValueSet::Entry& entry, bool selected, bool thumbs, float height,
                  int selectableFlags);
};

} // namespace qorsdl
