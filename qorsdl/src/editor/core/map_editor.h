#pragma once

// The map editor over the game window. It owns the document, its undo
// history, the selection, the locks, the settings, the command registry and
// the Dear ImGui host, and is the one place through which every tool, panel
// and dialog changes the map. Main thread only, except the map check, which
// runs on a copy of the document on a task of its own.

#include "mapedit/base/command_registry.h"
#include "mapedit/base/editor_settings.h"
#include "mapedit/base/map_list.h"
#include "mapedit/base/recovery_copies.h"
#include "mapedit/check/map_checker.h"
#include "mapedit/commands/floor_tool_state.h"
#include "mapedit/document/map_document.h"
#include "mapedit/edits/history.h"
#include "mapedit/grid/kind_filter.h"
#include "mapedit/grid/selection.h"
#include "mapedit/selection/clip.h"
#include "mapedit/session/element_key.h"
#include "mapedit/session/lock_table.h"
#include "mapedit/session/selection_keys.h"
#include "qor/json/map_sidecar.h"
#include "qorsdl/src/chatlog/session_chat.h"
#include "qorsdl/src/editor/core/editor_context.h"
#include "qorsdl/src/imgui_host/dialog_result.h"
#include "qorsdl/src/imgui_host/imgui_host.h"
#include "qorsdl/src/imgui_host/texture_cache.h"

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qor {
class FormatError;
}

namespace qor::client {
class World;
}

namespace qorsdl {

class MapView;
class PlayView;

namespace editor {

// A unit of a running game shown on the map view: a snapshot, not a game
// object.
struct LiveUnit {
    std::string name;
    float x = 0;
    float y = 0;
    // 0 to 9 pick a team colour; others draw as team 0.
    std::uint8_t team = 0;
    bool player = true;
    bool stockClient = false;
    std::uint16_t id = 0;
    // The thing database's index plus 1; 0 for none.
    std::uint16_t type = 0;
    std::uint8_t action = 7;
    // A change from one snapshot to the next restarts the animation.
    std::uint8_t animationKey = 0;
    std::uint8_t direction = 0;
    // Without one, the id's low byte is the facing.
    bool hasDirection = false;
    std::array<std::uint8_t, 8> colours{};
    bool observing = false;

    bool operator==(const LiveUnit&) const = default;
};

} // namespace editor

class MapEditor : public ChatEditor {
public:
    enum class Tool { Select = 0, Wall = 1, Floor = 2, Edge = 3, Object = 4, Waypoint = 5, Polygon = 6 };
    enum class Pending { None = 0, NewMap = 1, OpenMap = 2, OpenRecent = 3, Close = 4, Quit = 5 };

    struct PickResult {
        std::array<float, 2> point{0, 0};
        std::uint32_t objectId = 0;
        bool hasObject = false;
        std::uint32_t waypointId = 0;
        bool hasWaypoint = false;
        qor::mapedit::Cell wall;
        bool hasWall = false;
        bool shift = false;
        bool found = false;
    };

    // A tool's request to pick something on the map.
    struct PickRequest {
        std::string prompt;
        std::function<void(const PickResult&)> callback;
        bool stays = false;
        bool snapPoint = false;
        std::array<float, 2> anchor{0, 0};
        bool showLine = false;
        std::string tag;
    };

    // A window the automation script wants put at a place of the screen.
    struct FloatRequest {
        std::string name;
        std::array<float, 2> offset{0, 0}; // from the main window's corner
        std::array<float, 2> size{0, 0};
        std::int32_t framesLeft = 30;
    };

    // A question in a modal box of its own: its text and its answers, one
    // button each, the first the default. Cancel runs the last.
    struct Question {
        std::string title;
        std::string text;
        std::vector<std::pair<std::string, std::function<void()>>> answers;
    };

    struct NewMapOptions {
        std::string title = "Untitled";
        std::int32_t flooredSize = 64; // cells; 0 or less: no floor
        std::uint8_t baseFloor = 0;
        std::uint32_t gameTypes = 4;
        bool startInMiddle = true;
        bool standardSections = true;
    };

    // What the application hands the editor to reach the running game of
    // a live session; any function may be empty.
    struct SessionLink {
        // Parks this member's character at the view's centre, then switches
        // from the editor to the game.
        std::function<void()> playHere;
        // Switches to the game without parking.
        std::function<void()> toGame;
        // Parks the character at a map point, then switches.
        std::function<void(float, float)> playFrom;
        // A line for the live game's chat handling, and whether it is a team line.
        std::function<void(const std::string&, bool)> runCommand;
        std::function<const qor::client::World*()> liveWorld;
        // This program hosts the session.
        bool hosting = false;
    };

