// The dock layout on a headless Dear ImGui context: the editor's six-node
// layout, splitters, tabs, dragging panels out and back in, closing tabs,
// the settings text written and read again, and the reader's hostile input.
#include "qorsdl/src/imgui_host/dock_layout.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace qorsdl::editor {
namespace {

std::string sectionOf(DockId id) {
    char text[40];
    std::snprintf(text, sizeof text, "[QorDock][0x%08X]", id);
    return text;
}

struct Panel {
    const char* name;
    bool* open = nullptr;
    DockWindowClass windowClass{};
    bool drawn = false;
};

// The editor's default arrangement: a right column and a left column over
// the full height, the map in the centre with a bottom strip under it.
struct SixNodes {
    DockId root = 0, left = 0, centre = 0, rightTop = 0, rightBottom = 0, bottomLeft = 0, bottomRight = 0;
};

SixNodes buildSixNodes(DockLayout& dock, DockId root) {
    SixNodes n;
    n.root = root;
    dock.removeNode(root);
    dock.addNode(root);
    dock.setNodeSize(root, ImVec2(1280, 800));
    DockId rest = 0, right = 0, bottom = 0;
    dock.splitNode(root, ImGuiDir_Right, 0.24f, &right, &rest);
    dock.splitNode(rest, ImGuiDir_Left, 0.20f, &n.left, &n.centre);
    dock.splitNode(n.centre, ImGuiDir_Down, 0.40f, &bottom, &n.centre);
    dock.splitNode(right, ImGuiDir_Down, 0.45f, &n.rightBottom, &n.rightTop);
    dock.splitNode(bottom, ImGuiDir_Left, 0.64f, &n.bottomLeft, &n.bottomRight);
    for (const auto& [name, node] : std::vector<std::pair<const char*, DockId>>{{"Map", n.centre},
                                                                                {"Layers", n.left},
                                                                                {"Object List", n.left},
                                                                                {"Content Browser", n.bottomLeft},
                                                                                {"Properties", n.rightTop},
                                                                                {"Tool Options", n.rightBottom},
                                                                                {"Problems", n.bottomRight},
                                                                                {"History", n.bottomRight},
                                                                                {"###Chat", n.rightTop},
                                                                                {"Mod Preview", n.centre}})
        dock.dockWindow(name, node);
    dock.finish(root);
    return n;
}

class Dock : public ::testing::Test {
protected:
    void SetUp() override {
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1280, 800);
        io.DeltaTime = 1.0f / 60;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
        io.ConfigInputTrickleEventQueue = false;
        io.ConfigWindowsMoveFromTitleBarOnly = true;
        dock.attach(context);
        panels = {{"Map", nullptr, {true, true}},
                  {"Layers", &layersOpen},
                  {"Object List"},
                  {"Content Browser"},
                  {"Properties"},
                  {"Tool Options"},
                  {"Problems"},
                  {"History"}};
    }
    void TearDown() override { ImGui::DestroyContext(context); }

