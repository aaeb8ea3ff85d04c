#pragma once

// The editor's window: one host window over the main window's work area
// holding the dock space in which every panel docks, the panels drawn in a
// fixed order each frame, and the "Map" panel showing the map texture with
// everything laid over it and its context menu. It is the editor's
// interface seam: the frame reaches the map drawing and the dock through it.

#include "mapedit/base/session_tables.h"
#include "qorsdl/src/editor/core/editor_context.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/paint/paint_tools.h"
#include "qorsdl/src/editor/ui/map_input.h"
#include "qorsdl/src/editor/ui/ring_image.h"
#include "qorsdl/src/editor/ui/toolbar.h"
#include "qorsdl/src/editor/view/map_drawing.h"
#include "qorsdl/src/imgui_host/dock_layout.h"

#include <imgui.h>

#include <array>
#include <optional>
#include <string>

namespace qorsdl::editor {

// A panel of the default layout and the region it starts in.
struct DefaultPanel {
    const char* name;
    enum Region { Centre, Left, BottomLeft, RightTop, RightBottom, BottomRight } region;
};

// Every panel the default layout places, in the order it docks them.
const std::array<DefaultPanel, 24>& defaultPanels();

// A menu entry showing the text as typed ("##" and "%" included); the
// caller pushes an id that keeps equal texts apart.
bool plainMenuItem(const std::string& text, bool enabled = true);

// Puts the next modal dialog in the middle of the editor's window each time
// it opens, whatever a layout file kept of an earlier one, once its size is
// known.
void centreNextModal();

class EditorWindow final : public EditorUi {
public:
    EditorWindow(MapEditor& editor, DrawingArt art);

    void refreshMapView(MapEditor&) override { drawing.refreshMapView(); }
    void renderMap(MapEditor&) override { drawing.renderMap(); }
    void drawInterface(MapEditor&) override { dock(); }
    void refreshViews(MapEditor&, const qor::mapedit::Edit& edit) override { drawing.syncView(edit); }
    std::optional<std::array<float, 2>> mouseWorld(const MapEditor&) const override { return drawing.mouseWorld(); }
    bool dragInProgress(const MapEditor&) const override;
    bool cancelDrag(MapEditor&) override;
    std::array<float, 2> snap(const MapEditor&, std::array<float, 2> p) const override;
    void settleGestures(MapEditor&) override;
    void setPreview(MapEditor&, const PreviewKey& key, const PreviewBuilder& builder) override;
    void dropPreview(MapEditor&) override;
    void resetGestures(MapEditor&) override;
    bool toolBusy(const MapEditor&) const override;
    void updateLiveUnits(MapEditor&) override { drawing.updateLiveUnits(); }
    bool runToolStep(MapEditor&, const std::string& step) override { return paint.runToolStep(step); }
    void eyedropper(MapEditor&, std::array<float, 2> world, bool full) override { paint.eyedropper(world, full); }
    qor::mapedit::EdgeOptions autoEdgeOptions(const MapEditor&) const override { return paint.autoEdgeOptions(); }
    qor::mapedit::Edit withFloorEdges(const MapEditor&, const qor::mapedit::Edit& e) const override {
        return paint.withFloorEdges(e);
    }
    bool refaceOnErase(const MapEditor&) const override { return paint.wall.refaceOnErase; }
    void initToolDefaults(MapEditor&) override { paint.initToolDefaults(); }
    void releaseTextures(MapEditor&) override {
        paint.releaseThumbnails();
        rings.release();
    }
    PaintPicks paintPicks(const MapEditor&) const override;
    void setPaintPicks(MapEditor&, const PaintPicks& picks) override;
    SDL_Texture* sectionThumb(MapEditor&, int kind, int index) override;
    std::optional<float> liveUnitHeight(const MapEditor&, std::uint16_t unitId) const override {
        const auto& states = drawing.liveUnits().states;
        const auto it = states.find(unitId);
        if (it == states.end() || !it->second.drawn)
            return std::nullopt;
        return it->second.height;
    }

    // The Map panel's mouse for the frame, given the map image's top-left
    // corner (map_input.cpp).
    void mapInput(ImVec2 const& topLeft, bool hovered);
    void mapInput(const MouseFrame& mouse, std::array<float, 2> topLeft, bool hovered);
    // What a pick of the kind (0 a point, 1 an object, 2 a waypoint, 3 a
    // wall, 4 any of the three) finds at a point.
    static MapEditor::PickResult pickCandidate(const qor::mapedit::MapDocument& doc, std::int32_t kind,
                                               qor::mapedit::WorldPoint p, float radius);
    // True while a pick request is pending: it takes every left click.
    bool pickClick(const MouseFrame& mouse, qor::mapedit::WorldPoint w, bool hovered);
    float snapCoordinate(float v) const;

    // The frame's host window, dock space and panels.
    void dock();
    // The dock space's starting regions with every listed panel in its own.
    void buildDefaultLayout(DockId dockSpace);

