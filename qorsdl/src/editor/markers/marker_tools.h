#pragma once

// The editor's marker tools: everything that marks a map up rather than
// filling it. Waypoints with their links and route classes and polygons with
// their corners, drawn and edited on the map by the Waypoint and Polygon
// tools; the Polygons window and the polygons' properties; the Map Info
// window over the map's header, ambient light and intro; the Minimap; the
// Game Texts browser over the game's string table; the marker windows' open
// flags and their host; the buffered fields and flag lists the marker
// panels share. Every change is an edit handed to the editor's apply. Main
// thread only; the tools keep ids and indexes, never pointers into the
// document, and look everything up again each frame.

#include "mapedit/fields/field_desc.h"
#include "qor/map/group_data.h"
#include "qor/map/map_info.h"
#include "qor/map/polygons.h"
#include "qor/strings/string_table.h"
#include "qor/things/images.h"
#include "qorsdl/src/editor/core/editor_context.h"

#include <SDL3/SDL.h>
#include <imgui.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qor::mapedit {
struct Edit;
struct PendingOverlay;
} // namespace qor::mapedit

namespace qor::video {
struct DecodedImage;
}

namespace qorsdl {

class QuestPictures;

class MarkerTools final : public editor::EditorTool {
public:
    // The gesture under way of the two tools.
    enum DragKind : std::int32_t { NoDrag = 0, WaypointDrag = 1, CornerDrag = 2, PolygonMove = 3, ConnectDrag = 4 };

    struct ToolDrag {
        std::int32_t kind = NoDrag;
        std::uint32_t polygonId = 0;
        // A Connect press's waypoint: the link a drag draws starts there.
        std::uint32_t waypointId = 0;
        // World points: where the mouse was pressed, the grabbed waypoint's
        // or corner's position, and the current value (a corner drag's new
        // position; a waypoint drag's or a move's offset).
        std::array<float, 2> press{0, 0};
        std::array<float, 2> grab{0, 0};
        std::array<float, 2> value{0, 0};
        // Dear ImGui's mouse at the press, in screen pixels.
        std::array<float, 2> pressMouse{0, 0};
        bool moved = false;
    };

    struct PickedCorner {
        std::uint32_t polygonId = 0;
        std::uint64_t index = 0;
        bool picked = false;
    };

    // The in-progress value of one buffered field widget, kept between
    // frames until the edit ends: the text of a map-text field, the number
    // of an integer field, the components of a colour field.
    struct FieldBuffer {
        std::string text;
        std::int32_t value = 0;
        bool edited = false;
        std::array<float, 3> colour{0, 0, 0};
        // A colour change waiting for the mouse to be released.
        bool marked = false;
        // Being edited in the frame it was last drawn.
        bool active = false;
        std::int32_t frame = -2;
    };

    struct GameTextsState {
        std::function<void(const std::string&)> target;
        std::string current;
        std::array<char, 96> search{};
        std::int32_t selected = -1;
        bool scrollToSelection = false;
        // Per label its lower-cased name and first text.
        std::vector<std::pair<std::string, std::string>> cache;
    };

    // Decodes a floor image for the minimap's tile colours; null when it
    // can't be had.
    using ImageDecoder = std::function<const qor::video::DecodedImage*(const qor::things::ImageRef&)>;

    explicit MarkerTools(MapEditor& owner, ImageDecoder decoder = {});
    ~MarkerTools() override;
    MarkerTools(const MarkerTools&) = delete;
    MarkerTools& operator=(const MarkerTools&) = delete;

    // The editor's tool slots.
    void registerCommands(MapEditor&) override;
    // One automation step of the marker tools; false when it is none of them.
    bool runStep(MapEditor&, const std::string& step) override;
    void drawPanels(MapEditor&) override { drawWindows(); }
    void toolOptions(MapEditor&) override;
    bool toolInput(MapEditor&, std::array<float, 2> world, bool hovered, bool rightClick) override;
    void drawOverlay(MapEditor&, ImDrawList* draw, std::array<float, 2> areaPos,
                     std::array<float, 2> areaSize) override;
    void drawPolygons(MapEditor&, ImDrawList* draw, std::array<float, 2> areaPos) override;
    bool listsPolygons(const MapEditor&) const override { return polygonsWindowOpen; }
    void drawWaypoints(MapEditor&, ImDrawList* draw, std::array<float, 2> areaPos,
                       std::array<float, 2> areaSize) override;
    bool dragInProgress(const MapEditor&) const override { return drag.kind != NoDrag; }
    bool cancelDrag(MapEditor&) override;
    const qor::strings::StringTable* stringTable(const MapEditor&) const override;
    bool openGameTexts(MapEditor&, const std::string& current, TextPicked target) override;
    bool properties(MapEditor&, const qor::mapedit::Selection& selection) override;

    // The window host, once a frame.
    void drawWindows();
    // The current tool's input for the frame (Waypoint or Polygon).
    void mapInput(float x, float y, bool hovered, bool rightClick);

