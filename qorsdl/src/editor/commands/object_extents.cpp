#include "qorsdl/src/editor/commands/object_extents.h"

#include "qor/core/format_error.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace qor::mapedit {

namespace {

// The one member of a kind that names an extent; null for other kinds.
template <class Record>
auto extentLink(Record& xfer) -> decltype(&std::get_if<map::xfer::Transporter>(&xfer)->target) {
    if (auto* t = std::get_if<map::xfer::Transporter>(&xfer))
        return &t->target;
    if (auto* e = std::get_if<map::xfer::Elevator>(&xfer))
        return &e->link;
    if (auto* s = std::get_if<map::xfer::ElevatorShaft>(&xfer))
        return &s->link;
    if (auto* m = std::get_if<map::xfer::Mover>(&xfer))
        return &m->carries;
    if (auto* l = std::get_if<map::xfer::InvisibleLight>(&xfer))
        return &l->target;
    return nullptr;
}

} // namespace

std::vector<std::uint32_t> objectsWithExtent(const MapDocument& doc, std::uint32_t extent) {
    std::vector<std::uint32_t> ids;
    for (const auto& [id, o] : doc.objects)
        if (o.header.extent == extent)
            ids.push_back(id);
    return ids;
}

Edit renumberExtents(const MapDocument& doc, const std::map<std::uint32_t, std::uint32_t>& newExtents,
                     const std::map<std::uint32_t, std::uint32_t>& rewrites, std::string label) {
    Edit edit;
    edit.label = std::move(label);
    ReplaceObjectsOp replace;
    for (const auto& [id, o] : doc.objects) {
        const auto to = newExtents.find(id);
        const bool renumbered = to != newExtents.end() && to->second != o.header.extent;
        const std::uint32_t* link = extentLink(o.xfer);
        std::uint32_t linkTo = 0;
        bool relinked = false;
        if (link != nullptr && *link != 0) {
            const auto r = rewrites.find(*link);
            if (r != rewrites.end() && r->second != *link) {
                relinked = true;
                linkTo = r->second;
            }
        }
        if (!renumbered && !relinked)
            continue;
        DocObject copy = o;
        if (renumbered)
            copy.header.extent = to->second;
        if (relinked)
            *extentLink(copy.xfer) = linkTo;
        replace.objects.push_back(ObjectEntry{id, std::move(copy)});
    }
    if (!replace.objects.empty())
        edit.ops.emplace_back(std::move(replace));

    std::vector<map::Group> groups = doc.groupData.groups;
    bool changed = false;
    for (map::Group& g : groups) {
        if (g.kind != 0)
            continue;
        for (std::uint32_t& member : g.members) {
            const auto r = rewrites.find(member);
            if (r != rewrites.end() && r->second != member) {
                member = r->second;
                changed = true;
            }
        }
    }
    if (changed) {
        GroupsOp op;
        op.version = doc.groupData.version;
        op.ids.assign(doc.groupIds.begin(),
                      doc.groupIds.begin() + static_cast<std::ptrdiff_t>(std::min(doc.groupIds.size(), groups.size())));
        op.groups = std::move(groups);
        edit.ops.emplace_back(std::move(op));
    }
    return edit;
}

Edit setExtent(const MapDocument& doc, std::uint32_t id, std::uint32_t extent) {
    auto it = doc.objects.find(id);
    if (it == doc.objects.end() || it->second.header.extent == extent)
        return {};
    if (extent == 0)
        throw FormatError("map editor: extent 0 means \"none\"; pick another");
    if (!objectsWithExtent(doc, extent).empty())
        throw FormatError("map editor: extent " + std::to_string(extent) + " is in use");
    const std::uint32_t old = it->second.header.extent;
    std::map<std::uint32_t, std::uint32_t> rewrites;
    if (objectsWithExtent(doc, old).size() == 1)
        rewrites.emplace(old, extent);
    return renumberExtents(doc, {{id, extent}}, rewrites,
                           "Set extent of " + it->second.typeName + " to " + std::to_string(extent));
}

Edit reorderExtents(const MapDocument& doc, std::uint32_t start) {
    if (start == 0)
        start = 1;
    // The walk: top-level objects in order, each followed by its load depth
    // first; each object once, so that a carrying cycle ends.
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> carried;
    for (const auto& [id, o] : doc.objects)
        carried[o.carrier].push_back(id);
    for (auto& [carrier, list] : carried)
        std::stable_sort(list.begin(), list.end(), [&](std::uint32_t a, std::uint32_t b) {
            return doc.objects.at(a).order < doc.objects.at(b).order;
        });
    std::vector<std::uint32_t> order;
    order.reserve(doc.objects.size());
    std::unordered_set<std::uint32_t> seen;
    std::vector<std::uint32_t> stack;
    if (auto top = carried.find(0); top != carried.end())
        for (auto id = top->second.rbegin(); id != top->second.rend(); ++id)
            stack.push_back(*id);
    while (!stack.empty()) {
        const std::uint32_t id = stack.back();
        stack.pop_back();
        if (!seen.insert(id).second)
            continue;
        order.push_back(id);
        if (auto load = carried.find(id); load != carried.end())
            for (auto c = load->second.rbegin(); c != load->second.rend(); ++c)
                if (!seen.contains(*c))
                    stack.push_back(*c);
    }
    // What the walk could not reach (its carrier is missing) follows in id
    // order, so that no two objects end up sharing a number.
    for (const auto& [id, o] : doc.objects)
        if (!seen.contains(id))
            order.push_back(id);
    if (!order.empty() && std::uint64_t{start} + order.size() - 1 > std::numeric_limits<std::uint32_t>::max())
        throw FormatError("map editor: extents from " + std::to_string(start) + " run past 4294967295");

    std::map<std::uint32_t, std::uint32_t> newExtents;
    std::map<std::uint32_t, std::uint32_t> rewrites;
    std::uint32_t running = start;
    for (std::uint32_t id : order) {
        newExtents.emplace(id, running);
        rewrites.emplace(doc.objects.at(id).header.extent, running); // the first holder keeps its links
        ++running;
    }
    return renumberExtents(doc, newExtents, rewrites, "Reorder extents from " + std::to_string(start));
}

} // namespace qor::mapedit
