// The frame around the kind records of a save: types and their places in the
// table of contents, object headers, which objects are written, in which
// order, and how carried objects nest behind their holder.

#include "server/maps/object_sections.h"

#include "server/world/map_state.h"
#include "server/world/object_prototypes.h"
#include "server/world/server_object.h"
#include "server/world/thing_setup.h"
#include "server/world/world.h"

#include "qor/map/object_nesting.h"
#include "qor/map/object_xfer.h"
#include "qor/map/xfer_registry.h"
#include "qor/things/draw_data.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

constexpr std::uint32_t chakramSubclass = 0x40;
// The flags a kept scenery record's details replace in its type's flags.
constexpr std::uint32_t keptTypeFlags = 0xEEBF7E9D;
// Only ids below this can be map extents placed by the map's records.
constexpr std::uint32_t largestPlacedId = 0x3FFF;

bool hasShownImage(const qor::things::ThingType& type) {
    if (!type.draw)
        return false;
    try {
        const qor::things::DrawData draw(*type.draw);
        const auto first = draw.firstImage();
        return first && (first->index != -1 || !first->name.empty());
    } catch (const std::exception&) {
        return false;
    }
}

std::string describe(const ServerObject& object) {
    return "object " + std::to_string(object.id) + " (" + std::string(atomName(object.typeAtom)) + ")";
}

} // namespace

std::uint16_t xferSaveVersion(std::string_view kind) {
    struct Row {
        std::string_view kind;
        std::uint16_t version;
    };
    static constexpr Row rows[] = {
        {"TriggerXfer", 61},      {"ElevatorXfer", 61}, {"SentryXfer", 61},  {"AbilityRewardXfer", 61},
        {"WeaponXfer", 64},       {"ArmorXfer", 62},    {"ObeliskXfer", 61}, {"ToxicCloudXfer", 61},
        {"RewardMarkerXfer", 63}, {"MonsterXfer", 64},  {"NPCXfer", 62},     {"MonsterGeneratorXfer", 63},
    };
    for (const Row& row : rows)
        if (row.kind == kind)
            return row.version;
    return 60;
}

std::string_view textUpToNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

std::uint32_t linkOrPartner(const qor::map::ObjectXfer* record, const ServerObject& object) {
    if (record && record->data.size() >= 4) {
        std::uint32_t word = 0;
        std::memcpy(&word, record->data.data(), 4); // the tree is little-endian only
        return word;
    }
    return object.partnerId;
}

ObjectSaver::ObjectSaver(World& w, const qor::things::ThingDb& db, const qor::things::ModifierDb* mods,
                         std::uint32_t frameNow)
    : world(w), things(db), modifiers(mods), now(frameNow) {
    typeInfos.resize(things.types.size() + 1);
    tocIndex.assign(things.types.size() + 1, 0);
    for (std::size_t i = 0; i < world.mapPlacedIds.size(); ++i)
        mapOrder.emplace(world.mapPlacedIds[i], static_cast<std::uint32_t>(i));
    for (const auto& [id, object] : world.objects)
        if (object.ownerId != 0 && object.ownerId != id)
            owned[object.ownerId].push_back(&object);
    for (auto& [owner, list] : owned)
        std::stable_sort(list.begin(), list.end(),
                         [](const ServerObject* a, const ServerObject* b) { return a->ownerSeq < b->ownerSeq; });
}

const ObjectSaver::TypeInfo* ObjectSaver::typeInfo(std::uint16_t typeId) {
    if (typeId == 0 || typeId >= typeInfos.size())
        return nullptr;
    auto& slot = typeInfos[typeId];
    if (!slot) {
        const qor::things::ThingType& type = things.types[typeId - 1u];
        TypeInfo info;
        info.type = &type;
        info.xferKind = std::string(type.lastField("XFER").value_or("DefaultXfer"));
        info.classes = type.classBits();
        info.subclasses = type.subclassBits();
        info.flags = typeDefaultFlags(type);
        info.hasImage = hasShownImage(type);
        slot = std::move(info);
    }
    return &*slot;
}

std::uint16_t ObjectSaver::typeIdOf(std::string_view name) const {
    const qor::things::ThingType* type = things.find(name);
    if (!type)
        return 0;
    return static_cast<std::uint16_t>(type - things.types.data() + 1);
}

void ObjectSaver::givePlace(std::uint16_t typeId) {
    if (typeId == 0 || typeId >= tocIndex.size() || tocIndex[typeId] != 0)
        return;
    tocIndex[typeId] = ++tocCount;
}