    // The shared widgets of the marker panels. A column of check boxes over
    // the rows' bits; on a click the bit and whether to set it. The
    // route-class button with its popup; on a click the new classes.
    bool flagsEditor(const char* id, std::span<const qor::mapedit::NamedValue> options, std::uint32_t value,
                     std::uint32_t mixed, std::uint32_t& changedBit, bool& changedOn);
    bool routeClassesButton(const char* id, std::uint8_t classes, std::uint8_t& newClasses);
    // Keeps the next button on this line when it fits.
    static void sameLineIfFits(const char* label);
    static void hoverHint(const char* text, ImGuiHoveredFlags flags = hintFlags);
    static constexpr ImGuiHoveredFlags hintFlags = ImGuiHoveredFlags_DelayNormal | ImGuiHoveredFlags_AllowWhenDisabled;

    // The buffered fields of the marker panels (the Dear ImGui id's buffer;
    // one that was not drawn last frame starts again from the document).
    // Each returns true once, when an edit that changes the value ends.
    FieldBuffer& fieldState(const char* label);
    bool mapTextField(const char* label, const std::string& current, std::size_t room, std::string& out,
                      bool multiline = false, float height = 0);
    bool intField(const char* label, std::int32_t current, std::int32_t& out, std::int32_t minimum,
                  std::int32_t maximum);
    // A plain text box committed when the edit ends, cut to the room.
    bool plainTextField(const char* label, const std::string& current, std::size_t room, std::string& out);
    bool colorField(const char* label, std::array<std::uint8_t, 3> current, std::array<std::uint8_t, 3>& out);
    // What a text field said of its last commit (cut, replaced), shown once
    // the edit it made has been applied, so that it is the line left in the
    // status bar; a refusal or failure of the apply stays instead.
    void flushFieldNote();
    std::string fieldNote;
    // A row's muted label; the next widget follows on its line.
    void fieldLabel(const char* label, const char* hint);
    // The editor's UI scale times its display scale.
    float scale() const;

    // The Waypoints window and the waypoint part of the Properties panel.
    void waypointsWindow();
    void waypointProperties();
    // A drag box committed when the edit ends, clamped to the range; a
    // drag box whose typed number past the bounds is stored at the bound
    // with a word (`name` names the box in it).
    bool floatField(const char* label, const char* name, float& result, float current, float speed, float minimum,
                    float maximum);
    // Links each waypoint to the next of the list as one edit.
    void linkChain(const std::vector<std::uint32_t>& ids);

    // The Groups window and the shown group's panel below its list.
    void groupsWindow();
    void groupPanel(std::size_t position);
    void pickMembers(std::uint32_t key);
    std::string memberName(const qor::map::Group& group, std::size_t position) const;
    std::optional<std::array<float, 2>> memberPosition(const qor::map::Group& group, std::size_t position) const;
    bool openGroup(MapEditor&, std::uint32_t key) override;

    // The Quest Pictures window (drawn while Map Info is open) and what a
    // click on a picture does: true when an edit was applied.
    void questPicturesWindow();
    bool setQuestPicture(const std::string& name);

    // The Map Info window.
    void mapInfoPanel();
    bool applyMapInfo(const qor::map::MapInfo& info, const std::string& label);
    // Keeps the map information's lock while the Map Info window is open.
    void syncLocks();

    // The Game Texts browser.
    void gameTextsWindow();

    // The Polygons window and the polygon part of the Properties panel.
    void polygonsWindow();
    void polygonProperties();
    // Moves the view to a point (fit: frames the square around it).
    void centreView(bool fit, std::array<float, 2> point);
    void frameSelection(const std::set<std::uint32_t>& polygonIds);

    // The Minimap.
    void minimapWindow();
    void buildMinimap();
    std::array<std::uint8_t, 4> tileColour(std::int32_t tileType);
    void legendSwatch(ImU32 colour, bool crossed, const std::string& text, const char* hint);

    // The Waypoint tool.
    void waypointInput(float x, float y, bool hovered, bool rightClick);
    std::optional<std::uint32_t> waypointAt(float x, float y) const;
    std::optional<std::uint32_t> linkStart() const;
    void selectWaypoints(const std::set<std::uint32_t>& ids, std::optional<std::uint32_t> anchor);
    void placeClick(float x, float y);
    void connectClick(std::uint32_t id, bool shift);
    // Links (Shift: unlinks) `from` to `to` and selects `to`.
    void connectPair(std::uint32_t from, std::uint32_t to, bool shift);
    // Where Connect's link line starts: a drag's press, else the link start.
    std::optional<std::uint32_t> connectFrom() const;
    std::array<float, 2> snapPoint(float x, float y) const;
    std::array<float, 2> snapCorner(std::optional<std::uint32_t> exclude, float x, float y) const;
    // Every waypoint on or off.
    void enableAll(bool on);

