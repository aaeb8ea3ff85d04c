#include "mapedit/document/object_sections.h"

#include "mapedit/document/map_document.h"
#include "mapedit/document/thing_types.h"
#include "qor/core/format_error.h"
#include "qor/map/object_nesting.h"
#include "qor/map/object_xfer.h"
#include "qor/map/xfer_registry.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace qor::mapedit {

namespace {

using Group = std::vector<std::pair<std::uint64_t, std::uint32_t>>; // order key, id

// Thing-type look-ups, once per name per call.
class TypeCache {
public:
    explicit TypeCache(const things::ThingDb& things) : things_(things) {}
    const map::XferTypeInfo& get(const std::string& name) {
        auto it = cache_.find(name);
        if (it == cache_.end())
            it = cache_.emplace(name, requireType(things_, name)).first;
        return it->second;
    }

private:
    const things::ThingDb& things_;
    std::unordered_map<std::string, map::XferTypeInfo> cache_;
};

std::uint16_t& templateCode(map::xfer::MonsterGenerator::Template& t, std::size_t k) {
    return k == 0 ? t.record.typeId : t.inventory[k - 1].typeId;
}

} // namespace

std::vector<std::string> templateTypeNames(const MapDocument& doc, const things::ThingDb& things,
                                           const map::xfer::MonsterGenerator::Template& tmpl) {
    std::vector<std::string> names;
    names.reserve(1 + tmpl.inventory.size());
    names.push_back(tmpl.typeName);
    for (const map::ObjectRecord& item : tmpl.inventory)
        names.push_back(typeCodeName(doc, item.typeId, things));
    return names;
}

std::vector<std::uint32_t> objectOrder(const MapDocument& doc) {
    std::unordered_map<std::uint32_t, Group> groups;
    for (const auto& [id, o] : doc.objects) {
        if (o.carrier != 0 && !doc.objects.contains(o.carrier))
            throw FormatError("map editor: inventory item whose owner is gone");
        groups[o.carrier].emplace_back(o.order, id);
    }
    for (auto& [carrier, g] : groups)
        std::sort(g.begin(), g.end());

    std::vector<std::uint32_t> out;
    out.reserve(doc.objects.size());
    // Depth first without recursion: each frame is a group and the next of
    // its members to take; the frame's depth is its place on the stack.
    struct Frame {
        const Group* group;
        std::size_t next;
    };
    std::vector<Frame> stack;
    if (auto top = groups.find(0); top != groups.end())
        stack.push_back({&top->second, 0});
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next == f.group->size()) {
            stack.pop_back();
            continue;
        }
        const std::uint32_t id = (*f.group)[f.next++].second;
        // Objects on the map are at depth 0; the map reader takes items down
        // to depth maxInventoryDepth.
        if (stack.size() - 1 > map::maxInventoryDepth)
            throw FormatError("map editor: inventories nested deeper than " + std::to_string(map::maxInventoryDepth));
        out.push_back(id);
        if (auto carried = groups.find(id); carried != groups.end())
            stack.push_back({&carried->second, 0});
    }
    if (out.size() != doc.objects.size())
        throw FormatError("map editor: objects carry each other in a circle");
    return out;
}

