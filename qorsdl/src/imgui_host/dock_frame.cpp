// The dock layout's frame: the node rectangles, splitters and tabs of a dock
// space, the panels placed over their nodes, and free panels dragged out of
// a tab bar or dropped back into a node.

// Dear ImGui's vector arithmetic, before its header comes in.
#define IMGUI_DEFINE_MATH_OPERATORS
#include "qorsdl/src/imgui_host/dock_layout_impl.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace qorsdl::editor {

namespace {

float splitterWidth() {
    return std::max(3.0f, std::round(ImGui::GetFontSize() * 0.25f));
}

bool inside(ImVec2 p, ImVec2 min, ImVec2 max) {
    return p.x >= min.x && p.y >= min.y && p.x < max.x && p.y < max.y;
}

} // namespace

void DockLayout::Impl::layOut(DockId rootId, ImVec2 origin, ImVec2 size) {
    const std::vector<DockId> order = subtree(rootId);
    std::unordered_map<DockId, bool> visible;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        DockNode& node = *find(*it);
        node.shown = false;
        node.shownFrame = frame();
        bool any = false;
        if (node.leaf()) {
            for (ImGuiID id : node.windows)
                if (const auto w = windows.find(id); w != windows.end() && present(w->second))
                    any = true;
        } else {
            any = visible[node.children[0]] || visible[node.children[1]];
        }
        visible[*it] = any;
    }
    DockNode& root = *find(rootId);
    root.pos = origin;
    root.size = size;
    root.shown = true;
    const float gap = splitterWidth();
    for (DockId id : order) {
        DockNode& node = *find(id);
        if (!node.shown || node.leaf())
            continue;
        if (!find(node.children[0]) || !find(node.children[1]))
            continue;
        DockNode& first = *find(node.children[0]);
        DockNode& second = *find(node.children[1]);
        const bool both = visible[first.id] && visible[second.id];
        if (!both) {
            DockNode& only = visible[first.id] ? first : second;
            if (visible[only.id]) {
                only.pos = node.pos;
                only.size = node.size;
                only.shown = true;
            }
            continue;
        }
        const int a = node.axis == 'X' ? 0 : 1;
        const int b = 1 - a;
        const float total = std::max(0.0f, node.size[a] - gap);
        if (node.size[b] >= 1.0f) {
            ImVec2 at = node.pos;
            at[a] += std::floor(total * node.ratio);
            ImVec2 extent = node.size;
            extent[a] = gap;
            ImGui::PushID(static_cast<int>(id));
            ImGui::SetCursorScreenPos(at);
            ImGui::InvisibleButton("##splitter", extent);
            const bool active = ImGui::IsItemActive();
            if (active || ImGui::IsItemHovered())
                ImGui::SetMouseCursor(a == 0 ? ImGuiMouseCursor_ResizeEW : ImGuiMouseCursor_ResizeNS);
            if (active && total > 0) {
                const float wanted = clampRatio((ImGui::GetIO().MousePos[a] - node.pos[a] - gap * 0.5f) / total);
                if (wanted != node.ratio) {
                    node.ratio = wanted;
                    changed();
                }
            }
            if (active || ImGui::IsItemHovered()) {
                at = node.pos;
                at[a] += std::floor(total * node.ratio);
                ImGui::GetWindowDrawList()->AddRectFilled(
                    at, at + extent, ImGui::GetColorU32(active ? ImGuiCol_SeparatorActive : ImGuiCol_SeparatorHovered));
            }
            ImGui::PopID();
        }
        const float firstSize = std::floor(total * node.ratio);
        first.pos = node.pos;
        first.size = node.size;
        first.size[a] = firstSize;
        second.pos = node.pos;
        second.pos[a] += firstSize + gap;
        second.size = node.size;
        second.size[a] = total - firstSize;
        first.shown = second.shown = true;
    }
    for (DockId id : order)
        if (const DockNode* node = find(id); node && node->shown && node->leaf())
            drawTabs(id);
}