    // The Polygon tool.
    void polygonInput(float x, float y, bool hovered, bool rightClick);
    void startPolygon();
    void finishPolygon();
    void cancelPolygon();
    bool deletePickedCorner();
    std::optional<std::uint32_t> activePolygon() const;
    void selectPolygon(std::optional<std::uint32_t> id, bool toggle);
    // The pick tolerance in world units: 10 screen pixels, at least 4.
    float pickTolerance() const;

    MapEditor& editor;

    // The windows' open flags and focus countdowns, in this order.
    bool waypointsWindowOpen = false;
    bool polygonsWindowOpen = false;
    bool groupsWindowOpen = false;
    bool mapInfoWindowOpen = false;
    bool minimapWindowOpen = false;
    bool gameTextsWindowOpen = false;
    std::array<std::int32_t, 6> focusCountdowns{-1, -1, -1, -1, -1, -1};

    std::optional<qor::strings::StringTable> strings;
    GameTextsState gameTexts;
    std::map<ImGuiID, FieldBuffer> fieldBuffers;

    // The Waypoint tool's options and link start.
    std::uint32_t waypointMode = 0; // 0 Place / select, 1 Connect
    bool bothWays = false;
    bool placeLinked = false;
    bool rightClickDeletes = true;
    std::uint8_t newLinkClasses = 0x80;
    std::optional<std::uint32_t> linkAnchor;

    // The Polygon tool's drawing, pick and options.
    std::int32_t polygonDrawing = 0;
    std::vector<std::array<float, 2>> drawnCorners;
    PickedCorner pickedCorner;
    bool snapToCorners = true;
    float snapRadius = 14.0f;
    bool rightClickDeletesCorner = true;
    bool ambientPreview = false;

    ToolDrag drag;

    std::array<char, 64> waypointSearch{};
    // The Waypoints window's row last clicked without Shift.
    std::optional<std::size_t> waypointRowAnchor;
    std::array<char, 64> polygonSearch{};
    // The Groups window: the new group's name and kind, the search, the
    // shown group, the kind change waiting for its answer, a member pick.
    std::array<char, 80> newGroupName{};
    std::int32_t newGroupKind = 0;
    std::array<char, 64> groupSearch{};
    std::uint32_t selectedGroup = 0;
    bool groupSelected = false;
    bool kindChangePending = false;
    std::uint32_t kindChangeGroup = 0;
    std::int32_t kindChangeKind = 0;
    bool pickingMembers = false;

    // The minimap: its picture, the marks it was rendered at (the
    // document's generation and history revision; the pending overlay's
    // version), its zoom and switches, the floor types' colours.
    SDL_Texture* minimapTexture = nullptr;
    std::vector<std::uint8_t> minimapPixels;
    std::optional<std::array<std::uint64_t, 2>> historyMark;
    std::optional<std::uint64_t> overlayMark;
    std::int32_t minimapZoom = 2;
    std::int32_t lastMinimapZoom = 0;
    bool recentre = true;
    // The window takes the keyboard in this frame (it was just brought up).
    bool minimapFocusing = false;
    bool minimapObjects = false;
    bool minimapWaypoints = false;
    bool minimapPolygons = true;
    bool minimapGuides = true;
    std::map<std::int32_t, std::array<std::uint8_t, 4>> minimapColours;
    ImageDecoder decodeImage;

    bool questPicturesWindowOpen = false;
    bool everyNamedImage = false;
    std::array<char, 64> pictureFilter{};
    // Made the first time the Quest Pictures window is drawn.
    std::shared_ptr<QuestPictures> questPictures;

private:
    // Applies an edit the builder makes; a builder's refusal (a full
    // waypoint, a polygon too big) shows its text and applies nothing.
    bool applyBuilt(const std::function<qor::mapedit::Edit()>& build);
    // One map-info text row over a fixed field of the record.
    template <std::size_t N>
    void mapInfoTextRow(const char* label, const char* hint, std::array<char, N> qor::map::MapInfo::*field,
                        bool multiline = false, float height = 0);
    void syncGroupLocks();
    void kindChangePopup();
    void oneWaypoint(std::uint32_t id);
    void severalWaypoints(const std::vector<std::uint32_t>& ids);
    bool applyPolygon(std::uint32_t id, const qor::mapedit::Polygon& record, const std::string& label);
    // The script panel's handler picker, else a plain box; true on a change.
    bool handlerPicker(const char* label, std::string& name);
    void reorderTo(std::uint32_t id, std::size_t position);
    std::array<float, 2> mouseScreen() const;
    void waypointOptions();
    void polygonOptions();
    void polygonDragStep(float x, float y);
    void drawPolygonOverlay(ImDrawList* draw, std::array<float, 2> areaPos);
    // The shown group's members, the Waypoint tool's previews.
    void drawGroupHighlights(ImDrawList* draw, std::array<float, 2> areaPos);
    void drawWaypointOverlay(ImDrawList* draw, std::array<float, 2> areaPos);
};

} // namespace qorsdl
