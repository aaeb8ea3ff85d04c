// The row under the menu bar: file and history buttons, the tools and the
// selection shapes, the pick switches, the snap, and a session's buttons.

#include "qorsdl/src/editor/ui/toolbar.h"

#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/core/play_view.h"
#include "qorsdl/src/editor/ui/editor_window.h"
#include "qorsdl/src/imgui_host/panel_helpers.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <utility>

namespace qorsdl::editor {

const char* roleName(int role) {
    switch (role) {
        case 3:
            return "Host";
        case 2:
            return "Editor";
        default:
            return "Viewer";
    }
}

float keptSnapStep(float edited, float before) {
    if (std::isnan(edited))
        return std::isnan(before) ? 1.0f : std::clamp(before, 1.0f, 230.0f);
    return std::clamp(edited, 1.0f, 230.0f);
}

bool ToolbarFlow::wraps(float x, float lineStart, float width, float right) {
    return x > lineStart + 1 && x + width > right;
}

bool ToolbarFlow::begin(std::size_t i) {
    const float lineStart = ImGui::GetStyle().ItemSpacing.x;
    const float right = ImGui::GetWindowContentRegionMax().x;
    const bool wrapped = i < maxGroups && wraps(ImGui::GetCursorPosX(), lineStart, widths_[i], right);
    if (wrapped) {
        ImGui::NewLine();
        ImGui::SetCursorPosX(lineStart);
    }
    start_ = ImGui::GetCursorPosX();
    return wrapped;
}

void ToolbarFlow::end(std::size_t i) {
    if (i < maxGroups)
        widths_[i] = ImGui::GetCursorPosX() - start_;
}

namespace {

void groupMark() {
    ImGui::SameLine(0, 4);
    ImGui::TextDisabled("|");
    ImGui::SameLine(0, 4);
}

} // namespace

void EditorWindow::toolbar() {
    MapEditor& e = editor_;
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::SetCursorPos(ImVec2(style.ItemSpacing.x, ImGui::GetCursorPosY() + 3));
    ToolbarFlow& flow = toolbarFlow_;
    std::size_t group = 0;
    // A line breaks only between groups, never inside one; a mark stands
    // between two groups on one line, none at a line's end or start.
    const auto next = [&](auto&& draw) {
        const bool wrapped = flow.begin(group);
        if (group != 0 && !wrapped)
            groupMark();
        draw();
        // The row goes on after the group, whatever its last item was.
        ImGui::SameLine();
        flow.end(group);
        ++group;
    };
    next([&] {
        e.commandButton("New", "file.new", false);
        e.commandButton("Open", "file.open", false);
        e.commandButton("Save", "file.save", false);
    });
    next([&] {
        e.commandButton("Undo", "edit.undo", false);
        e.commandButton("Redo", "edit.redo", false);
    });
    if (e.context.startPlayTest)
        if (PlayView* play = e.play())
            next([&] {
                // The play view's row begins with a same-line of its own:
                // an empty item holds it where the group starts.
                ImGui::Dummy(ImVec2(0, ImGui::GetFrameHeight()));
                play->toolbar();
                ImGui::SameLine();
            });
    using Tool = MapEditor::Tool;
    static constexpr std::array<std::tuple<const char*, const char*, Tool>, 7> tools = {{
        {"Select", "tool.select", Tool::Select},
        {"Wall", "tool.wall", Tool::Wall},
        {"Floor", "tool.floor", Tool::Floor},
        {"Edge", "tool.edge", Tool::Edge},
        {"Object", "tool.object", Tool::Object},
        {"Waypoint", "tool.waypoint", Tool::Waypoint},
        {"Polygon", "tool.polygon", Tool::Polygon},
    }};
    next([&] {
        for (const auto& [label, id, tool] : tools)
            e.commandButton(label, id, e.tool == tool);
    });
    next([&] {
        e.commandButton("Box", "select.shapeBox", e.settings.regionShape == 0);
        e.commandButton("45\xC2\xB0 Box", "select.shape45", e.settings.regionShape == 1);
        e.commandButton("Lasso", "select.shapeLasso", e.settings.regionShape == 2);
    });
    next([&] {
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("Pick:");
        qor::mapedit::KindFilter& pick = e.settings.pick;
        for (const auto& [label, value] : {std::pair<const char*, bool*>{"Objects", &pick.objects},
                                           {"Walls", &pick.walls},
                                           {"Tiles", &pick.tiles},
                                           {"Waypoints", &pick.waypoints}}) {
            ImGui::SameLine();
            ImGui::Checkbox(label, value);
        }
    });
    next([&] {
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("Snap:");
        ImGui::SameLine();
        static constexpr std::array<const char*, 4> snapModes = {"Off", "Grid (23)", "Half grid", "Custom"};
        // As wide as its longest choice, so that the choice reads whole.
        float widest = 0;
        for (const char* mode : snapModes)
            widest = std::max(widest, ImGui::CalcTextSize(mode).x);
        ImGui::SetNextItemWidth(widest + ImGui::GetFrameHeight() + 2 * style.FramePadding.x);
        e.settings.snap = std::clamp(e.settings.snap, 0, 3);
        ImGui::Combo("##snap", &e.settings.snap, snapModes.data(), static_cast<int>(snapModes.size()));
        hoverTooltip("Where dragged objects and waypoints land. Walls and floor tiles always move by whole cells.");
        if (e.settings.snap == 3) {
            ImGui::SameLine();
            ImGui::SetNextItemWidth(60 * scale());
            const float before = e.settings.snapCustom;
            float step = before;
            ImGui::DragFloat("##snapn", &step, 0.5f, 1.0f, 230.0f, "%.0f", ImGuiSliderFlags_AlwaysClamp);
            e.settings.snapCustom = keptSnapStep(step, before);
        }
        ImGui::SameLine();
    });
    next([&] { e.commandButton("Validate", "file.validate", false); });

    if (e.session)
        next([&] {
            if (ImGui::Button("Play (F2)") && e.context.giveInputToGame)
                e.context.giveInputToGame();
            hoverTooltip("Back to the running game (the editor waits; F2 comes back).");
            ImGui::SameLine();
            const int role = e.session->role();
            if (role == 3) {
                if (ImGui::Button("Publish"))
                    e.session->publish(e);
                hoverTooltip(
                    "Write the working copy as the session map's new version and change the map to it (walls, "
                    "floors and the script's bytecode reach the game; stock clients download it).");
                ImGui::SameLine();
            } else if (role == 0 || role == 1) {
                if (ImGui::Button("Request edit"))
                    e.session->askToEdit();
                hoverTooltip("Ask the host for edit rights (or type /edit <reason> in the game's chat).");
                ImGui::SameLine();
            }
            ImGui::AlignTextToFramePadding();
            ImGui::TextDisabled("%s", roleName(role));
            ImGui::SameLine();
        });
    ImGui::NewLine();
}

} // namespace qorsdl::editor
