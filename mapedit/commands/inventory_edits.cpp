#include "mapedit/commands/inventory_edits.h"

#include "mapedit/commands/labels.h"
#include "mapedit/commands/object_records.h"

#include "qor/core/format_error.h"

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qor::mapedit {

namespace {

const char* const fullInventory = "map editor: an inventory holds at most 255 items";

// The first of `count` fresh extents; refuses numbers that would run past
// the largest (0 names none).
std::uint32_t freshExtents(const MapDocument& doc, std::uint64_t count) {
    std::uint64_t largest = 0;
    for (const auto& [id, o] : doc.objects)
        largest = std::max<std::uint64_t>(largest, o.header.extent);
    if (largest + count > std::numeric_limits<std::uint32_t>::max())
        throw FormatError("map editor: no free extent");
    return static_cast<std::uint32_t>(largest + 1);
}

// Gives each listed item its place counted from 0; the items whose slot
// changes.
ReplaceObjectsOp renumber(const MapDocument& doc, const std::vector<std::uint32_t>& items) {
    ReplaceObjectsOp op;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const DocObject& o = doc.objects.at(items[k]);
        if (o.order == k)
            continue;
        DocObject copy = o;
        copy.order = k;
        op.objects.push_back(ObjectEntry{items[k], std::move(copy)});
    }
    return op;
}

} // namespace

Edit addToInventory(const MapDocument& doc, NewObjects& maker, std::uint32_t owner, std::string_view typeName,
                    std::uint32_t* newId, std::size_t index, bool atIndex) {
    auto it = doc.objects.find(owner);
    if (it == doc.objects.end())
        return {};
    const DocObject& carrier = it->second;
    Edit edit;
    edit.label = "Add " + std::string(typeName) + " to " + carrier.typeName + "'s inventory";
    if (!carrier.header.details) {
        ReplaceObjectsOp op;
        op.objects.push_back(ObjectEntry{owner, withHeaderDetails(carrier, maker.defaultFlags(carrier.typeName))});
        edit.ops.emplace_back(std::move(op));
    }
    const std::vector<std::uint32_t> items = doc.carriedBy(owner);
    if (items.size() >= maxInventoryItems)
        throw FormatError(fullInventory);
    const std::uint32_t extent = freshExtents(doc, 1);

    DocObject record = maker.newObject(typeName, carrier.header.x, carrier.header.y);
    record.carrier = owner;
    record.tocId = 0;
    record.header.extent = extent;
    record.order = items.empty() ? 0 : doc.objects.at(items.back()).order + 1;
    if (atIndex && index < items.size()) {
        ReplaceObjectsOp op;
        std::uint64_t running = 0;
        for (std::size_t k = 0; k < items.size(); ++k) {
            if (k == index)
                record.order = running++;
            const DocObject& o = doc.objects.at(items[k]);
            const std::uint64_t slot = running++;
            if (o.order != slot) {
                DocObject copy = o;
                copy.order = slot;
                op.objects.push_back(ObjectEntry{items[k], std::move(copy)});
            }
        }
        if (!op.objects.empty())
            edit.ops.emplace_back(std::move(op));
    }
    const std::uint32_t id = doc.nextObjectId;
    AddObjectsOp add;
    add.objects.push_back(ObjectEntry{id, std::move(record)});
    edit.ops.emplace_back(std::move(add));
    if (newId != nullptr)
        *newId = id;
    return edit;
}

