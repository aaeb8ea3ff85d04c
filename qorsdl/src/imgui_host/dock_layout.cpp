#include "qorsdl/src/imgui_host/dock_layout.h"

#include "qorsdl/src/imgui_host/dock_layout_impl.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace qorsdl::editor {

std::string_view dockIdentity(std::string_view name) {
    const std::size_t at = name.find("###");
    return at == std::string_view::npos ? name : name.substr(at);
}

float clampRatio(float ratio) {
    if (std::isnan(ratio))
        return 0.5f;
    return std::clamp(ratio, DockLayout::minRatio, DockLayout::maxRatio);
}

namespace {

ImGuiID windowId(std::string_view name) {
    // Dear ImGui's own identity of a window name, "###" rule included.
    return name.empty() ? 0 : ImHashStr(name.data(), name.size());
}

} // namespace

DockNode* DockLayout::Impl::find(DockId id) {
    const auto at = nodes.find(id);
    return at == nodes.end() ? nullptr : &at->second;
}

const DockNode* DockLayout::Impl::find(DockId id) const {
    const auto at = nodes.find(id);
    return at == nodes.end() ? nullptr : &at->second;
}

DockWindow* DockLayout::Impl::window(std::string_view name) {
    const auto at = windows.find(windowId(name));
    return at == windows.end() ? nullptr : &at->second;
}

const DockWindow* DockLayout::Impl::window(std::string_view name) const {
    const auto at = windows.find(windowId(name));
    return at == windows.end() ? nullptr : &at->second;
}

DockWindow& DockLayout::Impl::windowEntry(std::string_view name) {
    DockWindow& entry = windows[windowId(name)];
    if (entry.name.empty()) {
        entry.name = std::string(dockIdentity(name));
        entry.title = std::string(name);
    }
    return entry;
}

DockId DockLayout::Impl::freshId(DockId seed) const {
    DockId id = ImHashData(&seed, sizeof seed, 0x51D0C4u);
    while (id == 0 || nodes.contains(id))
        ++id;
    return id;
}

std::vector<DockId> DockLayout::Impl::subtree(DockId root) const {
    std::vector<DockId> order;
    if (!find(root))
        return order;
    order.push_back(root);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const DockNode* node = find(order[i]);
        if (!node || node->leaf())
            continue;
        for (DockId child : node->children)
            if (find(child))
                order.push_back(child);
    }
    return order;
}

DockNodeInfo DockLayout::Impl::info(const DockNode& node) const {
    DockNodeInfo info;
    info.id = node.id;
    info.parent = node.parent;
    info.axis = node.axis;
    info.ratio = node.ratio;
    info.children[0] = node.children[0];
    info.children[1] = node.children[1];
    for (ImGuiID id : node.windows)
        if (const auto w = windows.find(id); w != windows.end()) {
            info.windows.push_back(w->second.name);
            if (id == node.selected)
                info.selected = w->second.name;
        }
    if (shownNow(node)) {
        info.pos = node.pos;
        info.size = node.size;
    }
    return info;
}

bool DockLayout::Impl::present(const DockWindow& w) const {
    // A panel not yet begun counts as there in the frame after its layout
    // was built, so a fresh layout's first frame draws its panels instead of
    // an empty host window; one still not begun then gives its place up.
    return w.lastFrame >= frame() - 1 || (w.lastFrame < 0 && builtFrame >= frame() - 1);
}

void DockLayout::Impl::fixSelected(DockNode& node) {
    if (!node.leaf()) {
        node.selected = 0;
        return;
    }
    if (std::find(node.windows.begin(), node.windows.end(), node.selected) != node.windows.end())
        return;
    node.selected = node.windows.empty() ? 0 : node.windows.front();
}

void DockLayout::Impl::changed() const {
    if (context && ImGui::GetCurrentContext() == context)
        ImGui::MarkIniSettingsDirty();
}

int DockLayout::Impl::frame() const {
    return context && ImGui::GetCurrentContext() == context ? ImGui::GetFrameCount() : 0;
}