ServerObject* ObjectSaver::worldObject(const ServerObject& object) const {
    auto it = world.objects.find(object.id);
    return (it != world.objects.end() && &it->second == &object) ? &it->second : nullptr;
}

std::uint32_t ObjectSaver::scriptIdOf(std::uint32_t id) const {
    if (id == 0)
        return 0;
    auto it = world.objects.find(id);
    return it == world.objects.end() ? 0 : it->second.scriptId;
}

qor::map::ScriptHandler ObjectSaver::handlerOf(const ScriptHandlerSlot& slot) const {
    qor::map::ScriptHandler h;
    h.version = 1;
    h.flags = slot.argument;
    const std::string_view name = atomName(slot.atom);
    if (!name.empty() && world.seams->script->scriptHasFunction(world, name))
        h.name = std::string(name);
    return h;
}

qor::map::ScriptHandler ObjectSaver::handlerOf(const qor::map::ScriptHandler& stored) const {
    qor::map::ScriptHandler h = stored;
    if (!h.name.empty() && !world.seams->script->scriptHasFunction(world, h.name))
        h.name.clear();
    return h;
}

qor::map::ObjectHeader ObjectSaver::headerOf(const ServerObject& object, std::uint8_t inventoryCount) {
    qor::map::ObjectHeader h;
    h.version = savedHeaderVersion;
    h.extent = object.linkId;
    h.scriptId = object.scriptId;
    h.x = object.x;
    h.y = object.y;
    std::uint32_t f = object.flags;
    if (object.decayFrame != 0)
        f |= TRANSIENT;
    std::vector<std::uint32_t> ownedIds;
    if (worldObject(object))
        if (auto it = owned.find(object.id); it != owned.end())
            for (const ServerObject* o : it->second) {
                if (o->destroyed() || o->deleted == 1)
                    continue;
                const TypeInfo* info = typeInfo(o->typeId);
                if (!info || !info->hasImage)
                    continue;
                ownedIds.push_back(o->scriptId);
            }
    qor::map::ScriptHandler pickup = handlerOf(object.pickupHandler);
    const TypeInfo* info = typeInfo(object.typeId);
    const std::string_view name = atomName(object.name);
    const bool plain = inventoryCount == 0 && name.empty() && ownedIds.empty() && object.team == 0 &&
                       (!info || ((f ^ info->flags) & savedFlagsMask) == 0) &&
                       (object.stateBits & savedStatusMask) == 0 && pickup.name.empty();
    if (plain)
        return h;
    h.detailsFlag = 0xFF;
    qor::map::ObjectDetails& d = h.details.emplace();
    d.flags = f & savedFlagsMask;
    d.scriptName = std::string(name.substr(0, 255));
    d.team = object.team;
    d.inventoryCount = inventoryCount;
    d.ownedObjects = std::move(ownedIds);
    d.xStatus = object.stateBits & savedStatusMask;
    d.onPickup = std::move(pickup);
    d.decay = (object.decayFrame != 0 ? object.decayFrame : object.timer) - now;
    return h;
}

std::vector<std::uint8_t> ObjectSaver::recordOf(const ServerObject& object, std::uint8_t inventoryCount) {
    const TypeInfo* info = typeInfo(object.typeId);
    if (!info)
        throw std::runtime_error("object save: a thing of no known type");
    qor::map::ObjectXfer record;
    record.version = xferSaveVersion(info->xferKind);
    record.header = headerOf(object, inventoryCount);
    const qor::map::XferRecord kind = xferOf(object, *info, object.mapLinks.get());
    record.data = qor::map::writeXfer(kind, record.version, {info->classes, info->subclasses}, record.headerSize());
    return record.bytes();
}

bool ObjectSaver::writable(const ServerObject& object) const {
    if (object.destroyed() || object.deleted != 0)
        return false;
    return object.typeId < tocIndex.size() && tocIndex[object.typeId] != 0;
}

std::vector<const ServerObject*> ObjectSaver::carriedOf(const ServerObject& object) const {
    std::vector<const ServerObject*> list;
    for (std::uint32_t id : object.inventory)
        if (auto it = world.objects.find(id); it != world.objects.end() && writable(it->second))
            list.push_back(&it->second);
    return list;
}

