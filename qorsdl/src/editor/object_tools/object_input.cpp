// The Object tool's mouse and keys: click to place (again and again),
// Alt+click to take a type, right click to delete, the scatter brush's
// strokes, and turning.

#include "qorsdl/src/editor/object_tools/object_tools.h"

#include "mapedit/commands/labels.h"
#include "mapedit/document/unseen_objects.h"
#include "mapedit/placing/placement_edits.h"
#include "mapedit/selection/delete_selection.h"
#include "mapedit/selection/selection_queries.h"
#include "qorsdl/src/editor/core/map_editor.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace qorsdl {

namespace {

constexpr float mapEdge = 5887;

bool hasXfer(const qor::mapedit::TypePalette& palette, const std::string& type, std::string_view xfer) {
    const auto* entry = palette.find(type);
    return entry && entry->xfer == xfer;
}

} // namespace

bool ObjectTools::toolInput(MapEditor& e, std::array<float, 2> world, bool hovered, bool rightClick) {
    if (e.tool != MapEditor::Tool::Object)
        return false;
    if (e.settings.locks.objects) {
        if (hovered && (rightClick || ImGui::IsMouseClicked(ImGuiMouseButton_Left)))
            e.setStatus("That layer is locked (Layers panel)");
        return true;
    }
    mapInput(hovered, rightClick, world[0], world[1]);
    return true;
}

void ObjectTools::mapInput(bool hovered, bool rightClick, float x, float y) {
    ObjectMouse mouse;
    mouse.pressed = ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    mouse.held = ImGui::IsMouseDown(ImGuiMouseButton_Left);
    mouse.alt = ImGui::GetIO().KeyAlt;
    mapInput(mouse, hovered, rightClick, x, y);
}

void ObjectTools::mapInput(const ObjectMouse& mouse, bool hovered, bool rightClick, float x, float y) {
    if (rightClick && rightClickDeletes) {
        deleteUnder(x, y);
        return;
    }
    if (toolMode == 1) {
        if (hovered && mouse.pressed)
            beginStroke(x, y);
        else if (stroke && mouse.held)
            dragStroke(x, y);
        else if (stroke)
            finishStroke();
        return;
    }
    if (!hovered || !mouse.pressed)
        return;
    if (mouse.alt) {
        eyedropper(x, y);
        return;
    }
    std::string type;
    place(type, placementPoint(x, y));
}

qor::mapedit::Selection ObjectTools::pickUnder(float x, float y) const {
    const float radius = std::max(6.0f, editor.zoom > 0 ? 10.0f / editor.zoom : 6.0f);
    qor::mapedit::KindFilter objectsOnly{true, false, false, false};
    return qor::mapedit::pickAt(editor.document, objectsOnly, {x, y}, radius);
}

void ObjectTools::eyedropper(float x, float y) {
    const qor::mapedit::Selection picked = pickUnder(x, y);
    if (picked.objects.empty())
        return;
    const auto it = editor.document.objects.find(*picked.objects.begin());
    if (it == editor.document.objects.end())
        return;
    const std::string type = it->second.typeName;
    const std::optional<double> turned = it->second.facing();
    pickType(type);
    if (turned)
        facing = static_cast<float>(*turned);
    editor.setStatus("Eyedropper: " + type);
}

void ObjectTools::deleteUnder(float x, float y) {
    const qor::mapedit::Selection picked = pickUnder(x, y);
    if (picked.empty())
        return;
    editor.apply(qor::mapedit::deleteSelection(editor.document, picked));
}

qor::mapedit::WorldPoint ObjectTools::placementPoint(float x, float y) const {
    const int mode = std::clamp(editor.settings.snap, 0, 3);
    const bool door = armedPrefab < 0 && hasXfer(palette, selectedType, "DoorXfer");
    qor::mapedit::WorldPoint p = qor::mapedit::snapPlacement(mode, door, x, y, editor.settings.snapCustom);
    // fmax first: a coordinate that is no number lands on the edge.
    p.x = std::fmin(std::fmax(p.x, 1.0f), mapEdge);
    p.y = std::fmin(std::fmax(p.y, 1.0f), mapEdge);
    return p;
}

bool ObjectTools::place(std::string& type, qor::mapedit::WorldPoint point) {
    if (type.empty() && armedPrefab >= 0 && static_cast<std::size_t>(armedPrefab) < prefabs.size()) {
        qor::mapedit::Selection placed;
        const qor::mapedit::Edit edit = qor::mapedit::placePrefab(
            editor.document, prefabs[static_cast<std::size_t>(armedPrefab)], &placed, point.x, point.y);
        if (!editor.apply(edit))
            return false;
        editor.select(placed, true);
        ++placements;
        return true;
    }
    if (type.empty())
        type = randomFromFolder ? randomFolderType() : selectedType;
    if (type.empty()) {
        editor.setStatus("Pick something to place in the Content Browser");
        return false;
    }
    std::optional<qor::mapedit::DocObject> made = makeObject(type, point);
    if (!made)
        return false;
    const std::optional<std::string> unseen =
        editor.context.things ? qor::mapedit::unseenInGame(*made, *editor.context.things) : std::nullopt;
    qor::mapedit::Selection placed;
    qor::mapedit::Edit edit;
    try {
        edit = qor::mapedit::placeEdit(editor.document, {std::move(*made)}, &placed);
    } catch (const std::exception& e) {
        editor.setStatus("Can't place " + type + ": " + e.what());
        return false;
    }
    if (!editor.apply(edit))
        return false;
    editor.select(placed, true);
    noteRecent(type);
    ++placements;
    // Placed as asked, but the user learns at once that players won't see it.
    if (unseen)
        editor.setStatus("Placed " + type + ", but it never shows in the game: " + *unseen);
    return true;
}