void DockLayout::Impl::dock(ImGuiID id, DockId leaf) {
    DockNode* node = find(leaf);
    const auto w = windows.find(id);
    if (!node || !node->leaf() || w == windows.end() || w->second.node == leaf)
        return;
    // Out of its old node first, then in; the old node collapses last, for
    // its sibling may be the new one, which then moves into their parent.
    const DockId old = takeOut(id);
    node->windows.push_back(id);
    w->second.node = leaf;
    w->second.placeRequested = false;
    collapseIfEmpty(old);
    changed();
}

void DockLayout::Impl::undock(ImGuiID id) {
    collapseIfEmpty(takeOut(id));
}

DockId DockLayout::Impl::takeOut(ImGuiID id) {
    const auto w = windows.find(id);
    if (w == windows.end() || w->second.node == 0)
        return 0;
    const DockId leaf = w->second.node;
    w->second.node = 0;
    changed();
    DockNode* node = find(leaf);
    if (!node)
        return 0;
    std::erase(node->windows, id);
    if (node->selected == id) {
        node->selected = 0;
        for (ImGuiID other : node->windows)
            if (const auto o = windows.find(other); o != windows.end() && present(o->second)) {
                node->selected = other;
                break;
            }
    }
    fixSelected(*node);
    return leaf;
}

void DockLayout::Impl::collapseIfEmpty(DockId leaf) {
    const DockNode* node = find(leaf);
    if (node && node->leaf() && node->windows.empty() && node->parent != 0)
        collapse(leaf);
}

void DockLayout::Impl::collapse(DockId leaf) {
    const DockNode* gone = find(leaf);
    if (!gone || gone->parent == 0)
        return;
    DockNode* parent = find(gone->parent);
    if (!parent) {
        nodes.erase(leaf);
        return;
    }
    const DockId siblingId = parent->children[0] == leaf ? parent->children[1] : parent->children[0];
    nodes.erase(leaf);
    DockNode* sibling = find(siblingId);
    if (!sibling) {
        // A split with one child left is a leaf again.
        parent->axis = '-';
        parent->children[0] = parent->children[1] = 0;
        fixSelected(*parent);
        return;
    }
    parent->axis = sibling->axis;
    parent->ratio = sibling->ratio;
    parent->children[0] = sibling->children[0];
    parent->children[1] = sibling->children[1];
    parent->windows = std::move(sibling->windows);
    parent->selected = sibling->selected;
    const DockId parentId = parent->id;
    nodes.erase(siblingId);
    parent = find(parentId);
    if (!parent->leaf())
        for (DockId child : parent->children)
            if (DockNode* c = find(child))
                c->parent = parentId;
    for (ImGuiID id : parent->windows)
        if (const auto w = windows.find(id); w != windows.end())
            w->second.node = parentId;
}

void DockLayout::Impl::removeSubtree(DockId id) {
    const DockNode* top = find(id);
    if (!top)
        return;
    const DockId parent = top->parent;
    for (DockId gone : subtree(id)) {
        for (ImGuiID w : find(gone)->windows)
            if (const auto entry = windows.find(w); entry != windows.end())
                entry->second.node = 0;
        nodes.erase(gone);
    }
    changed();
    if (find(parent)) {
        // The parent keeps the other half only: the removed half comes back
        // as an empty leaf for a moment, and collapses.
        DockNode placeholder;
        placeholder.id = id;
        placeholder.parent = parent;
        nodes.emplace(id, placeholder);
        collapse(id);
    }
}

