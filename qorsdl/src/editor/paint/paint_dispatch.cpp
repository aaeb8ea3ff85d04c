// The tool dispatch with its layer locks, the tools' overlay, the
// eyedropper, the snapshots the floor and edge commands are given, the tool
// defaults and the painting steps of the automation script.

#include "qorsdl/src/editor/paint/paint_tools.h"

#include "mapedit/commands/brush_footprint.h"
#include "mapedit/commands/wall_strokes.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/paint/tool_steps.h"
#include "qorsdl/src/editor/view/map_drawing.h"

#include <imgui.h>

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <exception>

namespace qorsdl::editor {

using qor::mapedit::LayerLocks;
namespace {

using Tool = MapEditor::Tool;

ImVec2 vec(std::array<float, 2> p) {
    return ImVec2(p[0], p[1]);
}

template <typename List>
int firstNamed(const List& list, const std::string& name) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name)
            return static_cast<int>(i);
    return -1;
}

template <typename List>
int lastNamed(const List& list, const std::string& name) {
    for (std::size_t i = list.size(); i-- > 0;)
        if (list[i].name == name)
            return static_cast<int>(i);
    return -1;
}

template <typename List>
std::string nameOf(const List& list, int index, const std::string& otherwise) {
    if (index >= 0 && static_cast<std::size_t>(index) < list.size())
        return list[static_cast<std::size_t>(index)].name;
    return otherwise;
}

std::optional<int> optionalFloor(int value) {
    if (value < 0)
        return std::nullopt;
    return value;
}

} // namespace

PaintTools::PaintTools(MapEditor& editor, MapDrawing& drawing, SpriteCache* sprites)
    : editor_(editor), drawing_(drawing), thumbs_(editor.context.renderer) {
    if (sprites)
        images = [sprites](const qor::things::ImageRef& ref) -> const qor::video::DecodedImage* {
            const int id = sprites->indexOf(ref);
            return id < 0 ? nullptr : sprites->decodeImage(id);
        };
}

PaintTools::~PaintTools() = default;

bool PaintTools::shiftHeld() const {
    if (ImGui::GetCurrentContext())
        return ImGui::GetIO().KeyShift;
    return (SDL_GetModState() & SDL_KMOD_SHIFT) != 0;
}

bool PaintTools::toolInput(std::array<float, 2> world, bool hovered, const ToolMouse& mouse, bool& rightClick) {
    MapEditor& e = editor_;
    const LayerLocks& locks = e.settings.locks;
    bool locked = false;
    switch (e.tool) {
        case Tool::Select:
            rightClick = false;
            return false;
        case Tool::Wall:
            locked = locks.walls;
            break;
        case Tool::Floor:
        case Tool::Edge:
            locked = locks.floor;
            break;
        case Tool::Object:
            locked = locks.objects;
            break;
        case Tool::Waypoint:
            locked = locks.waypoints;
            break;
        case Tool::Polygon:
            locked = locks.polygons;
            break;
    }
    if (locked) {
        if (hovered && (mouse.clicked || rightClick))
            e.setStatus("That layer is locked (Layers panel)");
        rightClick = false;
        return true;
    }
    switch (e.tool) {
        case Tool::Wall:
            wallInput(world, hovered, mouse, rightClick);
            break;
        case Tool::Floor:
            floorGesture(world, hovered, mouse, rightClick);
            break;
        case Tool::Edge:
            edgeGesture(world, hovered, mouse, rightClick);
            break;
        case Tool::Object:
            if (e.objectTools)
                e.objectTools->toolInput(e, world, hovered, rightClick);
            rightClick = false;
            break;
        case Tool::Waypoint:
        case Tool::Polygon:
            if (e.markerTools)
                e.markerTools->toolInput(e, world, hovered, rightClick);
            rightClick = false;
            break;
        case Tool::Select:
            break;
    }
    return true;
}

