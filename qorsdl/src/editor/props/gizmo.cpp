// The gizmo's input: a press on an arm, the centre square or the turn ring
// starts a drag shown as a live preview; the release applies the move or
// the turn of the whole selection as one edit.

#include "qorsdl/src/editor/props/property_panel.h"

#include "mapedit/commands/object_records.h"
#include "mapedit/selection/move_selection.h"

#include <imgui.h>

#include <cmath>
#include <cstdio>

namespace qorsdl {

namespace {

constexpr float halfRoot2 = 0.70710677f;
constexpr float pi = 3.1415927f;

float snapped(const MapEditor& e, float v) {
    return e.ui ? e.ui->snap(e, {v, v})[0] : v;
}

} // namespace

qor::mapedit::Edit PropertyPanel::turnEdit() const {
    if (gizmoTurn == 0 || !std::isfinite(gizmoTurn))
        return {};
    std::vector<qor::mapedit::ObjectEntry> records;
    for (std::uint32_t id : editor.selection.objects) {
        const auto it = editor.document.objects.find(id);
        if (it == editor.document.objects.end())
            continue;
        const auto facing = it->second.facing();
        if (!facing)
            continue;
        qor::mapedit::DocObject copy = it->second;
        if (copy.setFacing(*facing + gizmoTurn) && !(copy == it->second))
            records.push_back({id, std::move(copy)});
    }
    if (records.empty())
        return {};
    char label[48];
    std::snprintf(label, sizeof label, "Turn %+.0f degrees", gizmoTurn);
    return qor::mapedit::replaceObjects(editor.document, records, label);
}

bool PropertyPanel::gizmoInput(MapEditor&, std::array<float, 2> world, bool hovered) {
    if (!ImGui::GetCurrentContext())
        return false;
    const ImGuiIO& io = ImGui::GetIO();
    const float s = scale();
    if (gizmoMode == 0) {
        // Ctrl+click is the selection's (an object in or out of it), also
        // where a handle lies over the object.
        if (!gizmoShown || !hovered || !ImGui::IsMouseClicked(ImGuiMouseButton_Left) || io.KeyCtrl)
            return false;
        const float dx = (world[0] - gizmoCentre[0]) * editor.zoom;
        const float dy = (world[1] - gizmoCentre[1]) * editor.zoom;
        const float r = 7 * s;
        const float a = (dx + dy) * halfRoot2, b = (dx - dy) * halfRoot2;
        const float armEnd = 52 * s + 6;
        std::int32_t mode = 0;
        if (std::fabs(dx) <= r && std::fabs(dy) <= r)
            mode = 3;
        else if (a > 10 * s && a < armEnd && std::fabs(b) < r)
            mode = 1;
        else if (b > 10 * s && b < armEnd && std::fabs(a) < r)
            mode = 2;
        else if (gizmoRingShown && std::fabs(std::hypot(dx, dy) - 74 * s) < r)
            mode = 4;
        if (mode == 0)
            return false;
        gizmoMode = mode;
        gizmoPress = world;
        gizmoOffset = {0, 0};
        gizmoTurn = 0;
        return true;
    }
    if (ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        const float ex = world[0] - gizmoPress[0], ey = world[1] - gizmoPress[1];
        if (gizmoMode == 3) {
            gizmoOffset = {snapped(editor, ex), snapped(editor, ey)};
        } else if (gizmoMode == 1) {
            const float t = snapped(editor, (ex + ey) * 0.5f);
            gizmoOffset = {t, t};
        } else if (gizmoMode == 2) {
            const float t = snapped(editor, (ex - ey) * 0.5f);
            gizmoOffset = {t, -t};
        } else {
            const float now = std::atan2(world[1] - gizmoCentre[1], world[0] - gizmoCentre[0]);
            const float then = std::atan2(gizmoPress[1] - gizmoCentre[1], gizmoPress[0] - gizmoCentre[0]);
            float turn = (now - then) * 180 / pi;
            while (turn > 180)
                turn -= 360;
            while (turn < -180)
                turn += 360;
            if (!io.KeyCtrl)
                turn = std::round(turn / 5) * 5;
            gizmoTurn = std::isfinite(turn) ? turn : 0;
        }
        if (editor.ui) {
            const bool turning = gizmoMode == 4;
            const editor::PreviewKey key{turning ? 5.0f : 4.0f, gizmoOffset[0], gizmoOffset[1], gizmoTurn};
            const std::array<float, 2> offset = gizmoOffset;
            editor.ui->setPreview(editor, key, [this, turning, offset](std::optional<qor::mapedit::Selection>& shown) {
                if (turning)
                    return turnEdit();
                qor::mapedit::Selection moved;
                qor::mapedit::Edit e =
                    qor::mapedit::moveSelection(editor.document, editor.selection, &moved, offset[0], offset[1]);
                shown = std::move(moved);
                return e;
            });
        }
        return true;
    }
    const std::int32_t mode = gizmoMode;
    gizmoMode = 0;
    if (editor.ui)
        editor.ui->dropPreview(editor);
    if (mode == 4) {
        if (gizmoTurn != 0)
            editor.apply(turnEdit());
    } else if (gizmoOffset[0] != 0 || gizmoOffset[1] != 0) {
        qor::mapedit::Selection moved;
        const qor::mapedit::Edit e =
            qor::mapedit::moveSelection(editor.document, editor.selection, &moved, gizmoOffset[0], gizmoOffset[1]);
        if (editor.apply(e) && !moved.empty())
            editor.select(std::move(moved), true);
    }
    gizmoTurn = 0;
    gizmoOffset = {0, 0};
    return true;
}

bool PropertyPanel::cancelDrag(MapEditor&) {
    if (gizmoMode == 0)
        return false;
    gizmoMode = 0;
    gizmoTurn = 0;
    gizmoOffset = {0, 0};
    if (editor.ui)
        editor.ui->dropPreview(editor);
    return true;
}

} // namespace qorsdl
