#pragma once

// The editor's marker tools: everything that marks a map up rather than
// filling it. Waypoints with their links and route classes and polygons with
// their corners, drawn and edited on the map by the Waypoint and Polygon
// tools; the marker windows' open flags and their host; the flag lists the
// marker panels share; the game's string table. Every change is an edit
// handed to the editor's apply. Main thread only; the tools keep ids and
// indexes, never pointers into the document, and look everything up again
// each frame.

#include "qor/strings/string_table.h"
#include "qorsdl/src/editor/core/editor_context.h"
#include "qorsdl/src/editor/fields/field_desc.h"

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
}

namespace qorsdl {

class QuestPictures;

class MarkerTools final : public editor::EditorTool {
public:
    // The gesture under way of the two tools.
    enum DragKind : std::int32_t { NoDrag = 0, WaypointDrag = 1, CornerDrag = 2, PolygonMove = 3 };

    struct ToolDrag {
        std::int32_t kind = NoDrag;
        std::uint32_t polygonId = 0;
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

    // An edit buffer of one of the map's 8-bit text fields.
    struct TextBuffer {
        std::string text;
        bool marked = false;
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

    explicit MarkerTools(MapEditor& owner);
    ~MarkerTools() override;
    MarkerTools(const MarkerTools&) = delete;
    MarkerTools& operator=(const MarkerTools&) = delete;

    // The editor's tool slots.
    void registerCommands(MapEditor&) override;
    void drawPanels(MapEditor&) override { drawWindows(); }
    void toolOptions(MapEditor&) override;
    bool toolInput(MapEditor&, std::array<float, 2> world, bool hovered, bool rightClick) override;
    void drawOverlay(MapEditor&, ImDrawList* draw, std::array<float, 2> areaPos,
                     std::array<float, 2> areaSize) override;
    void drawPolygons(MapEditor&, ImDrawList* draw, std::array<float, 2> areaPos) override;
    void drawWaypoints(MapEditor&, ImDrawList* draw, std::array<float, 2> areaPos,
                       std::array<float, 2> areaSize) override;
    bool dragInProgress(const MapEditor&) const override { return drag.kind != NoDrag; }
    bool cancelDrag(MapEditor&) override;
    const qor::strings::StringTable* stringTable(const MapEditor&) const override;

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

    // The Waypoint tool.
    void waypointInput(float x, float y, bool hovered, bool rightClick);
    std::optional<std::uint32_t> waypointAt(float x, float y) const;
    std::optional<std::uint32_t> linkStart() const;
    void selectWaypoints(const std::set<std::uint32_t>& ids, std::optional<std::uint32_t> anchor);
    void placeClick(float x, float y);
    void connectClick(std::uint32_t id, bool shift);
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
    std::map<ImGuiID, TextBuffer> textBuffers;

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
    std::array<char, 64> polygonSearch{};
    std::uint32_t selectedGroup = 0;
    bool groupSelected = false;
    bool pickingMembers = false;

    SDL_Texture* minimapTexture = nullptr;
    float minimapZoom = 2;
    // A floor or wall image's index to its minimap colour.
    std::map<std::uint32_t, std::uint32_t> minimapColours;

    bool questPicturesWindowOpen = false;
    bool everyNamedImage = false;
    std::array<char, 64> pictureFilter{};
    // Made the first time the Quest Pictures window is drawn.
    std::shared_ptr<QuestPictures> questPictures;

private:
    // Applies an edit the builder makes; a builder's refusal (a full
    // waypoint, a polygon too big) shows its text and applies nothing.
    bool applyBuilt(const std::function<qor::mapedit::Edit()>& build);
    std::array<float, 2> mouseScreen() const;
    void waypointOptions();
    void polygonOptions();
    void polygonDragStep(float x, float y);
    void drawPolygonOverlay(ImDrawList* draw, std::array<float, 2> areaPos);
};

} // namespace qorsdl
