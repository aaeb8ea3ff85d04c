#pragma once

// The map editor's painting tools over the editor object: the dispatch of
// the Map panel's input to the active tool (refusing a locked layer), the
// tools' hover shapes and the special-wall tints, the eyedropper, the
// painting steps of the automation script, the wall tool with its live
// stroke preview, the floor brush with its live strokes, the edge tool, the
// Edge Rules window, the cached thumbnails and the pickers, the wall
// properties and the wall options. Main thread only.

#include "mapedit/commands/auto_edge.h"
#include "mapedit/commands/floor_stroke.h"
#include "mapedit/commands/floor_tool_state.h"
#include "mapedit/session/preview.h"
#include "qorsdl/src/editor/paint/thumbnails.h"
#include "qorsdl/src/editor/paint/wall_properties_state.h"
#include "qorsdl/src/editor/paint/wall_settings.h"

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct ImDrawList;

namespace qorsdl {
class MapEditor;
class SpriteCache;
} // namespace qorsdl

namespace qorsdl::editor {

class MapDrawing;

// The left button and the modifier keys of one frame of the Map panel.
struct ToolMouse {
    bool clicked = false;
    bool down = false;
    bool shift = false;
    bool alt = false;
};

// The floor brush's settings beside the brush record: the automatic edges'
// choices the floor panel keeps (-1: none).
struct FloorSettings {
    qor::mapedit::StrokeSettings brush;
    bool paintedOnTop = false;
    std::int32_t excludeFloor = -1;
    std::int32_t onlyLapFloor = -1;
    std::int32_t coverFloor = -1;
    std::int32_t holeTrimEdge = -1;
    bool wallBlock = true;
};

struct EdgeToolSettings {
    // 0 Auto, 1 Add, 2 Remove.
    std::int32_t mode = 1;
    std::int32_t edgeSet = 0;
    std::int32_t direction = 0;
    std::int32_t blendFloor = 0;
    bool markHandEdited = true;
    std::set<qor::mapedit::FloorCell> dragSet;
};

// A wall stroke between the press and the release.
struct WallStroke {
    bool active = false;
    bool erase = false;
    qor::mapedit::Cell start;
    std::vector<qor::mapedit::Cell> cells;
    qor::mapedit::Preview preview;
};

// The distance between two stamps of a floor drag: a quarter of the brush's
// width, at least 8 world units.
float floorStampSpacing(int size);
// The stamp points from the last stamp toward the pointer, one spacing
// apart; the last stamp point moves to the final one.
std::vector<std::array<float, 2>> floorStampPoints(std::array<float, 2>& last, std::array<float, 2> pointer,
                                                   float spacing);

// The directions an edge set offers, and the shape name of one ("?" for
// none).
int edgeDirectionCount(const qor::things::EdgeRecord& set);
std::string edgeDirectionName(const qor::things::EdgeRecord& set, int direction);

// What the floor panel's lap preview says for the brush floor over a
// tile's floor.
enum class LapPreview { BrushLaps, UnderLaps, NoLap };
LapPreview lapPreview(const qor::mapedit::EdgeRules& rules, int brush, int under, bool paintedOnTop);
// The Fixed variant grid's columns and the rows its region shows (at most
// 6, the rest scrolls).
int fixedGridColumns(const qor::things::FloorRecord& floor);
int fixedGridRows(const qor::things::FloorRecord& floor);
// The edge set "Add a hole trim" picks; none without edge sets.
std::optional<int> holeTrimDefault(const qor::things::ThingDb& things);

// The Edge Rules window's moves of the selected floor in the priority
// order (lowest first): Up swaps it with the next later, Down with the one
// before, ToTop makes it the last. False when nothing moved.
enum class OrderMove { Up, Down, ToTop };
bool moveInOrder(std::vector<std::int32_t>& order, std::int32_t floor, OrderMove move);
// Puts a floor the order lacks in the lowest place.
bool addToOrder(std::vector<std::int32_t>& order, std::int32_t floor);
// The stock rules again; the side seed and the hand-edited tiles stay.
void resetEdgeRules(qor::mapedit::FloorTools& tools, const qor::things::ThingDb& things);

// The Edge Rules window's choices, kept for the program's run (-1: none).
struct EdgeRulesChoices {
    std::int32_t selected = -1;
    std::int32_t add = -1;
    std::int32_t lapping = -1;
    std::int32_t base = -1;
    int kind = 0; // 0 blend, 1 trim, 2 never
    std::int32_t edgeSet = -1;
};

class PaintTools {
public:
    PaintTools(MapEditor& editor, MapDrawing& drawing, SpriteCache* sprites);
    ~PaintTools();
    PaintTools(const PaintTools&) = delete;
    PaintTools& operator=(const PaintTools&) = delete;

    // Dispatch, overlays, eyedropper, steps (paint_dispatch.cpp).
    // The frame's map input for the active tool; false for the Select tool.
    // The right click is consumed.
    bool toolInput(std::array<float, 2> world, bool hovered, const ToolMouse& mouse, bool& rightClick);
    // The tints and the hover shape; `mouse` is the world point under the
    // mouse when the panel is hovered.
    void drawToolOverlay(ImDrawList* draw, std::array<float, 2> areaPos, std::array<float, 2> areaSize,
                         std::optional<std::array<float, 2>> mouse);
    void eyedropper(std::array<float, 2> world, bool full);
    bool runToolStep(const std::string& step);
    qor::mapedit::EdgeOptions autoEdgeOptions() const;
    qor::mapedit::StrokeSettings floorBrush() const;
    // The default floor, edge set and wall material of the thing database.
    void initToolDefaults();
    // Busy: a stroke is open or the edge tool's drag set is not empty.
    bool busy() const;
    // Before an edit from elsewhere: open strokes end unmade, the edge
    // drag is dropped.
    void settle();