std::optional<qor::mapedit::DocObject> ObjectTools::makeObject(const std::string& type,
                                                               qor::mapedit::WorldPoint point) {
    try {
        qor::mapedit::DocObject o = prototypes->newObject(type, point.x, point.y);
        o.setFacing(facing);
        return o;
    } catch (const std::exception& e) {
        editor.setStatus("Can't place " + type + ": " + e.what());
        return std::nullopt;
    }
}

std::string ObjectTools::randomFolderType() const {
    std::vector<const qor::mapedit::TypePalette::Entry*> pictured;
    for (const auto* entry : palette.inFolder(browserFolder, true))
        if (entry->hasImage)
            pictured.push_back(entry);
    if (pictured.empty())
        return selectedType;
    const float r = qor::mapedit::placementHash(strokeCounter + 0x5eed0000u, placements);
    const std::size_t n = pictured.size();
    const std::size_t at = std::min(n - 1, static_cast<std::size_t>(static_cast<double>(n) * r));
    return pictured[at]->name;
}

void ObjectTools::noteRecent(const std::string& type) {
    std::erase(recent, type);
    recent.push_front(type);
    while (recent.size() > maxRecentTypes)
        recent.pop_back();
}

void ObjectTools::beginStroke(float x, float y) {
    qor::mapedit::ScatterSettings settings = scatter;
    if (settings.entries.empty()) {
        if (selectedType.empty()) {
            editor.setStatus("Scatter: add types to the list (or pick one in the browser)");
            return;
        }
        settings.entries = {{selectedType, 1}};
    }
    settings.seed = strokeCounter + 23719u;
    stroke.reset();
    stroke.emplace(qor::mapedit::beginScatter(editor.document, *prototypes, std::move(settings)));
    lastDab = {x, y};
    try {
        qor::mapedit::scatterDab(*stroke, x, y);
    } catch (const std::exception& e) {
        // A type the game can't make ends the stroke without an edit.
        stroke.reset();
        ++strokeCounter;
        editor.setStatus(std::string("Scatter: ") + e.what());
    }
}

void ObjectTools::dragStroke(float x, float y) {
    const float gap = std::max(8.0f, scatter.radius / 2);
    if (std::hypot(x - lastDab.x, y - lastDab.y) < gap)
        return;
    lastDab = {x, y};
    try {
        qor::mapedit::scatterDab(*stroke, x, y);
    } catch (const std::exception& e) {
        stroke.reset();
        ++strokeCounter;
        editor.setStatus(std::string("Scatter: ") + e.what());
    }
}

void ObjectTools::finishStroke() {
    qor::mapedit::Selection placed;
    const qor::mapedit::Edit edit = qor::mapedit::scatterEdit(*stroke, &placed);
    stroke.reset();
    ++strokeCounter;
    if (edit.empty()) {
        editor.setStatus("Scatter: nothing fitted (spacing, walls or holes)");
        return;
    }
    if (editor.apply(edit))
        editor.select(placed, true);
}

void ObjectTools::scatterStepStroke(float x0, float y0, float x1, float y1, double n) {
    qor::mapedit::ScatterSettings settings = scatter;
    if (settings.entries.empty() && !selectedType.empty())
        settings.entries = {{selectedType, 1}};
    settings.seed = strokeCounter + 23719u;
    qor::mapedit::ScatterStroke s = qor::mapedit::beginScatter(editor.document, *prototypes, std::move(settings));
    // A step asks for at most 1000 dabs.
    const double k = std::trunc(std::clamp(n, -1e6, 1e6));
    const int m = static_cast<int>(std::clamp(k, 1.0, 1000.0));
    try {
        for (int i = 0; i < m; ++i) {
            const float t = k >= 2 ? static_cast<float>(i) / static_cast<float>(m - 1) : 0.0f;
            qor::mapedit::scatterDab(s, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t);
        }
    } catch (const std::exception& e) {
        ++strokeCounter;
        editor.setStatus(std::string("Scatter: ") + e.what());
        return;
    }
    qor::mapedit::Selection placed;
    if (editor.apply(qor::mapedit::scatterEdit(s, &placed)))
        editor.select(placed, true);
    ++strokeCounter;
}

void ObjectTools::rotate(int steps) {
    if (editor.tool == MapEditor::Tool::Object) {
        const float step = hasXfer(palette, selectedType, "DoorXfer")     ? 90.0f
                           : hasXfer(palette, selectedType, "SentryXfer") ? 5.0f
                                                                          : 45.0f;
        facing = std::fmod(facing + static_cast<float>(steps) * step + 3600.0f, 360.0f);
        editor.setStatus("Facing " + std::to_string(std::lround(facing)) + " degrees");
        return;
    }
    std::vector<std::pair<std::uint32_t, qor::mapedit::DocObject>> turned;
    for (const std::uint32_t id : editor.selection.objects) {
        const auto it = editor.document.objects.find(id);
        if (it == editor.document.objects.end())
            continue;
        qor::mapedit::DocObject copy = it->second;
        if (copy.rotateBySteps(steps))
            turned.emplace_back(id, std::move(copy));
    }
    if (turned.empty()) {
        editor.setStatus("Nothing selected turns (doors, creatures, NPCs and sentries do)");
        return;
    }
    const std::string label = "Rotate " + qor::mapedit::countedNoun(turned.size(), "object", "objects");
    editor.apply(qor::mapedit::rewriteObjects(editor.document, turned, label));
}

} // namespace qorsdl