    // One frame: the host window over the display with the dock space in
    // it, built first when missing, then every panel.
    void frame(const std::function<void()>& after = {}) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("##editor", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoBringToFrontOnFocus |
                         ImGuiWindowFlags_NoNavFocus);
        ImGui::PopStyleVar();
        root = ImGui::GetID("EditorDock");
        if (!dock.hasNode(root))
            nodes = buildSixNodes(dock, root);
        dock.dockSpace(root, spaceSize);
        ImGui::End();
        for (Panel& panel : panels) {
            panel.drawn = false;
            if (panel.open && !*panel.open)
                continue;
            dock.setNextWindowClass(panel.windowClass);
            panel.drawn = dock.beginPanel(panel.name, panel.open);
            if (panel.drawn)
                ImGui::TextUnformatted(panel.name);
            dock.endPanel();
        }
        if (after)
            after();
        ImGui::Render();
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i)
            frame();
    }
    Panel& panel(const char* name) {
        for (Panel& p : panels)
            if (std::string(p.name) == name)
                return p;
        ADD_FAILURE() << name;
        return panels.front();
    }
    DockNodeInfo info(DockId id) {
        const auto found = dock.node(id);
        EXPECT_TRUE(found.has_value());
        return found.value_or(DockNodeInfo{});
    }
    ImGuiWindow* window(const char* name) { return ImGui::FindWindowByName(name); }
    bool activeNow(const char* name) {
        ImGuiWindow* w = window(name);
        return w && w->WasActive;
    }

    void mouseTo(ImVec2 p) { ImGui::GetIO().AddMousePosEvent(p.x, p.y); }
    void press(ImVec2 p) {
        mouseTo(p);
        frame();
        ImGui::GetIO().AddMouseButtonEvent(0, true);
        frame();
    }
    void dragTo(ImVec2 p, int steps = 4) {
        const ImVec2 from = ImGui::GetIO().MousePos;
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / steps;
            mouseTo(ImVec2(from.x + (p.x - from.x) * t, from.y + (p.y - from.y) * t));
            frame();
        }
    }
    void release() {
        ImGui::GetIO().AddMouseButtonEvent(0, false);
        frame();
        frame();
    }
    // A point on a window's tab in its node's bar.
    ImVec2 tabOf(DockId node, int index) {
        const DockNodeInfo n = info(node);
        const float h = ImGui::GetFrameHeight();
        float x = n.pos.x;
        for (const std::string& name : n.windows) {
            if (!activeNowOrTab(name))
                continue;
            if (index-- == 0)
                return ImVec2(x + 8, n.pos.y + h / 2);
            x += ImGui::CalcTextSize(name.c_str()).x + ImGui::GetStyle().FramePadding.x * 2 +
                 (name == "Layers" ? h : 0) + 1;
        }
        ADD_FAILURE() << "no such tab";
        return ImVec2(0, 0);
    }
    bool activeNowOrTab(const std::string& name) {
        for (const Panel& p : panels)
            if (name == p.name)
                return !p.open || *p.open;
        return false;
    }

    ImGuiContext* context = nullptr;
    DockLayout dock;
    DockId root = 0;
    SixNodes nodes;
    bool layersOpen = true;
    ImVec2 spaceSize{0, 0};
    std::vector<Panel> panels;
};

TEST(DockTree, EmptiedNodesGiveTheirPlaceToTheirSiblingAndNoWindowIsLost) {
    DockLayout dock;
    dock.addNode(1);
    DockId a = 0, b = 0;
    ASSERT_NE(dock.splitNode(1, ImGuiDir_Left, 0.3f, &a, &b), 0u);
    EXPECT_FLOAT_EQ(dock.node(1)->ratio, 0.3f);
    EXPECT_EQ(dock.splitNode(1, ImGuiDir_Left, 0.5f, nullptr, nullptr), 0u) << "a split node is no leaf";
    dock.dockWindow("A", a);
    dock.dockWindow("B", b);
    // A moves into its own node's sibling: the emptied node goes, and the
    // sibling, with both, becomes the root again.
    dock.dockWindow("A", b);
    EXPECT_EQ(dock.nodeCount(), 1u);
    EXPECT_EQ(dock.nodeOf("A"), 1u);
    EXPECT_EQ(dock.windowsInNodeOf("B"), (std::vector<std::string>{"B", "A"}));
    // A split keeps the panels on the side away from dir; removing the new
    // half gives the whole node back to them.
    DockId top = 0, bottom = 0;
    dock.splitNode(1, ImGuiDir_Up, 0.25f, &top, &bottom);
    EXPECT_EQ(dock.nodeOf("A"), bottom);
    EXPECT_FLOAT_EQ(dock.node(1)->ratio, 0.25f);
    dock.removeNode(top);
    EXPECT_EQ(dock.nodeCount(), 1u);
    EXPECT_EQ(dock.nodeOf("A"), 1u);
    dock.removeNode(1);
    EXPECT_FALSE(dock.isDocked("A"));
    EXPECT_EQ(dock.nodeCount(), 0u);
    // Nodes run out at the cap: a split past it is refused.
    DockId leaf = dock.addNode(7);
    std::size_t splits = 0;
    while (DockId next = dock.splitNode(leaf, ImGuiDir_Right, 0.5f, nullptr, nullptr)) {
        leaf = next;
        ++splits;
    }
    EXPECT_EQ(dock.nodeCount(), 1 + 2 * splits);
    EXPECT_LE(dock.nodeCount(), DockLayout::maxNodes);
    EXPECT_GT(dock.nodeCount() + 2, DockLayout::maxNodes);
}