    explicit MapEditor(editor::EditorContext context);
    ~MapEditor() override;
    MapEditor(const MapEditor&) = delete;
    MapEditor& operator=(const MapEditor&) = delete;

    // The application's entry points.
    void frame();
    void handleEvent(const SDL_Event& event);
    bool requestQuit();
    void backgroundStep();
    void queueSteps(const std::string& script);
    // One automation step; the frame runs at most one a frame.
    void runStep(std::string step);
    // True once every queued step has run, a last "window-close" aside: a
    // screenshot of an automated run shows what its steps made.
    bool stepsSettled() const;

    // Lifecycle and guard.
    void setStatus(const std::string& text) override;
    // What the session chat asks of the editor.
    bool hasSessionLink() const override { return session != nullptr; }
    ImVec4 themeColour(int index) const override;
    bool beginPanel(const char* title, bool* open, ImGuiWindowFlags flags) override;
    void endPanel() override;
    void focusPanel(const char* title) override;
    void guarded(Pending kind, std::function<void()> action);
    bool hasUnsavedChanges() const;
    void writeSettings();
    void saveSettings();
    void setTheme(int theme);
    void registerCommands();
    std::uint64_t now() const;
    // The editor's texture under a key, made by the loader the first time
    // the key is asked for (never again, also when it made none) and kept
    // until the editor closes; none unless the loader's pixels are exactly
    // width x height x 4 bytes.
    SDL_Texture* cachedTexture(const std::string& key, const editor::ThumbDecode& loader);

    // Changes, selection, locks.
    bool apply(const qor::mapedit::Edit& edit);
    void select(qor::mapedit::Selection selection, bool quiet = false);
    bool holdElement(const qor::mapedit::ElementKey& key, bool hold);
    std::optional<std::uint32_t> heldByOther(const qor::mapedit::ElementKey& key) const;
    std::string editorName(std::uint32_t id) const;
    void sendLocks();
    qor::mapedit::KindFilter pickFilter() const;

    // Replacing the document.
    void newMap(const NewMapOptions& options);
    bool openMap(const std::filesystem::path& path);
    // The Problem box's text for a file that can't be opened: what the file
    // is (cut short, damaged and where the reading stopped, not a map of
    // this game), what else there is to open, then the reader's own words.
    // `error` is the reader's error when it was one of data.
    std::string openFailure(const std::filesystem::path& path, const std::string& reason,
                            const qor::FormatError* error = nullptr) const;
    // Offers the recovery copies of this game folder one after another, the
    // open map's first (File > Open Autosave...).
    void recoverAutosave();
    // Puts up the offer of the copies; false when there is none.
    bool offerRecovery();
    // Replaces the document with the copy's work, tied to the copy's map.
    void recoverCopy(const qor::mapedit::RecoveryCopy& copy);
    // A quit signal, with nobody there to answer a question: unsaved work
    // is kept as a recovery copy at once, and the editor lets the program end.
    void quitOnSignal();
    // Runs the open question's answer of that label; false when none.
    bool answerQuestion(const std::string& label);
    void drawQuestion();
    // Rebuilds the map list from the maps folder.
    void scanMaps();
    void autosave();
    void resetForDocument();

    // History and saving.
    void undo();
    void redo();
    void goToStep(std::uint64_t target);
    bool save();
    bool saveAs(const std::string& name);
    // Save As's Save: saveAs at once, or first a question when the name's
    // folder holds a map this editor did not open (a new map's, a session's
    // copy, another file's); false until the map is written.
    bool saveAsAfterAsking(const std::string& name);
    // A map of that name is in the maps folder and it is not the file this
    // editor opened or last saved: saving under the name replaces it.
    bool replacesAnotherMap(const std::string& name) const;
    bool needsSaveAs() const;
    // Saves, then runs the action once the map is on disk, after whichever
    // box the save still asks first (Save As for a map without a name, or
    // where a map opened from another folder goes); a failed or cancelled
    // save drops it.
    void saveThen(std::function<void()> action);
    std::string suggestedSaveName() const;
    void takeOver(const qor::mapedit::ElementKey& key);

    // The frame's checks.
    void runValidation();
    void forceValidation();