Edit cloneItem(const MapDocument& doc, std::uint32_t item, std::uint32_t* newId) {
    auto it = doc.objects.find(item);
    if (it == doc.objects.end() || it->second.carrier == 0)
        return {};
    const DocObject& original = it->second;
    const std::vector<std::uint32_t> siblings = doc.carriedBy(original.carrier);
    if (siblings.size() > maxInventoryItems - 1)
        throw FormatError(fullInventory);

    Edit edit;
    edit.label = "Clone " + original.typeName;
    ReplaceObjectsOp moved;
    std::uint64_t running = 0;
    std::uint64_t freeSlot = 0;
    for (std::uint32_t sibling : siblings) {
        const DocObject& o = doc.objects.at(sibling);
        const std::uint64_t slot = running++;
        if (sibling == item)
            freeSlot = running++;
        if (o.order != slot) {
            DocObject copy = o;
            copy.order = slot;
            moved.objects.push_back(ObjectEntry{sibling, std::move(copy)});
        }
    }
    if (!moved.objects.empty())
        edit.ops.emplace_back(std::move(moved));

    // The item and its load, carriers before what they carry, each object
    // once: a carrying cycle can't make the walk go round.
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> carried;
    for (const auto& [id, o] : doc.objects)
        if (o.carrier != 0)
            carried[o.carrier].push_back(id);
    for (auto& [carrier, list] : carried)
        std::stable_sort(list.begin(), list.end(), [&](std::uint32_t a, std::uint32_t b) {
            return doc.objects.at(a).order < doc.objects.at(b).order;
        });
    struct Visit {
        std::uint32_t id;
        std::uint32_t copyCarrier;
        std::uint64_t slot;
    };
    std::vector<Visit> order;
    std::unordered_set<std::uint32_t> seen{item};
    std::vector<Visit> stack{{item, original.carrier, freeSlot}};
    std::unordered_map<std::uint32_t, std::uint32_t> copyIds;
    std::uint32_t nextId = doc.nextObjectId;
    while (!stack.empty()) {
        const Visit v = stack.back();
        stack.pop_back();
        copyIds[v.id] = nextId++;
        order.push_back(v);
        auto load = carried.find(v.id);
        if (load == carried.end())
            continue;
        // Pushed last first, so that the walk takes them in inventory order.
        const std::vector<std::uint32_t>& list = load->second;
        std::vector<Visit> next;
        for (std::size_t k = 0; k < list.size(); ++k)
            if (seen.insert(list[k]).second)
                next.push_back(Visit{list[k], v.id, k});
        for (auto n = next.rbegin(); n != next.rend(); ++n)
            stack.push_back(*n);
    }
    std::uint32_t extent = freshExtents(doc, order.size());
    AddObjectsOp add;
    for (const Visit& v : order) {
        DocObject copy = doc.objects.at(v.id);
        copy.header.extent = extent++;
        copy.header.scriptId = 0;
        copy.tocId = 0;
        copy.carrier = v.id == item ? original.carrier : copyIds.at(v.copyCarrier);
        copy.order = v.slot;
        add.objects.push_back(ObjectEntry{copyIds.at(v.id), std::move(copy)});
    }
    edit.ops.emplace_back(std::move(add));
    if (newId != nullptr)
        *newId = copyIds.at(item);
    return edit;
}

Edit moveToSlot(const MapDocument& doc, std::uint32_t item, std::size_t index) {
    auto it = doc.objects.find(item);
    if (it == doc.objects.end() || it->second.carrier == 0)
        return {};
    std::vector<std::uint32_t> items = doc.carriedBy(it->second.carrier);
    const std::size_t target = std::min(index, items.size() - 1);
    auto at = std::find(items.begin(), items.end(), item);
    if (static_cast<std::size_t>(at - items.begin()) == target)
        return {};
    items.erase(at);
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(target), item);
    return makeEdit("Move " + it->second.typeName + " to slot " + std::to_string(target + 1), renumber(doc, items));
}

Edit setEquipped(const MapDocument& doc, std::uint32_t item, bool equip, NewObjects* maker) {
    auto it = doc.objects.find(item);
    if (it == doc.objects.end())
        return {};
    const DocObject& record = it->second;
    const std::uint32_t flags = maker != nullptr ? maker->defaultFlags(record.typeName) : defaultCreateFlags;
    DocObject copy = withHeaderDetails(record, flags);
    if (equip)
        copy.header.details->flags |= equippedFlag;
    else
        copy.header.details->flags &= ~equippedFlag;
    if (copy == record)
        return {};
    ReplaceObjectsOp op;
    op.objects.push_back(ObjectEntry{item, std::move(copy)});
    return makeEdit((equip ? "Equip " : "Unequip ") + record.typeName, op);
}

} // namespace qor::mapedit
