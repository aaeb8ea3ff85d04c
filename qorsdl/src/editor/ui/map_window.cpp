// The "Map" panel: the map texture at the map area, its context menu, the
// follow banner and the names of the editors holding what is under the mouse.

#include "qorsdl/src/editor/ui/editor_window.h"

#include "mapedit/base/chord.h"
#include "mapedit/selection/selection_queries.h"
#include "mapedit/session/selection_keys.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/core/play_view.h"

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace qorsdl::editor {

using qor::mapedit::formatChord;

void EditorWindow::mapWindow() {
    MapEditor& e = editor_;
    DockLayout& dock = layout();
    dock.setNextWindowClass({true, true});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    const bool shown =
        dock.beginPanel("Map", nullptr, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleVar();
    if (!shown) {
        e.viewSize = {0, 0};
        drawing.hovered = false;
        dock.endPanel();
        return;
    }
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 available = ImGui::GetContentRegionAvail();
    const ImVec2 size(std::max(available.x, 8.0f), std::max(available.y, 8.0f));
    e.viewPos = {pos.x, pos.y};
    e.viewSize = {size.x, size.y};
    PlayView* play = e.play();
    if (play && play->gameInMapPanel()) {
        play->drawGame(e.viewPos, e.viewSize);
        drawing.hovered = false;
        dock.endPanel();
        return;
    }
    ImGui::InvisibleButton(
        "##map", size,
        ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight | ImGuiButtonFlags_MouseButtonMiddle);
    drawing.hovered = ImGui::IsItemHovered();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    if (SDL_Texture* texture = drawing.texture()) {
        const auto [w, h] = drawing.textureSize();
        draw->AddImage(ImTextureRef(static_cast<ImTextureID>(reinterpret_cast<std::intptr_t>(texture))), pos,
                       ImVec2(pos.x + static_cast<float>(w), pos.y + static_cast<float>(h)));
    }
    mapInput(pos, drawing.hovered);
    if (std::exchange(gestures.openMenu, false))
        ImGui::OpenPopup("##mapmenu");
    drawOverlays(draw, pos, size);
    mapContextMenu();
    if (e.session)
        e.session->liveUnitMenu(e);

    if (e.session)
        if (const auto followed = e.session->followed(e)) {
            const auto unit = std::find_if(e.liveUnits.begin(), e.liveUnits.end(),
                                           [&](const LiveUnit& u) { return u.id == *followed; });
            if (unit != e.liveUnits.end()) {
                const std::string text = "Following " + unit->name + "  (pan or Escape stops)";
                const float bottom = pos.y + size.y;
                const ImVec2 textSize = ImGui::CalcTextSize(text.c_str());
                draw->AddRectFilled(ImVec2(pos.x + 8, bottom - 28), ImVec2(pos.x + 16 + textSize.x, bottom - 8),
                                    IM_COL32(0, 0, 0, 170), 3);
                draw->AddText(ImVec2(pos.x + 12, bottom - 26), IM_COL32(255, 220, 90, 255), text.c_str());
            }
        }

    if (drawing.hovered && e.dragMode == 0 && e.session)
        if (const auto world = drawing.mouseWorld()) {
            const qor::mapedit::Selection under = pickUnder({(*world)[0], (*world)[1]}, pickRadius());
            for (const auto& key : qor::mapedit::selectionKeys(e.document, under))
                if (const auto holder = e.heldByOther(key)) {
                    const std::string name = e.editorName(*holder);
                    ImGui::SetTooltip("being edited by %s", name.c_str());
                    break;
                }
        }
    dock.endPanel();
}

void EditorWindow::mapContextMenu() {
    MapEditor& e = editor_;
    if (!ImGui::BeginPopup("##mapmenu"))
        return;
    e.commandMenuItem("edit.cut");
    e.commandMenuItem("edit.copy");
    const std::string paste = formatChord(e.registry.shortcut("edit.paste"));
    if (ImGui::MenuItem("Paste Here", paste.c_str()))
        e.paste(qor::mapedit::wallCellAt({contextPoint_[0], contextPoint_[1]}));
    e.commandMenuItem("edit.duplicate");
    e.commandMenuItem("edit.delete");
    ImGui::Separator();
    e.commandMenuItem("select.sameType");
    e.commandMenuItem("view.frame");
    ImGui::Separator();
    if (ImGui::MenuItem("Copy Coordinates Here")) {
        char text[64];
        std::snprintf(text, sizeof text, "%.1f, %.1f", static_cast<double>(contextPoint_[0]),
                      static_cast<double>(contextPoint_[1]));
        SDL_SetClipboardText(text);
        e.setStatus(std::string("Copied ") + text);
    }
    e.commandMenuItem("edit.copyExtents");
    e.commandMenuItem("edit.copyWaypoints");
    if (e.context.startPlayTest) {
        ImGui::Separator();
        const std::string here = formatChord(e.registry.shortcut("play.here"));
        if (ImGui::MenuItem("Play From Here", here.c_str()) && e.scriptPanel)
            e.scriptPanel->playFrom(e, contextPoint_);
    }
    ImGui::EndPopup();
}

} // namespace qorsdl::editor
