#include "mapedit/commands/object_records.h"

#include "mapedit/commands/labels.h"

#include "qor/core/format_error.h"

namespace qor::mapedit {

NewObjects& requireMaker(NewObjects* maker) {
    if (maker == nullptr)
        throw FormatError("map editor: no object maker in this build");
    return *maker;
}

Edit replaceObjects(const MapDocument& doc, const std::vector<ObjectEntry>& records, std::string label) {
    ReplaceObjectsOp op;
    for (const ObjectEntry& e : records) {
        auto it = doc.objects.find(e.id);
        if (it == doc.objects.end() || it->second == e.object)
            continue;
        op.objects.push_back(e);
    }
    if (op.objects.empty())
        return {};
    return makeEdit(std::move(label), op);
}

DocObject withHeaderDetails(DocObject object, std::uint32_t flags) {
    map::ObjectHeader& h = object.header;
    if (!h.details) {
        h.details.emplace();
        h.details->flags = flags;
    }
    if (h.detailsFlag == 0)
        h.detailsFlag = 255;
    if (h.version > 62 && !h.details->onPickup)
        h.details->onPickup = map::ScriptHandler{};
    if (h.version >= 64 && !h.details->decay)
        h.details->decay = 0;
    return object;
}

Edit changeType(const MapDocument& doc, NewObjects& maker, const std::set<std::uint32_t>& ids,
                std::string_view typeName) {
    std::vector<ObjectEntry> changes;
    for (std::uint32_t id : ids) {
        auto it = doc.objects.find(id);
        if (it == doc.objects.end() || it->second.typeName == typeName)
            continue;
        const DocObject& old = it->second;
        DocObject fresh = maker.newObject(typeName, old.header.x, old.header.y);
        fresh.header.extent = old.header.extent;
        fresh.header.scriptId = old.header.scriptId;
        fresh.carrier = old.carrier;
        fresh.order = old.order;
        fresh.pad = old.pad;
        fresh.sizeHigh = old.sizeHigh;
        if (old.header.details) {
            fresh = withHeaderDetails(std::move(fresh), maker.defaultFlags(typeName));
            const map::ObjectDetails& from = *old.header.details;
            map::ObjectDetails& to = *fresh.header.details;
            to.scriptName = from.scriptName;
            to.team = from.team;
            to.flags = from.flags;
            to.xStatus = from.xStatus;
            to.ownedObjects = from.ownedObjects;
            if (from.onPickup && to.onPickup)
                to.onPickup = from.onPickup;
            if (from.decay && to.decay)
                to.decay = from.decay;
        }
        if (const auto facing = old.facing())
            fresh.setFacing(*facing);
        changes.push_back(ObjectEntry{id, std::move(fresh)});
    }
    if (changes.empty())
        return {};
    std::string label = "Change " + std::to_string(changes.size()) + (changes.size() == 1 ? " object" : " objects") +
                        " to " + std::string(typeName);
    return replaceObjects(doc, changes, std::move(label));
}

Edit resetTypeData(const MapDocument& doc, NewObjects& maker, const std::set<std::uint32_t>& ids) {
    std::vector<ObjectEntry> changes;
    for (std::uint32_t id : ids) {
        auto it = doc.objects.find(id);
        if (it == doc.objects.end())
            continue;
        const DocObject& old = it->second;
        DocObject copy = old;
        const DocObject fresh = maker.newObject(old.typeName, old.header.x, old.header.y);
        copy.recordVersion = fresh.recordVersion;
        copy.xfer = fresh.xfer;
        if (const auto facing = old.facing())
            copy.setFacing(*facing);
        changes.push_back(ObjectEntry{id, std::move(copy)});
    }
    return replaceObjects(doc, changes, "Reset type data");
}

Edit setHeaderDetails(const MapDocument& doc, std::uint32_t id, bool on, NewObjects* maker) {
    auto it = doc.objects.find(id);
    if (it == doc.objects.end() || it->second.header.details.has_value() == on)
        return {};
    DocObject record = it->second;
    std::string word;
    if (on) {
        const std::uint32_t flags = maker != nullptr ? maker->defaultFlags(record.typeName) : defaultCreateFlags;
        record = withHeaderDetails(std::move(record), flags);
        word = "Add";
    } else {
        if (!doc.carriedBy(id).empty())
            throw FormatError("map editor: it carries items, which need the header's details");
        record.header.details.reset();
        record.header.detailsFlag = 0;
        word = "Remove";
    }
    ReplaceObjectsOp op;
    op.objects.push_back(ObjectEntry{id, record});
    return makeEdit(word + " header details of " + record.typeName, op);
}

} // namespace qor::mapedit