DockId DockLayout::Impl::split(DockId id, ImGuiDir dir, float ratio, DockId* atDir, DockId* opposite) {
    if (atDir)
        *atDir = 0;
    if (opposite)
        *opposite = 0;
    DockNode* node = find(id);
    if (!node || !node->leaf() || dir == ImGuiDir_None || nodes.size() + 2 > maxNodes)
        return 0;
    const bool first = dir == ImGuiDir_Left || dir == ImGuiDir_Up;
    DockNode a;
    a.id = freshId(id * 2u + 1u);
    nodes.emplace(a.id, a);
    DockNode b;
    b.id = freshId(id * 2u + 2u);
    nodes.emplace(b.id, b);
    node = find(id);
    DockNode& c0 = nodes[a.id];
    DockNode& c1 = nodes[b.id];
    c0.parent = c1.parent = id;
    DockNode& inheritor = first ? c1 : c0;
    inheritor.windows = std::move(node->windows);
    inheritor.selected = node->selected;
    for (ImGuiID w : inheritor.windows)
        if (const auto entry = windows.find(w); entry != windows.end())
            entry->second.node = inheritor.id;
    node->windows.clear();
    node->selected = 0;
    node->axis = dir == ImGuiDir_Left || dir == ImGuiDir_Right ? 'X' : 'Y';
    const float r = clampRatio(ratio);
    node->ratio = first ? r : clampRatio(1.0f - r);
    node->children[0] = c0.id;
    node->children[1] = c1.id;
    const DockId at = first ? c0.id : c1.id;
    if (atDir)
        *atDir = at;
    if (opposite)
        *opposite = first ? c1.id : c0.id;
    changed();
    return at;
}

DockLayout::DockLayout() : impl_(std::make_unique<Impl>()) {}

DockLayout::~DockLayout() = default;

void DockLayout::attach(ImGuiContext* context) {
    clear();
    impl_->context = context;
    if (!context)
        return;
    ImGuiContext* before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context);
    ImGuiSettingsHandler handler;
    handler.TypeName = "QorDock";
    handler.TypeHash = ImHashStr("QorDock");
    handler.UserData = impl_.get();
    handler.ReadInitFn = [](ImGuiContext*, ImGuiSettingsHandler* h) { static_cast<Impl*>(h->UserData)->beginRead(); };
    handler.ReadOpenFn = [](ImGuiContext*, ImGuiSettingsHandler* h, const char* name) -> void* {
        return static_cast<Impl*>(h->UserData)->openSection(name);
    };
    handler.ReadLineFn = [](ImGuiContext*, ImGuiSettingsHandler* h, void* entry, const char* line) {
        static_cast<Impl*>(h->UserData)->readLine(*static_cast<DockSection*>(entry), line);
    };
    handler.ApplyAllFn = [](ImGuiContext*, ImGuiSettingsHandler* h) { static_cast<Impl*>(h->UserData)->endRead(); };
    handler.WriteAllFn = [](ImGuiContext*, ImGuiSettingsHandler* h, ImGuiTextBuffer* out) {
        std::string text;
        static_cast<const Impl*>(h->UserData)->writeText(text);
        out->append(text.data(), text.data() + text.size());
    };
    handler.ClearAllFn = [](ImGuiContext*, ImGuiSettingsHandler* h) {
        Impl& impl = *static_cast<Impl*>(h->UserData);
        impl.nodes.clear();
        for (auto& [id, w] : impl.windows)
            w.node = 0;
    };
    ImGui::RemoveSettingsHandler("QorDock");
    ImGui::AddSettingsHandler(&handler);
    ImGui::SetCurrentContext(before);
}

void DockLayout::detach() {
    if (!impl_->context)
        return;
    ImGuiContext* before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(impl_->context);
    ImGui::RemoveSettingsHandler("QorDock");
    ImGui::SetCurrentContext(before);
    impl_->context = nullptr;
}

void DockLayout::clear() {
    ImGuiContext* context = impl_->context;
    PanelPlacement* placement = impl_->placement;
    *impl_ = Impl{};
    impl_->context = context;
    impl_->placement = placement;
}

bool DockLayout::hasNode(DockId id) const {
    return impl_->find(id) != nullptr;
}

void DockLayout::removeNode(DockId id) {
    impl_->removeSubtree(id);
}

DockId DockLayout::addNode(DockId id) {
    if (id == 0)
        return 0;
    impl_->removeSubtree(id);
    if (impl_->nodes.size() >= maxNodes)
        return 0;
    DockNode root;
    root.id = id;
    impl_->nodes.emplace(id, root);
    impl_->changed();
    return id;
}

void DockLayout::setNodeSize(DockId id, ImVec2 size) {
    if (DockNode* node = impl_->find(id))
        node->size = size;
}

DockId DockLayout::splitNode(DockId id, ImGuiDir dir, float ratio, DockId* atDir, DockId* opposite) {
    return impl_->split(id, dir, ratio, atDir, opposite);
}