    // The view and the title.
    void showArea(float minX, float minY, float maxX, float maxY);
    void frameSelection();
    std::string windowTitle() const;
    // A registered command as a menu entry and as a toolbar button; nothing
    // for an unknown id. The button keeps the row going on the same line.
    void commandMenuItem(const std::string& id);
    void commandButton(const char* label, const std::string& id, bool active);
    void zoomIn();
    void zoomOut();
    void brushBigger();
    void brushSmaller();
    // The 0 point, 1 object, 2 waypoint, 3 wall, 4 any of the three.
    void pick(std::int32_t targetKind, PickRequest request);
    void cancelPick();
    void copyCoords();
    void copyExtents();
    void copyWaypoints();
    void chooseTool(Tool chosen);
    void toggleTool();
    bool playViewKey(const SDL_Event& event);

    // The Edit and Select commands, through the clipboard where they copy.
    void copyOrCut(bool cut);
    void paste(std::optional<qor::mapedit::Cell> target = std::nullopt);
    void duplicate();
    void deleteSelection();
    void nudge(int dx, int dy, bool cell);
    void selectEverything();
    void invertSelection();
    void selectSameType();
    void cancelOrDeselect();
    void recomputeEdges();
    void showIssue(const qor::mapedit::Issue& issue);
    void updateLiveUnits(std::vector<editor::LiveUnit> units);
    // Attaches the editor to a live session's client (its face made by the
    // context's maker) or, with none, lets go of the session; the document
    // stays as it is.
    void attachSession(qor::mapedit::SessionClient* client, SessionLink link);
    // The host asks to end his session and stay in the editor (the Session
    // panel's End Session...): asked first, in its own words.
    void requestEndSession();
    // The host's editor once his session is over: it lets go of the session
    // and goes on with the map as his own, opened as the map file (its
    // sidecar, names and paint rules) when there is one; the working copy's
    // changes that were never published count as unsaved.
    void continueAfterSession(const std::filesystem::path& mapFile, bool unpublished);
    // Lists the maps a session can start from (the maps folder's, then the
    // game's own not already listed) and puts up the Host dialog; the
    // functions replace those of an earlier opening, either may be empty.
    void openHostSessionDialog(std::function<void(qor::mapedit::SessionSetup)> onHost, std::function<void()> onCancel);
    // One of the runner's step handlers: every step whose text begins with
    // "session-", attached or not; false for any other text.
    bool sessionStep(const std::string& step);
    // The players the session's host lets edit whenever they join; a new
    // list is written to the settings file at once.
    void setAlwaysEditors(const std::vector<std::string>& names);
    // The play view the editor made; null before it is made.
    PlayView* play() const;
    // Called by the interface once a frame while a float request waits.
    void applyFloatRequest();
    // Position relative to the main window's corner, and size.
    std::array<float, 4> mapViewRect() const;

    // Each frame: the play view's hand-over of the keyboard and mouse.
    void syncPlayInput();

    std::uint64_t absolutePosition() const { return history.dropped + history.position; }
    bool inSession() const { return session != nullptr; }
    // The live game's client world of the session, or null: its players'
    // character colours and gear dress the live units drawn over the map.
    const qor::client::World* clientWorld() const { return sessionLink.liveWorld ? sessionLink.liveWorld() : nullptr; }
    // What Cut, Copy, Duplicate and Delete need: something selected.
    bool hasSelection() const { return !selection.empty(); }
    bool writesUserFiles() const { return !context.screenshotRun && !context.keepUserFiles; }

