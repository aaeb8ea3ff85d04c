#pragma once

// The dock layout's state, shared by its tree, its settings and its frame.

#include "qorsdl/src/imgui_host/dock_layout.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qorsdl::editor {

struct DockNode {
    DockId id = 0;
    DockId parent = 0;
    char axis = '-';
    float ratio = 0.5f;
    DockId children[2] = {0, 0};
    std::vector<ImGuiID> windows;
    ImGuiID selected = 0;
    ImVec2 pos{0, 0};
    ImVec2 size{0, 0};
    // Laid out by the dockSpace of the frame shownFrame.
    bool shown = false;
    int shownFrame = -100;
    // A free panel moved over the dock space in the last frame.
    ImGuiID dropCandidate = 0;
    // A root's window, whose dockSpace drew it.
    ImGuiID host = 0;

    bool leaf() const { return axis == '-'; }
};

struct DockWindow {
    // The name the layout stores, and the whole name last begun (its title).
    std::string name;
    std::string title;
    DockId node = 0;
    DockWindowClass windowClass;
    int lastFrame = -100;
    // Begun with an open flag: its tab has a close button.
    bool closable = false;
    bool closeRequested = false;
    bool focusRequested = false;
    bool placeRequested = false;
    ImVec2 placePos{0, 0};
    ImVec2 placeSize{0, 0};
    // Goes on being dragged by the mouse as a free window.
    bool moveRequested = false;
};

// A dock space's lines as read from a settings text, built when the read ends.
struct DockSection {
    struct NodeLine {
        DockId id = 0;
        DockId parent = 0;
        char axis = '-';
        float ratio = 0.5f;
        std::string selected;
    };
    struct WindowLine {
        DockId node = 0;
        std::string name;
    };
    DockId root = 0;
    std::vector<NodeLine> nodes;
    std::vector<WindowLine> windows;
};

struct DockLayout::Impl {
    ImGuiContext* context = nullptr;
    std::map<DockId, DockNode> nodes;
    std::map<ImGuiID, DockWindow> windows;
    DockWindowClass nextClass;
    // Whether each begun panel called Dear ImGui's Begin, and whether it
    // entered a place of its own.
    struct Begun {
        bool began = false;
        bool placed = false;
    };
    std::vector<Begun> panelStack;
    PanelPlacement* placement = nullptr;
    std::vector<std::unique_ptr<DockSection>> reading;
    // The frame the tree was last built or read in; panels appearing soon
    // after it keep the stored tab choice.
    int builtFrame = -100;

    DockNode* find(DockId id);
    const DockNode* find(DockId id) const;
    DockWindow* window(std::string_view name);
    const DockWindow* window(std::string_view name) const;
    DockWindow& windowEntry(std::string_view name);
    DockId freshId(DockId seed) const;
    // The root's nodes, parents before children.
    std::vector<DockId> subtree(DockId root) const;
    void dock(ImGuiID window, DockId leaf);
    void undock(ImGuiID window);
    // Takes a window out of its node, which stays even when empty; the node.
    DockId takeOut(ImGuiID window);
    void collapseIfEmpty(DockId leaf);
    // Takes an empty non-root leaf out: its sibling takes its parent's place.
    void collapse(DockId leaf);
    void removeSubtree(DockId id);
    DockId split(DockId id, ImGuiDir dir, float ratio, DockId* atDir, DockId* opposite);
    bool present(const DockWindow& window) const;
    // Laid out by this frame's dockSpace.
    bool shownNow(const DockNode& node) const { return node.shown && node.shownFrame == frame(); }
    DockNodeInfo info(const DockNode& node) const;
    void fixSelected(DockNode& node);
    void changed() const;
    int frame() const;

    // The frame.
    struct DropTarget {
        DockId node = 0;
        ImGuiDir dir = ImGuiDir_None;
    };
    void layOut(DockId root, ImVec2 origin, ImVec2 size);
    void drawTabs(DockId leaf);
    DropTarget dropTargetAt(DockId root, ImVec2 mouse, bool draw);
    void handleDrop(DockId root);
    void drop(ImGuiID window, const DropTarget& target);
    // Keeps a docked panel under every free window.
    void keepUnderFreeWindows(DockId leaf);

    // The settings text.
    void writeText(std::string& out) const;
    void beginRead();
    DockSection* openSection(const char* name);
    void readLine(DockSection& section, const char* line);
    void endRead();
};

float clampRatio(float ratio);

} // namespace qorsdl::editor
