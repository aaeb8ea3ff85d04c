#pragma once

// The dock layout of one Dear ImGui context: dock spaces split into nodes,
// leaf nodes holding panels as tabs, splitters between the halves of a
// split, and panels dragged out into free windows and back in as tabs or
// splits. This Dear ImGui has no docking of its own, so panels are plain
// windows that the dock places over their node each frame. The tree is kept
// in the context's settings text as "[QorDock][<dock space>]" sections.
// Main thread only; windows are known by Dear ImGui's identity of their
// name, so "Title###Id" keeps its place while its title changes.
//
// Each frame draws the dock space first, then the panels. A panel has a tab
// while it was begun in the last frame; a node with no such panel gives its
// place to its sibling, and keeps its panels' places for when they return.

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorsdl::editor {

using DockId = ImGuiID;

// What a panel allows of its node; set before its beginPanel.
struct DockWindowClass {
    // The panel's tab cannot be dragged out, nor the panel undocked.
    bool noUndock = false;
    // No other panel can be dropped into the panel's node as a tab.
    bool noDockOver = false;
};

// Where a free panel is drawn: a panel with a window of its own draws with
// that window's place as its screen, so that its popups and tooltips open
// within it. Entered before the panel's Begin, left after its End.
class PanelPlacement {
public:
    virtual ~PanelPlacement() = default;
    // Whether the window has a place of its own (and leavePanel is due).
    virtual bool enterPanel(ImGuiID window) = 0;
    virtual void leavePanel() = 0;
};

// One node as the layout holds it, for inspection.
struct DockNodeInfo {
    DockId id = 0;
    DockId parent = 0;
    // 'X': children side by side, 'Y': one above the other, '-': a leaf.
    char axis = '-';
    // The first (left or top) child's share of the size.
    float ratio = 0.5f;
    DockId children[2] = {0, 0};
    // A leaf's windows in tab order, by their stored names, and its chosen tab.
    std::vector<std::string> windows;
    std::string selected;
    // Where the last dockSpace put the node; zero size while not shown.
    ImVec2 pos{0, 0};
    ImVec2 size{0, 0};
};

class DockLayout {
public:
    // At most this many nodes over all dock spaces; more are refused.
    static constexpr std::size_t maxNodes = 256;
    // Split ratios are kept within these bounds.
    static constexpr float minRatio = 0.05f;
    static constexpr float maxRatio = 0.95f;

    DockLayout();
    ~DockLayout();
    DockLayout(const DockLayout&) = delete;
    DockLayout& operator=(const DockLayout&) = delete;

    // Forgets every node and window and adds the "QorDock" settings handler
    // to the context; call before its first frame. Null forgets the context
    // once it is destroyed (destroying it writes the dock's sections still).
    void attach(ImGuiContext* context);
    // Takes the settings handler out of the still living context.
    void detach();
    // Forgets every node and window, keeping the handler.
    void clear();

    // Building a dock space's tree (outside or inside a frame).
    // Whether a node with this id exists.
    bool hasNode(DockId id) const;
    // Removes the node with all its children; their panels become free.
    void removeNode(DockId id);
    // Adds an empty dock-space root with this id (replacing one); its id.
    DockId addNode(DockId id);
    // The root's size in pixels until its dock space is drawn.
    void setNodeSize(DockId id, ImVec2 size);
    // Splits a leaf in two: the child on the side dir takes ratio of the
    // size, the other keeps the leaf's panels. Returns the child at dir and
    // fills the given ids; 0 when the node is no leaf or nodes run out.
    DockId splitNode(DockId id, ImGuiDir dir, float ratio, DockId* atDir, DockId* opposite);
    // Docks the window with this name into a leaf as its last tab.
    void dockWindow(std::string_view name, DockId node);
    // Ends a build: fixes every leaf's selected tab, marks the settings changed.
    void finish(DockId root);

    // Each frame. Lays out the dock space at the cursor of the current
    // window, with the size rules of Dear ImGui's items (0: all available,
    // negative: all available less that), and draws tabs and splitters.
    void dockSpace(DockId id, ImVec2 size);
    // Sets what the next beginPanel's window allows.
    void setNextWindowClass(const DockWindowClass& windowClass);
    // Begins a panel, docked or free. Returns whether its content is to be
    // drawn; call endPanel either way. A closed tab clears *open.
    bool beginPanel(const char* name, bool* open = nullptr, ImGuiWindowFlags flags = 0);
    void endPanel();

    // Queries and requests by window name.
    bool isDocked(std::string_view name) const;
    // Whether the window is one of the layout's panels, begun this frame or
    // the last and not docked.
    bool isFreePanel(ImGuiID window) const;
    // Asked as each free panel begins; null for none. Not owned.
    void setPlacement(PanelPlacement* placement);
    // Whether beginPanel began the window this frame or the last: a window
    // the layout lists but that begins itself is not the dock's to move.
    bool beganLately(std::string_view name) const;
    // Undocks the window and puts it at pos (screen) with size when it is
    // next begun. False when the dock knows no such window or it may not
    // leave its node.
    bool queueUndock(std::string_view name, ImVec2 pos, ImVec2 size);
    // Selects the window's tab and gives it the focus when next begun.
    void focusWindow(std::string_view name);
    // The names of the windows sharing the window's node, in tab order,
    // itself among them; empty for a free or unknown window.
    std::vector<std::string> windowsInNodeOf(std::string_view name) const;
    // The id of the node the window is docked in, 0 when free.
    DockId nodeOf(std::string_view name) const;

    // The settings text of every dock space, as the handler writes it.
    std::string settingsText() const;
    // Replaces every dock space with those of a settings text, as loading
    // it through Dear ImGui does; bad lines are skipped.
    void readSettingsText(std::string_view text);
    std::size_t nodeCount() const;
    std::optional<DockNodeInfo> node(DockId id) const;
    // The root's nodes, parents before their children; empty without it.
    std::vector<DockNodeInfo> nodes(DockId root) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The window name as the layout stores it: from "###" on when it has one,
// else the whole name.
std::string_view dockIdentity(std::string_view name);

} // namespace qorsdl::editor