void PaintTools::drawToolOverlay(ImDrawList* draw, std::array<float, 2> areaPos, std::array<float, 2> areaSize,
                                 std::optional<std::array<float, 2>> mouse) {
    MapEditor& e = editor_;
    ViewTransform t = drawing_.transform();
    t.areaPos = areaPos;
    const auto seen = t.visibleWorld();
    const auto screen = [&](float x, float y) { return vec(t.worldToScreen({x, y})); };

    if (e.settings.layers.walls && e.settings.layers.specialWalls) {
        const float rounding = 3 * t.zoom;
        const auto tint = [&](const auto& list, ImU32 colour) {
            for (const auto& w : list) {
                const float x = static_cast<float>(w.x) * 23, y = static_cast<float>(w.y) * 23;
                if (x + 23 < seen[0] || x > seen[2] || y + 23 < seen[1] || y > seen[3])
                    continue;
                draw->AddRectFilled(screen(x + 3, y + 3), screen(x + 20, y + 20), colour, rounding);
            }
        };
        tint(e.document.secretWalls.walls, IM_COL32(80, 140, 255, 90));
        tint(e.document.destructableWalls.walls, IM_COL32(255, 90, 70, 90));
        tint(e.document.windowWalls.walls, IM_COL32(90, 230, 230, 90));
    }

    for (auto* slot : {&e.objectTools, &e.markerTools})
        if (*slot)
            (*slot)->drawOverlay(e, draw, areaPos, areaSize);

    if (!mouse)
        return;
    const qor::mapedit::WorldPoint p{(*mouse)[0], (*mouse)[1]};
    const auto diamond = [&](qor::mapedit::FloorCell cell, ImU32 colour, float thickness) {
        const auto c = qor::mapedit::cellCentre(cell);
        const std::array<ImVec2, 4> points = {screen(c.x, c.y - 23), screen(c.x + 23, c.y), screen(c.x, c.y + 23),
                                              screen(c.x - 23, c.y)};
        draw->AddPolyline(points.data(), 4, colour, ImDrawFlags_Closed, thickness);
    };
    switch (e.tool) {
        case Tool::Floor: {
            qor::mapedit::StrokeSettings b = floorBrush();
            if (b.mode == qor::mapedit::FloorMode::Fill)
                b.size = 1;
            const ImU32 colour =
                b.mode == qor::mapedit::FloorMode::Erase ? IM_COL32(255, 110, 90, 160) : IM_COL32(255, 230, 120, 140);
            for (const auto cell : qor::mapedit::brushCells(b.shape, b.size, b.hardness, b.noise, b.seed, p))
                diamond(cell, colour, 1);
            draw->AddCircle(screen(p.x, p.y), std::max(static_cast<float>(b.size) * 16.26f * t.zoom, 2.0f),
                            IM_COL32(255, 255, 255, 70), 0, 1);
            break;
        }
        case Tool::Edge:
            if (const auto cell = qor::mapedit::tileAt(p))
                diamond(*cell, IM_COL32(140, 220, 255, 200), 2);
            break;
        case Tool::Wall:
            if (const auto cell = wallCellUnder(p)) {
                const float x = 23.0f * cell->x, y = 23.0f * cell->y;
                draw->AddRect(screen(x, y), screen(x + 23, y + 23),
                              wall.mode == WallMode::Erase ? IM_COL32(255, 110, 90, 220) : IM_COL32(255, 230, 120, 220),
                              0, 0, 2);
            }
            break;
        default:
            break;
    }
}

void PaintTools::eyedropper(std::array<float, 2> world, bool full) {
    MapEditor& e = editor_;
    const qor::mapedit::WorldPoint p{world[0], world[1]};
    const qor::things::ThingDb* things = e.context.things;
    switch (e.tool) {
        case Tool::Wall: {
            const auto cell = qor::mapedit::wallCellUnder(p);
            const auto state = cell ? e.document.wallAt(*cell) : std::nullopt;
            if (!state) {
                e.setStatus("Eyedropper: no wall there");
                return;
            }
            const int material = state->wall.material;
            wall.material = material;
            if (full) {
                wall.autoVariation = false;
                wall.minimapFromPolygons = false;
                // A crafted facing past the table would place walls of no
                // shape: it is not taken.
                if (const int facing = state->wall.facing & 0x7F; facing <= 12)
                    wall.facing = facing;
                wall.variationFrom = wall.variationTo = state->wall.variant;
                wall.minimapGroup = state->wall.minimapGroup;
                wall.window = state->window;
                wall.breakable = state->destructable;
                wall.secret = state->hasSecret;
                if (state->hasSecret)
                    wall.secretRecord = state->secret;
            }
            const std::string name =
                things ? nameOf(things->walls, material, std::to_string(material)) : std::to_string(material);
            e.setStatus("Eyedropper: " + name + (full ? " (facing, variant and kind too)" : ""));
            return;
        }
        case Tool::Floor: {
            const auto cell = qor::mapedit::tileAt(p);
            const qor::map::FloorTile* tile = cell ? e.document.tileAt(cell->x, cell->y) : nullptr;
            if (!tile) {
                e.setStatus("Eyedropper: no floor there");
                return;
            }
            floor.brush.floor = tile->tile;
            if (full) {
                floor.brush.variantMode = qor::mapedit::VariantMode::Fixed;
                floor.brush.fixedVariant = tile->variation;
            }
            const std::string name =
                things ? nameOf(things->floors, tile->tile, std::to_string(tile->tile)) : std::to_string(tile->tile);
            e.setStatus("Eyedropper: " + name + (full ? " variant " + std::to_string(tile->variation) : ""));
            return;
        }
        case Tool::Edge: {
            const auto cell = qor::mapedit::tileAt(p);
            const qor::map::FloorTile* tile = cell ? e.document.tileAt(cell->x, cell->y) : nullptr;
            if (!tile || tile->edges.empty()) {
                e.setStatus("Eyedropper: no edge there");
                return;
            }
            const qor::map::TileEdge& last = tile->edges.back();
            edge.edgeSet = last.edge;
            edge.direction = last.direction;
            edge.blendFloor = last.tile & 0xFF;
            const std::string name =
                things ? nameOf(things->edges, last.edge, std::to_string(last.edge)) : std::to_string(last.edge);
            e.setStatus("Eyedropper: " + name + " direction " + std::to_string(last.direction));
            return;
        }
        default:
            e.setStatus("The eyedropper works with the wall, floor and edge tools");
    }
}

