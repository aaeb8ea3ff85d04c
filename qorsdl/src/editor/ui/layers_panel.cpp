// The Layers panel: every view switch, the overlays, the labels and the
// layer locks, edited in place in the editor's settings.

#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/ui/editor_window.h"
#include "qorsdl/src/imgui_host/panel_helpers.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>

namespace qorsdl::editor {

using qor::mapedit::LayerLocks;

namespace {

// A checkbox whose label wraps under the panel's edge rather than being
// cut there; a click on the label toggles it as on the box. True when it
// changed.
bool check(const char* label, bool* value, const char* hint = nullptr) {
    bool changed = false;
    if (checkWidth(label) <= ImGui::GetContentRegionAvail().x) {
        changed = ImGui::Checkbox(label, value);
        if (hint)
            hoverTooltip(hint);
        return changed;
    }
    ImGui::PushID(label);
    changed = ImGui::Checkbox("##box", value);
    if (hint)
        hoverTooltip(hint);
    ImGui::SameLine(0, ImGui::GetStyle().ItemInnerSpacing.x);
    const char* shown = ImGui::FindRenderedTextEnd(label);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(label, shown);
    ImGui::PopTextWrapPos();
    if (ImGui::IsItemClicked()) {
        *value = !*value;
        changed = true;
    }
    if (hint)
        hoverTooltip(hint);
    ImGui::PopID();
    return changed;
}

// The next checkbox on the line of the last one when its label fits there.
void besideIfFits(const char* label) {
    sameLineIfFits(checkWidth(label));
}

// A three-way switch as wide as the panel; values out of range show as 0.
void choice(const char* id, int* value, const std::array<const char*, 3>& items, const char* hint) {
    *value = std::clamp(*value, 0, 2);
    ImGui::SetNextItemWidth(-1);
    ImGui::Combo(id, value, items.data(), static_cast<int>(items.size()));
    hoverTooltip(hint);
}

} // namespace

void EditorWindow::layersPanel() {
    MapEditor& e = editor_;
    Layers& l = e.settings.layers;

    ImGui::SeparatorText("Map");
    // These four are drawn from the document and rebuild the map view.
    const auto rebuilding = [&e](const char* label, bool* value, const char* hint) {
        if (check(label, value, hint))
            ++e.layerGeneration;
    };
    rebuilding("Floor", &l.floor, "The floor tiles.");
    rebuilding("Floor edges", &l.edges, "The edges blended over tiles.");
    rebuilding("Walls", &l.walls, nullptr);
    rebuilding("Objects", &l.objects, nullptr);
    check("Waypoints", &l.waypoints);
    check("Polygons", &l.polygons);
    check("Lighting preview", &l.lighting, "The map's lights and ambient colour, as the game lights it.");
    check("See-through walls near the view centre", &l.seeThroughWalls,
          "Walls below the view's centre drawn half see-through over everything, as the game draws them. Off, every "
          "wall is drawn whole and opaque.");

    ImGui::SeparatorText("Overlays");
    choice("##grid", &l.grid, {"Off", "Wall cells", "Floor tiles"},
           "The grid: wall cells (23 x 23) or the floor's diamonds.");
    choice("##extents", &l.extents, {"Extents: hidden", "Extents: colliding", "Extents: all"},
           "Objects' collision shapes (thing.bin EXTENT).");
    check("Facing arrows", &l.facing, "Creatures' and NPCs' facing, doors' hanging and sentries' beams.");
    check("Mark disabled objects", &l.markDisabled);
    check("Schematic", &l.schematic,
          "Flat colours over the map: walls by kind (secret blue, breakable red, window cyan), objects as dots.");
    check("Tint special walls", &l.specialWalls, "Secret walls blue, breakable red, windows cyan, over the drawn map.");
    check("Trigger and plate boxes", &l.triggers,
          "Triggers' and pressure plates' areas (their size, turned 45 degrees), in their colours.");
    check("Light radius rings", &l.lightRings, "Each invisible light's radius, in its colour.");
    check("Links", &l.links,
          "Lines from teleporters, elevators and shafts to their partners, movers to their waypoints and what they "
          "carry, glyphs to their targets, exits and pits to their points.");
    check("3D extents", &l.extents3d, "Extents drawn with a raised copy at the type's height (with Extents shown).");
    check("Live players", &l.livePlayers,
          "In a session: the players in the running game where they are now (name, team colour, stock or QoR Core "
          "client). View only.");
    besideIfFits("Live creatures");
    check("Live creatures", &l.liveCreatures,
          "In a session: the running game's creatures and moving things. View only.");
    choice("##pending", &l.pendingView,
           {"Pending changes: shaded", "Pending changes: as final", "Pending changes: hidden"},
           "In a session: walls, floor and client-only things not yet published. Shaded: greyed, and what they remove "
           "as see-through hatched ghosts; As final: as they will look once published; Hidden: only what the game "
           "has (G flips to it and back).");

    ImGui::SeparatorText("Labels");
    check("Type names", &l.labelTypes);
    check("Script names", &l.labelScriptNames);
    check("Extents", &l.labelExtents);

    ImGui::SeparatorText("Locked layers");
    ImGui::TextDisabled("Shown, but not picked or changed by the tools:");
    LayerLocks& locks = e.settings.locks;
    check("Floor##lock", &locks.floor);
    besideIfFits("Walls##lock");
    check("Walls##lock", &locks.walls);
    besideIfFits("Objects##lock");
    check("Objects##lock", &locks.objects);
    check("Waypoints##lock", &locks.waypoints);
    besideIfFits("Polygons##lock");
    check("Polygons##lock", &locks.polygons);
}

} // namespace qorsdl::editor
