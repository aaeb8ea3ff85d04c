#pragma once

// What the application hands the map editor when it opens it, and the seams
// through which the editor's interface, its tools and a live edit session
// reach the editor object. Every member of the seams does nothing by
// default, so the editor runs whole with any of them missing.

#include "mapedit/base/map_list.h"
#include "mapedit/base/play_test_request.h"
#include "mapedit/base/session_setup.h"
#include "mapedit/commands/auto_edge.h"
#include "mapedit/edits/edit.h"
#include "mapedit/session/element_key.h"
#include "mapedit/session/lock_table.h"
#include "qor/things/things_fwd.h"
#include "qorsdl/src/map_view/map_view.h"

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qor::server {
class GameHost;
}

namespace qor::mapedit {
struct Selection;
class SessionClient;
struct PendingOverlay;
} // namespace qor::mapedit

namespace qorsdl::editor {

using qor::mapedit::MapListEntry;
using qor::mapedit::PlayTestRequest;
using qor::mapedit::SessionSetup;
// Builds a gesture's edit from the document and selection as they are
// without any preview; may fill the selection to show while it is shown.
using PreviewBuilder = std::function<qor::mapedit::Edit(std::optional<qor::mapedit::Selection>&)>;
// What a preview was built for: a drag offset and two spare values.
using PreviewKey = std::array<float, 4>;
} // namespace qorsdl::editor

struct ImDrawList;

namespace qorsdl {
class MapEditor;
}

namespace qor::mapedit {
class NewObjects;
class TypePalette;
} // namespace qor::mapedit

namespace qor::strings {
class StringTable;
}

namespace qor::things {
class ModifierDb;
}

namespace qorsdl::editor {

struct LiveUnit;

// The painting tools' picks the Content Browser shows and sets: the floor
// brush's floor, the wall tool's material and auto-variation range, the
// edge tool's set and the floor it blends in.
struct PaintPicks {
    std::int32_t floor = -1;
    std::int32_t wallMaterial = -1;
    std::int32_t variationFrom = 0;
    std::int32_t variationTo = 0;
    std::int32_t edgeSet = -1;
    std::int32_t blendFloor = -1;
};

// The editor's drawn interface and its painting tools.
class EditorUi {
public:
    virtual ~EditorUi() = default;
    virtual void refreshMapView(MapEditor&) {}
    virtual void renderMap(MapEditor&) {}
    virtual void drawInterface(MapEditor&) {}
    virtual void refreshViews(MapEditor&, const qor::mapedit::Edit&) {}
    virtual std::optional<std::array<float, 2>> mouseWorld(const MapEditor&) const { return std::nullopt; }
    virtual std::array<float, 2> snap(const MapEditor&, std::array<float, 2> p) const { return p; }
    virtual bool dragInProgress(const MapEditor&) const { return false; }
    virtual bool cancelDrag(MapEditor&) { return false; }
    virtual void settleGestures(MapEditor&) {}
    virtual void setPreview(MapEditor&, const PreviewKey&, const PreviewBuilder&) {}
    virtual void dropPreview(MapEditor&) {}
    // A new document: the preview, the drag and the strokes go without being
    // reverted, for they belonged to the document that went.
    virtual void resetGestures(MapEditor&) {}
    virtual void updateLiveUnits(MapEditor&) {}
    virtual bool runToolStep(MapEditor&, const std::string&) { return false; }
    virtual void eyedropper(MapEditor&, std::array<float, 2>, bool) {}
    virtual qor::mapedit::EdgeOptions autoEdgeOptions(const MapEditor&) const { return {}; }
    virtual qor::mapedit::Edit withFloorEdges(const MapEditor&, const qor::mapedit::Edit& e) const { return e; }
    // The wall tool's "Re-face neighbours on erase", which Delete obeys too.
    virtual bool refaceOnErase(const MapEditor&) const { return true; }
    // A painting stroke, a drag, a box selection or a live preview.
    virtual bool toolBusy(const MapEditor&) const { return false; }
    virtual void initToolDefaults(MapEditor&) {}
    // Before the Dear ImGui host goes: the textures the interface made.
    virtual void releaseTextures(MapEditor&) {}
    virtual PaintPicks paintPicks(const MapEditor&) const { return {}; }
    virtual void setPaintPicks(MapEditor&, const PaintPicks&) {}
    // The cached picture of a floor (kind 0), wall material (1) or edge set
    // (2) as the browser's sections show it; none without one.
    virtual SDL_Texture* sectionThumb(MapEditor&, int /*kind*/, int /*index*/) { return nullptr; }
    // How tall a live unit's character was last drawn, in world units; none
    // when it was not drawn.
    virtual std::optional<float> liveUnitHeight(const MapEditor&, std::uint16_t /*unitId*/) const {
        return std::nullopt;
    }
};

// One of the editor's tool objects: the script, mod and property panels,
// the object and marker tools, the play view.
class EditorTool {
public:
    virtual ~EditorTool() = default;
    virtual void registerCommands(MapEditor&) {}
    virtual bool runStep(MapEditor&, const std::string&) { return false; }
    virtual void update(MapEditor&) {}
    virtual bool wantsKeyboard(const MapEditor&) const { return false; }
    // Turns pending text into an edit applied through the editor.
    virtual void commitEdit(MapEditor&) {}
    virtual void loadDocumentScript(MapEditor&) {}
    virtual void storeInSidecar(MapEditor&) {}
    virtual bool hasUnsavedChanges(const MapEditor&) const { return false; }
    // Asks about the tool's own unsaved files, then runs the continuation.
    virtual void guardUnsaved(MapEditor&, std::function<void()> then) { then(); }