bool ObjectSaver::appendRecords(const ServerObject& object, std::vector<qor::map::ObjectRecord>& out,
                                const std::vector<const ServerObject*>* carried) {
    if (object.destroyed() || object.deleted != 0)
        return true;
    if (object.typeId >= tocIndex.size() || tocIndex[object.typeId] == 0)
        return false;
    // Inventories form a tree; should one ever hold itself, the save stops
    // at the depth a map's records may nest.
    if (nesting_ >= static_cast<int>(qor::map::maxInventoryDepth)) {
        leftOut.push_back(describe(object) + ": carried too deep");
        return false;
    }
    struct Deeper {
        int& n;
        explicit Deeper(int& depth) : n(depth) { ++n; }
        ~Deeper() { --n; }
        Deeper(const Deeper&) = delete;
        Deeper& operator=(const Deeper&) = delete;
    } deeper(nesting_);
    std::vector<const ServerObject*> list;
    if (carried) {
        for (const ServerObject* c : *carried)
            if (c && writable(*c))
                list.push_back(c);
    } else {
        list = carriedOf(object);
    }
    // What it carries is written first into a list of its own: a carried
    // object that cannot be written is then not counted in the holder's
    // inventory count, which would otherwise take in the next object's record.
    std::vector<qor::map::ObjectRecord> inner;
    std::size_t count = 0;
    for (const ServerObject* c : list) {
        if (count == 255) {
            leftOut.push_back(describe(*c) + ": its holder carries more than a record can count");
            continue;
        }
        if (appendRecords(*c, inner))
            ++count;
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes = recordOf(object, static_cast<std::uint8_t>(count));
    } catch (const std::exception& e) {
        leftOut.push_back(describe(object) + ": " + e.what());
        return false;
    }
    qor::map::ObjectRecord entry;
    entry.typeId = tocIndex[object.typeId];
    entry.size = static_cast<std::uint32_t>(bytes.size());
    entry.data = std::move(bytes);
    out.push_back(std::move(entry));
    out.insert(out.end(), std::make_move_iterator(inner.begin()), std::make_move_iterator(inner.end()));
    return true;
}

bool ObjectSaver::saveOrderBefore(const ServerObject& a, const ServerObject& b) const {
    const bool aFirst = atomName(a.typeAtom) == "SaveGameLocation";
    const bool bFirst = atomName(b.typeAtom) == "SaveGameLocation";
    if (aFirst != bFirst)
        return aFirst;
    if (a.createdFrame != b.createdFrame)
        return a.createdFrame > b.createdFrame;
    auto key = [this](const ServerObject& o, bool& placed) {
        if (o.id <= largestPlacedId)
            if (auto it = mapOrder.find(o.id); it != mapOrder.end()) {
                placed = true;
                return it->second;
            }
        placed = false;
        return o.id;
    };
    bool aPlaced = false, bPlaced = false;
    const std::uint32_t ka = key(a, aPlaced);
    const std::uint32_t kb = key(b, bPlaced);
    if (aPlaced != bPlaced)
        return !aPlaced;
    return ka < kb;
}

qor::map::ObjectRecord ObjectSaver::staticRecordEntry(const StaticObject& entry) {
    ++world.nextScriptId;
    const std::uint16_t typeId = typeIdOf(entry.typeName);
    const TypeInfo* info = typeInfo(typeId);
    if (!info || !entry.record)
        throw std::runtime_error("object save: a thing of no known type");
    std::unique_ptr<ServerObject> temp = makeDetachedObject(world, things, entry.typeName);
    const qor::map::ObjectHeader& stored = entry.record->header;
    temp->typeId = typeId;
    temp->id = temp->scriptId = temp->linkId = stored.extent;
    temp->x = std::trunc(stored.x) + 0.5f;
    temp->y = std::trunc(stored.y) + 0.5f;
    temp->stateBits = 0;
    temp->flags = info->flags;
    if (stored.details) {
        temp->flags = (info->flags & keptTypeFlags) | stored.details->flags;
        temp->stateBits = stored.details->xStatus;
    }
    temp->decayFrame = temp->timer = 0;
    temp->mapLinks = nullptr;
    qor::map::ObjectXfer record;
    record.version = xferSaveVersion(info->xferKind);
    record.header = headerOf(*temp, 0);
    record.header.extent = stored.extent;
    const bool light = info->xferKind == "InvisibleLightXfer";
    const qor::map::XferRecord kind = xferOf(*temp, *info, light ? entry.record.get() : nullptr);
    record.data = qor::map::writeXfer(kind, record.version, {info->classes, info->subclasses}, record.headerSize());
    qor::map::ObjectRecord out;
    out.typeId = tocIndex[typeId];
    out.data = record.bytes();
    out.size = static_cast<std::uint32_t>(out.data.size());
    return out;
}