qor::mapedit::EdgeOptions PaintTools::autoEdgeOptions() const {
    qor::mapedit::EdgeOptions o;
    o.wallBlock = floor.wallBlock;
    if (floor.paintedOnTop)
        o.paintedOnTop = floor.brush.floor;
    o.exclude = optionalFloor(floor.excludeFloor);
    o.onlyLap = optionalFloor(floor.onlyLapFloor);
    o.cover = optionalFloor(floor.coverFloor);
    o.holeTrim = optionalFloor(floor.holeTrimEdge);
    o.sideSeed = editor_.floorTools ? editor_.floorTools->state.seed : 0;
    return o;
}

qor::mapedit::StrokeSettings PaintTools::floorBrush() const {
    qor::mapedit::StrokeSettings b = floor.brush;
    b.size = std::clamp(editor_.brushSize, 1, 16);
    b.edgeOptions = autoEdgeOptions();
    b.seed = strokeCounter;
    return b;
}

void PaintTools::initToolDefaults() {
    const qor::things::ThingDb* things = editor_.context.things;
    if (!things)
        return;
    const int dirt = firstNamed(things->floors, "DirtDark2");
    floor.brush.floor = static_cast<std::uint8_t>(std::max(dirt, 0));
    edge.blendFloor = std::max(dirt, 0);
    if (const int blend = lastNamed(things->edges, "BlendEdge"); blend >= 0)
        edge.edgeSet = blend;
    for (std::size_t m = 0; m < things->walls.size(); ++m)
        if (things->walls[m].name.find("Stone") != std::string::npos &&
            qor::mapedit::wallVariationCount(*things, static_cast<int>(m), 0) > 1) {
            wall.material = static_cast<std::int32_t>(m);
            break;
        }
    wall.variationTo = std::max(qor::mapedit::declaredVariationCount(*things, wall.material) - 1, 0);
    wall.secretRecord = qor::map::SecretWall{};
    wall.secretRecord.wait = 3;
    wall.secretRecord.state = 1;
}

bool PaintTools::busy() const {
    return stroke.active || floorStroke.has_value() || !edge.dragSet.empty();
}

