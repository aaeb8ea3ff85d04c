#pragma once

// The map editor's mod workshop: at most one open mod of the user's mods
// folder, its files as a tree with new, rename and delete, its scripts in
// code tabs, the Mod menu and its commands, the New Mod, Open Mod and
// Close Mod? dialogs with the unsaved-work guard, and the automation steps
// that drive it. Reports go to the editor's status bar and problem popup.
// Main thread only.

#include "mapedit/mod_analysis/mod_analysis.h"
#include "mapedit/mod_model/mod_document.h"
#include "mapedit/mod_model/mod_listing.h"
#include "mapedit/mod_model/mode_description.h"
#include "mapedit/mod_model/mods_folder.h"
#include "mapedit/mod_model/reference.h"
#include "modes/client/ui_preview.h"
#include "qor/things/images.h"
#include "qorsdl/src/editor/code/code_editor.h"
#include "qorsdl/src/editor/core/editor_context.h"
#include "qorsdl/src/editor/mod_panel/mod_session_link.h"
#include "qorsdl/src/imgui_host/dialog_result.h"
#include "qorsdl/src/imgui_host/texture_cache.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct ImDrawList;

namespace qorsdl {

class SpriteCache;

// A press on an element of the Mod Preview's screen, followed until its
// button goes up; points in screen units.
struct PreviewPress {
    std::string element;
    int button = 0; // 1 left, 2 right
    std::array<float, 2> start{0, 0};
    std::array<float, 2> last{0, 0};
    std::array<float, 2> elementPos{0, 0};
    bool dragging = false;
    bool active = false;
};

class ModPanel final : public editor::EditorTool {
public:
    struct CodeTab {
        std::string name;
        editor::CodeEditor editor;
        std::string savedText;
        bool dirty = false;
        std::uint64_t lastEdit = 0;
    };

    // An empty mods folder: the editor has none, and the Mod menu is hidden.
    ModPanel(MapEditor& owner, std::filesystem::path modsFolder);
    ~ModPanel() override;
    ModPanel(const ModPanel&) = delete;
    ModPanel& operator=(const ModPanel&) = delete;

    // The editor's slots.
    void registerCommands(MapEditor&) override;
    bool runStep(MapEditor&, const std::string& step) override;
    void update(MapEditor&) override { frame(); }
    bool wantsKeyboard(const MapEditor&) const override { return codeFocused(); }
    bool hasUnsavedChanges(const MapEditor&) const override { return hasUnsavedChanges(); }
    void guardUnsaved(MapEditor&, std::function<void()> then) override { guardUnsaved(std::move(then), {}); }
    void drawPanels(MapEditor&) override { drawWindows(); }
    void menus(MapEditor&) override { menu(); }
    std::filesystem::path sessionModFolder(MapEditor&) override { return modForSession(); }
    void problems(MapEditor&) override { problemsSection(); }
    std::array<std::size_t, 2> problemCounts(MapEditor&) override;

    void frame();
    void drawWindows();
    void menu();
    bool codeFocused() const;
    std::filesystem::path modForSession();
    bool modOpen() const { return mod.has_value(); }

