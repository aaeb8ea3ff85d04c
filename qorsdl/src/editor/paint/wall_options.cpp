// The wall tool's section of the Tool Options panel.

#include "qorsdl/src/editor/paint/paint_tools.h"

#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/paint/paint_widgets.h"
#include "qorsdl/src/imgui_host/panel_helpers.h"

#include <imgui.h>

#include <algorithm>
#include <array>

namespace qorsdl::editor {
namespace {

struct ModeRow {
    WallMode mode;
    const char* label;
    const char* hint;
};

constexpr std::array<ModeRow, 7> modes = {{
    {WallMode::Draw, "Draw",
     "Drag to draw walls; each takes its facing from its neighbours (auto-facing). Shift: Smart Draw."},
    {WallMode::Place, "Place",
     "Click to place one wall with the exact facing chosen below; its neighbours are left alone."},
    {WallMode::Line, "Line", "Drag a straight wall line (along a diagonal)."},
    {WallMode::Rectangle, "45\xC2\xB0 Rectangle", "Drag a rectangle with its sides along the diagonals."},
    {WallMode::Outline, "Outline", "Click inside a floor area: walls all round its edge (the bucket)."},
    {WallMode::Erase, "Erase", "Drag to remove walls; their neighbours are re-faced."},
    {WallMode::Properties, "Properties",
     "Click walls to edit them in Properties (Shift adds). Alt+click is the eyedropper in every mode."},
}};

void flagBox(const char* label, std::uint8_t& flags, std::uint8_t bit, const char* hint) {
    bool on = (flags & bit) != 0;
    if (ImGui::Checkbox(label, &on))
        flags = static_cast<std::uint8_t>(on ? flags | bit : flags & ~bit);
    hoverTooltip(hint);
}

} // namespace

void PaintTools::wallOptions() {
    MapEditor& e = editor_;
    const qor::things::ThingDb* things = e.context.things;
    const float scale = e.imgui ? e.imgui->uiScale() * e.imgui->displayScale() : 1.0f;

    ImGui::SeparatorText("Wall");
    for (std::size_t i = 0; i < modes.size(); ++i) {
        if (i != 0 && i != 4)
            ImGui::SameLine();
        int mode = static_cast<int>(wall.mode);
        if (ImGui::RadioButton(modes[i].label, &mode, static_cast<int>(modes[i].mode)))
            wall.mode = static_cast<WallMode>(mode);
        hoverTooltip(modes[i].hint);
    }
    ImGui::TextDisabled("Right click removes a wall; Alt+click picks (Shift: all its properties).");

    ImGui::SeparatorText("Material");
    if (wallPicker("wallmat", wall.material) && things) {
        wall.variationFrom = 0;
        wall.variationTo = std::max(qor::mapedit::declaredVariationCount(*things, wall.material) - 1, 0);
    }

    // Facing, Variation and Placing fold away (closed at first: drawing
    // takes the facing from the neighbours and a range from the material),
    // so a short Tool Options still shows the wall's kind without scrolling.
    // Place sets the facing chosen there: its buttons unfold.
    if (wall.mode == WallMode::Place && wallOptionsMode_ != WallMode::Place)
        ImGui::SetNextItemOpen(true);
    wallOptionsMode_ = wall.mode;
    if (ImGui::CollapsingHeader("Facing")) {
        ImGui::Checkbox("Auto-facing", &wall.autoFacing);
        hoverTooltip(
            "Draw, line, rectangle and outline walls take the shape their neighbours give them, and neighbours "
            "are re-faced to join them.");
        ImGui::SameLine();
        ImGui::Checkbox("Smart Draw", &wall.smartDraw);
        hoverTooltip(
            "Only this stroke's walls count as neighbours: walls already there neither shape it nor change "
            "(also: hold Shift).");
        const float button = 2 * ImGui::GetFrameHeight();
        for (int f = 0; f <= 12; ++f) {
            if (f % 5 != 0)
                ImGui::SameLine();
            ImGui::PushID(f);
            const bool chosen = wall.facing == f;
            if (chosen)
                ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
            if (SDL_Texture* t = wallThumb(wall.material, f, 0)) {
                if (ImGui::ImageButton("##facing", textureRef(t), ImVec2(button, button)))
                    wall.facing = f;
            } else {
                const ImGuiStyle& style = ImGui::GetStyle();
                ImGui::BeginDisabled();
                ImGui::Button("-", ImVec2(button + 2 * style.FramePadding.x, button + 2 * style.FramePadding.y));
                ImGui::EndDisabled();
            }
            if (chosen)
                ImGui::PopStyleColor();
            hoverTooltip(facingName(f));
            ImGui::PopID();
        }
        ImGui::TextDisabled("Facing %s%s", facingName(std::clamp(wall.facing, 0, 12)),
                            wall.mode == WallMode::Place ? "" : " (for lone walls)");
    }

    const int facing = wall.facing > 10 ? wall.facing - 11 : wall.facing;
    const int count = things ? qor::mapedit::wallVariationCount(*things, wall.material, facing) : 1;
    const int top = std::max(count - 1, 0);
    if (ImGui::CollapsingHeader("Variation")) {
        ImGui::Checkbox("Auto variation", &wall.autoVariation);
        hoverTooltip(
            "Straight pieces get a variant picked in the range (seeded per stroke); corners and junctions take 0.");
        ImGui::SetNextItemWidth(-1);
        ImGui::SliderInt("##vmin", &wall.variationFrom, 0, top, "from %d");
        ImGui::SetNextItemWidth(-1);
        ImGui::SliderInt("##vmax", &wall.variationTo, 0, top, "to %d");
        const int declared = things ? qor::mapedit::declaredVariationCount(*things, wall.material) : 0;
        ImGui::TextDisabled("%d variants for this facing; the game's own range %d", count, declared);
        if (declared > 0) {
            ImGui::SameLine();
            if (ImGui::SmallButton("Use it")) {
                wall.variationFrom = 0;
                wall.variationTo = std::min(declared, count) - 1;
            }
            hoverTooltip("The material's thing.bin variation count: the Wall spell's straight pieces take x mod it.");
        }
    }
    wall.variationFrom = std::clamp(wall.variationFrom, 0, top);
    wall.variationTo = std::min(std::max(wall.variationTo, wall.variationFrom), top);

    ImGui::SeparatorText("Kind");
    ImGui::Checkbox("Window", &wall.window);
    hoverTooltip("Sight passes it. Straight pieces (facing 0 or 1) draw the window picture; others look plain.");
    ImGui::SameLine();
    ImGui::Checkbox("Breakable", &wall.breakable);
    ImGui::SameLine();
    ImGui::Checkbox("Secret", &wall.secret);
    if (wall.secret) {
        qor::map::SecretWall& s = wall.secretRecord;
        bool open = s.state == 3;
        if (ImGui::Checkbox("Starts open", &open)) {
            s.state = open ? 3 : 1;
            s.openAmount = open ? 23 : 0;
            s.seenBy = open ? 0xFFFFFFFFu : 0;
        }
        flagBox("Opens when touched", s.flags, 2,
                "A player or monster walking into it opens it (and paths go through it).");
        flagBox("Moves on its own", s.flags, 4,
                "After its wait it closes again (or, with the next flag, opens again).");
        flagBox("Timer opens it", s.flags, 8,
                "With 'moves on its own': the timer opens it when shut, instead of closing it when open.");
        flagBox("Scripted", s.flags, 1, "Marked for scripts (no engine effect).");
        int wait = static_cast<int>(std::min<std::uint32_t>(s.wait, 100000));
        ImGui::SetNextItemWidth(120 * scale);
        if (ImGui::InputInt("Wait (seconds)", &wait, 1, 100))
            s.wait = static_cast<std::uint32_t>(std::clamp(wait, 0, 100000));
    }

    if (!ImGui::CollapsingHeader("Placing"))
        return;
    ImGui::Checkbox("Minimap group from polygons", &wall.minimapFromPolygons);
    hoverTooltip("The polygon round the wall gives its minimap group (as the game's save does), else 100.");
    if (!wall.minimapFromPolygons) {
        ImGui::SetNextItemWidth(120 * scale);
        if (ImGui::InputInt("Minimap group", &wall.minimapGroup, 1, 100))
            wall.minimapGroup = std::clamp(wall.minimapGroup, 0, 255);
    }
    ImGui::Checkbox("Replace existing walls", &wall.replaceExisting);
    ImGui::Checkbox("Recompute floor edges at walls", &wall.recomputeEdges);
    hoverTooltip(
        "Placing or removing walls recomputes the auto-edges of the floor tiles the walls touch (wall block: "
        "no edge laps across a wall). Hand-edited tiles are kept.");
    ImGui::Checkbox("Re-face neighbours on erase", &wall.refaceOnErase);
    hoverTooltip(
        "A removed wall's neighbours take the shape of what they still join (the old editor left them as "
        "they were).");
}

} // namespace qorsdl::editor
