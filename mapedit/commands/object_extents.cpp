#include "mapedit/commands/object_extents.h"

#include "qor/core/format_error.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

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

namespace {

// Number pairs sorted by their first number, each first number once.
using NumberMap = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

const std::uint32_t* lookUp(const NumberMap& map, std::uint32_t key) {
    auto it =
        std::lower_bound(map.begin(), map.end(), key,
                         [](const std::pair<std::uint32_t, std::uint32_t>& e, std::uint32_t k) { return e.first < k; });
    return it != map.end() && it->first == key ? &it->second : nullptr;
}

Edit renumber(const MapDocument& doc, const NumberMap& newExtents, const NumberMap& rewrites, std::string label) {
    Edit edit;
    edit.label = std::move(label);
    // The objects that change with their new number and link, found in one
    // walk beside the new numbers (both go by id); the records are large, so
    // the op is sized before they are copied.
    struct Change {
        std::uint32_t id;
        const DocObject* object;
        std::uint32_t extent;
        std::uint32_t link;
    };
    std::vector<Change> changes;
    auto to = newExtents.begin();
    for (const auto& [id, o] : doc.objects) {
        while (to != newExtents.end() && to->first < id)
            ++to;
        const bool renumbered = to != newExtents.end() && to->first == id && to->second != o.header.extent;
        const std::uint32_t* named = extentLink(o.xfer);
        std::uint32_t link = named != nullptr ? *named : 0;
        bool relinked = false;
        if (link != 0) {
            const std::uint32_t* r = lookUp(rewrites, link);
            if (r != nullptr && *r != link) {
                relinked = true;
                link = *r;
            }
        }
        if (renumbered || relinked)
            changes.push_back(Change{id, &o, renumbered ? to->second : o.header.extent, link});
    }
    ReplaceObjectsOp replace;
    replace.objects.reserve(changes.size());
    for (const Change& c : changes) {
        ObjectEntry& e = replace.objects.emplace_back();
        e.id = c.id;
        e.object = *c.object;
        e.object.header.extent = c.extent;
        if (std::uint32_t* named = extentLink(e.object.xfer))
            *named = c.link;
    }
    if (!replace.objects.empty())
        edit.ops.emplace_back(std::move(replace));

    std::vector<map::Group> groups = doc.groupData.groups;
    bool changed = false;
    for (map::Group& g : groups) {
        if (g.kind != 0)
            continue;
        for (std::uint32_t& member : g.members) {
            const std::uint32_t* r = lookUp(rewrites, member);
            if (r != nullptr && *r != member) {
                member = *r;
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

} // namespace

Edit renumberExtents(const MapDocument& doc, const std::map<std::uint32_t, std::uint32_t>& newExtents,
                     const std::map<std::uint32_t, std::uint32_t>& rewrites, std::string label) {
    return renumber(doc, NumberMap(newExtents.begin(), newExtents.end()), NumberMap(rewrites.begin(), rewrites.end()),
                    std::move(label));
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
    // first; each object once, so that a carrying cycle ends. Inventories are
    // runs of one sort by carrier, slot and id.
    struct Place {
        std::uint32_t carrier;
        std::uint64_t order;
        std::uint32_t id;
        std::size_t index; // of the id among the document's ids
        bool operator<(const Place& o) const {
            if (carrier != o.carrier)
                return carrier < o.carrier;
            if (order != o.order)
                return order < o.order;
            return id < o.id;
        }
    };
    const std::size_t n = doc.objects.size();
    std::vector<Place> places;
    std::vector<std::uint32_t> ids; // ascending: the document's order
    std::vector<std::uint32_t> extents;
    places.reserve(n);
    ids.reserve(n);
    extents.reserve(n);
    for (const auto& [id, o] : doc.objects) {
        places.push_back(Place{o.carrier, o.order, id, ids.size()});
        ids.push_back(id);
        extents.push_back(o.header.extent);
    }
    std::sort(places.begin(), places.end());
    // Each object's load as a run of places: carriers and ids both ascend.
    std::vector<std::pair<std::size_t, std::size_t>> loads(n, {0, 0});
    for (std::size_t p = 0, k = 0; p < places.size();) {
        std::size_t end = p;
        while (end < places.size() && places[end].carrier == places[p].carrier)
            ++end;
        while (k < n && ids[k] < places[p].carrier)
            ++k;
        if (k < n && ids[k] == places[p].carrier)
            loads[k] = {p, end};
        p = end;
    }
    const auto topFrom = std::lower_bound(places.begin(), places.end(), 0u,
                                          [](const Place& p, std::uint32_t c) { return p.carrier < c; }) -
                         places.begin();
    auto topTo = static_cast<std::size_t>(topFrom);
    while (topTo < places.size() && places[topTo].carrier == 0)
        ++topTo;

    std::vector<char> seen(n, 0);
    std::vector<std::size_t> order; // indices
    order.reserve(n);
    std::vector<std::size_t> stack;
    const auto pushRun = [&](std::size_t from, std::size_t to) {
        for (std::size_t p = to; p > from; --p)
            if (seen[places[p - 1].index] == 0)
                stack.push_back(places[p - 1].index);
    };
    pushRun(static_cast<std::size_t>(topFrom), topTo);
    while (!stack.empty()) {
        const std::size_t k = stack.back();
        stack.pop_back();
        if (seen[k] != 0)
            continue;
        seen[k] = 1;
        order.push_back(k);
        pushRun(loads[k].first, loads[k].second);
    }
    // What the walk could not reach (its carrier is missing) follows in id
    // order, so that no two objects end up sharing a number.
    for (std::size_t k = 0; k < n; ++k)
        if (seen[k] == 0)
            order.push_back(k);
    if (!order.empty() && std::uint64_t{start} + order.size() - 1 > std::numeric_limits<std::uint32_t>::max())
        throw FormatError("map editor: extents from " + std::to_string(start) + " run past 4294967295");

    NumberMap newExtents;
    NumberMap rewrites;
    newExtents.reserve(order.size());
    rewrites.reserve(order.size());
    std::uint32_t running = start;
    for (std::size_t k : order) {
        newExtents.emplace_back(ids[k], running);
        rewrites.emplace_back(extents[k], running);
        ++running;
    }
    std::sort(newExtents.begin(), newExtents.end());
    // The first holder of a number in the walk keeps the links that name it.
    std::stable_sort(rewrites.begin(), rewrites.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    rewrites.erase(
        std::unique(rewrites.begin(), rewrites.end(), [](const auto& x, const auto& y) { return x.first == y.first; }),
        rewrites.end());
    return renumber(doc, newExtents, rewrites, "Reorder extents from " + std::to_string(start));
}

} // namespace qor::mapedit