    // Members, in the order they are made.
    editor::EditorContext context;
    std::filesystem::path settingsPath;
    qor::mapedit::EditorSettings settings;
    std::unique_ptr<editor::ImGuiHost> imgui;
    editor::ThumbnailCache textureCache{context.renderer};
    qor::mapedit::CommandRegistry registry;
    qor::mapedit::MapDocument document;
    qor::mapedit::History history;
    qor::mapedit::Sidecar sidecar;
    qor::mapedit::Selection selection;
    std::map<std::uint64_t, qor::mapedit::Selection> stepSelections;
    qor::mapedit::LockTable lockTable;
    std::uint32_t ownEditorId = 0;
    std::filesystem::path mapPath;
    std::string mapName;
    std::uint64_t autosaveDeadline = 0;
    // The recovery copy this editor wrote or recovered for the open map:
    // removed once the map is saved or its work dropped.
    std::optional<qor::mapedit::RecoveryCopy> ownRecovery;
    // Marks the copies this editor writes as a running editor's, so that
    // another editor of the same user folder never offers them as work to
    // recover; made with the first copy.
    std::unique_ptr<qor::mapedit::RecoveryClaim> recoveryClaim;
    // Copies still to offer, the first shown; the start's check done.
    std::vector<qor::mapedit::RecoveryCopy> recoveryOffer;
    bool recoveryChecked = false;
    bool startScreenAfterOffer = false;
    // Set by a quit signal: the copy outlives the editor.
    bool keepRecoveryOnExit = false;
    std::optional<Question> question;
    // The id of the box the question is shown in; empty while none is.
    std::string questionShown;
    // Built by the map window when there is none.
    std::unique_ptr<MapView> mapView;
    std::array<float, 2> viewCentre{2944.0f, 2944.0f};
    float zoom = 1.0f;
    // The view was placed on purpose: the map view does not fit the whole map.
    bool viewPlaced = false;
    std::array<float, 2> viewPos{0, 0};
    std::array<float, 2> viewSize{0, 0};
    bool settingsChanged = false;
    std::array<float, 2> focusPoint{0, 0};
    std::uint64_t focusStart = 0;
    bool focusActive = false;
    bool startScreenRequested = false;
    bool unsavedDialogRequested = false;
    NewMapOptions newMapOptions;
    std::optional<std::string> shortcutCapture;
    Pending pendingKind = Pending::None;
    std::function<void()> afterSave;
    std::function<void()> pendingAction;
    bool closeRequested = false;
    bool quitConfirmed = false;
    bool endSessionRequested = false;
    bool endSessionForQuit = false;
    bool endSessionShowing = false;
    // The prompt is the Session panel's: ending leaves the editor open.
    bool endSessionOnly = false;
    // Set when the host confirms that: the application ends the session and
    // hands the editor its map (continueAfterSession).
    bool sessionEndConfirmed = false;
    // The automation's answer to the End the Session? prompt: 0 none, 1
    // confirm, 2 cancel.
    std::int32_t endSessionAnswer = 0;
    std::string statusText;
    // What the edit applied next in this frame adds to its status (a typed
    // number stored as the field's bound); dropped with each frame.
    std::string editNote;
    std::uint64_t statusTicks = 0;
    std::string problemText;
    std::vector<std::string> automationSteps;
    std::optional<FloatRequest> floatRequest;
    std::int32_t waitFrames = 0;
    std::int32_t brushSize = 3;
    Tool tool = Tool::Select;
    Tool previousTool = Tool::Select;
    int rememberedPendingView = 0;
    // The panels' visibility.
    bool showLayers = true, showProperties = true, showToolOptions = true, showHistory = true, showProblems = true;
    // Requests the frame and the panels act on.
    bool newMapRequested = false, edgeRulesRequested = false, settingsRequested = false, shortcutsRequested = false,
         aboutRequested = false, resetLayoutRequested = false;
    bool paletteOpen = false;
    std::array<char, 128> paletteQuery{};
    int paletteRow = 0;
    bool paletteFocus = false;
    bool themeMenuRequested = false;
    // The kind of mouse drag under way, 0 none.
    std::int32_t dragMode = 0;
    bool areaCopyArmed = false;
    // The editor's own clipboard, beside the system's.
    std::optional<qor::mapedit::Clip> clip;
    // What the floor tools keep for the open map: its edge rules and paint
    // state; none without a thing database.
    std::optional<qor::mapedit::FloorTools> floorTools;
    // The automation script's mouse position in window coordinates.
    std::array<float, 2> automationMouse{0, 0};
    // Texts of injected text events: a pending event points into one, so
    // they live where an element never moves, as long as the editor.
    std::deque<std::string> injectedTexts;
    std::vector<editor::LiveUnit> liveUnits;
    // The live unit a right click chose; the session's menu of it reads it.
    std::optional<editor::LiveUnit> chosenLiveUnit;
    std::future<std::vector<qor::mapedit::Issue>> checkTask;
    std::uint64_t lastChangeTicks = 0;
    std::uint64_t validatedRevision = 0;
    std::vector<qor::mapedit::Issue> issues;
    // What opening found wrong with the file itself, shown with the check's
    // issues until the map is saved.
    std::vector<qor::mapedit::Issue> fileIssues;
    // The Properties window's selection as it last drew it, and whether a
    // text field of that window was being typed into at the end of the frame.
    qor::mapedit::Selection shownSelection;
    bool typingInProperties = false;
    std::string pendingLayout;
    bool themeChanged = false;
    bool floatingChanged = false;
    // Set by the interface while a gesture's live preview is applied.
    bool previewShown = false;
    // The rest of an idle editor (map_editor_rest.cpp): with restWhenIdle
    // set, a frame in which nothing changed draws nothing, and the caller
    // waits up to restMs() for an event instead of presenting. The Map
    // panel's pictures drawn, counted by the drawing.
    bool restWhenIdle = false;
    std::uint64_t mapPictures = 0;
    SDL_Texture* mapTexture = nullptr;
    bool framePainted() const { return painted_; }
    std::int32_t restMs() const;
    // The same at a given time in SDL's milliseconds.
    std::int32_t restMsAt(std::uint64_t ticks) const;
    // What Open Map's system file dialog chose; its callback may store it
    // from another thread.
    std::shared_ptr<editor::DialogResult> browseResult = std::make_shared<editor::DialogResult>();
    // The maps folder's maps, as the last scan found them.
    std::vector<qor::mapedit::MapListEntry> mapList;
    bool openMapDialog = false;
    bool saveAsOpen = false;
    std::array<char, 64> saveAsName{};
    std::uint64_t layerGeneration = 0;
    // The view key the map view is current for; all bits set forces a
    // rebuild. Bumped for each document opened or made.
    std::uint64_t syncedViewKey = ~std::uint64_t{0};
    std::uint64_t documentGeneration = 0;
    std::unique_ptr<editor::EditorUi> ui;
    // Empty slots stay null.
    std::unique_ptr<editor::EditorTool> scriptPanel, modPanel, playView, objectTools, markerTools, propertyPanel;
    std::int32_t pickKind = 0;
    std::optional<PickRequest> pickRequest;
    SessionChat chat;
    qor::mapedit::ElementKeys heldElements;
    editor::EditorSession* session = nullptr;
    // The face attachSession made; `session` points to it while attached.
    std::unique_ptr<editor::EditorSession> sessionFace;
    SessionLink sessionLink;
    bool hostsSession = false;
    // Why the hosted session's map has a name of its own when it is the
    // host's copy of another map (a stock one is never written over);
    // empty otherwise. The Session panel shows it under the map's name.
    std::string sessionMapNote;
    std::uint64_t sessionChangesSeen = 0;
    std::map<std::uint32_t, std::uint64_t> pendingOps;
    std::string shownTitle;
    // Hosting a session: what Host and closing the dialog otherwise call,
    // and where the hosted session will be listed, set by the opener.
    std::function<void(qor::mapedit::SessionSetup)> onHostSession;
    std::function<void()> onHostCancelled;
    std::string gameListNote;
    bool gameListWarning = false;
    std::unique_ptr<editor::EditorHosting> hosting;

private:
    bool runOwnStep(const std::string& step);
    void requestFloat(const std::string& argument);
    void pushMouseButton(const std::string& step);
    void takeChosenFile();
    void openPaint();
    void storePaint();
    void loadPendingLayout();
    void readLayoutOnly(const std::filesystem::path& path);
    bool busy() const;
    bool mayRest() const;
    // Frames drawn whatever they show, after an event; whether the last
    // frame drew; the Map panel's picture it showed.
    std::int32_t wakeFrames_ = 0;
    bool painted_ = true;
    std::uint64_t paintedPictures_ = ~std::uint64_t{0};
    std::uint64_t lastPaintedAt_ = 0;
    std::filesystem::path recoveryFolder() const { return context.userFolder / "autosave"; }
    // Writes the open map's recovery copy; false, with the status saying
    // why, when it could not.
    bool writeRecovery();
    void dropOwnRecovery();
    void showRecoveryOffer();
    // The document read from a map file, or the reason in the exception.
    qor::mapedit::MapDocument readMapFile(const std::filesystem::path& path,
                                          std::vector<qor::mapedit::Issue>& found) const;
    // The document becomes the editor's, opened as the map file at path
    // (its sidecar, names and paint rules).
    void adoptDocument(qor::mapedit::MapDocument doc, const std::filesystem::path& path);
};

// The per-user folder for the editor's settings, layouts and autosaves,
// made when missing; it lives with the play view.
namespace editor {
std::filesystem::path editorFolder();
// An error's text as the editor's own boxes show it: without the "map
// editor: " label that names its source in the log.
std::string_view withoutLogLabel(std::string_view text);
// The settings file an editor started with that user folder reads (an
// empty one: the per-user folder's), named without making any folder.
std::filesystem::path settingsFileOf(const std::filesystem::path& userFolder);
} // namespace editor

} // namespace qorsdl
