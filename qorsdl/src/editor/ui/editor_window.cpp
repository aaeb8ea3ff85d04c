// The host window and the order in which the dock draws the panels; the
// default layout's six regions.

#include "qorsdl/src/editor/ui/editor_window.h"

#include "qorsdl/src/editor/core/map_editor.h"

#include <imgui.h>

#include <algorithm>

namespace qorsdl::editor {

const std::array<DefaultPanel, 24>& defaultPanels() {
    using R = DefaultPanel::Region;
    static const std::array<DefaultPanel, 24> panels = {{
        {"Map", R::Centre},           {"Layers", R::Left},
        {"Object List", R::Left},     {"Content Browser", R::BottomLeft},
        {"Properties", R::RightTop},  {"Tool Options", R::RightBottom},
        {"Problems", R::BottomRight}, {"History", R::BottomRight},
        {"Script", R::BottomRight},   {"Script Reference", R::RightBottom},
        {"Waypoints", R::Left},       {"Polygons", R::Left},
        {"Groups", R::Left},          {"Minimap", R::RightBottom},
        {"Map Info", R::RightTop},    {"Game Texts", R::BottomRight},
        {"Session", R::RightTop},     {"###Chat", R::RightTop},
        {"Mod", R::RightTop},         {"Mod Files", R::Left},
        {"Mod Code", R::BottomRight}, {"Mod Reference", R::RightBottom},
        {"Mod Preview", R::Centre},   {"Quest Pictures", R::Centre},
    }};
    return panels;
}

EditorWindow::EditorWindow(MapEditor& editor, DrawingArt art)
    : drawing(editor, art), paint(editor, drawing, art.sprites), editor_(editor) {}

DockLayout& EditorWindow::layout() {
    return editor_.imgui->dock();
}

void EditorWindow::plainPanel(const char* name, bool* open, const std::function<void()>& content) {
    if (layout().beginPanel(name, open) && content)
        content();
    layout().endPanel();
}

void EditorWindow::dock() {
    if (!editor_.imgui || !editor_.imgui->initialised())
        return;
    MapEditor& e = editor_;
    e.applyFloatRequest();

    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->WorkPos, ImGuiCond_Always, ImVec2(0, 0));
    ImGui::SetNextWindowSize(viewport->WorkSize, ImGuiCond_Always);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    const ImGuiWindowFlags hostFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                       ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_MenuBar |
                                       ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNavFocus;
    ImGui::Begin("##editor", nullptr, hostFlags);
    ImGui::PopStyleVar(3);

    mainMenu();
    toolbar();
    const ImGuiStyle& style = ImGui::GetStyle();
    const float statusHeight = ImGui::GetFontSize() + 2 * style.FramePadding.y + style.ItemSpacing.y;
    const DockId dockSpace = ImGui::GetID("EditorDock");
    if (e.resetLayoutRequested || !layout().hasNode(dockSpace)) {
        e.resetLayoutRequested = false;
        buildDefaultLayout(dockSpace);
    }
    layout().dockSpace(dockSpace, ImVec2(0, -statusHeight));
    statusBar();
    ImGui::End();

    mapWindow();
    for (auto* slot : {&e.objectTools, &e.markerTools})
        if (*slot)
            (*slot)->drawPanels(e);

    if (e.showLayers)
        plainPanel("Layers", &e.showLayers, [this] { layersPanel(); });
    if (e.showProperties)
        propertiesWindow();
    if (e.showToolOptions)
        plainPanel("Tool Options", &e.showToolOptions, [this] { toolOptions(); });
    if (e.showHistory)
        historyPanel();
    if (e.showProblems)
        problemsPanel();
    for (auto* slot : {&e.scriptPanel, &e.modPanel})
        if (*slot)
            (*slot)->drawPanels(e);

    // The Chat begins before the Session panel beside it, so the Session
    // panel is the one in front when both appear as a session is joined.
    if (e.session && e.chat.windowOpen)
        e.chat.drawPanel(e);
    else
        e.chat.setOpen(false);
    if (e.session) {
        e.session->sessionPanel(e);
        e.session->editRequestPopup(e);
    }
    if (e.shortcutsRequested)
        keyboardShortcuts();
    if (e.edgeRulesRequested)
        paint.edgeRulesWindow();
    commandPalette();
    if (e.settingsRequested)
        settingsWindow();
    modalDialogs();
    if (e.context.hostSessionDialog)
        e.context.hostSessionDialog(e);
}

void EditorWindow::buildDefaultLayout(DockId dockSpace) {
    DockLayout& dock = layout();
    const ImVec2 available = ImGui::GetContentRegionAvail();
    dock.removeNode(dockSpace);
    dock.addNode(dockSpace);
    dock.setNodeSize(dockSpace, ImVec2(std::max(400.0f, available.x), std::max(300.0f, available.y - 30)));
    DockId right = 0, rest = 0, left = 0, centre = 0, bottom = 0, middle = 0;
    DockId rightTop = 0, rightBottom = 0, bottomLeft = 0, bottomRight = 0;
    dock.splitNode(dockSpace, ImGuiDir_Right, 0.24f, &right, &rest);
    dock.splitNode(rest, ImGuiDir_Left, 0.20f, &left, &centre);
    dock.splitNode(centre, ImGuiDir_Down, 0.40f, &bottom, &middle);
    // Tool Options and the Minimap below share the right column with
    // Properties above: each painting tool's options and the map's picture
    // need room to be used, as a creature's long list of fields does.
    dock.splitNode(right, ImGuiDir_Down, 0.45f, &rightBottom, &rightTop);
    dock.splitNode(bottom, ImGuiDir_Left, 0.64f, &bottomLeft, &bottomRight);
    const std::array<DockId, 6> nodes = {middle, left, bottomLeft, rightTop, rightBottom, bottomRight};
    for (const DefaultPanel& panel : defaultPanels())
        dock.dockWindow(panel.name, nodes[panel.region]);
    dock.finish(dockSpace);
    editor_.showLayers = editor_.showHistory = editor_.showProblems = editor_.showProperties = editor_.showToolOptions =
        true;
}

PaintPicks EditorWindow::paintPicks(const MapEditor&) const {
    return {paint.floor.brush.floor, paint.wall.material, paint.wall.variationFrom,
            paint.wall.variationTo,  paint.edge.edgeSet,  paint.edge.blendFloor};
}

void EditorWindow::setPaintPicks(MapEditor&, const PaintPicks& picks) {
    paint.floor.brush.floor = static_cast<std::uint8_t>(std::clamp(picks.floor, 0, 255));
    paint.wall.material = picks.wallMaterial;
    paint.wall.variationFrom = picks.variationFrom;
    paint.wall.variationTo = picks.variationTo;
    paint.edge.edgeSet = picks.edgeSet;
}

SDL_Texture* EditorWindow::sectionThumb(MapEditor&, int kind, int index) {
    switch (kind) {
        case 0:
            return paint.floorThumb(index, 0);
        case 1:
            if (SDL_Texture* t = paint.wallThumb(index, 0, 0))
                return t;
            return paint.wallThumb(index, 1, 0);
        case 2: {
            // Drawn over the brush's floor, blending in the edge tool's floor
            // unless that is the same one.
            const int under = paint.floor.brush.floor;
            const int blended = paint.edge.blendFloor == under ? -1 : paint.edge.blendFloor;
            return paint.edgeThumb(index, 8, blended, under);
        }
        default:
            return nullptr;
    }
}

} // namespace qorsdl::editor