    // Opening, creating and closing.
    bool openMod(const std::filesystem::path& folder);
    void newMod(const std::string& id, const std::string& name);
    void openListedMod(const qor::mapedit::ModListEntry& entry);
    void closeMod();
    bool hasUnsavedChanges() const;
    void guardUnsaved(std::function<void()> action, std::function<void()> cancel);
    // Saving: mode.json when the form changed and every changed tab; true
    // when a mod was open and nothing failed.
    bool save();
    bool saveDescription();
    bool saveTab(CodeTab& tab);
    void afterSave(bool serverSaved, bool uiSaved);
    // Play Mod on a map choice: empty for the map the mode names, "open"
    // for the open map, else a map's name.
    void play(const std::string& choice);
    // The editor is in an edit session (its Play Mod is a private test).
    bool inSession() const;
    // The mods folder a private test of the session's mod hosts from.
    std::filesystem::path sessionTestFolder() const;
    std::filesystem::path playTestFolder() const;
    // A test of the mode on the game's map of that name (Estate for none).
    qor::mapedit::PlayTestRequest playRequest(const std::string& choice) const;
    // Names starting with "ui/".
    static bool isUiFile(std::string_view name);
    // The problem of the form's map prefix, kept while the prefix stays.
    const std::string& mapPrefixProblem();
    // The Mod window: the form over mode.json, its options, the game's
    // verdict on the form applied to the document (empty: it takes it).
    void modWindow();
    void optionsSection(float labelWidth);
    std::string verdict() const;
    // At most 32 options: "option" and "Option " with the new count.
    void addOption();
    // The pieces between commas without their outer spaces, empty ones dropped.
    static std::vector<std::string> splitChoices(std::string_view text);
    // Fewest 1 to 32, most from the fewest to 32.
    void setPlayers(std::int32_t fewest, std::int32_t most);
    // The maximum raised to the minimum.
    static void setRange(qor::mapedit::ModeDescription::Option& option, std::int32_t min, std::int32_t max);
    // Exporting: the save dialog, its answer taken by the frame, the zip.
    void askExportTarget();
    void takeExportTarget();
    bool exportZip(const std::filesystem::path& target);
    // Queues the open mod's Luau sources for the background check: the
    // listed files as saved, open tabs with their edits.
    void requestAnalysis();
    // The latest analysis result into `problems` and the tabs' margins.
    void takeAnalysis();
    // The Mod Code window's line about the analysis, and the counts in it.
    std::string analysisStatus() const;
    std::ptrdiff_t problemCount(bool errors) const;
    // The latest analysis's errors in one file.
    std::ptrdiff_t fileErrorCount(const std::string& file) const;
    // The mod's rows of the Problems window, and a row's click.
    struct ProblemsShown {
        int frame = -1;        // the Dear ImGui frame they were judged in
        std::string verdict;   // the game's complaint about mode.json
        std::string prefixRow; // the map prefix clash row's text
    };
    // The description's rows, judged once a frame.
    const ProblemsShown& descriptionProblems();
    void problemsSection();
    void openProblem(const std::string& file, int line, int column);

    // The Mod Files window and its dialogs.
    void filesWindow();
    void askFileName(const std::string& kind);
    void confirmFileName();
    void confirmDelete();
    void refreshFiles();
    void openFile(const std::string& name);
    std::optional<editor::SessionModFile> sessionFileState(const std::string& name) const;
    std::string fileHolderName(const std::string& name) const;

    // The Mod Code window and its keys.
    void codeWindow();
    CodeTab* currentTabPtr();
    bool keyChord(int chord);
    // Closes a tab unless it has unsaved edits (then the status says so);
    // true when it went.
    bool closeTab(std::size_t index);

    // The Mod Reference window; an entry's label, whether it passes a
    // search, and its insertion at the open file's cursor (false with no
    // open file).
    void referenceWindow();
    static std::string referenceLabel(const qor::mapedit::ReferenceEntry& entry);
    static bool referenceMatches(const qor::mapedit::ReferenceEntry& entry, std::string_view search);
    bool insertReference(const qor::mapedit::ReferenceEntry& entry);

    // Prepares a file's code editor: its language, built-in names, hover
    // help from its side's API and the panel's keys.
    void classify(editor::CodeEditor& target, const std::string& path);
    static std::string hoverHelp(int side, const std::string& word);

    // The Mod Preview: the mod's UI run here without a server on a 640 x 480
    // screen scaled into its window.
    void reloadPreview();
    void previewWindow();
    // The screen at its top-left corner `origin` and `scale` window pixels
    // a unit, on the list; M is the mouse in screen units.
    void drawPreviewScreen(ImDrawList* list, std::array<float, 2> origin, float scale, bool hovered,
                           std::array<float, 2> mouse);
    void previewKeys(std::array<float, 2> mouse);
    void previewPointer(bool hovered, int button, std::array<float, 2> mouse);
    // A click with the button at the screen point on the element named:
    // followed for a drag from UI API 3, then given to the UI.
    void previewClick(const std::string& element, int button, std::array<float, 2> mouse);
    // The icon of a spell, or of an ability with 0x10000 added, and its
    // size; null when there is none.
    SDL_Texture* spellIconTexture(std::int32_t id, float& width, float& height);
    void dropPreviewTextures();
    // The width in pixels of a text at font size 10 in the editor's font,
    // 6 a byte without one.
    static std::int32_t previewTextWidth(std::string_view text);
    // The pixels of a picture of the game's image bag; none without the
    // sprite cache or when it does not decode.
    std::function<std::optional<editor::ThumbPixels>(const qor::things::ImageRef&)> iconPixels;
    // Decodes icons through the game's sprite cache (null: none).
    void useSprites(SpriteCache* sprites);
    // The Mod Preview's screen: its fixed size and the fit of it in a region.
    static constexpr float kPreviewWidth = 640, kPreviewHeight = 480;
    static float previewScale(std::array<float, 2> available);

