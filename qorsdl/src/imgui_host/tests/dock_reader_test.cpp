// The dock's reader of settings text, which layout files anyone may hand the
// editor reach: every case must leave a sound tree, and the next frame must
// lay it out.
#include "qorsdl/src/imgui_host/dock_layout.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

namespace qorsdl::editor {
namespace {

constexpr DockId root = 0x100;

struct ReaderCase {
    const char* what;
    std::string text;
    std::size_t nodes;
    // The root's axis, and the ratio of the first split read.
    char rootAxis = '-';
    float ratio = 0.5f;
    std::vector<std::string> docked = {};
    std::vector<std::string> free = {};
};

std::string chain(int count) {
    // Each node the parent of the next, a split with one child: far more
    // lines than nodes kept.
    std::string text = "[QorDock][0x100]\nNode=0x100,0,X,0.5,\n";
    for (int i = 1; i <= count; ++i)
        text +=
            "Node=" + std::to_string(0x1000 + i) + "," + std::to_string(i == 1 ? 0x100 : 0x1000 + i - 1) + ",X,0.5,\n";
    return text;
}

std::string fullTree(int leaves) {
    // A complete binary tree in heap order with a window in every leaf;
    // node k's id is 1000 + k, the root's the section's.
    const int total = 2 * leaves - 1;
    auto id = [](int k) { return k == 1 ? std::string("0x100") : std::to_string(1000 + k); };
    std::string text = "[QorDock][0x100]\n";
    for (int k = 1; k <= total; ++k) {
        const bool split = 2 * k + 1 <= total;
        text += "Node=" + id(k) + "," + (k == 1 ? std::string("0") : id(k / 2)) + (split ? ",Y" : ",-") + ",0.5,\n";
        if (!split)
            text += "Window=" + id(k) + ",W" + std::to_string(k) + "\n";
    }
    return text;
}

std::vector<ReaderCase> readerCases() {
    return {
        {"a plain split",
         "[QorDock][0x100]\nNode=0x100,0,X,0.25,\nNode=0x200,0x100,-,0.5,A\nNode=0x300,0x100,-,0.5,B\n"
         "Window=0x200,A\nWindow=0x300,B\n",
         3,
         'X',
         0.25f,
         {"A", "B"}},
        {"NaN ratio", "[QorDock][0x100]\nNode=0x100,0,Y,nan,\nNode=0x200,0x100,-,0.5,\nNode=0x300,0x100,-,0.5,\n", 3,
         'Y', 0.5f},
        {"ratio above one", "[QorDock][0x100]\nNode=0x100,0,Y,7,\nNode=0x200,0x100,-,0,\nNode=0x300,0x100,-,0,\n", 3,
         'Y', DockLayout::maxRatio},
        {"negative ratio", "[QorDock][0x100]\nNode=0x100,0,Y,-3,\nNode=0x200,0x100,-,0,\nNode=0x300,0x100,-,0,\n", 3,
         'Y', DockLayout::minRatio},
        {"infinite ratio", "[QorDock][0x100]\nNode=0x100,0,X,-inf,\nNode=0x200,0x100,-,0,\nNode=0x300,0x100,-,0,\n", 3,
         'X', DockLayout::minRatio},
        {"a parent cycle away from the root",
         "[QorDock][0x100]\nNode=0x100,0,-,0.5,\nNode=0x200,0x300,-,0.5,\nNode=0x300,0x200,-,0.5,\nWindow=0x200,A\n",
         1,
         '-',
         0.5f,
         {},
         {"A"}},
        {"a child claiming the root as its child",
         "[QorDock][0x100]\nNode=0x100,0,X,0.5,\nNode=0x200,0x100,-,0.5,\nNode=0x300,0x100,X,0.5,\n"
         "Node=0x100,0x300,-,0.5,\nWindow=0x300,B\n",
         3,
         'X',
         0.5f,
         {"B"}},
        {"unknown parent",
         "[QorDock][0x100]\nNode=0x100,0,-,0.5,\nNode=0x200,0x999,-,0.5,\nWindow=0x200,A\n",
         1,
         '-',
         0.5f,
         {},
         {"A"}},
        {"a split with one child is a leaf",
         "[QorDock][0x100]\nNode=0x100,0,X,0.5,\nNode=0x200,0x100,-,0.5,\nWindow=0x100,A\n",
         1,
         '-',
         0.5f,
         {"A"}},
        {"no root line", "[QorDock][0x100]\nNode=0x200,0x100,-,0.5,\nWindow=0x200,A\n", 0, '-', 0.5f, {}, {"A"}},
        {"the root with a parent", "[QorDock][0x100]\nNode=0x100,0x5,-,0.5,\n", 0},
        {"a window in a split, twice, in an unknown node",
         "[QorDock][0x100]\nNode=0x100,0,X,0.5,\nNode=0x200,0x100,-,0.5,\nNode=0x300,0x100,-,0.5,\n"
         "Window=0x100,A\nWindow=0x200,B\nWindow=0x300,B\nWindow=0x777,C\n",
         3,
         'X',
         0.5f,
         {"B"},
         {"A", "C"}},
        {"bad lines are skipped",
         "[QorDock][0x100]\nNode=\nNode=0x100\nNode=0x100,0,Q,0.5,\nNode=0,0,-,0.5,\nNode=0x100,0x100,-,0.5,\n"
         "Node=0x100,0,X,zz,\nNode=0x100,0,-,0.5,\nNode=0x1FFFFFFFF,0x100,-,0.5,\nWindow=\nWindow=0x100,\n"
         "Window=junk,A\nJunk\n=\nWindow=0x100,B\n",
         1,
         '-',
         0.5f,
         {"B"},
         {"A"}},
        {"a section that is no id", "[QorDock][EditorDock]\nNode=0x100,0,-,0.5,\n", 0},
        {"a flood of nodes in a chain", chain(100000), 1},
        {"more leaves than nodes kept", fullTree(400), DockLayout::maxNodes - 1, '-', 0.5f},
    };
}

TEST(DockReader, HostileTextLeavesASoundTreeAndTheNextFrameLaysItOut) {
    for (const ReaderCase& c : readerCases()) {
        SCOPED_TRACE(c.what);
        ImGuiContext* context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(800, 600);
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
        {
            DockLayout dock;
            dock.attach(context);
            ImGui::LoadIniSettingsFromMemory(c.text.data(), c.text.size());
            EXPECT_LE(dock.nodeCount(), DockLayout::maxNodes);
            if (c.what != std::string("more leaves than nodes kept")) {
                EXPECT_EQ(dock.nodeCount(), c.nodes);
                if (c.nodes > 0) {
                    const auto top = dock.node(root);
                    ASSERT_TRUE(top.has_value());
                    EXPECT_EQ(top->axis, c.rootAxis);
                    if (top->axis != '-') {
                        EXPECT_FLOAT_EQ(top->ratio, c.ratio);
                    }
                }
            } else {
                EXPECT_GT(dock.nodeCount(), 200u);
            }
            for (const std::string& name : c.docked)
                EXPECT_TRUE(dock.isDocked(name)) << name;
            for (const std::string& name : c.free)
                EXPECT_FALSE(dock.isDocked(name)) << name;
            // Every kept node hangs from a root, and a split has two children.
            EXPECT_EQ(dock.nodes(root).size(), dock.nodeCount());
            for (const DockNodeInfo& n : dock.nodes(root))
                if (n.axis != '-') {
                    EXPECT_EQ(dock.node(n.children[0])->parent, n.id);
                    EXPECT_EQ(dock.node(n.children[1])->parent, n.id);
                }
            ImGui::NewFrame();
            ImGui::Begin("host");
            dock.dockSpace(root, ImVec2(0, 0));
            ImGui::End();
            for (const char* name : {"A", "B", "C"}) {
                dock.beginPanel(name);
                dock.endPanel();
            }
            ImGui::Render();
            // What was read is written the same way again.
            const std::string once = dock.settingsText();
            dock.readSettingsText(once);
            EXPECT_EQ(dock.settingsText(), once);
            dock.detach();
        }
        ImGui::DestroyContext(context);
    }
}

} // namespace
} // namespace qorsdl::editor