TEST_F(Dock, TheSixNodesTileTheDockSpaceWithFullHeightColumns) {
    frames(3);
    const DockNodeInfo all = info(root);
    const DockNodeInfo left = info(nodes.left), centre = info(nodes.centre), rightTop = info(nodes.rightTop),
                       rightBottom = info(nodes.rightBottom), bottomLeft = info(nodes.bottomLeft),
                       bottomRight = info(nodes.bottomRight);
    EXPECT_EQ(all.size.x, 1280);
    EXPECT_EQ(all.size.y, 800);
    // Left and right columns run the full height.
    EXPECT_EQ(left.pos.x, 0);
    EXPECT_EQ(left.pos.y, 0);
    EXPECT_EQ(left.size.y, 800);
    EXPECT_EQ(rightTop.pos.y, 0);
    EXPECT_EQ(rightBottom.pos.y + rightBottom.size.y, 800);
    EXPECT_EQ(rightTop.pos.x + rightTop.size.x, 1280);
    EXPECT_NEAR(rightTop.size.x / 1280, 0.24f, 0.01f);
    EXPECT_NEAR(rightBottom.size.y / 800, 0.45f, 0.01f);
    // The map and the strip under it lie between the columns.
    EXPECT_GT(centre.pos.x, left.pos.x + left.size.x);
    EXPECT_LT(centre.pos.x + centre.size.x, rightTop.pos.x);
    EXPECT_EQ(bottomLeft.pos.x, centre.pos.x);
    EXPECT_EQ(bottomRight.pos.x + bottomRight.size.x, centre.pos.x + centre.size.x);
    EXPECT_EQ(bottomLeft.pos.y + bottomLeft.size.y, 800);
    EXPECT_NEAR(bottomLeft.size.y / 800, 0.40f, 0.01f);
    EXPECT_NEAR(bottomLeft.size.x / (centre.size.x), 0.64f, 0.02f);
    // A docked panel sits under its node's tab bar, over the rest of it.
    ImGuiWindow* map = window("Map");
    ASSERT_NE(map, nullptr);
    for (const char* name : {"Map", "Layers", "Properties", "History"})
        EXPECT_GT(ImGui::FindWindowDisplayIndex(window(name)), ImGui::FindWindowDisplayIndex(window("##editor")))
            << name << " is drawn over the host window";
    EXPECT_EQ(map->Pos.x, centre.pos.x);
    EXPECT_EQ(map->Pos.y, centre.pos.y + ImGui::GetFrameHeight());
    EXPECT_EQ(map->Size.x, centre.size.x);
    EXPECT_EQ(map->Size.y + ImGui::GetFrameHeight(), centre.size.y);
    EXPECT_EQ(dock.nodeCount(), 11u);
}

TEST_F(Dock, ANegativeHeightLeavesThatMuchBelowTheDockSpace) {
    spaceSize = ImVec2(0, -30);
    frames(3);
    EXPECT_EQ(info(root).size.y, 770);
    EXPECT_EQ(info(nodes.bottomRight).pos.y + info(nodes.bottomRight).size.y, 770);
    ImGuiWindow* problems = window("Problems");
    EXPECT_EQ(problems->Pos.y + problems->Size.y, 770);
}

TEST_F(Dock, APanelNotDrawnGivesItsNodeToItsSibling) {
    panels.erase(panels.begin() + 3); // Content Browser
    frames(3);
    const DockNodeInfo bottomRight = info(nodes.bottomRight);
    const DockNodeInfo centre = info(nodes.centre);
    EXPECT_EQ(info(nodes.bottomLeft).size.x, 0) << "not shown";
    EXPECT_EQ(bottomRight.pos.x, centre.pos.x);
    EXPECT_EQ(bottomRight.size.x, centre.size.x);
    EXPECT_TRUE(dock.isDocked("Content Browser")) << "its place is kept for when it comes back";
}

TEST_F(Dock, AFreshLayoutsFirstFrameDrawsItsPanels) {
    // A screenshot taken after one frame must not show an empty window.
    frames(1);
    EXPECT_TRUE(panel("Map").drawn);
    EXPECT_TRUE(panel("Layers").drawn);
    EXPECT_GT(info(nodes.centre).size.x, 0);
    EXPECT_GT(info(nodes.left).size.x, 0);
}

TEST_F(Dock, TabsShowOnePanelAtATimeAndAClickChangesIt) {
    frames(3);
    EXPECT_EQ(info(nodes.left).selected, "Layers");
    EXPECT_TRUE(panel("Layers").drawn);
    EXPECT_FALSE(panel("Object List").drawn);
    EXPECT_FALSE(activeNow("Object List"));
    EXPECT_EQ(dock.windowsInNodeOf("Object List"), (std::vector<std::string>{"Layers", "Object List"}));
    press(tabOf(nodes.left, 1));
    release();
    EXPECT_EQ(info(nodes.left).selected, "Object List");
    EXPECT_TRUE(panel("Object List").drawn);
    EXPECT_FALSE(panel("Layers").drawn);
    dock.focusWindow("Layers");
    frame();
    EXPECT_TRUE(panel("Layers").drawn);
    EXPECT_TRUE(dock.windowsInNodeOf("Nowhere").empty());
}