void DockLayout::Impl::drawTabs(DockId leafId) {
    DockNode& node = *find(leafId);
    std::vector<ImGuiID> shownTabs;
    for (ImGuiID id : node.windows)
        if (const auto w = windows.find(id); w != windows.end() && present(w->second))
            shownTabs.push_back(id);
    if (shownTabs.empty())
        return;
    if (std::find(shownTabs.begin(), shownTabs.end(), node.selected) == shownTabs.end())
        node.selected = shownTabs.front();
    const ImGuiStyle& style = ImGui::GetStyle();
    const float h = ImGui::GetFrameHeight();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 barMin = node.pos;
    const ImVec2 barMax(node.pos.x + node.size.x, node.pos.y + h);
    draw->AddRectFilled(barMin, barMax, ImGui::GetColorU32(ImGuiCol_TitleBg));
    const float widest = std::max(h, (node.size.x - static_cast<float>(shownTabs.size())) / shownTabs.size());
    float x = barMin.x;
    for (ImGuiID id : shownTabs) {
        DockWindow& w = windows.at(id);
        const char* label = w.title.c_str();
        const char* labelEnd = ImGui::FindRenderedTextEnd(label);
        const float closeW = w.closable ? h : 0.0f;
        const float tabW =
            std::clamp(ImGui::CalcTextSize(label, labelEnd).x + style.FramePadding.x * 2 + closeW, h, widest);
        if (x + 1.0f > barMax.x)
            break;
        ImGui::PushID(static_cast<int>(id));
        ImGui::SetCursorScreenPos(ImVec2(x, barMin.y));
        ImGui::InvisibleButton("##tab", ImVec2(std::max(1.0f, tabW - closeW), h));
        const bool hovered = ImGui::IsItemHovered();
        // Chosen on the press, focused on the release: focusing the panel
        // while the button is held would end the tab's drag.
        if (ImGui::IsItemActivated())
            node.selected = id;
        if (ImGui::IsItemDeactivated() && ImGui::IsItemHovered())
            w.focusRequested = true;
        if (ImGui::IsItemActive() && !w.windowClass.noUndock) {
            // Dragged well away from the bar: the tab leaves as a free window
            // that goes on following the mouse.
            const ImVec2 mouse = ImGui::GetIO().MousePos;
            if (mouse.y < barMin.y - h || mouse.y > barMax.y + h || mouse.x < barMin.x - h || mouse.x > barMax.x + h) {
                const ImVec2 size(std::max(node.size.x, 200.0f), std::max(node.size.y - h, 150.0f));
                ImGui::PopID();
                undock(id);
                DockWindow& moved = windows.at(id);
                moved.placeRequested = true;
                moved.placePos = ImVec2(mouse.x - std::min(tabW * 0.5f, size.x * 0.5f), mouse.y - h * 0.5f);
                moved.placeSize = size;
                moved.moveRequested = true;
                // The node may be gone: its other tabs wait for the next frame.
                return;
            }
        }
        const bool selected = node.selected == id;
        const ImVec2 tabMin(x, barMin.y);
        const ImVec2 tabMax(x + tabW, barMax.y);
        draw->AddRectFilled(tabMin, tabMax,
                            ImGui::GetColorU32(selected  ? ImGuiCol_TabSelected
                                               : hovered ? ImGuiCol_TabHovered
                                                         : ImGuiCol_Tab),
                            style.TabRounding, ImDrawFlags_RoundCornersTop);
        const ImVec2 textAt(x + style.FramePadding.x, barMin.y + style.FramePadding.y);
        const ImVec4 clip(tabMin.x, tabMin.y, tabMax.x - closeW, tabMax.y);
        draw->AddText(nullptr, 0.0f, textAt, ImGui::GetColorU32(ImGuiCol_Text), label, labelEnd, 0.0f, &clip);
        if (w.closable) {
            ImGui::SetCursorScreenPos(ImVec2(tabMax.x - closeW, barMin.y));
            if (ImGui::InvisibleButton("##close", ImVec2(closeW, h)))
                w.closeRequested = true;
            const ImVec2 centre(tabMax.x - closeW * 0.5f, barMin.y + h * 0.5f);
            const float r = std::max(2.0f, h * 0.18f);
            const ImU32 colour = ImGui::GetColorU32(ImGui::IsItemHovered() ? ImGuiCol_Text : ImGuiCol_TextDisabled);
            draw->AddLine(centre - ImVec2(r, r), centre + ImVec2(r, r), colour);
            draw->AddLine(centre + ImVec2(-r, r), centre + ImVec2(r, -r), colour);
        }
        ImGui::PopID();
        x += tabW + 1.0f;
    }
}