void DockLayout::dockWindow(std::string_view name, DockId node) {
    const DockNode* leaf = impl_->find(node);
    if (name.empty() || !leaf || !leaf->leaf())
        return;
    DockWindow& entry = impl_->windowEntry(name);
    impl_->dock(windowId(name), node);
    entry.placeRequested = false;
}

void DockLayout::finish(DockId root) {
    for (DockId id : impl_->subtree(root))
        impl_->fixSelected(*impl_->find(id));
    impl_->builtFrame = impl_->frame();
    impl_->changed();
}

void DockLayout::setNextWindowClass(const DockWindowClass& windowClass) {
    impl_->nextClass = windowClass;
}

bool DockLayout::isDocked(std::string_view name) const {
    const DockWindow* w = impl_->window(name);
    return w && w->node != 0;
}

bool DockLayout::isFreePanel(ImGuiID window) const {
    const auto w = impl_->windows.find(window);
    return w != impl_->windows.end() && w->second.node == 0 && w->second.lastFrame >= impl_->frame() - 1;
}

void DockLayout::setPlacement(PanelPlacement* placement) {
    impl_->placement = placement;
}

bool DockLayout::beganLately(std::string_view name) const {
    const DockWindow* w = impl_->window(name);
    return w && w->lastFrame >= impl_->frame() - 1;
}

bool DockLayout::queueUndock(std::string_view name, ImVec2 pos, ImVec2 size) {
    DockWindow* w = impl_->window(name);
    if (!w || w->windowClass.noUndock)
        return false;
    impl_->undock(windowId(name));
    w->placeRequested = true;
    w->placePos = pos;
    w->placeSize = size;
    return true;
}

void DockLayout::focusWindow(std::string_view name) {
    DockWindow* w = impl_->window(name);
    if (!w) {
        if (impl_->context && ImGui::GetCurrentContext() == impl_->context)
            ImGui::SetWindowFocus(std::string(name).c_str());
        return;
    }
    w->focusRequested = true;
    if (DockNode* node = impl_->find(w->node))
        node->selected = windowId(name);
}

std::vector<std::string> DockLayout::windowsInNodeOf(std::string_view name) const {
    std::vector<std::string> names;
    const DockWindow* w = impl_->window(name);
    const DockNode* node = w ? impl_->find(w->node) : nullptr;
    if (!node)
        return names;
    for (ImGuiID id : node->windows)
        if (const auto other = impl_->windows.find(id); other != impl_->windows.end())
            names.push_back(other->second.name);
    return names;
}

DockId DockLayout::nodeOf(std::string_view name) const {
    const DockWindow* w = impl_->window(name);
    return w ? w->node : 0;
}

std::string DockLayout::settingsText() const {
    std::string text;
    impl_->writeText(text);
    return text;
}

void DockLayout::readSettingsText(std::string_view text) {
    impl_->beginRead();
    DockSection* section = nullptr;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string line(text.substr(at, end - at));
        at = end + 1;
        if (line.empty())
            continue;
        if (line.front() == '[') {
            // "[QorDock][name]": other kinds of section are not the dock's.
            section = nullptr;
            const std::string head = "[QorDock][";
            if (line.size() > head.size() && line.compare(0, head.size(), head) == 0 && line.back() == ']')
                section = impl_->openSection(line.substr(head.size(), line.size() - head.size() - 1).c_str());
            continue;
        }
        if (section)
            impl_->readLine(*section, line.c_str());
    }
    impl_->endRead();
}

std::size_t DockLayout::nodeCount() const {
    return impl_->nodes.size();
}

std::optional<DockNodeInfo> DockLayout::node(DockId id) const {
    const DockNode* node = impl_->find(id);
    if (!node)
        return std::nullopt;
    return impl_->info(*node);
}

std::vector<DockNodeInfo> DockLayout::nodes(DockId root) const {
    std::vector<DockNodeInfo> all;
    for (DockId id : impl_->subtree(root))
        all.push_back(impl_->info(*impl_->find(id)));
    return all;
}

} // namespace qorsdl::editor
