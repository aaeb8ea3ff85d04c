// The dock layout in the settings text: "[QorDock][<dock space>]" sections
// of "Node=<id>,<parent>,<X|Y|->,<ratio>,<selected window>" and
// "Window=<node>,<name>" lines. The text comes from layout files anyone may
// hand the editor, so the reader trusts nothing: it builds each tree from
// its root without recursion, drops what the root does not reach, breaks
// parent cycles, clamps ratios and keeps at most maxNodes nodes.

#include "qorsdl/src/imgui_host/dock_layout_impl.h"

#include <imgui_internal.h>

#include <fmt/format.h>

#include <charconv>
#include <cstring>
#include <deque>
#include <set>
#include <string_view>
#include <unordered_map>

namespace qorsdl::editor {

namespace {

// More than any layout needs; what is past them is not read.
constexpr std::size_t maxSections = 16;
constexpr std::size_t maxWindowLines = 512;
constexpr std::size_t maxNameLength = 512;

std::optional<DockId> parseId(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    DockId value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::optional<float> parseRatio(std::string_view text) {
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The next field up to a comma; the text after it stays in rest.
std::string_view field(std::string_view& rest) {
    const std::size_t comma = rest.find(',');
    const std::string_view f = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    return f;
}

bool writable(const std::string& name) {
    return !name.empty() && name.find_first_of("\r\n") == std::string::npos;
}

} // namespace

void DockLayout::Impl::writeText(std::string& out) const {
    for (const auto& [rootId, root] : nodes) {
        if (root.parent != 0)
            continue;
        out += fmt::format("[QorDock][0x{:08X}]\n", rootId);
        const std::vector<DockId> order = subtree(rootId);
        for (DockId id : order) {
            const DockNode& node = *find(id);
            std::string selected;
            if (const auto w = windows.find(node.selected); node.leaf() && w != windows.end())
                selected = w->second.name;
            out += fmt::format("Node=0x{:08X},0x{:08X},{},{:.4f},{}\n", node.id, node.parent, node.axis, node.ratio,
                               writable(selected) ? selected : std::string());
        }
        for (DockId id : order)
            for (ImGuiID w : find(id)->windows)
                if (const auto entry = windows.find(w); entry != windows.end() && writable(entry->second.name))
                    out += fmt::format("Window=0x{:08X},{}\n", id, entry->second.name);
        out += "\n";
    }
}

void DockLayout::Impl::beginRead() {
    reading.clear();
}

DockSection* DockLayout::Impl::openSection(const char* name) {
    const std::optional<DockId> root = parseId(name ? std::string_view(name) : std::string_view());
    if (!root || *root == 0 || reading.size() >= maxSections)
        return nullptr;
    reading.push_back(std::make_unique<DockSection>());
    reading.back()->root = *root;
    return reading.back().get();
}

void DockLayout::Impl::readLine(DockSection& section, const char* text) {
    std::string_view line(text ? text : "");
    if (line.starts_with("Node=")) {
        if (section.nodes.size() >= maxNodes)
            return;
        std::string_view rest = line.substr(5);
        const auto id = parseId(field(rest));
        const auto parent = parseId(field(rest));
        const std::string_view axis = field(rest);
        const auto ratio = parseRatio(field(rest));
        if (!id || !parent || !ratio || *id == 0 || *id == *parent || axis.size() != 1 ||
            std::strchr("XY-", axis[0]) == nullptr || rest.size() > maxNameLength)
            return;
        section.nodes.push_back({*id, *parent, axis[0], clampRatio(*ratio), std::string(rest)});
    } else if (line.starts_with("Window=")) {
        if (section.windows.size() >= maxWindowLines)
            return;
        std::string_view rest = line.substr(7);
        const auto node = parseId(field(rest));
        if (!node || rest.empty() || rest.size() > maxNameLength)
            return;
        section.windows.push_back({*node, std::string(rest)});
    }
}

void DockLayout::Impl::endRead() {
    nodes.clear();
    // Windows only a layout named, never begun, go with the old tree.
    std::erase_if(windows, [](const auto& entry) { return entry.second.lastFrame < 0; });
    for (auto& [id, w] : windows)
        w.node = 0;
    for (const std::unique_ptr<DockSection>& section : reading) {
        if (nodes.size() >= maxNodes)
            break;
        // The first line of an id counts; the root is the line of the
        // section's own id, without a parent.
        std::unordered_map<DockId, const DockSection::NodeLine*> byId;
        std::unordered_map<DockId, std::vector<DockId>> childrenOf;
        for (const DockSection::NodeLine& line : section->nodes) {
            if (!byId.emplace(line.id, &line).second)
                continue;
            if (line.id != section->root)
                childrenOf[line.parent].push_back(line.id);
        }
        const auto rootLine = byId.find(section->root);
        if (rootLine == byId.end() || rootLine->second->parent != 0 || nodes.contains(section->root))
            continue;
        // Breadth first from the root: a node is taken once, so a cycle or a
        // second parent claim cannot bring a node in twice.
        std::set<DockId> taken{section->root};
        std::deque<DockId> queue{section->root};
        std::vector<std::pair<DockId, std::string>> selections;
        while (!queue.empty()) {
            const DockId id = queue.front();
            queue.pop_front();
            const DockSection::NodeLine& line = *byId.at(id);
            DockNode node;
            node.id = id;
            node.parent = id == section->root ? 0 : line.parent;
            node.ratio = line.ratio;
            if (line.axis != '-') {
                std::vector<DockId> kids;
                for (DockId kid : childrenOf[id])
                    if (!taken.contains(kid) && !nodes.contains(kid) && kids.size() < 2)
                        kids.push_back(kid);
                // A split needs both halves and room for them.
                if (kids.size() == 2 && nodes.size() + 1 + queue.size() + 2 <= maxNodes) {
                    node.axis = line.axis;
                    node.children[0] = kids[0];
                    node.children[1] = kids[1];
                    for (DockId kid : kids) {
                        taken.insert(kid);
                        queue.push_back(kid);
                    }
                }
            }
            if (node.leaf())
                selections.emplace_back(id, line.selected);
            nodes.emplace(id, node);
        }
        for (const DockSection::WindowLine& line : section->windows) {
            DockNode* leaf = find(line.node);
            if (!leaf || !leaf->leaf() || !taken.contains(line.node))
                continue;
            DockWindow& entry = windowEntry(line.name);
            if (entry.node != 0)
                continue;
            const ImGuiID id = ImHashStr(line.name.data(), line.name.size());
            entry.node = line.node;
            leaf->windows.push_back(id);
        }
        for (const auto& [id, selected] : selections) {
            DockNode& leaf = *find(id);
            leaf.selected = selected.empty() ? 0 : ImHashStr(selected.data(), selected.size());
            fixSelected(leaf);
        }
    }
    reading.clear();
    builtFrame = frame();
}

} // namespace qorsdl::editor