ObjectSections objectRecords(const MapDocument& doc, const things::ThingDb& things) {
    const std::vector<std::uint32_t> order = objectOrder(doc);

    std::unordered_map<std::uint32_t, std::uint32_t> carriedCount;
    for (const auto& [id, o] : doc.objects)
        if (o.carrier != 0)
            ++carriedCount[o.carrier];

    // Names that generator templates make, which the table must hold too.
    std::vector<std::string> extraNames;
    for (std::uint32_t id : order) {
        const auto* gen = std::get_if<map::xfer::MonsterGenerator>(&doc.objects.at(id).xfer);
        if (!gen)
            continue;
        for (const auto& group : gen->groups)
            for (const auto& tmpl : group)
                for (std::string& n : templateTypeNames(doc, things, tmpl))
                    if (!n.empty())
                        extraNames.push_back(std::move(n));
    }

    ObjectSections out;
    std::unordered_map<std::string, std::uint16_t> nameToId;
    bool reused = false;
    if (doc.objectToc) {
        std::unordered_set<std::string_view> stored;
        for (const auto& e : doc.objectToc->entries)
            stored.insert(e.name);
        reused =
            std::all_of(order.begin(), order.end(),
                        [&](std::uint32_t id) { return stored.contains(doc.objects.at(id).typeName); }) &&
            std::all_of(extraNames.begin(), extraNames.end(), [&](const std::string& n) { return stored.contains(n); });
    }
    if (reused) {
        out.toc = *doc.objectToc;
        for (const auto& e : out.toc.entries)
            nameToId.emplace(e.name, e.id);
    } else {
        out.toc.version = doc.objectToc ? doc.objectToc->version : 1;
        auto add = [&](const std::string& n) {
            if (nameToId.contains(n))
                return;
            const auto id = static_cast<std::uint16_t>(nameToId.size() + 1);
            nameToId.emplace(n, id);
            out.toc.entries.push_back({id, n});
        };
        for (std::uint32_t id : order)
            add(doc.objects.at(id).typeName);
        for (const std::string& n : extraNames)
            add(n);
        auto thingIndex = [&](const std::string& n) -> std::int64_t {
            const things::ThingType* t = things.find(n);
            return t ? t - things.types.data() : -1;
        };
        std::stable_sort(out.toc.entries.begin(), out.toc.entries.end(),
                         [&](const auto& a, const auto& b) { return thingIndex(a.name) < thingIndex(b.name); });
    }
    std::unordered_map<std::uint16_t, std::string_view> idToName;
    for (const auto& e : out.toc.entries)
        idToName.emplace(e.id, e.name);

    TypeCache types(things);
    out.data.version = doc.objectDataVersion;
    out.data.records.reserve(order.size());
    for (std::uint32_t id : order) {
        const DocObject& o = doc.objects.at(id);
        const map::XferTypeInfo& type = types.get(o.typeName);
        map::ObjectXfer rec;
        rec.version = o.recordVersion;
        rec.header = o.header;
        const auto counted = carriedCount.find(id);
        const std::uint32_t count = counted == carriedCount.end() ? 0 : counted->second;
        if (rec.header.details) {
            if (count > 255)
                throw FormatError("map editor: more than 255 items in one inventory");
            rec.header.details->inventoryCount = static_cast<std::uint8_t>(count);
        } else if (count > 0) {
            throw FormatError("map editor: an object without header details can't carry items");
        }
        const std::uint64_t base = rec.headerSize();
        if (const auto* gen = std::get_if<map::xfer::MonsterGenerator>(&o.xfer)) {
            // The written copy's template codes follow the written table.
            map::xfer::MonsterGenerator copy = *gen;
            for (auto& group : copy.groups)
                for (auto& tmpl : group) {
                    const std::vector<std::string> names = templateTypeNames(doc, things, tmpl);
                    for (std::size_t k = 0; k < names.size(); ++k) {
                        if (names[k].empty())
                            continue;
                        std::uint16_t& code = templateCode(tmpl, k);
                        if (reused) {
                            auto stored = idToName.find(code);
                            if (stored != idToName.end() && stored->second == names[k])
                                continue;
                        }
                        if (auto to = nameToId.find(names[k]); to != nameToId.end())
                            code = to->second;
                    }
                }
            rec.data = map::writeXfer(map::XferRecord(std::move(copy)), o.recordVersion, type.bits(), base);
        } else {
            rec.data = map::writeXfer(o.xfer, o.recordVersion, type.bits(), base);
        }
        map::ObjectRecord entry;
        auto own = idToName.find(o.tocId);
        if (reused && o.tocId != 0 && own != idToName.end() && own->second == o.typeName)
            entry.typeId = o.tocId;
        else
            entry.typeId = nameToId.at(o.typeName);
        entry.data = rec.bytes();
        entry.size = static_cast<std::uint32_t>(entry.data.size());
        entry.padding = o.pad;
        entry.secondWord = o.sizeHigh;
        out.data.records.push_back(std::move(entry));
    }
    return out;
}

} // namespace qor::mapedit