    // The tool's windows, once a frame, in the dock's order of tools.
    virtual void drawPanels(MapEditor&) {}
    // The tool's menus of the menu bar.
    virtual void menus(MapEditor&) {}
    // The tool's section of the Problems window, and its errors and
    // warnings, which the window's summary counts with the map's.
    virtual void problems(MapEditor&) {}
    virtual std::array<std::size_t, 2> problemCounts(MapEditor&) { return {0, 0}; }
    // The active tool's options, into the Tool Options window.
    virtual void toolOptions(MapEditor&) {}
    // The active tool's gesture for the frame at the world point under the
    // mouse; true when the tool took the input.
    virtual bool toolInput(MapEditor&, std::array<float, 2> /*world*/, bool /*hovered*/, bool /*rightClick*/) {
        return false;
    }
    // Drawn over the map, each at its place in the overlays' order; the map
    // area's top-left corner and size in screen pixels.
    virtual void drawOverlay(MapEditor&, ImDrawList*, std::array<float, 2> /*areaPos*/,
                             std::array<float, 2> /*areaSize*/) {}
    virtual void drawPolygons(MapEditor&, ImDrawList*, std::array<float, 2> /*areaPos*/) {}
    // The tool's list of polygons is open: the map shows them for it.
    virtual bool listsPolygons(const MapEditor&) const { return false; }
    virtual void drawWaypoints(MapEditor&, ImDrawList*, std::array<float, 2> /*areaPos*/,
                               std::array<float, 2> /*areaSize*/) {}
    // The tool's previews for this frame's world draw, appended.
    virtual void sceneSprites(MapEditor&, std::vector<MapView::SceneSprite>&) {}
    // The selection's fields, into the Properties window; true when the
    // tool drew them.
    virtual bool properties(MapEditor&, const qor::mapedit::Selection&) { return false; }
    // A drag of the tool's own handle on the map; true when it took the input.
    virtual bool gizmoInput(MapEditor&, std::array<float, 2> /*world*/, bool /*hovered*/) { return false; }
    // A drag that Escape cancels.
    virtual bool dragInProgress(const MapEditor&) const { return false; }
    virtual bool cancelDrag(MapEditor&) { return false; }
    // Shows the content browser with a folder ("Walls", "Floors", "Edges") open.
    virtual void openBrowserAt(MapEditor&, const std::string& /*folder*/) {}
    // Starts a play test with the player put at a world point.
    virtual void playFrom(MapEditor&, std::array<float, 2> /*world*/) {}
    // The open mod's folder, saved first; empty when none is open.
    virtual std::filesystem::path sessionModFolder(MapEditor&) { return {}; }