TEST_F(Dock, ASplitterDragMovesTheBoundaryWithinItsBounds) {
    frames(3);
    const DockNodeInfo left = info(nodes.left);
    const float boundary = left.pos.x + left.size.x + 1; // on the splitter
    press(ImVec2(boundary, 400));
    dragTo(ImVec2(boundary + 100, 400));
    release();
    EXPECT_NEAR(info(nodes.left).size.x, left.size.x + 100, 1.5f);
    EXPECT_NEAR(window("Layers")->Size.x, left.size.x + 100, 1.5f);
    const DockNodeInfo rest = info(info(nodes.left).parent);
    press(ImVec2(info(nodes.left).pos.x + info(nodes.left).size.x + 1, 400));
    dragTo(ImVec2(-500, 400));
    release();
    EXPECT_FLOAT_EQ(info(rest.id).ratio, DockLayout::minRatio);
}

TEST_F(Dock, ATabDraggedAwayBecomesAFreeWindowThatDropsBackAsATabOrASplit) {
    frames(3);
    press(tabOf(nodes.left, 0));
    dragTo(ImVec2(640, 300), 6);
    EXPECT_FALSE(dock.isDocked("Layers"));
    EXPECT_TRUE(dock.isDocked("Object List"));
    EXPECT_EQ(info(nodes.left).selected, "Object List");
    ImGuiWindow* layers = window("Layers");
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(ImGui::GetCurrentContext()->MovingWindow, layers) << "the drag goes on moving the window";
    dragTo(ImVec2(700, 320));
    EXPECT_NEAR(layers->Pos.x, 700 - 60, 70);
    release();
    EXPECT_FALSE(dock.isDocked("Layers")) << "let go over no drop zone";
    const ImVec2 freePos = layers->Pos;

    // By its title bar onto the centre zone of the right-top node: a tab.
    const DockNodeInfo target = info(nodes.rightTop);
    const ImVec2 centre(target.pos.x + target.size.x / 2, target.pos.y + target.size.y / 2);
    press(ImVec2(freePos.x + 30, freePos.y + 5));
    dragTo(centre, 6);
    release();
    EXPECT_EQ(dock.nodeOf("Layers"), nodes.rightTop);
    EXPECT_EQ(info(nodes.rightTop).selected, "Layers");

    // Out again and onto the left zone of the bottom-right node: a split.
    press(tabOf(nodes.rightTop, 1));
    dragTo(ImVec2(640, 200), 6);
    release();
    ASSERT_FALSE(dock.isDocked("Layers"));
    const std::size_t before = dock.nodeCount();
    const DockNodeInfo strip = info(nodes.bottomRight);
    const float s = std::clamp(std::min(strip.size.x, strip.size.y) * 0.12f, 12.0f, 36.0f);
    const ImVec2 leftZone(strip.pos.x + strip.size.x / 2 - s * 1.25f, strip.pos.y + strip.size.y / 2);
    press(ImVec2(window("Layers")->Pos.x + 30, window("Layers")->Pos.y + 5));
    dragTo(leftZone, 6);
    release();
    EXPECT_TRUE(dock.isDocked("Layers"));
    EXPECT_EQ(dock.nodeCount(), before + 2);
    const DockNodeInfo split = info(nodes.bottomRight);
    EXPECT_EQ(split.axis, 'X');
    EXPECT_EQ(info(split.children[0]).windows, std::vector<std::string>{"Layers"});
    EXPECT_EQ(info(split.children[1]).windows, (std::vector<std::string>{"Problems", "History"}));
}

TEST_F(Dock, ThePanelThatMayNotUndockStaysAndTakesNoTabs) {
    frames(3);
    press(tabOf(nodes.centre, 0));
    dragTo(ImVec2(100, 700), 6);
    release();
    EXPECT_TRUE(dock.isDocked("Map"));
    EXPECT_FALSE(dock.queueUndock("Map", ImVec2(10, 10), ImVec2(300, 300)));
    EXPECT_TRUE(dock.isDocked("Map"));

    // Layers let go over the map's centre zone stays free.
    ASSERT_TRUE(dock.queueUndock("Layers", ImVec2(40, 60), ImVec2(320, 400)));
    frames(2);
    ASSERT_FALSE(dock.isDocked("Layers"));
    EXPECT_EQ(window("Layers")->Pos.x, 40);
    EXPECT_EQ(window("Layers")->Size.y, 400);
    const DockNodeInfo map = info(nodes.centre);
    press(ImVec2(60, 65));
    dragTo(ImVec2(map.pos.x + map.size.x / 2, map.pos.y + map.size.y / 2), 6);
    release();
    EXPECT_FALSE(dock.isDocked("Layers"));
    EXPECT_EQ(info(nodes.centre).windows, (std::vector<std::string>{"Map", "Mod Preview"}));
}