DockLayout::Impl::DropTarget DockLayout::Impl::dropTargetAt(DockId rootId, ImVec2 mouse, bool draw) {
    const float h = ImGui::GetFrameHeight();
    for (DockId id : subtree(rootId)) {
        const DockNode& node = *find(id);
        if (!node.shown || !node.leaf() || !inside(mouse, node.pos, node.pos + node.size))
            continue;
        bool tabs = true;
        for (ImGuiID w : node.windows)
            if (const auto entry = windows.find(w); entry != windows.end() && entry->second.windowClass.noDockOver)
                tabs = false;
        const bool splits = !node.windows.empty() && nodes.size() + 2 <= maxNodes;
        const ImVec2 centre = node.pos + node.size * 0.5f;
        const float s = std::clamp(std::min(node.size.x, node.size.y) * 0.12f, 12.0f, 36.0f);
        const float step = s * 1.25f;
        struct Zone {
            ImGuiDir dir;
            ImVec2 offset;
            bool allowed;
        };
        const Zone zones[] = {{ImGuiDir_None, ImVec2(0, 0), tabs},
                              {ImGuiDir_Left, ImVec2(-step, 0), splits},
                              {ImGuiDir_Right, ImVec2(step, 0), splits},
                              {ImGuiDir_Up, ImVec2(0, -step), splits},
                              {ImGuiDir_Down, ImVec2(0, step), splits}};
        DropTarget target;
        ImDrawList* fg = draw ? ImGui::GetForegroundDrawList() : nullptr;
        for (const Zone& zone : zones) {
            if (!zone.allowed)
                continue;
            const ImVec2 min = centre + zone.offset - ImVec2(s, s) * 0.5f;
            const ImVec2 max = min + ImVec2(s, s);
            const bool over = inside(mouse, min, max);
            if (over)
                target = {id, zone.dir};
            if (fg)
                fg->AddRectFilled(min, max, ImGui::GetColorU32(over ? ImGuiCol_ButtonActive : ImGuiCol_Button, 0.9f),
                                  3.0f);
        }
        // The tab bar takes a tab too.
        if (!target.node && tabs && mouse.y < node.pos.y + h)
            target = {id, ImGuiDir_None};
        if (fg && target.node) {
            ImVec2 min = node.pos;
            ImVec2 max = node.pos + node.size;
            switch (target.dir) {
                case ImGuiDir_Left:
                    max.x = centre.x;
                    break;
                case ImGuiDir_Right:
                    min.x = centre.x;
                    break;
                case ImGuiDir_Up:
                    max.y = centre.y;
                    break;
                case ImGuiDir_Down:
                    min.y = centre.y;
                    break;
                default:
                    break;
            }
            fg->AddRectFilled(min, max, ImGui::GetColorU32(ImGuiCol_TabSelected, 0.35f));
        }
        return target;
    }
    return {};
}

void DockLayout::Impl::handleDrop(DockId rootId) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImGuiWindow* moving = g.MovingWindow ? g.MovingWindow->RootWindow : nullptr;
    const auto w = moving ? windows.find(moving->ID) : windows.end();
    DockNode& root = *find(rootId);
    if (w != windows.end() && w->second.node == 0 && present(w->second)) {
        dropTargetAt(rootId, g.IO.MousePos, true);
        root.dropCandidate = moving->ID;
        return;
    }
    const ImGuiID candidate = std::exchange(root.dropCandidate, 0);
    if (candidate && g.IO.MouseReleased[0]) {
        const DropTarget target = dropTargetAt(rootId, g.IO.MousePos, false);
        if (target.node)
            drop(candidate, target);
    }
}

void DockLayout::Impl::drop(ImGuiID id, const DropTarget& target) {
    const auto w = windows.find(id);
    if (w == windows.end() || w->second.node != 0)
        return;
    DockId leaf = target.node;
    if (target.dir != ImGuiDir_None) {
        const DockNode* node = find(leaf);
        const ImGuiWindow* window = ImGui::FindWindowByID(id);
        const int a = target.dir == ImGuiDir_Left || target.dir == ImGuiDir_Right ? 0 : 1;
        float ratio = 0.5f;
        if (node && window && node->size[a] > 0)
            ratio = std::clamp(window->Size[a] / node->size[a], 0.2f, 0.5f);
        leaf = split(leaf, target.dir, ratio, nullptr, nullptr);
        if (!leaf)
            return;
    }
    dock(id, leaf);
    if (DockNode* node = find(leaf))
        node->selected = id;
    w->second.focusRequested = true;
}

void DockLayout::Impl::keepUnderFreeWindows(DockId leaf) {
    DockId top = leaf;
    for (std::size_t guard = 0; guard <= maxNodes; ++guard) {
        const DockNode* node = find(top);
        if (!node || node->parent == 0)
            break;
        top = node->parent;
    }
    const DockNode* root = find(top);
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ImGuiWindow* self = ImGui::GetCurrentWindow();
    ImGuiWindow* host = root ? ImGui::FindWindowByID(root->host) : nullptr;
    if (!host)
        return;
    // Dear ImGui makes a window that never comes to the front at the very
    // back, under the host's background: it goes just above the host.
    const int selfAt = ImGui::FindWindowDisplayIndex(self);
    const int hostAt = ImGui::FindWindowDisplayIndex(host);
    if (selfAt < hostAt) {
        if (hostAt + 1 < g.Windows.Size)
            ImGui::BringWindowToDisplayBehind(self, g.Windows[hostAt + 1]);
        else
            ImGui::BringWindowToDisplayFront(self);
        return;
    }
    // A panel docked or made after a free window would be drawn over it:
    // it goes under the lowest free window above the host.
    for (int i = hostAt + 1; i < selfAt; ++i) {
        ImGuiWindow* other = g.Windows[i];
        if (other->RootWindow != other || !other->WasActive || (other->Flags & ImGuiWindowFlags_ChildWindow))
            continue;
        const auto entry = windows.find(other->ID);
        if (entry != windows.end() && entry->second.node != 0)
            continue;
        ImGui::BringWindowToDisplayBehind(self, other);
        return;
    }
}