    // The modal dialogs, once a frame.
    void dialogs();
    // Close Mod?'s answer: 0 Save, 1 Don't Save, 2 Cancel; the stored
    // actions are taken out and the chosen one runs.
    void answerCloseMod(int answer);

    // The edit session's mod as far as the other windows ask: none offline.
    editor::ModSessionLink* session() const;
    // A written file (its text) or a deleted one passed to the session
    // when it carries a mod; an unanswered save of the same text is not
    // sent again.
    void sendToSession(const std::string& name, const std::optional<std::string>& text);
    // Following the session's mod: opened as a local copy once complete,
    // merged when its files change, let go when the session ends.
    void sessionTick();
    void openSessionMod();
    void mergeSessionMod();
    std::filesystem::path sessionCopyFolder(const std::string& id) const;
    // Whose mods folder the panel works on, for the texts that say where
    // a mod is written.
    std::string modsFolderNote() const;

    // Members, in the order they are made.
    MapEditor& editor;
    std::filesystem::path modsFolder;
    // Whether it is the one the editor's settings chose when it was made.
    bool modsFolderFromSettings = false;
    std::function<editor::ModSessionLink*()> sessionLink;
    std::optional<qor::mapedit::Mod> mod;
    qor::mapedit::ModeDescription description;
    qor::mapedit::ModeDescription baseline;
    qor::mapedit::MapPrefixCache mapPrefix;
    std::vector<qor::mapedit::ModFileEntry> files;
    std::vector<std::unique_ptr<CodeTab>> tabs;
    int currentTab = -1;
    int selectTab = -1;
    std::string selectedFile;
    std::uint64_t analysisRequests = 0;
    qor::mapedit::ModAnalysis analysis;
    std::vector<qor::mapedit::ModAnalysis::Problem> problemList;
    ProblemsShown shownProblems;
    std::uint64_t analysisDue = 0;
    bool analysed = false;
    double analysisMs = 0;
    std::string playMap;
    bool sessionMod = false;
    bool sessionModDismissed = false;
    std::string dismissedSessionModId;
    std::map<std::string, std::uint32_t> baseRevisions;
    std::uint64_t sessionModSeen = 0;
    // Saves sent and not yet answered: the text and the file's change count then.
    std::map<std::string, std::pair<std::string, std::uint32_t>> sentFiles;
    bool sessionAskPending = false;
    std::function<void()> guardAction;
    std::function<void()> guardCancel;
    bool formShown = true, filesShown = true, codeShown = true, referenceShown = true;
    int referenceSide = 0;
    std::array<char, 64> referenceSearch{};
    bool previewShown = false;
    bool previewLoaded = false;
    int previewFocusFrames = 0;
    // A running play-test of the mod and the note of its last reload.
    bool playing = false;
    std::string playNote;
    std::shared_ptr<editor::DialogResult> exportResult = std::make_shared<editor::DialogResult>();
    std::string exportProposal;
    qor::modes::script::UiPreview preview;
    std::vector<std::string> previewLog;
    // By asset index; null for an asset whose texture can't be made.
    std::map<std::size_t, SDL_Texture*> previewTextures;
    std::shared_ptr<const qor::modes::script::ModAssets> previewAssets;
    float wheelRest = 0;
    PreviewPress press;
    int focusCodeFrames = 0;
    int focusWindowsCountdown = 0;
    int focusMapCountdown = 0;
    std::uint64_t nextListing = 0;
    // Dialog state.
    bool newModRequested = false, openModRequested = false, closeModRequested = false;
    std::array<char, 32> newModId{};
    std::array<char, 40> newModName{};
    // Set once the user has typed into the Id: it no longer follows the Name.
    bool newModIdTyped = false;
    std::array<char, 128> fileNameBuffer{};
    std::string fileDialogKind;
    bool fileDialogRequested = false;
    std::string deleteTarget;
    std::vector<qor::mapedit::ModListEntry> modsList;

private:
    float scale() const;
    void newModDialog();
    void openModDialog();
    void closeModDialog();
    void fileNameDialog();
    void deleteDialog();
    void renameTabs(const std::string& from, const std::string& to);
    // The carried files of a rename or delete: listed files at or below the
    // name that the session knows.
    std::vector<std::string> carriedFiles(const std::string& name) const;
    bool modStep(const std::string& step);
    bool previewStep(const std::string& step);
    // A line of the preview's side column, also written to the log.
    void notePreview(std::string line);
    // The current text of a mod file: its open tab's, else the file's.
    std::optional<std::string> modText(const std::string& name);
    CodeTab* stepTarget();
};

} // namespace qorsdl