    // The floor brush (floor_tool.cpp, floor_options.cpp).
    void floorGesture(std::array<float, 2> world, bool hovered, const ToolMouse& mouse, bool& rightClick);
    void endFloorStroke(bool commit);
    void floorOptions();
    bool pickFloor(const char* id, std::int32_t& floor, bool allowNone);

    // The edge tool (edge_tool.cpp).
    void edgeGesture(std::array<float, 2> world, bool hovered, const ToolMouse& mouse, bool& rightClick);
    void addEdge(qor::mapedit::FloorCell cell);
    void removeEdges(qor::mapedit::FloorCell cell, bool wholeSet);
    void edgeOptions();
    bool pickEdgeSet(const char* id, std::int32_t& edgeSet);
    // The Edge Rules window, while the editor's open flag is set
    // (edge_rules_window.cpp).
    void edgeRulesWindow();
    // The set's first "SE+SW" direction, else 0: its picture in the picker.
    int edgeSetPreviewDirection(int edgeSet) const;

    // The wall tool (wall_tool.cpp).
    void wallInput(std::array<float, 2> world, bool hovered, const ToolMouse& mouse, bool& rightClick);
    void previewWallStroke();
    void finishWallStroke(bool commit);
    // A new document: the stroke goes unreverted with the old one.
    void forgetWallStroke();
    qor::mapedit::Edit withFloorEdges(const qor::mapedit::Edit& edit) const;
    qor::mapedit::WallPlacement wallBrush(bool shiftHeld) const;
    // Draw, Line, Rectangle and Erase stroke edits of the cells.
    qor::mapedit::Edit wallStrokeEdit(const std::vector<qor::mapedit::Cell>& cells, bool erase, bool shiftHeld) const;
    void wallOptions();
    // The mode the wall options last showed: Place, newly chosen, unfolds
    // the facings.
    WallMode wallOptionsMode_ = WallMode::Draw;

    // Thumbnails and the material picker (thumbnails_ui.cpp).
    SDL_Texture* thumbTexture(const std::string& key, const ThumbDecode& decode);
    SDL_Texture* floorThumb(int tile, int variant);
    SDL_Texture* wallThumb(int material, int facing, int variant);
    SDL_Texture* edgeThumb(int edgeSet, int direction, int blended, int under);
    bool wallPicker(const char* id, std::int32_t& material);
    // What one of the pickers above lists: its entries by index, each with a
    // thumbnail, and the Content Browser folder its "..." button opens.
    struct PickerRows {
        const char* id = "";
        float sideFrames = 1.4f; // the thumbnails' side, in frame heights
        bool fitted = false;     // thumbnails keep their shape in the square
        std::size_t count = 0;
        std::function<const std::string&(std::size_t)> name;
        std::function<std::string(std::size_t)> label; // a row's text; the name when empty
        std::function<SDL_Texture*(int)> thumb;
        const char* unset = "(none)"; // the combo's text for no valid entry
        bool allowNone = false;       // a "(none)" row that picks -1
        const char* folder = "";
    };
    // The current entry's thumbnail, a combo of the filtered rows and the
    // browse button; true when a row was picked into `value`.
    bool thumbnailPicker(const PickerRows& rows, std::int32_t& value);
    void releaseThumbnails() { thumbs_.release(); }
    const ThumbnailCache& thumbnails() const { return thumbs_; }

    // The Properties panel of the selected walls (wall_properties.cpp).
    void wallProperties(const std::set<qor::mapedit::Cell>& cells);
    std::optional<int> numberField(const char* label, int value, int min, int max);
    qor::mapedit::Edit wallVariantEdit(const std::set<qor::mapedit::Cell>& cells, int variant) const;

    WallSettings wall;
    FloorSettings floor;
    EdgeToolSettings edge;
    EdgeRulesChoices rulesChoices;
    // Seeds the variant picks; grows after every stroke, Place and Outline.
    std::uint32_t strokeCounter = 1;
    WallStroke stroke;
    // The floor drag's stroke while the button is held, and where it last
    // stamped.
    std::optional<qor::mapedit::FloorStroke> floorStroke;
    std::array<float, 2> lastStamp{};
    VariantPreview variantPreview;
    // The number fields' buffers by Dear ImGui id.
    std::map<std::uint32_t, NumberFieldState> numberFields;
    // The pickers' shared filter.
    std::array<char, 64> pickerFilter{};
    // Set to test the images without a sprite cache.
    ImageSource images;

private:
    void syncFloorCells(const std::vector<qor::mapedit::FloorCell>& cells);
    void strokeStep(const std::vector<double>& n);
    void outlineAt(qor::mapedit::WorldPoint p, bool asAction);
    bool shiftHeld() const;
    // Shift as the last map frame of the wall tool saw it.
    bool lastShift_ = false;

    MapEditor& editor_;
    MapDrawing& drawing_;
    ThumbnailCache thumbs_;
};

} // namespace qorsdl::editor
