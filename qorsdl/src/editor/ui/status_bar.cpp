// The status bar under the dock space: the tool and what lies under the
// mouse on the left, the selection, the map's or session's state and the
// newest message on the right.

#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/ui/editor_window.h"
#include "qorsdl/src/editor/ui/hover_description.h"

#include <imgui.h>

#include <algorithm>

namespace qorsdl::editor {

std::string EditorWindow::describeAt(float x, float y) const {
    return describePoint(editor_.document, editor_.context.things, x, y, editor_.zoom);
}

void EditorWindow::statusBar() {
    MapEditor& e = editor_;
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::Separator();
    ImGui::SetCursorPosX(style.ItemSpacing.x);
    const auto point = drawing.mouseWorld();
    const std::string left = statusLeftText(static_cast<int>(e.tool), e.areaCopyArmed, point,
                                            point ? describeAt((*point)[0], (*point)[1]) : std::string{});
    const float lineStart = ImGui::GetCursorPosX();
    ImGui::TextUnformatted(left.c_str());

    StatusFacts facts;
    facts.selected = e.selection.size();
    facts.inSession = e.session != nullptr;
    if (e.session)
        facts.sessionMap = e.session->mapName(e);
    facts.sending = e.pendingOps.size();
    facts.atSavedPoint = !e.hasUnsavedChanges();
    facts.hasPath = !e.mapPath.empty();
    facts.validating = e.checkTask.valid();
    const std::uint64_t now = e.now();
    // A session member's document lists no floor until the host's map is in.
    const auto& sections = e.document.sections;
    facts.loadingMap = e.session && std::find(sections.begin(), sections.end(), "FloorMap") == sections.end();
    if (facts.loadingMap)
        loadingSeen_ = now;
    // What was said while the map loaded is stale once it is in.
    if (!facts.loadingMap && (!loadingSeen_ || e.statusTicks > *loadingSeen_))
        facts.message = e.statusText;
    facts.messageAge = now >= e.statusTicks ? now - e.statusTicks : 0;
    const std::string right = statusRightText(facts);
    ImGui::SameLine(std::max(ImGui::GetWindowWidth() - ImGui::CalcTextSize(right.c_str()).x - 12, lineStart + 20));
    ImGui::TextUnformatted(right.c_str());
}

} // namespace qorsdl::editor