    // What the property panel asks of the other tools; empty answers mean
    // the tool has none. The Content Browser's type, the object palette, a
    // type's thumbnail drawn at the cursor (false: nothing drawn), the
    // maker of new object records.
    virtual std::string browserType(const MapEditor&) const { return {}; }
    virtual const qor::mapedit::TypePalette* typePalette(const MapEditor&) const { return nullptr; }
    virtual bool typeIcon(MapEditor&, const std::string&, float) { return false; }
    virtual qor::mapedit::NewObjects* newObjects(MapEditor&) { return nullptr; }
    // The Game Texts browser picking a key, the game's string table, the
    // Groups panel on one group (false: not opened).
    using TextPicked = std::function<void(const std::string&)>;
    virtual bool openGameTexts(MapEditor&, const std::string&, TextPicked) { return false; }
    virtual const qor::strings::StringTable* stringTable(const MapEditor&) const { return nullptr; }
    // The game's modifier table the object tools were given, for the
    // panel's modifier names.
    virtual const qor::things::ModifierDb* modifierTable(const MapEditor&) const { return nullptr; }
    virtual bool openGroup(MapEditor&, std::uint32_t) { return false; }
    // The references to a waypoint other than waypoint links (object fields
    // naming it, groups holding it) as a section under the id; false when
    // the tool has none.
    virtual bool linkedFromWaypoint(MapEditor&, std::uint32_t /*waypoint*/, const char* /*id*/) { return false; }
    // A handler's function-name field, a committed name left in the string:
    // whether one was picked (none: not drawn, the panel draws a plain box).
    // `mixed`: the selected objects differ, so no name shows as current and
    // a pick of any name, the first object's too, sets it on all. A
    // play-test of the map with a mod from a folder.
    virtual std::optional<bool> handlerField(MapEditor&, const char*, std::string&, bool /*mixed*/ = false) {
        return std::nullopt;
    }
    virtual void playTestMod(MapEditor&, const std::string&, const std::filesystem::path&) {}
};

// The editor's side of a live edit session.
class EditorSession {
public:
    struct StepResult {
        bool submitted = false;
        bool nothingLeft = false;
        std::string error;
        std::string note;
    };

    virtual ~EditorSession() = default;
    // The operation's id, or none with the reason.
    virtual std::optional<std::uint32_t> submit(const qor::mapedit::Edit& edit, qor::mapedit::Edit& inverse,
                                                std::string& reason) = 0;
    virtual StepResult submitStep(const qor::mapedit::Edit& edit, const qor::mapedit::Edit& counterpart) = 0;
    virtual void takeOver(const qor::mapedit::ElementKey&) {}
    virtual void setWantedLocks(const qor::mapedit::ElementKeys&) {}
    virtual std::string memberName(std::uint32_t id) const { return "editor " + std::to_string(id); }
    virtual void setShownDocument(qor::mapedit::MapDocument*) {}
    virtual void setHold(bool) {}
    // 3 is the session's host.
    virtual int role() const { return 0; }
    virtual const qor::mapedit::LockTable& locks() const = 0;
    virtual std::uint64_t changes() const = 0;
    virtual void publish(MapEditor&) {}
    // Asks the host for edit rights, with the note typed in the Session panel.
    virtual void askToEdit() {}
    virtual void frameStep(MapEditor&) {}
    virtual bool step(MapEditor&, const std::string&) { return false; }