void DockLayout::dockSpace(DockId id, ImVec2 size) {
    Impl& d = *impl_;
    if (!ImGui::GetCurrentContext() || id == 0)
        return;
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const ImVec2 extent = ImGui::CalcItemSize(size, avail.x, avail.y);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    if (!d.find(id))
        addNode(id);
    if (DockNode* rootNode = d.find(id)) {
        rootNode->host = ImGui::GetCurrentWindow()->ID;
        d.layOut(id, origin, ImVec2(std::max(extent.x, 1.0f), std::max(extent.y, 1.0f)));
        d.handleDrop(id);
    }
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(std::max(extent.x, 1.0f), std::max(extent.y, 1.0f)));
}

bool DockLayout::beginPanel(const char* name, bool* open, ImGuiWindowFlags flags) {
    Impl& d = *impl_;
    const DockWindowClass windowClass = std::exchange(d.nextClass, DockWindowClass{});
    if (!name || !*name) {
        d.panelStack.push_back({});
        return false;
    }
    DockWindow& w = d.windowEntry(name);
    const ImGuiID id = ImHashStr(name);
    const int frame = d.frame();
    const bool appearing = w.lastFrame < frame - 1;
    w.lastFrame = frame;
    w.title = name;
    w.windowClass = windowClass;
    w.closable = open != nullptr;
    if (w.closeRequested) {
        w.closeRequested = false;
        if (open)
            *open = false;
        d.panelStack.push_back({});
        return false;
    }
    if (DockNode* node = d.find(w.node)) {
        // A panel opened again comes forward in its node, unless the whole
        // layout is just appearing with the tabs it stored.
        if (appearing && frame > d.builtFrame + 2)
            node->selected = id;
        if (!d.shownNow(*node) || node->selected != id) {
            d.panelStack.push_back({});
            return false;
        }
        const float h = ImGui::GetFrameHeight();
        ImGui::SetNextWindowPos(ImVec2(node->pos.x, node->pos.y + h));
        ImGui::SetNextWindowSize(ImVec2(node->size.x, std::max(node->size.y - h, 1.0f)));
        ImGui::SetNextWindowCollapsed(false);
        if (std::exchange(w.focusRequested, false))
            ImGui::SetNextWindowFocus();
        flags |= ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBringToFrontOnFocus;
        const bool visible = ImGui::Begin(name, nullptr, flags);
        d.keepUnderFreeWindows(w.node);
        d.panelStack.push_back({true, false});
        return visible;
    }
    if (std::exchange(w.placeRequested, false)) {
        ImGui::SetNextWindowPos(w.placePos, ImGuiCond_Always);
        if (w.placeSize.x > 0 && w.placeSize.y > 0)
            ImGui::SetNextWindowSize(w.placeSize, ImGuiCond_Always);
        ImGui::SetNextWindowCollapsed(false, ImGuiCond_Always);
        w.focusRequested = true;
    }
    if (std::exchange(w.focusRequested, false))
        ImGui::SetNextWindowFocus();
    const bool placed = d.placement && d.placement->enterPanel(id);
    const bool visible = ImGui::Begin(name, open, flags);
    if (std::exchange(w.moveRequested, false) && ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        ImGuiWindow* window = ImGui::GetCurrentWindow();
        ImGui::StartMouseMovingWindow(window);
        ImGui::GetCurrentContext()->ActiveIdClickOffset = ImGui::GetIO().MousePos - window->Pos;
    }
    d.panelStack.push_back({true, placed});
    return visible;
}

void DockLayout::endPanel() {
    Impl& d = *impl_;
    if (d.panelStack.empty())
        return;
    const Impl::Begun begun = d.panelStack.back();
    d.panelStack.pop_back();
    if (begun.began)
        ImGui::End();
    if (begun.placed && d.placement)
        d.placement->leavePanel();
}

} // namespace qorsdl::editor
