// The dock's nine windows and their first layout.
#include "qorcontent/shell/shell.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>

namespace videotools::gui {

void Shell::drawPanels(double dt) {
    // A test launch that ended is waited for whether or not Record is shown,
    // so no finished child waits as a zombie behind another tab.
    views->record.reapTests();
    auto& layout = host.dock();
    // Begins window i under its title; the body runs when it isn't collapsed.
    const auto panel = [&](std::size_t i, const std::string& title, const auto& body) {
        std::uint8_t& open = views->open[i];
        if (!open)
            return;
        ImGui::SetNextWindowSize(ImVec2(420, 360), ImGuiCond_FirstUseEver);
        bool shown = true;
        if (layout.beginPanel(title.c_str(), &shown))
            body();
        layout.endPanel();
        if (!shown)
            open = 0;
    };
    panel(0, "Content", [&] { views->browser.draw(); });
    panel(1, "Record", [&] { views->record.draw(); });
    panel(2, "Images", [&] {
        images.windowFocused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
        if (session.bagOpen())
            images.draw();
        else
            ImGui::TextDisabled("No video.bag is open.");
    });
    panel(3, "Sprites", [&] {
        catalog.focused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
        exportBar();
        catalog.draw(ImGui::GetContentRegionAvail().y, dt);
    });
    panel(4, "Preview", [&] { views->preview.draw(dt); });
    panel(5, "References", [&] { views->references.draw(); });
    std::vector<ChangeRow> changes;
    collectChanges(changes);
    panel(6, fmt::format("Changes ({})###{}", changes.size(), "Changes"), [&] { workspace->drawChanges(changes); });
    std::vector<ProblemRow> problems;
    collectProblems(problems);
    panel(7, fmt::format("Problems ({})###{}", problems.size(), "Problems"),
          [&] { workspace->drawProblems(problems); });
    panel(8, "Log", [&] { workspace->drawLog(); });
}

void Shell::buildDockLayout(qorsdl::editor::DockId id) {
    auto& layout = host.dock();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    layout.removeNode(id);
    layout.addNode(id);
    layout.setNodeSize(id, ImVec2(std::max(400.0f, avail.x), std::max(300.0f, avail.y - 30.0f)));
    qorsdl::editor::DockId rest = id;
    qorsdl::editor::DockId bottom = 0;
    qorsdl::editor::DockId left = 0;
    qorsdl::editor::DockId right = 0;
    qorsdl::editor::DockId centre = 0;
    qorsdl::editor::DockId rightTop = 0;
    qorsdl::editor::DockId rightBottom = 0;
    layout.splitNode(rest, ImGuiDir_Down, 0.18f, &bottom, &rest);
    layout.splitNode(rest, ImGuiDir_Left, 0.22f, &left, &rest);
    layout.splitNode(rest, ImGuiDir_Right, 0.28f, &right, &centre);
    layout.splitNode(right, ImGuiDir_Down, 0.4f, &rightBottom, &rightTop);
    layout.dockWindow("Content", left);
    for (const char* name : {"Record", "Images", "Sprites"})
        layout.dockWindow(name, centre);
    layout.dockWindow("Preview", rightTop);
    layout.dockWindow("References", rightBottom);
    for (const char* name : {"###Changes", "###Problems", "Log"})
        layout.dockWindow(name, bottom);
    layout.finish(id);
    focusQueue.insert(focusQueue.begin(), {"Record", "Changes"});
}

} // namespace videotools::gui