    // The Session window and the host's popup of members' requests to edit.
    virtual void sessionPanel(MapEditor&) {}
    // The host's problems with objects of the running game, by object id.
    virtual std::map<std::uint32_t, std::string> problems() const { return {}; }
    virtual void editRequestPopup(MapEditor&) {}
    // The live player unit within reach of the mouse (screen pixels), by id.
    virtual std::optional<std::uint16_t> liveUnitAt(const MapEditor&, std::array<float, 2> /*areaPos*/,
                                                    std::array<float, 2> /*mouse*/) const {
        return std::nullopt;
    }
    // The chosen live unit's popup.
    virtual void liveUnitMenu(MapEditor&) {}
    // The first roster member playing as this unit of the session's game:
    // its id and state (0 editing, 1 idle, 2 playing).
    struct UnitMember {
        std::uint32_t id = 0;
        std::uint8_t state = 0;
    };
    virtual std::optional<UnitMember> memberOfUnit(std::uint16_t /*unitId*/) const { return std::nullopt; }
    // Following a live player for the frame; true when a click started it.
    virtual bool followStep(MapEditor&, std::array<float, 2> /*areaPos*/, bool /*hovered*/) { return false; }
    // The unit being followed, if any.
    virtual std::optional<std::uint16_t> followed(const MapEditor&) const { return std::nullopt; }
    // The other members' cursors over the map.
    virtual void drawMemberCursors(MapEditor&, ImDrawList*, std::array<float, 2> /*areaPos*/,
                                   std::array<float, 2> /*areaSize*/) {}
    // The session's map, as the host's greeting named it.
    virtual std::string mapName(const MapEditor&) const { return {}; }
    // Asks the host to hot-reload (or restart) the session's script for
    // everyone in its game; a play-test of the session from a map point.
    virtual void reloadSessionScript(bool /*hot*/) {}
    virtual void playFrom(float /*x*/, float /*y*/) {}
    // The changes not yet published, brought up to date for the map view;
    // the map drawing calls it before it draws.
    virtual void updatePendingOverlay(MapEditor&) {}
    // This member's character into the game beside a live player.
    virtual void jumpIn(MapEditor&, const LiveUnit&) {}
    // After the editor attached to the session and reset its per-map state,
    // and before it lets go of it.
    virtual void attached(MapEditor&) {}
    virtual void detached(MapEditor&) {}
    // The changes not yet published, as the session's overlay keeps them,
    // and its version, which changes each time it is rebuilt; none by
    // default.
    struct PendingOverlayView {
        const qor::mapedit::PendingOverlay* overlay = nullptr;
        std::uint64_t version = 0;
    };
    virtual PendingOverlayView pendingOverlay() const { return {}; }
};

// The "Host a map editor session" dialog and the steps that drive a live
// session, which the hosting library makes; the editor owns it for its
// lifetime.
class EditorHosting {
public:
    virtual ~EditorHosting() = default;
    // Loads the dialog with the maps to start from, the record and where the
    // session will be listed, and puts it up.
    virtual void open(std::vector<MapListEntry> entries, SessionSetup setup, std::string note, bool warning) = 0;
    virtual bool dialogVisible() const { return false; }
    // A step whose text begins with "session-"; false for any other text.
    virtual bool sessionStep(MapEditor&, const std::string&) { return false; }
};

// What the application says of a running play-test; all zero without one.
struct PlayTestStatus {
    SDL_Texture* gameTexture = nullptr;
    // Relative to the main window's position in Dear ImGui's coordinates.
    std::array<float, 2> gamePos{0, 0};
    std::array<float, 2> gameSize{0, 0};
    // An own play-test in full-window mode, the editor shown over it.
    bool behindEditor = false;
    bool gameHasInput = false;
    bool paused = false;
    // The live edit session's own game, not a play-test of its own.
    bool inSession = false;
};

using ToolMaker = std::function<std::unique_ptr<EditorTool>(MapEditor&)>;

struct EditorContext {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    const qor::things::ThingDb* things = nullptr;
    // The maps folder is Save's; the per-user folder holds the settings,
    // the layouts and the autosaves.
    std::filesystem::path gameFolder;
    std::filesystem::path mapsFolder;
    std::filesystem::path userFolder;
    std::filesystem::path playTestFolder;
    bool screenshotRun = false;
    // An automation run with the default user folder reads the user's files
    // but writes none.
    bool keepUserFiles = false;

    std::function<std::string(const PlayTestRequest&)> startPlayTest;
    std::function<void()> giveInputToGame;
    std::function<void()> endPlayTest;
    std::function<bool()> playTestRunning;
    std::function<void(const std::function<void(qor::server::GameHost&)>&)> runOnHost;
    std::function<void(const std::string&)> printToConsole;
    std::function<void(bool)> setGameHasInput;
    std::function<void(bool)> setPlayTestPaused;
    std::function<PlayTestStatus()> playTestStatus;
    std::function<void(std::array<float, 2>)> putPlayer;
    std::function<std::optional<std::array<float, 2>>(float, float)> windowToWorld;
    std::function<std::string(const PlayTestRequest&)> startPrivateTest;
    std::function<void(const std::string&, std::function<void(const std::vector<std::string>&)>)> hostCommand;
    std::function<void()> openSessionSetup;
    // Draws the "Host a map editor session" dialog while it is shown; the
    // dialog's owner sets it.
    std::function<void(MapEditor&)> hostSessionDialog;
    // Makes the Host dialog and the session steps; without it the editor
    // offers neither.
    std::function<std::unique_ptr<EditorHosting>(MapEditor&)> hosting;

    // The tool objects, made in this order; empty makers leave a slot empty,
    // but for the play view, which the editor makes itself when none is given.
    ToolMaker scriptPanel, modPanel, playView, objectTools, markerTools, propertyPanel;
    std::function<std::unique_ptr<EditorUi>(MapEditor&)> ui;
    // The application's session client while the editor is in a session.
    EditorSession* session = nullptr;
    // Makes the editor's face of a live session over the application's
    // client when the editor attaches to one; without it the editor stays
    // on its own.
    std::function<std::unique_ptr<EditorSession>(MapEditor&, qor::mapedit::SessionClient&)> sessionFace;
    // The editor's clock in milliseconds; SDL's ticks when empty.
    std::function<std::uint64_t()> clock;
};

} // namespace qorsdl::editor
