// The Map panel's mouse: zoom and pan, the context menu's right click,
// click and region selection with Shift and Ctrl, the dragged move shown as
// a live preview, the copy of an area, the answer to a pick request, and
// clicks handed on to the other tools.

#include "qorsdl/src/editor/ui/editor_window.h"

#include "mapedit/commands/labels.h"
#include "mapedit/selection/clip.h"
#include "mapedit/selection/clipboard_text.h"
#include "mapedit/selection/move_selection.h"
#include "mapedit/selection/selection_queries.h"
#include "mapedit/session/selection_keys.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/ui/hover_description.h"

#include <imgui.h>

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace qorsdl::editor {
namespace {

constexpr float minZoom = 0.125f;
constexpr float maxZoom = 16.0f;
constexpr float maxCentre = 5888.0f;

float distance(std::array<float, 2> a, std::array<float, 2> b) {
    return std::hypot(a[0] - b[0], a[1] - b[1]);
}

// Half away from zero, as std::round does.
float roundTo(float v, float step) {
    return std::round(v / step) * step;
}

bool sharesAny(const qor::mapedit::Selection& a, const qor::mapedit::Selection& b) {
    const auto meets = [](const auto& x, const auto& y) {
        return std::any_of(x.begin(), x.end(), [&](const auto& v) { return y.contains(v); });
    };
    return meets(a.objects, b.objects) || meets(a.walls, b.walls) || meets(a.tiles, b.tiles) ||
           meets(a.waypoints, b.waypoints) || meets(a.polygons, b.polygons);
}

bool isDoor(const qor::mapedit::MapDocument& doc, std::uint32_t id) {
    const auto it = doc.objects.find(id);
    return it != doc.objects.end() && it->second.isDoor();
}

} // namespace

MouseFrame MouseFrame::fromImGui() {
    MouseFrame m;
    const ImGuiIO& io = ImGui::GetIO();
    m.pos = {io.MousePos.x, io.MousePos.y};
    m.delta = {io.MouseDelta.x, io.MouseDelta.y};
    if (!ImGui::IsMousePosValid(&io.MousePos))
        m.delta = {0, 0};
    m.wheel = io.MouseWheel;
    for (int b = 0; b < 3; ++b) {
        m.clicked[b] = ImGui::IsMouseClicked(b);
        m.down[b] = ImGui::IsMouseDown(b);
        m.released[b] = ImGui::IsMouseReleased(b);
    }
    m.ctrl = io.KeyCtrl;
    m.shift = io.KeyShift;
    m.alt = io.KeyAlt;
    return m;
}

float EditorWindow::snapCoordinate(float v) const {
    switch (editor_.settings.snap) {
        case 1:
            return roundTo(v, 23.0f);
        case 2:
            return roundTo(v, 11.5f);
        case 3:
            return editor_.settings.snapCustom > 0 ? roundTo(v, editor_.settings.snapCustom) : v;
        default:
            return v;
    }
}

std::array<float, 2> EditorWindow::snap(const MapEditor&, std::array<float, 2> p) const {
    return {snapCoordinate(p[0]), snapCoordinate(p[1])};
}

MapEditor::PickResult EditorWindow::pickCandidate(const qor::mapedit::MapDocument& doc, std::int32_t kind,
                                                  qor::mapedit::WorldPoint p, float radius) {
    const bool any = kind == 4;
    const qor::mapedit::KindFilter filter{kind == 1 || any, kind == 3 || any, false, kind == 2 || any};
    const qor::mapedit::Selection picked = qor::mapedit::pickAt(doc, filter, p, radius);
    MapEditor::PickResult r;
    r.point = {p.x, p.y};
    if (!picked.objects.empty()) {
        r.objectId = *picked.objects.begin();
        r.hasObject = true;
    }
    if (!picked.waypoints.empty()) {
        r.waypointId = *picked.waypoints.begin();
        r.hasWaypoint = true;
    }
    if (!picked.walls.empty()) {
        r.wall = *picked.walls.begin();
        r.hasWall = true;
    }
    switch (kind) {
        case 0:
            r.found = true;
            break;
        case 1:
            r.found = r.hasObject;
            break;
        case 2:
            r.found = r.hasWaypoint;
            break;
        case 3:
            r.found = r.hasWall;
            break;
        case 4:
            r.found = r.hasObject || r.hasWaypoint || r.hasWall;
            break;
        default:
            r.found = false;
    }
    return r;
}

float EditorWindow::pickRadius() const {
    return editor::pickRadius(std::max(editor_.zoom, 0.001f));
}

bool EditorWindow::pickClick(const MouseFrame& mouse, qor::mapedit::WorldPoint w, bool hovered) {
    MapEditor& e = editor_;
    if (!e.pickRequest)
        return false;
    if (!hovered || !mouse.clicked[0])
        return true;
    MapEditor::PickResult result = pickCandidate(e.document, e.pickKind, w, pickRadius());
    if (e.pickKind == 0 && e.pickRequest->snapPoint)
        result.point = snap(e, result.point);
    result.shift = mouse.shift;
    if (!result.found) {
        e.setStatus("Nothing of that kind there: " + e.pickRequest->prompt);
        return true;
    }
    const MapEditor::PickRequest request = *e.pickRequest;
    if (!request.stays)
        e.pickRequest.reset();
    if (request.callback)
        request.callback(result);
    return true;
}

qor::mapedit::Selection EditorWindow::pickUnder(qor::mapedit::WorldPoint w, float radius) const {
    const MapEditor& e = editor_;
    const qor::mapedit::KindFilter filter = e.pickFilter();
    qor::mapedit::Selection picked = qor::mapedit::pickAt(e.document, filter, w, radius);
    // Nothing's spot near: an object whose picture is drawn there is what
    // the user clicked, rather than the wall or floor behind it.
    if (filter.objects && picked.waypoints.empty() && picked.objects.empty())
        if (const auto drawn = drawing.objectDrawnAt({w.x, w.y})) {
            picked = {};
            picked.objects.insert(*drawn);
        }
    return picked;
}

qor::mapedit::Selection EditorWindow::clickPick(qor::mapedit::WorldPoint w, std::size_t* skipped) const {
    const MapEditor& e = editor_;
    const qor::mapedit::Selection picked = pickUnder(w, pickRadius());
    return qor::mapedit::dropLockedByOthers(e.document, picked, e.lockTable, e.ownEditorId, skipped);
}

void EditorWindow::mapInput(ImVec2 const& topLeft, bool hovered) {
    MouseFrame mouse = MouseFrame::fromImGui();
    // Dear ImGui keeps the pointer on whole pixels: a point an automation step
    // put between two is taken where the step put it, so that a step's world
    // point is the one the tools get whatever the panel's size.
    const ImVec2 origin = ImGui::GetMainViewport()->Pos;
    const std::array<float, 2> placed{editor_.automationMouse[0] + origin.x, editor_.automationMouse[1] + origin.y};
    if (std::floor(placed[0]) == mouse.pos[0] && std::floor(placed[1]) == mouse.pos[1])
        mouse.pos = placed;
    mapInput(mouse, {topLeft.x, topLeft.y}, hovered);
}

void EditorWindow::mapInput(const MouseFrame& mouse, std::array<float, 2> topLeft, bool hovered) {
    MapEditor& e = editor_;
    MapGestures& g = gestures;
    ViewTransform t = drawing.transform();
    t.areaPos = topLeft;
    const std::array<float, 2> world = t.screenToWorld(mouse.pos);
    const qor::mapedit::WorldPoint w{world[0], world[1]};
    const std::array<float, 2> half{static_cast<float>(t.viewport[0]) / 2, static_cast<float>(t.viewport[1]) / 2};
    auto gesture = [&e] { return static_cast<Gesture>(e.dragMode); };
    auto setGesture = [&e](Gesture to) { e.dragMode = static_cast<std::int32_t>(to); };

    // Zoom about the point under the mouse.
    if (hovered && mouse.wheel != 0 && std::isfinite(mouse.wheel)) {
        const float zoom = std::clamp(e.zoom * std::pow(1.25f, mouse.wheel), minZoom, maxZoom);
        for (int i = 0; i < 2; ++i)
            e.viewCentre[i] = world[i] - (mouse.pos[i] - topLeft[i] - half[i]) / zoom;
        e.zoom = zoom;
        e.viewPlaced = true;
    }

    // Middle button pans.
    if (hovered && mouse.clicked[2])
        setGesture(Gesture::Pan);
    if (gesture() == Gesture::Pan) {
        if (mouse.down[2]) {
            e.viewCentre[0] -= mouse.delta[0] / e.zoom;
            e.viewCentre[1] -= mouse.delta[1] / e.zoom;
            e.viewPlaced = true;
        } else {
            setGesture(Gesture::Idle);
        }
    }

    // Right button: pan by dragging, else the menu, the pick's cancel or
    // the tool's right click.
    if (hovered && mouse.clicked[1]) {
        g.rightPress = mouse.pos;
        g.rightDragged = false;
    }
    if (mouse.clicked[1] && (gesture() == Gesture::Move || EditorWindow::toolDragging())) {
        cancelDrag(e);
        g.rightPress = {-1, -1};
    }
    if (g.rightPress[0] >= 0) {
        if (mouse.down[1] && distance(mouse.pos, g.rightPress) > 4)
            g.rightDragged = true;
        if (g.rightDragged && mouse.down[1]) {
            e.viewCentre[0] -= mouse.delta[0] / e.zoom;
            e.viewCentre[1] -= mouse.delta[1] / e.zoom;
            e.viewPlaced = true;
        }
        if (mouse.released[1]) {
            const bool click = !g.rightDragged;
            g.rightPress = {-1, -1};
            if (e.pickRequest) {
                if (click)
                    e.cancelPick();
            } else if (const auto unit = click && hovered && e.session && e.settings.layers.livePlayers
                                             ? e.session->liveUnitAt(e, topLeft, mouse.pos)
                                             : std::nullopt) {
                // The session's own menu of the unit takes it.
                const auto chosen = std::find_if(e.liveUnits.begin(), e.liveUnits.end(),
                                                 [&](const LiveUnit& u) { return u.id == *unit; });
                if (chosen != e.liveUnits.end())
                    e.chosenLiveUnit = *chosen;
            } else if (!click || !hovered) {
            } else if (e.tool != MapEditor::Tool::Select && !e.areaCopyArmed) {
                g.toolRightClick = true;
            } else {
                contextPoint_ = world;
                const qor::mapedit::Selection picked = clickPick(w, nullptr);
                if (!picked.empty() && !sharesAny(picked, e.selection))
                    e.select(picked);
                g.openMenu = true;
            }
        }
    }

    if (e.session && e.session->followStep(e, topLeft, hovered))
        return;

    for (float& c : e.viewCentre)
        c = std::isfinite(c) ? std::clamp(c, 0.0f, maxCentre) : maxCentre / 2;

    if (pickClick(mouse, w, hovered))
        return;

    if (!e.areaCopyArmed) {
        if (e.tool == MapEditor::Tool::Select) {
            if (e.propertyPanel && e.propertyPanel->gizmoInput(e, world, hovered))
                return;
        } else {
            // The active tool consumes the right click.
            paint.toolInput(world, hovered, ToolMouse{mouse.clicked[0], mouse.down[0], mouse.shift, mouse.alt},
                            g.toolRightClick);
            return;
        }
    }

    if (hovered && mouse.clicked[0])
        leftPress(mouse, w);
    const Gesture now = gesture();
    if (now != Gesture::Region && now != Gesture::Move && now != Gesture::CopyArea)
        return;
    if (mouse.down[0]) {
        leftHeld(mouse, w);
    } else if (mouse.released[0] || !mouse.down[0]) {
        setGesture(Gesture::Idle);
        leftRelease(now);
    }
}

void EditorWindow::leftPress(const MouseFrame& mouse, qor::mapedit::WorldPoint w) {
    MapEditor& e = editor_;
    MapGestures& g = gestures;
    g.dragged = false;
    g.pressScreen = mouse.pos;
    g.pressWorld = w;
    g.modifiers = (mouse.shift ? 1u : 0u) | (mouse.ctrl ? 2u : 0u);
    if (e.areaCopyArmed) {
        g.region = {qor::mapedit::Region::box, {w, w}};
        e.dragMode = static_cast<std::int32_t>(Gesture::CopyArea);
        return;
    }
    std::size_t skipped = 0;
    g.pressPick = clickPick(w, &skipped);
    if (skipped > 0)
        e.setStatus("Being edited by another editor");
    if (g.pressPick.empty()) {
        g.region = {std::clamp(e.settings.regionShape, 0, 2), {w, w}};
        e.dragMode = static_cast<std::int32_t>(Gesture::Region);
        return;
    }
    if (g.modifiers != 0) {
        qor::mapedit::Selection changed = e.selection;
        if (g.modifiers & 1u)
            changed.toggle(g.pressPick);
        else
            changed.subtract(g.pressPick);
        e.select(std::move(changed));
        return;
    }
    if (!sharesAny(g.pressPick, e.selection))
        e.select(g.pressPick);
    g.moveOffset = {0, 0};
    g.moveShift = {0, 0};
    g.cellSnap = false;
    g.moveAnchor = w;
    if (!g.pressPick.objects.empty()) {
        const std::uint32_t id = *g.pressPick.objects.begin();
        if (const auto it = e.document.objects.find(id); it != e.document.objects.end())
            g.moveAnchor = {it->second.header.x, it->second.header.y};
        g.cellSnap = isDoor(e.document, id);
    } else if (!g.pressPick.waypoints.empty()) {
        const std::uint32_t id = *g.pressPick.waypoints.begin();
        for (const auto& p : e.document.wayPoints.waypoints)
            if (p.id == id)
                g.moveAnchor = {p.x, p.y};
    }
    e.dragMode = static_cast<std::int32_t>(Gesture::Move);
}

void EditorWindow::leftHeld(const MouseFrame& mouse, qor::mapedit::WorldPoint w) {
    MapEditor& e = editor_;
    MapGestures& g = gestures;
    if (distance(mouse.pos, g.pressScreen) > 3)
        g.dragged = true;
    switch (static_cast<Gesture>(e.dragMode)) {
        case Gesture::Move: {
            std::array<float, 2> target{w.x - g.pressWorld.x + g.moveAnchor.x, w.y - g.pressWorld.y + g.moveAnchor.y};
            target =
                g.cellSnap ? std::array<float, 2>{roundTo(target[0], 23), roundTo(target[1], 23)} : snap(e, target);
            g.moveOffset = g.dragged ? qor::mapedit::WorldPoint{target[0] - g.moveAnchor.x, target[1] - g.moveAnchor.y}
                                     : qor::mapedit::WorldPoint{0, 0};
            const qor::mapedit::WorldPoint offset = g.moveOffset;
            drawing.setPreview({offset.x, offset.y, 0, 0},
                               [this, &e, offset](std::optional<qor::mapedit::Selection>& out) {
                                   gestures.moveShift = qor::mapedit::snapMoveOffset(e.selection, offset.x, offset.y);
                                   qor::mapedit::Selection moved;
                                   qor::mapedit::Edit edit =
                                       qor::mapedit::moveSelection(e.document, e.selection, &moved, offset.x, offset.y);
                                   out = std::move(moved);
                                   return edit;
                               });
            break;
        }
        case Gesture::Region:
            if (g.region.kind == qor::mapedit::Region::lasso) {
                const std::array<float, 2> last =
                    drawing.transform().worldToScreen({g.region.points.back().x, g.region.points.back().y});
                const std::array<float, 2> here = drawing.transform().worldToScreen({w.x, w.y});
                if (distance(last, here) > 4)
                    g.region.points.push_back(w);
            } else {
                g.region.points.back() = w;
            }
            break;
        case Gesture::CopyArea:
            g.region.points.back() = w;
            break;
        default:
            break;
    }
}

void EditorWindow::leftRelease(Gesture ended) {
    MapEditor& e = editor_;
    MapGestures& g = gestures;
    switch (ended) {
        case Gesture::Region:
            if (g.dragged) {
                const qor::mapedit::Selection inside =
                    qor::mapedit::selectInRegion(e.document, g.region, e.pickFilter());
                qor::mapedit::Selection chosen = inside;
                if (g.modifiers & 1u) {
                    chosen = e.selection;
                    chosen.add(inside);
                } else if (g.modifiers & 2u) {
                    chosen = e.selection;
                    chosen.subtract(inside);
                }
                e.select(std::move(chosen));
            } else if (g.modifiers == 0) {
                e.select({}, true);
            }
            break;
        case Gesture::Move: {
            drawing.dropPreview();
            const qor::mapedit::WorldPoint offset = g.moveOffset;
            g.moveOffset = {0, 0};
            g.moveShift = {0, 0};
            if (!g.dragged) {
                e.select(g.pressPick, true);
            } else if (offset.x != 0 || offset.y != 0) {
                qor::mapedit::Selection moved;
                if (e.apply(qor::mapedit::moveSelection(e.document, e.selection, &moved, offset.x, offset.y)))
                    e.select(std::move(moved), true);
            }
            break;
        }
        case Gesture::CopyArea:
            areaCopy();
            break;
        default:
            break;
    }
}

void EditorWindow::areaCopy() {
    MapEditor& e = editor_;
    e.areaCopyArmed = false;
    qor::mapedit::Region box{qor::mapedit::Region::box, gestures.region.points};
    const qor::mapedit::Selection inside = qor::mapedit::selectInRegion(e.document, box, {true, true, true, true});
    std::size_t skipped = 0;
    const qor::mapedit::Selection taken =
        qor::mapedit::dropLockedByOthers(e.document, inside, e.lockTable, e.ownEditorId, &skipped);
    const auto& kinds = e.settings.copyKinds;
    qor::mapedit::Clip clip =
        qor::mapedit::copySelection(e.document, taken, kinds.walls, kinds.tiles, kinds.objects, kinds.waypoints);
    if (clip.walls.empty() && clip.tiles.empty() && clip.objects.empty() && clip.waypoints.empty()) {
        e.setStatus("Copy area: nothing of the ticked layers in it");
        return;
    }
    if (e.context.things)
        SDL_SetClipboardText(qor::mapedit::clipboardText(clip, *e.context.things).c_str());
    using qor::mapedit::countedNoun;
    std::string text = "Copied an area: " + countedNoun(clip.walls.size(), "wall", "walls") + ", " +
                       countedNoun(clip.tiles.size(), "tile", "tiles") + ", " +
                       countedNoun(clip.objects.size(), "object", "objects") + ", " +
                       countedNoun(clip.waypoints.size(), "waypoint", "waypoints");
    if (skipped > 0)
        text += " (" + std::to_string(skipped) + " skipped: being edited by others)";
    e.clip = std::move(clip);
    e.setStatus(text);
}

bool EditorWindow::toolDragging() const {
    for (const auto* slot : {&editor_.objectTools, &editor_.markerTools, &editor_.propertyPanel})
        if (*slot && (*slot)->dragInProgress(editor_))
            return true;
    return false;
}

bool EditorWindow::dragInProgress(const MapEditor&) const {
    const auto g = static_cast<Gesture>(editor_.dragMode);
    return g == Gesture::Region || g == Gesture::Move || g == Gesture::CopyArea || toolDragging() ||
           drawing.preview().applied();
}

bool EditorWindow::cancelDrag(MapEditor&) {
    MapEditor& e = editor_;
    const bool any = e.dragMode != 0 || toolDragging() || drawing.preview().applied();
    if (!any)
        return false;
    if (static_cast<Gesture>(e.dragMode) == Gesture::CopyArea)
        e.areaCopyArmed = false;
    e.dragMode = static_cast<std::int32_t>(Gesture::Idle);
    gestures.moveOffset = {0, 0};
    gestures.moveShift = {0, 0};
    for (auto* slot : {&e.objectTools, &e.markerTools, &e.propertyPanel})
        if (*slot)
            (*slot)->cancelDrag(e);
    drawing.dropPreview();
    e.setStatus("Drag cancelled");
    return true;
}

void EditorWindow::settleGestures(MapEditor&) {
    // An edit that comes while a preview is shown must meet the document
    // without it, or taking the preview back later would undo that edit
    // too; the gesture builds its preview again on the next frame. An open
    // wall or floor stroke ends unmade, its cells as they were.
    if (drawing.preview().active || drawing.preview().applied())
        drawing.dropPreview();
    paint.settle();
}

void EditorWindow::resetGestures(MapEditor&) {
    drawing.forgetPreview();
    paint.forgetWallStroke();
    editor_.dragMode = 0;
    gestures = MapGestures{};
}

bool EditorWindow::toolBusy(const MapEditor&) const {
    return drawing.preview().applied() || paint.busy();
}

void EditorWindow::setPreview(MapEditor&, const PreviewKey& key, const PreviewBuilder& builder) {
    drawing.setPreview(key, builder);
}

void EditorWindow::dropPreview(MapEditor&) {
    drawing.dropPreview();
}

} // namespace qorsdl::editor