namespace {

// Places for the types of what an object carries: the first level in
// inventory order, then what each of those carries, so that every object
// the save writes has a place (the first level comes first, as in stock saves).
void placeCarriedTypes(ObjectSaver& saver, const ServerObject& object, std::size_t depth) {
    if (depth > qor::map::maxInventoryDepth)
        return;
    std::vector<const ServerObject*> carried;
    for (std::uint32_t id : object.inventory)
        if (auto it = saver.world.objects.find(id); it != saver.world.objects.end()) {
            saver.givePlace(it->second.typeId);
            carried.push_back(&it->second);
        }
    for (const ServerObject* c : carried)
        placeCarriedTypes(saver, *c, depth + 1);
}

bool isChakram(const ServerObject& o) {
    return (o.classes & WEAPON) && (o.subclasses & chakramSubclass);
}

} // namespace

ObjectSections objectSections(World& world, const qor::things::ThingDb& things,
                              const qor::things::ModifierDb* modifiers, std::uint32_t now) {
    ObjectSaver saver(world, things, modifiers, now);
    std::vector<ServerObject*> ground, flying;
    for (auto& [id, object] : world.objects)
        if (object.holderId == 0)
            (object.classes & MISSILE ? flying : ground).push_back(&object);
    auto before = [&saver](const ServerObject* a, const ServerObject* b) { return saver.saveOrderBefore(*a, *b); };
    std::stable_sort(ground.begin(), ground.end(), before);
    std::stable_sort(flying.begin(), flying.end(), before);

    std::vector<const StaticObject*> statics;
    if (!(world.flags & world_flag::StaticAsObjects))
        for (auto it = world.staticObjects.rbegin(); it != world.staticObjects.rend(); ++it) {
            const ObjectSaver::TypeInfo* info = saver.typeInfo(saver.typeIdOf(it->typeName));
            if (it->record && info && info->hasImage)
                statics.push_back(&*it);
        }

    for (const ServerObject* g : ground) {
        saver.givePlace(g->typeId);
        placeCarriedTypes(saver, *g, 0);
        if ((g->classes & MONSTERGENERATOR) && g->generatorData)
            for (const auto& group : g->generatorData->templates)
                for (const auto& tpl : group) {
                    if (tpl.creature)
                        saver.givePlace(tpl.creature->typeId);
                    for (const auto& c : tpl.carried)
                        if (c)
                            saver.givePlace(c->typeId);
                }
    }
    for (const ServerObject* f : flying) {
        saver.givePlace(f->typeId);
        // A chakram in flight is saved as the weapon it carries.
        if (isChakram(*f) && !f->inventory.empty())
            if (const ServerObject* weapon = world.objectById(f->inventory.front())) {
                saver.givePlace(weapon->typeId);
                placeCarriedTypes(saver, *weapon, 0);
            }
    }
    for (const StaticObject* s : statics)
        saver.givePlace(saver.typeIdOf(s->typeName));

    ObjectSections out;
    for (std::size_t id = 1; id < saver.tocIndex.size(); ++id)
        if (saver.tocIndex[id] != 0)
            out.toc.entries.push_back({saver.tocIndex[id], things.types[id - 1].name});

    auto& records = out.data.records;
    for (const ServerObject* g : ground)
        if (const ObjectSaver::TypeInfo* info = saver.typeInfo(g->typeId); info && info->hasImage)
            saver.appendRecords(*g, records);
    for (ServerObject* f : flying) {
        if (isChakram(*f)) {
            if (f->inventory.empty())
                continue;
            if (ServerObject* weapon = world.objectById(f->inventory.front())) {
                weapon->x = f->x;
                weapon->y = f->y;
                saver.appendRecords(*weapon, records);
            }
            continue;
        }
        if (const ObjectSaver::TypeInfo* info = saver.typeInfo(f->typeId); info && info->hasImage)
            saver.appendRecords(*f, records);
    }
    for (const StaticObject* s : statics) {
        try {
            records.push_back(saver.staticRecordEntry(*s));
        } catch (const std::exception& e) {
            saver.leftOut.push_back("kept record " + std::to_string(s->record->header.extent) + " (" + s->typeName +
                                    "): " + e.what());
        }
    }
    out.leftOut = std::move(saver.leftOut);
    return out;
}

std::vector<std::uint8_t> objectRecordOf(World& world, const qor::things::ThingDb& things,
                                         const qor::things::ModifierDb* modifiers, std::uint32_t now,
                                         ServerObject& object) {
    ObjectSaver saver(world, things, modifiers, now);
    std::size_t count = 0;
    for (std::uint32_t id : object.inventory)
        count += world.objects.count(id);
    return saver.recordOf(object, static_cast<std::uint8_t>(std::min<std::size_t>(count, 255)));
}

} // namespace qor::server