    // The chrome around the dock space and the windows over the registry.
    void mainMenu();
    bool themeCombo(const char* label, float width);
    void toolbar();
    void statusBar();
    std::string describeAt(float x, float y) const;
    void layersPanel();
    // The Tool Options panel's contents for the active tool.
    void toolOptions();
    void keyboardShortcuts();
    void commandPalette();
    // The Properties window over the selection and what it shows; the
    // History and Problems windows (info_panels.cpp).
    void propertiesWindow();
    void selectionSummary();
    void mapSummary();
    void tileDetails(qor::mapedit::FloorCell cell);
    void historyPanel();
    void problemsPanel();
    // The modal Open Map and Save As dialogs, opened by the editor's
    // requests (map_dialogs.cpp).
    void openMapDialog();
    void saveAsDialog();
    void newMapDialog();
    // Every modal dialog in its order, the start screen first; the Editor
    // Settings window (modal_dialogs.cpp).
    void modalDialogs();
    // A request waits while another popup is open: opened beside it, it
    // would push that one off the screen, and its own request with it.
    static bool noModalOpen();
    void startScreen();
    void unsavedChangesDialog();
    void endSessionDialog();
    void problemDialog();
    void aboutDialog();
    void settingsWindow();

    MapDrawing drawing;
    PaintTools paint;
    RingImages rings;
    MapGestures gestures;
    // Everything over the map image, clipped to the map area; the pending
    // pick's prompt and the candidate under the mouse.
    void drawOverlays(ImDrawList* draw, ImVec2 pos, ImVec2 size);
    void drawPickPrompt(ImDrawList* draw, ImVec2 pos);
    // The selection's outlines over the map, moved by whole cells (dx, dy)
    // or world units; floor cells as the border of the regions they make.
    void outlineSelection(ImDrawList* draw, const qor::mapedit::Selection& selection, int dx, int dy, ImU32 colour,
                          float offsetX, float offsetY, float thickness);
    // What an outline draws, in world units: the objects' and waypoints'
    // spots (before the offset) and the floor regions' border edges.
    struct OutlineShape {
        std::vector<std::array<float, 2>> spots, waypoints;
        // An edge shows while its cell's centre is in view.
        struct FloorEdge {
            std::array<float, 2> from, to, cell;
        };
        std::vector<FloorEdge> floorEdges;
    };
    static void shapeOutline(const qor::mapedit::MapDocument& doc, const qor::mapedit::Selection& selection, int dx,
                             int dy, OutlineShape& out);

private:
    // The editor's own selection's outline, kept while neither the document
    // nor the selection changes: thousands of selected items are looked up
    // once, not every frame.
    struct KeptOutline {
        std::array<std::uint64_t, 2> mark{~std::uint64_t{0}, ~std::uint64_t{0}};
        qor::mapedit::SelectionStamp stamp;
        OutlineShape shape;
    };
    KeptOutline keptOutline;
    // The UI scale times the display's.
    float scale() const;
    void recentMenu();
    void layoutsMenu();
    void themeChoice();
    std::array<char, 64> layoutName_{};
    std::array<char, 64> keysFilter_{};
    // Open Map's search text and selected row, reset as it opens.
    std::array<char, 128> mapSearch_{};
    int mapRow_ = -1;
    // Enter opened nothing: the search box keeps the keyboard.
    bool mapSearchRefocus_ = false;
    // New Map's title and base-floor search, kept between openings.
    std::array<char, 64> newMapTitle_{'U', 'n', 't', 'i', 't', 'l', 'e', 'd'};
    std::array<char, 64> floorSearch_{};
    // Editor Settings' mods folder as typed, and why the last one typed was
    // not taken.
    std::array<char, 1024> modsFolder_{};
    std::string modsFolderRefusal_;
    void modsFolderSetting();

    DockLayout& layout();
    void mapWindow();
    void mapContextMenu();
    // A panel that later work fills: its window with nothing in it but what
    // the tools' slots draw.
    void plainPanel(const char* name, bool* open, const std::function<void()>& content = {});

    float pickRadius() const;
    // What a click at w takes: the element whose spot is within the radius,
    // else an object whose picture is drawn there.
    qor::mapedit::Selection pickUnder(qor::mapedit::WorldPoint w, float radius) const;
    qor::mapedit::Selection clickPick(qor::mapedit::WorldPoint w, std::size_t* skipped) const;
    bool toolDragging() const;
    void leftPress(const MouseFrame& mouse, qor::mapedit::WorldPoint w);
    void leftHeld(const MouseFrame& mouse, qor::mapedit::WorldPoint w);
    void leftRelease(Gesture ended);
    void areaCopy();

    MapEditor& editor_;
    std::array<float, 2> contextPoint_{0, 0};
    ToolbarFlow toolbarFlow_;
    // When the status bar last saw a session's map still loading (ticks).
    std::optional<std::uint64_t> loadingSeen_;
};

} // namespace qorsdl::editor
