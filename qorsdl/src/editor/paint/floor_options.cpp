// The floor brush's and the edge tool's sections of the Tool Options panel
// with their floor and edge set pickers.

#include "qorsdl/src/editor/paint/paint_tools.h"

#include "mapedit/commands/edge_pieces.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/paint/paint_widgets.h"
#include "qorsdl/src/editor/view/map_drawing.h"
#include "qorsdl/src/imgui_host/panel_helpers.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>

namespace qorsdl::editor {

LapPreview lapPreview(const qor::mapedit::EdgeRules& rules, int brush, int under, bool paintedOnTop) {
    if (paintedOnTop || rules.laps(brush, under).second)
        return LapPreview::BrushLaps;
    if (rules.laps(under, brush).second)
        return LapPreview::UnderLaps;
    return LapPreview::NoLap;
}

int fixedGridColumns(const qor::things::FloorRecord& floor) {
    return std::max<int>(floor.columns, 1);
}

int fixedGridRows(const qor::things::FloorRecord& floor) {
    const int columns = fixedGridColumns(floor);
    const int count = std::max(static_cast<int>(floor.columns) * static_cast<int>(floor.rows), 1);
    return std::min((count + columns - 1) / columns, 6);
}

std::optional<int> holeTrimDefault(const qor::things::ThingDb& things) {
    if (things.edges.empty())
        return std::nullopt;
    return things.edges.size() >= 24 ? 23 : 0;
}

namespace {

const char* const floorModes[] = {"Paint", "Erase", "Replace", "Fill", "Smooth", "Edges only"};
const char* const floorModeHints[] = {
    "Paint the floor; the edges round it follow (auto-edge).",
    "Remove tiles (black holes, as the stock maps' void).",
    "Paint only over tiles of the chosen floor.",
    "Flood the clicked tile's floor (or hole) region, bounded by walls.",
    "Each tile takes the floor most of its 3 x 3 window has: specks go.",
    "Recompute edges under the brush, floors unchanged.",
};

template <typename Enum>
void radio(const char* label, Enum& value, Enum option) {
    if (ImGui::RadioButton(label, value == option))
        value = option;
}

const std::string* floorName(const qor::things::ThingDb* things, int index) {
    if (!things || index < 0 || static_cast<std::size_t>(index) >= things->floors.size())
        return nullptr;
    return &things->floors[static_cast<std::size_t>(index)].name;
}

// A floor picker over an unsigned 8-bit floor field.
bool pickByte(PaintTools& tools, const char* id, std::uint8_t& value) {
    std::int32_t v = value;
    if (!tools.pickFloor(id, v, false))
        return false;
    value = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    return true;
}

} // namespace

void PaintTools::floorOptions() {
    MapEditor& e = editor_;
    const qor::things::ThingDb* things = e.context.things;
    qor::mapedit::StrokeSettings& b = floor.brush;

    ImGui::SeparatorText("Floor brush");
    for (int m = 0; m < 6; ++m) {
        if (m % 3 != 0)
            ImGui::SameLine();
        radio(floorModes[m], b.mode, static_cast<qor::mapedit::FloorMode>(m));
        hoverTooltip(floorModeHints[m]);
    }
    ImGui::TextDisabled(
        "Right click removes a tile; Alt+click picks the floor (Shift: its variant). [ and ] size the "
        "brush.");
    pickByte(*this, "brushfloor", b.floor);
    if (b.mode == qor::mapedit::FloorMode::Replace) {
        ImGui::TextDisabled("Replacing:");
        pickByte(*this, "replacefloor", b.replaceFloor);
    }

    if (const auto mouse = drawing_.mouseWorld(); mouse && things && e.floorTools)
        if (const auto cell = qor::mapedit::tileAt({(*mouse)[0], (*mouse)[1]}))
            if (const qor::map::FloorTile* tile = e.document.tileAt(cell->x, cell->y); tile && tile->tile != b.floor) {
                const std::string* brushName = floorName(things, b.floor);
                const std::string* underName = floorName(things, tile->tile);
                const std::string brushText = brushName ? *brushName : std::to_string(b.floor);
                const std::string underText = underName ? *underName : std::to_string(tile->tile);
                switch (lapPreview(e.floorTools->rules, b.floor, tile->tile, floor.paintedOnTop)) {
                    case LapPreview::BrushLaps:
                        ImGui::TextColored(palette()[paletteSuccess], "%s laps over %s", brushText.c_str(),
                                           underText.c_str());
                        break;
                    case LapPreview::UnderLaps:
                        ImGui::TextColored(palette()[paletteWarning], "%s will lap over what you paint",
                                           underText.c_str());
                        break;
                    case LapPreview::NoLap:
                        ImGui::TextDisabled("%s and %s don't lap", brushText.c_str(), underText.c_str());
                        break;
                }
            }

    ImGui::SeparatorText("Shape");
    radio("Round", b.shape, qor::mapedit::BrushShape::Round);
    ImGui::SameLine();
    radio("Square", b.shape, qor::mapedit::BrushShape::Square);
    ImGui::SameLine();
    radio("Diamond", b.shape, qor::mapedit::BrushShape::Diamond);
    hoverTooltip("Diamond: N x N tiles along the floor's diagonals (the old editor's brush).");
    ImGui::SetNextItemWidth(-1);
    if (ImGui::SliderInt("##size", &e.brushSize, 1, 16, "size %d tiles"))
        e.brushSize = std::clamp(e.brushSize, 1, 16);
    ImGui::SetNextItemWidth(-1);
    ImGui::SliderFloat("##hardness", &b.hardness, 0, 1, "hardness %.2f");
    hoverTooltip("1: a crisp shape. Lower: a soft rim, which the noise makes ragged.");
    ImGui::SetNextItemWidth(-1);
    ImGui::SliderFloat("##noise", &b.noise, 0, 1, "noise %.2f");
    hoverTooltip("How ragged a soft rim is (seeded per stroke: the same stroke paints the same).");

    ImGui::SeparatorText("Variants");
    radio("Aligned", b.variantMode, qor::mapedit::VariantMode::Aligned);
    hoverTooltip(
        "The texture block tiled along the diagonals, lined up with the map's own tiles of the floor (as "
        "the stock maps).");
    ImGui::SameLine();
    radio("Random", b.variantMode, qor::mapedit::VariantMode::Random);
    ImGui::SameLine();
    radio("Fixed", b.variantMode, qor::mapedit::VariantMode::Fixed);
    if (b.variantMode == qor::mapedit::VariantMode::Fixed && floorName(things, b.floor)) {
        const qor::things::FloorRecord& f = things->floors[b.floor];
        const float side = 1.2f * ImGui::GetFrameHeight();
        const int columns = fixedGridColumns(f);
        const int count = std::max(static_cast<int>(f.columns) * static_cast<int>(f.rows), 1);
        if (ImGui::BeginChild("##variants", ImVec2(0, (side + 8) * static_cast<float>(fixedGridRows(f)) + 8),
                              ImGuiChildFlags_Borders)) {
            for (int v = 0; v < count; ++v) {
                if (v % columns != 0)
                    ImGui::SameLine();
                ImGui::PushID(v);
                const bool chosen = v == b.fixedVariant;
                if (chosen)
                    ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
                bool clicked = false;
                if (SDL_Texture* t = floorThumb(b.floor, v))
                    clicked = ImGui::ImageButton("##v", textureRef(t), ImVec2(side, side));
                else
                    clicked = ImGui::Button("?", ImVec2(side + 2 * ImGui::GetStyle().FramePadding.x,
                                                        side + 2 * ImGui::GetStyle().FramePadding.y));
                if (chosen)
                    ImGui::PopStyleColor();
                if (clicked)
                    b.fixedVariant = v;
                ImGui::PopID();
            }
        }
        ImGui::EndChild();
    }

    ImGui::SeparatorText("Edges");
    ImGui::Checkbox("Auto-edge", &b.autoEdge);
    hoverTooltip("Off: tiles placed and removed with no edges touched (the old editor's Place/Remove).");
    ImGui::SameLine();
    ImGui::Checkbox("Wall block", &floor.wallBlock);
    hoverTooltip("No lap across a border a wall stands on.");
    ImGui::Checkbox("Painted floor on top", &floor.paintedOnTop);
    hoverTooltip("This stroke's floor laps over its neighbours whatever the priorities say (the old brush's rule).");
    ImGui::TextUnformatted("Exclude floor (its tiles keep their edges):");
    pickFloor("exclude", floor.excludeFloor, true);
    ImGui::TextUnformatted("Only lap floor (other edges stay):");
    pickFloor("only", floor.onlyLapFloor, true);
    ImGui::TextUnformatted("Cover with floor (laps show it):");
    pickFloor("cover", floor.coverFloor, true);
    ImGui::TextUnformatted("Trim next to holes:");
    if (floor.holeTrimEdge >= 0) {
        pickEdgeSet("holetrim", floor.holeTrimEdge);
        if (ImGui::SmallButton("No hole trim"))
            floor.holeTrimEdge = -1;
    } else {
        // Without edge sets there is no trim to add.
        const std::optional<int> trim = things ? holeTrimDefault(*things) : std::nullopt;
        ImGui::BeginDisabled(!trim);
        if (ImGui::SmallButton("Add a hole trim") && trim)
            floor.holeTrimEdge = *trim;
        ImGui::EndDisabled();
    }
    if (ImGui::Button("Edge Rules..."))
        e.edgeRulesRequested = true;
    hoverTooltip("Which floor laps over which, and with which edge (the defaults come from the stock maps).");
}

bool PaintTools::pickFloor(const char* id, std::int32_t& value, bool allowNone) {
    const qor::things::ThingDb* things = editor_.context.things;
    if (!things)
        return false;
    PickerRows rows;
    rows.id = id;
    rows.count = things->floors.size();
    rows.name = [things](std::size_t i) -> const std::string& { return things->floors[i].name; };
    rows.label = [things](std::size_t i) {
        const qor::things::FloorRecord& f = things->floors[i];
        return f.name + "  (" + std::to_string(f.columns) + "x" + std::to_string(f.rows) +
               (f.frames >= 2 ? ", animated" : "") + ")";
    };
    rows.thumb = [this](int i) { return floorThumb(i, 0); };
    rows.allowNone = allowNone;
    rows.folder = "Floors";
    return thumbnailPicker(rows, value);
}

int PaintTools::edgeSetPreviewDirection(int edgeSet) const {
    const qor::things::ThingDb* things = editor_.context.things;
    if (!things || edgeSet < 0 || static_cast<std::size_t>(edgeSet) >= things->edges.size())
        return 0;
    const qor::things::EdgeRecord& set = things->edges[static_cast<std::size_t>(edgeSet)];
    const auto directions =
        qor::mapedit::edgeVariantsOfClass(qor::mapedit::edgeWidth(set), qor::mapedit::edgeHeight(set), 8);
    return directions.empty() ? 0 : directions.front();
}

bool PaintTools::pickEdgeSet(const char* id, std::int32_t& value) {
    const qor::things::ThingDb* things = editor_.context.things;
    if (!things)
        return false;
    const int under = edge.blendFloor == floor.brush.floor ? -1 : edge.blendFloor;
    PickerRows rows;
    rows.id = id;
    rows.count = things->edges.size();
    rows.name = [things](std::size_t i) -> const std::string& { return things->edges[i].name; };
    rows.label = [things](std::size_t i) {
        const qor::things::EdgeRecord& set = things->edges[i];
        return set.name + "  (" + std::to_string(edgeDirectionCount(set)) + " shapes)";
    };
    rows.thumb = [this, under](int set) {
        return edgeThumb(set, edgeSetPreviewDirection(set), floor.brush.floor, under);
    };
    rows.folder = "Edges";
    return thumbnailPicker(rows, value);
}

void PaintTools::edgeOptions() {
    MapEditor& e = editor_;
    const qor::things::ThingDb* things = e.context.things;
    ImGui::SeparatorText("Edges");
    const char* const modes[] = {"Auto", "Add", "Remove"};
    const char* const hints[] = {
        "Click or drag: the tiles get their auto-edges again (with the floor tool's edge options).",
        "Click a tile: the edge below goes on top of its edges.",
        "Click a tile: its last edge goes (Shift: every edge of the set below).",
    };
    for (int m = 0; m < 3; ++m) {
        if (m)
            ImGui::SameLine();
        if (ImGui::RadioButton(modes[m], edge.mode == m))
            edge.mode = m;
        hoverTooltip(hints[m]);
    }
    ImGui::TextDisabled("Right click removes the last edge (Shift: all of the set); Alt+click picks one.");
    ImGui::TextUnformatted("Edge set:");
    pickEdgeSet("edgeset", edge.edgeSet);
    ImGui::TextUnformatted("Floor blended in:");
    pickFloor("edgefloor", edge.blendFloor, false);
    if (things && edge.edgeSet >= 0 && static_cast<std::size_t>(edge.edgeSet) < things->edges.size()) {
        const qor::things::EdgeRecord& set = things->edges[static_cast<std::size_t>(edge.edgeSet)];
        const int count = edgeDirectionCount(set);
        ImGui::TextDisabled("Direction (%d shapes, %dx%d):", count, set.columns, set.rows);
        const float side = 1.6f * ImGui::GetFrameHeight();
        const int under = floor.brush.floor == edge.blendFloor ? -1 : floor.brush.floor;
        for (int d = 0; d < count; ++d) {
            if (d % 5 != 0)
                ImGui::SameLine();
            ImGui::PushID(d);
            const bool chosen = d == edge.direction;
            if (chosen)
                ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
            bool clicked = false;
            if (SDL_Texture* t = edgeThumb(edge.edgeSet, d, edge.blendFloor, under))
                clicked = ImGui::ImageButton("##d", textureRef(t), ImVec2(side, side));
            else
                clicked = ImGui::Button("?", ImVec2(side, side));
            if (chosen)
                ImGui::PopStyleColor();
            if (clicked)
                edge.direction = d;
            if (ImGui::IsItemHovered()) {
                std::string tip = std::to_string(d) + ": " + edgeDirectionName(set, d);
                if (!qor::mapedit::edgeVariantUsable(*things, edge.edgeSet, d))
                    tip += " (a whole-tile image: auto-edge never uses it)";
                ImGui::SetTooltip("%s", tip.c_str());
            }
            ImGui::PopID();
        }
        edge.direction = std::clamp(edge.direction, 0, std::max(count - 1, 0));
    }
    ImGui::Checkbox("Mark hand-edited tiles", &edge.markHandEdited);
    hoverTooltip(
        "Tiles whose edges you change by hand are left alone by the brush's auto-edge (kept in the map's "
        ".qxe).");
    if (e.floorTools) {
        std::set<qor::mapedit::FloorCell>& marked = e.floorTools->state.handEdited;
        ImGui::TextDisabled("%zu hand-edited tiles", marked.size());
        if (!marked.empty()) {
            ImGui::SameLine();
            if (ImGui::SmallButton("Forget them"))
                marked.clear();
        }
    }
    if (ImGui::Button("Edge Rules..."))
        e.edgeRulesRequested = true;
}

} // namespace qorsdl::editor
