#include "qorsdl/src/editor/imgui_host/dock_layout.h"

namespace qorsdl::editor {

struct DockLayout::Impl {};

DockLayout::DockLayout() : impl_(std::make_unique<Impl>()) {}
DockLayout::~DockLayout() = default;
void DockLayout::attach(ImGuiContext*) {}
void DockLayout::detach() {}
void DockLayout::clear() {}
bool DockLayout::hasNode(DockId) const {
    return false;
}
void DockLayout::removeNode(DockId) {}
DockId DockLayout::addNode(DockId id) {
    return id;
}
void DockLayout::setNodeSize(DockId, ImVec2) {}
DockId DockLayout::splitNode(DockId, ImGuiDir, float, DockId*, DockId*) {
    return 0;
}
void DockLayout::dockWindow(std::string_view, DockId) {}
void DockLayout::finish(DockId) {}
void DockLayout::dockSpace(DockId, ImVec2) {}
void DockLayout::setNextWindowClass(const DockWindowClass&) {}
bool DockLayout::beginPanel(const char* name, bool* open, ImGuiWindowFlags flags) {
    return ImGui::Begin(name, open, flags);
}
void DockLayout::endPanel() {
    ImGui::End();
}
bool DockLayout::isDocked(std::string_view) const {
    return false;
}
bool DockLayout::queueUndock(std::string_view, ImVec2, ImVec2) {
    return false;
}
void DockLayout::focusWindow(std::string_view) {}
std::vector<std::string> DockLayout::windowsInNodeOf(std::string_view) const {
    return {};
}
DockId DockLayout::nodeOf(std::string_view) const {
    return 0;
}
std::string DockLayout::settingsText() const {
    return {};
}
void DockLayout::readSettingsText(std::string_view) {}
std::size_t DockLayout::nodeCount() const {
    return 0;
}
std::optional<DockNodeInfo> DockLayout::node(DockId) const {
    return std::nullopt;
}
std::vector<DockNodeInfo> DockLayout::nodes(DockId) const {
    return {};
}

std::string_view dockIdentity(std::string_view name) {
    const std::size_t at = name.find("###");
    return at == std::string_view::npos ? name : name.substr(at);
}

} // namespace qorsdl::editor
