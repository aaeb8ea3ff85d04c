#include "mapedit/commands/generator_templates.h"

#include "mapedit/commands/labels.h"
#include "mapedit/document/thing_types.h"
#include "mapedit/edits/apply_edit.h"

#include "qor/core/format_error.h"
#include "qor/map/object_nesting.h"
#include "qor/map/object_xfer.h"
#include "qor/map/xfer_registry.h"
#include "qor/things/thing_db.h"

#include <exception>
#include <unordered_set>
#include <vector>

namespace qor::mapedit {

namespace {

const char* const unreadable = "map editor: that generator template's records can't be read";

// A document record read from stored bytes.
DocObject recordOf(const std::string& typeName, const map::ObjectXfer& parsed, const map::XferTypeInfo& type,
                   const map::ObjectRecord& stored) {
    DocObject o;
    o.typeName = typeName;
    o.recordVersion = parsed.version;
    o.header = parsed.header;
    o.xfer = map::readXfer(type.kind, parsed.version, parsed.data.data(), parsed.data.size(), type.bits(),
                           parsed.headerSize());
    o.pad = stored.padding;
    o.sizeHigh = stored.secondWord;
    o.tocId = stored.typeId;
    return o;
}

// The stored framing around the record bytes of an object and its header.
map::ObjectRecord storedOf(const DocObject& object, const map::ObjectHeader& header, const things::ThingDb& things) {
    const map::XferTypeInfo type = requireType(things, object.typeName);
    map::ObjectXfer rec;
    rec.version = object.recordVersion;
    rec.header = header;
    rec.data = map::writeXfer(object.xfer, object.recordVersion, type.bits(), rec.headerSize());
    map::ObjectRecord out;
    out.data = rec.bytes();
    out.size = static_cast<std::uint32_t>(out.data.size());
    out.padding = object.pad;
    out.secondWord = object.sizeHigh;
    return out;
}

// The records of a template parsed: the monster's first, then its items.
std::vector<map::ObjectXfer> parsedRecords(const GeneratorTemplate& tmpl) {
    std::vector<map::ObjectXfer> list;
    list.reserve(tmpl.inventory.size() + 1);
    list.emplace_back(tmpl.record.data);
    for (const map::ObjectRecord& item : tmpl.inventory)
        list.emplace_back(item.data);
    return list;
}

} // namespace

const GeneratorTemplate* templateAt(const MapDocument& doc, const TemplateKey& key) {
    auto it = doc.objects.find(key.generator);
    if (it == doc.objects.end())
        return nullptr;
    const auto* gen = std::get_if<map::xfer::MonsterGenerator>(&it->second.xfer);
    if (gen == nullptr || key.group >= gen->groups.size() || key.index >= gen->groups[key.group].size())
        return nullptr;
    return &gen->groups[key.group][key.index];
}

std::optional<DocObject> decodeTemplate(const GeneratorTemplate& tmpl, const things::ThingDb& things) {
    try {
        const map::XferTypeInfo type = requireType(things, tmpl.typeName);
        const map::ObjectXfer parsed(tmpl.record.data);
        return recordOf(tmpl.typeName, parsed, type, tmpl.record);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

map::ObjectRecord encodeTemplateRecord(const MapDocument& doc, const things::ThingDb& things, std::uint32_t id) {
    const DocObject& object = doc.objects.at(id);
    map::ObjectHeader header = object.header;
    const std::size_t count = doc.carriedBy(id).size();
    if (header.details) {
        if (count > 255)
            throw FormatError("map editor: more than 255 items in one inventory");
        header.details->inventoryCount = static_cast<std::uint8_t>(count);
    } else if (count > 0) {
        throw FormatError("map editor: an object without header details can't carry items");
    }
    return storedOf(object, header, things);
}

GeneratorTemplate templateFromObject(const DocObject& object, const things::ThingDb& things,
                                     const GeneratorTemplate* old) {
    GeneratorTemplate out;
    out.typeName = object.typeName;
    map::ObjectHeader header = object.header;
    const bool keep = old != nullptr && old->typeName == object.typeName;
    std::size_t direct = 0;
    if (keep && !old->inventory.empty()) {
        // Only the items the old monster carried itself count: the rest
        // nest under those items, which keep their own counts.
        std::vector<map::ObjectNode> top;
        try {
            const std::vector<map::ObjectXfer> list = parsedRecords(*old);
            top = map::nestInventories(list, list.size());
        } catch (const std::exception&) {
            throw FormatError(unreadable);
        }
        if (top.size() != 1)
            throw FormatError(unreadable);
        direct = top.front().carried.size();
    }
    if (header.details)
        header.details->inventoryCount = static_cast<std::uint8_t>(direct);
    else if (direct > 0)
        throw FormatError("map editor: an object without header details can't carry items");
    out.record = storedOf(object, header, things);
    if (keep) {
        out.record.typeId = old->record.typeId;
        out.inventory = old->inventory;
    }
    return out;
}

GeneratorTemplate templateOfType(NewObjects& maker, std::string_view typeName) {
    return templateFromObject(maker.newObject(typeName, 0, 0), maker.things());
}

std::string typeNameOfCode(const MapDocument& doc, std::uint16_t code, const things::ThingDb& things) {
    if (code == 0)
        return {};
    return typeCodeName(doc, code, things);
}

std::uint16_t typeCodeOfName(const MapDocument& doc, std::string_view name, const things::ThingDb& things) {
    if (doc.objectToc)
        for (const map::ObjectTocEntry& e : doc.objectToc->entries)
            if (e.name == name && e.id >= 1 && e.id <= 0x7FFF && typeNameOfCode(doc, e.id, things) == name)
                return e.id;
    for (std::size_t i = 0; i < things.types.size(); ++i)
        if (things.types[i].name == name)
            return i + 0x8000u > 0xFFFFu ? 0 : static_cast<std::uint16_t>(0x8000u + i);
    return 0;
}

std::optional<MapDocument> templateDocument(const MapDocument& doc, const TemplateKey& key,
                                            const things::ThingDb& things) {
    const GeneratorTemplate* tmpl = templateAt(doc, key);
    if (tmpl == nullptr)
        return std::nullopt;
    std::optional<DocObject> monster = decodeTemplate(*tmpl, things);
    if (!monster)
        return std::nullopt;
    try {
        MapDocument scratch;
        scratch.objectToc = doc.objectToc;
        scratch.objectDataVersion = doc.objectDataVersion;
        monster->carrier = 0;
        monster->order = 0;
        scratch.objects.emplace(1, std::move(*monster));

        const std::vector<map::ObjectXfer> list = parsedRecords(*tmpl);
        const std::vector<map::ObjectNode> top = map::nestInventories(list, list.size());
        if (top.size() != 1)
            return std::nullopt;
        // Record position to the position of its carrier.
        std::vector<std::size_t> carrierOf(list.size(), 0);
        std::vector<const map::ObjectNode*> stack{&top.front()};
        while (!stack.empty()) {
            const map::ObjectNode* n = stack.back();
            stack.pop_back();
            for (const map::ObjectNode& c : n->carried) {
                carrierOf[c.index] = n->index;
                stack.push_back(&c);
            }
        }
        for (std::size_t k = 1; k < list.size(); ++k) {
            const map::ObjectRecord& stored = tmpl->inventory[k - 1];
            const std::string name = typeNameOfCode(doc, stored.typeId, things);
            if (name.empty())
                return std::nullopt;
            DocObject item = recordOf(name, list[k], requireType(things, name), stored);
            item.carrier = static_cast<std::uint32_t>(carrierOf[k] + 1);
            item.order = k;
            scratch.objects.emplace(static_cast<std::uint32_t>(k + 1), std::move(item));
        }
        scratch.nextObjectId = static_cast<std::uint32_t>(list.size() + 1);
        return scratch;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

GeneratorTemplate documentToTemplate(const MapDocument& doc, const MapDocument& scratch, const things::ThingDb& things,
                                     const GeneratorTemplate& old) {
    const std::vector<std::uint32_t> top = scratch.carriedBy(0);
    if (top.size() != 1)
        throw FormatError("map editor: a generator template is one monster");
    const DocObject& monster = scratch.objects.at(top.front());
    GeneratorTemplate out;
    out.typeName = monster.typeName;
    out.record = encodeTemplateRecord(scratch, things, top.front());
    out.record.typeId = old.typeName == monster.typeName ? old.record.typeId : 0;

    // The load depth first, as the map file nests it; each object once.
    std::unordered_set<std::uint32_t> seen{top.front()};
    std::vector<std::uint32_t> stack;
    const auto pushLoad = [&](std::uint32_t carrier) {
        const std::vector<std::uint32_t> load = scratch.carriedBy(carrier);
        for (auto it = load.rbegin(); it != load.rend(); ++it)
            if (!seen.contains(*it))
                stack.push_back(*it);
    };
    pushLoad(top.front());
    while (!stack.empty()) {
        const std::uint32_t id = stack.back();
        stack.pop_back();
        if (!seen.insert(id).second)
            continue;
        const DocObject& item = scratch.objects.at(id);
        map::ObjectRecord entry = encodeTemplateRecord(scratch, things, id);
        std::uint16_t code = 0;
        if (item.tocId != 0 && typeNameOfCode(doc, item.tocId, things) == item.typeName)
            code = item.tocId;
        else
            code = typeCodeOfName(doc, item.typeName, things);
        if (code == 0)
            throw FormatError("map editor: no type " + item.typeName);
        entry.typeId = code;
        out.inventory.push_back(std::move(entry));
        pushLoad(id);
    }
    return out;
}

Edit editTemplate(const MapDocument& doc, const TemplateKey& key, const Edit& inner, const things::ThingDb& things) {
    if (inner.empty())
        return {};
    const GeneratorTemplate* old = templateAt(doc, key);
    std::optional<MapDocument> scratch = templateDocument(doc, key, things);
    if (old == nullptr || !scratch)
        throw FormatError(unreadable);
    apply(*scratch, inner);
    GeneratorTemplate changed = documentToTemplate(doc, *scratch, things, *old);
    if (changed == *old)
        return {};
    DocObject generator = doc.objects.at(key.generator);
    std::get<map::xfer::MonsterGenerator>(generator.xfer).groups[key.group][key.index] = std::move(changed);
    ReplaceObjectsOp op;
    op.objects.push_back(ObjectEntry{key.generator, std::move(generator)});
    return makeEdit(inner.label + " (generator monster)", op);
}

} // namespace qor::mapedit