bool PaintTools::runToolStep(const std::string& line) {
    const std::optional<ToolStep> step = parseToolStep(line);
    if (!step)
        return false;
    MapEditor& e = editor_;
    const qor::things::ThingDb* things = e.context.things;
    const std::vector<double>& n = step->numbers;
    switch (step->kind) {
        case ToolStepKind::Floor: {
            const int index = things ? firstNamed(things->floors, step->text) : -1;
            if (index < 0)
                e.setStatus("No floor " + step->text);
            else
                floor.brush.floor = static_cast<std::uint8_t>(index);
            break;
        }
        case ToolStepKind::EdgeFloor:
            if (const int index = things ? firstNamed(things->floors, step->text) : -1; index >= 0)
                edge.blendFloor = index;
            break;
        case ToolStepKind::Edge:
            if (const int index = things ? lastNamed(things->edges, step->text) : -1; index >= 0)
                edge.edgeSet = index;
            break;
        case ToolStepKind::WallMaterial:
            if (const int index = things ? lastNamed(things->walls, step->text) : -1; index >= 0)
                wall.material = index;
            break;
        case ToolStepKind::Brush: {
            const BrushArguments b = brushArguments(n);
            if (b.size)
                e.brushSize = *b.size;
            if (b.hardness)
                floor.brush.hardness = *b.hardness;
            if (b.noise)
                floor.brush.noise = *b.noise;
            break;
        }
        case ToolStepKind::Shape:
            floor.brush.shape = static_cast<qor::mapedit::BrushShape>(brushShapeOfWord(step->text));
            break;
        case ToolStepKind::FloorMode:
            floor.brush.mode = static_cast<qor::mapedit::FloorMode>(floorModeOfWord(step->text));
            break;
        case ToolStepKind::WallMode:
            wall.mode = static_cast<WallMode>(wallModeOfWord(step->text));
            break;
        case ToolStepKind::EdgeMode:
            edge.mode = edgeModeOfWord(step->text);
            break;
        case ToolStepKind::EdgeDirection:
            edge.direction = step->integer;
            break;
        case ToolStepKind::WallKind:
            wall.secret = step->text == "secret";
            wall.window = step->text == "window";
            wall.breakable = step->text == "breakable";
            break;
        case ToolStepKind::WallFacing:
            wall.facing = std::clamp(step->integer, 0, 12);
            break;
        case ToolStepKind::OnTop:
            floor.paintedOnTop = step->text == "1";
            break;
        case ToolStepKind::Mouse: {
            const ViewTransform t = drawing_.transform();
            if (n.size() < 2 || t.viewport[0] <= 0)
                break;
            std::array<float, 2> at = t.worldToScreen(
                {static_cast<float>(std::clamp(n[0], -1e6, 1e6)), static_cast<float>(std::clamp(n[1], -1e6, 1e6))});
            if (ImGui::GetCurrentContext()) {
                const ImVec2 origin = ImGui::GetMainViewport()->Pos;
                at = {at[0] - origin.x, at[1] - origin.y};
            }
            e.automationMouse = at;
            SDL_Event event{};
            event.type = SDL_EVENT_MOUSE_MOTION;
            event.motion.timestamp = SDL_GetTicksNS();
            event.motion.windowID = e.context.window ? SDL_GetWindowID(e.context.window) : 0;
            event.motion.x = at[0];
            event.motion.y = at[1];
            SDL_PushEvent(&event);
            // Dear ImGui takes the position in the next frame: the step after
            // this one waits for it, as after a button.
            e.waitFrames = std::max(e.waitFrames, 1);
            break;
        }
        case ToolStepKind::Stroke:
            if (n.size() >= 4)
                strokeStep(n);
            break;
        case ToolStepKind::Outline:
            if (n.size() >= 2)
                outlineAt(
                    {static_cast<float>(std::clamp(n[0], -1e6, 1e6)), static_cast<float>(std::clamp(n[1], -1e6, 1e6))},
                    false);
            break;
    }
    return true;
}

void PaintTools::strokeStep(const std::vector<double>& n) {
    MapEditor& e = editor_;
    const qor::things::ThingDb* things = e.context.things;
    const auto coordinate = [&](std::size_t i) { return static_cast<float>(std::clamp(n[i], -1e6, 1e6)); };
    const qor::mapedit::WorldPoint a{coordinate(0), coordinate(1)}, b{coordinate(2), coordinate(3)};
    const std::int32_t steps = strokeSteps(n);
    const auto pointAt = [&](std::int32_t i) {
        const float f = static_cast<float>(i) / static_cast<float>(steps);
        return qor::mapedit::WorldPoint{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
    };
    switch (e.tool) {
        case Tool::Floor: {
            if (!things || !e.floorTools)
                return;
            qor::mapedit::Edit edit;
            try {
                qor::mapedit::FloorStroke scripted(e.document, *things, e.floorTools->rules, floorBrush(),
                                                   e.floorTools->state.handEdited);
                for (std::int32_t i = 0; i <= steps; ++i)
                    scripted.dab(pointAt(i));
                edit = scripted.finish();
            } catch (const std::exception& error) {
                e.setStatus(std::string("Floor: ") + error.what());
                return;
            }
            e.apply(edit);
            ++strokeCounter;
            return;
        }
        case Tool::Wall: {
            const auto first = wallCellUnder(a), second = wallCellUnder(b);
            if (!first || !second || !things)
                return;
            std::vector<qor::mapedit::Cell> cells;
            if (wall.mode == WallMode::Rectangle) {
                cells = qor::mapedit::wallRectangle(*first, *second);
            } else if (wall.mode == WallMode::Line) {
                cells = qor::mapedit::wallLine(*first, *second);
            } else {
                cells = {*first};
                const auto path = wallPath(*first, *second);
                cells.insert(cells.end(), path.begin(), path.end());
            }
            e.apply(withFloorEdges(wallStrokeEdit(cells, wall.mode == WallMode::Erase, shiftHeld())));
            ++strokeCounter;
            return;
        }
        case Tool::Edge: {
            if (!things || !e.floorTools)
                return;
            std::set<qor::mapedit::FloorCell> cells;
            for (std::int32_t i = 0; i <= steps; ++i)
                if (const auto cell = qor::mapedit::tileAt(pointAt(i)))
                    cells.insert(*cell);
            e.apply(qor::mapedit::autoEdge(e.document, *things, e.floorTools->rules, autoEdgeOptions(), cells,
                                           e.floorTools->state.handEdited));
            return;
        }
        default:
            return;
    }
}

} // namespace qorsdl::editor