TEST_F(Dock, APanelDockedLaterIsDrawnUnderAFreeWindowAndComesForwardInItsNode) {
    frames(3);
    ASSERT_TRUE(dock.queueUndock("Layers", ImVec2(40, 60), ImVec2(320, 400)));
    frames(2);
    dock.dockWindow("Waypoints", nodes.left);
    panels.push_back({"Waypoints"});
    frames(3);
    EXPECT_TRUE(panel("Waypoints").drawn) << "a panel that opens comes forward";
    EXPECT_LT(ImGui::FindWindowDisplayIndex(window("Waypoints")), ImGui::FindWindowDisplayIndex(window("Layers")));
    EXPECT_LT(ImGui::FindWindowDisplayIndex(window("##editor")), ImGui::FindWindowDisplayIndex(window("Waypoints")));
}

TEST_F(Dock, ClosingATabClearsThePanelsOpenFlag) {
    frames(3);
    const DockNodeInfo left = info(nodes.left);
    const float h = ImGui::GetFrameHeight();
    const float closeX = left.pos.x + ImGui::CalcTextSize("Layers").x + ImGui::GetStyle().FramePadding.x * 2 + h / 2;
    press(ImVec2(closeX, left.pos.y + h / 2));
    release();
    EXPECT_FALSE(layersOpen);
    frames(2);
    EXPECT_EQ(info(nodes.left).selected, "Object List");
    EXPECT_TRUE(dock.isDocked("Layers")) << "it comes back at its place";
    layersOpen = true;
    frames(2);
    EXPECT_TRUE(panel("Layers").drawn) << "and in front";
}

TEST_F(Dock, TheSettingsTextRoundTripsAndLeavesFreeWindowsOut) {
    frames(3);
    ASSERT_TRUE(dock.queueUndock("Layers", ImVec2(40, 60), ImVec2(320, 400)));
    frames(2);
    std::size_t size = 0;
    const std::string text = ImGui::SaveIniSettingsToMemory(&size);
    EXPECT_NE(text.find(sectionOf(root)), std::string::npos) << text;
    EXPECT_NE(text.find("Window=0x"), std::string::npos);
    EXPECT_NE(text.find(",Map\n"), std::string::npos);
    EXPECT_EQ(text.find(",Layers\n"), std::string::npos) << "an undocked window has no line";
    EXPECT_NE(text.find("[Window][Layers]"), std::string::npos) << "Dear ImGui keeps its place";
    const std::string dockText = dock.settingsText();
    EXPECT_NE(text.find(dockText), std::string::npos);

    ImGuiContext* second = ImGui::CreateContext();
    ImGui::SetCurrentContext(second);
    ImGui::GetIO().IniFilename = nullptr;
    {
        DockLayout other;
        other.attach(second);
        ImGui::LoadIniSettingsFromMemory(text.c_str(), text.size());
        EXPECT_EQ(other.settingsText(), dockText);
        EXPECT_EQ(other.nodeCount(), dock.nodeCount());
        EXPECT_EQ(other.nodeOf("Object List"), nodes.left);
        EXPECT_FALSE(other.isDocked("Layers"));
        other.detach();
    }
    ImGui::DestroyContext(second);
    ImGui::SetCurrentContext(context);

    // A text without the dock's sections leaves no tree: the editor builds
    // its default one again.
    ImGui::LoadIniSettingsFromMemory("[Window][Map]\nPos=1,1\n");
    EXPECT_FALSE(dock.hasNode(root));
    EXPECT_FALSE(dock.isDocked("Map"));
}

TEST_F(Dock, TripleHashNamesKeepTheirPlaceAsTheTitleChanges) {
    panels.push_back({"Chat###Chat"});
    frames(3);
    EXPECT_TRUE(dock.isDocked("Chat###Chat"));
    EXPECT_EQ(dock.nodeOf("Chat (2)###Chat"), nodes.rightTop);
    panels.back().name = "Chat (2)###Chat";
    frames(2);
    EXPECT_EQ(dock.windowsInNodeOf("###Chat"), (std::vector<std::string>{"Properties", "###Chat"}));
    EXPECT_NE(dock.settingsText().find(",###Chat\n"), std::string::npos);
}

} // namespace
} // namespace qorsdl::editor
