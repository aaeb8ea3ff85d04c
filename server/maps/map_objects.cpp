// The objects of a map's ObjectData section placed into the world: ids,
// the store, the grid queue, inventories and the creatures' outfits.

#include "server/maps/map_records.h"
#include "server/world/object_prototypes.h"
#include "server/world/object_store.h"
#include "server/world/thing_setup.h"
#include "server/world/world.h"

#include "qor/core/format_error.h"
#include "qor/map/map_file.h"
#include "qor/map/object_data.h"
#include "qor/map/object_nesting.h"
#include "qor/map/object_toc.h"
#include "qor/map/object_xfer.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <unordered_map>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

// Ids above this have no network number, so no map extent may become one.
constexpr std::uint32_t largestMapId = 0x7FFF;

struct Placement {
    std::map<std::uint16_t, std::string> typeNames;
    // Each type number's name and thing type, looked up at its first object.
    struct Type {
        const std::string* name = nullptr;
        const qor::things::ThingType* type = nullptr;
    };
    std::unordered_map<std::uint16_t, Type> types;
    const qor::map::ObjectDataView* raw = nullptr;
    std::vector<qor::map::ObjectXfer> records;
    const qor::things::ThingDb* things = nullptr;
    const qor::things::ModifierDb* modifiers = nullptr;
    std::uint32_t gameFlags = 0;
    std::uint32_t frame = 0;
    bool editSession = false;
};

bool isStaticScenery(const qor::things::ThingType& type) {
    const std::uint32_t c = type.classBits();
    if (!(c & IMMOBILE) || (c & (VISIBLE_ENABLE | MISSILE)))
        return false;
    const std::uint32_t f = objectFlagsOf(type);
    return (f & NO_COLLIDE) && !(f & SHADOW);
}

std::uint32_t placeNode(World& world, Placement& ctx, const qor::map::ObjectNode& node, std::uint32_t holder,
                        bool create);

void walkCarried(World& world, Placement& ctx, const qor::map::ObjectNode& node) {
    for (const auto& child : node.carried)
        placeNode(world, ctx, child, 0, false);
}

std::uint32_t placeNode(World& world, Placement& ctx, const qor::map::ObjectNode& node, std::uint32_t holder,
                        bool create) {
    // Each record is placed once: the object takes it as its map links. Its
    // shared block comes from the objects' pool, as the object's node does,
    // not an allocation each.
    auto record = std::allocate_shared<const qor::map::ObjectXfer>(PooledAllocator<qor::map::ObjectXfer>{},
                                                                   std::move(ctx.records[node.index]));
    const std::uint16_t typeNumber = ctx.raw->records[node.index].typeId;
    static const std::string noName;
    auto [known, first] = ctx.types.try_emplace(typeNumber);
    if (first) {
        auto name = ctx.typeNames.find(typeNumber);
        known->second.name = name == ctx.typeNames.end() ? &noName : &name->second;
        known->second.type = ctx.things->find(*known->second.name);
    }
    const std::string& typeName = *known->second.name;
    const qor::things::ThingType* type = known->second.type;
    // Built where it will be stored, as a copy of its type's prototype:
    // filing the entry moves nothing.
    const ServerObject* prototype = typePrototype(world, *ctx.things, typeName, type);
    World::ObjectEntry entry = prototype ? World::looseEntry(*prototype) : World::looseEntry();
    ServerObject& object = entry.mapped();
    objectFromRecordFresh(object, std::move(record), typeName, type, world, *ctx.things, ctx.modifiers, ctx.gameFlags,
                          ctx.typeNames, ctx.frame, 0, prototype != nullptr);
    object.holderId = holder;
    if (holder == 0) {
        if (type && !(ctx.gameFlags & world_flag::StaticAsObjects) && isStaticScenery(*type)) {
            world.staticObjects.push_back({typeNumber, typeName, object.mapLinks});
            walkCarried(world, ctx, node);
            return 0;
        }
        if (object.flags & (ACTIVE | DESTROYED)) {
            walkCarried(world, ctx, node);
            return 0;
        }
    }
    if (!create) {
        walkCarried(world, ctx, node);
        return 0;
    }
    const std::uint32_t extent = object.id;
    const bool reserved =
        std::find(world.reservedIds.begin(), world.reservedIds.end(), extent) != world.reservedIds.end();
    if (extent == 0 || extent > largestMapId || world.objects.count(extent) || reserved) {
        // The object takes a fresh id and answers for its extent.
        object.id = world.newObjectId();
        if (extent != 0 && extent != object.id)
            world.setLinkId(object, extent);
    }
    if (holder == 0) {
        object.flags &= 0x35E9FEDBu;
        object.flags |= ACTIVE;
        object.timer = object.createdFrame = ctx.frame;
        if (object.classes & ELEVATOR)
            object.elevatorSince = ctx.frame;
        object.targetX = object.x;
        object.targetY = object.y;
        const bool arena = (ctx.gameFlags & world_flag::Arena) && !(ctx.gameFlags & world_flag::Quest);
        if (arena && !(object.classes & MISSILE) &&
            (typeName == "Gold" || (object.classes & (FOOD | INFO_BOOK | WAND | WEAPON | ARMOR))))
            object.flags |= NO_COLLIDE;
        if (!ctx.editSession)
            world.mapPlacedIds.push_back(object.id);
    }
    const std::uint32_t id = object.id;
    if (object.playerData)
        ++world.playerListRevision;
    if (object.sentryData)
        ++world.sentryListRevision;
    if (object.listedKindData)
        ++world.kindListRevision;
    ServerObject* slot = &world.storeEntry(std::move(entry));
    if (holder == 0) {
        world.newObjectIds.push_back(id);
        if (ctx.editSession && (slot->classes & (MONSTER | PLAYER)))
            world.noteWatchers(*slot);
    }
    std::vector<std::uint32_t> inventory;
    inventory.reserve(node.carried.size());
    for (const auto& child : node.carried)
        if (const std::uint32_t c = placeNode(world, ctx, child, id, true))
            inventory.insert(inventory.begin(), c);
    // Map nodes stay where they are while the carried objects go in.
    ServerObject& stored = *slot;
    stored.inventory = std::move(inventory);
    if (stored.monsterData) {
        if (type && type->lastField("XFER") == std::optional<std::string_view>("NPCXfer"))
            world.seams->item->equipAll(world, stored);
        const auto& spells = stored.monsterData->glyphSpells;
        if ((stored.subclasses & monster_subclass::BOMBER) && (spells[0] || spells[1] || spells[2])) {
            bool hasGlyph = false;
            for (std::uint32_t c : stored.inventory)
                if (auto it = world.objects.find(c);
                    it != world.objects.end() && atomName(it->second.typeAtom) == "Glyph")
                    hasGlyph = true;
            if (!hasGlyph)
                world.seams->creature->giveBomberGlyph(world, stored);
        }
    }
    return id;
}

// A record names what its object owns by script id; the links keep both
// ends as extents, which stay with the objects (and pass to whoever takes
// an extent over) while ids change. An owned script id that no record of
// the map carries has no extent and gives no link.
std::vector<std::pair<std::uint32_t, std::uint32_t>> ownerLinksOf(const std::vector<qor::map::ObjectXfer>& records) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> links;
    std::unordered_map<std::uint32_t, std::uint32_t> extentOf;
    for (const auto& r : records)
        if (r.header.scriptId != 0)
            extentOf.emplace(r.header.scriptId, r.header.extent);
    for (const auto& r : records) {
        if (!r.header.details)
            continue;
        for (std::uint32_t scriptId : r.header.details->ownedObjects)
            if (auto it = extentOf.find(scriptId); it != extentOf.end())
                links.emplace_back(r.header.extent, it->second);
    }
    return links;
}

} // namespace

std::vector<std::uint32_t> World::placeMapObjects(const qor::map::MapFile& map, const qor::things::ThingDb& things,
                                                  const qor::things::ModifierDb* modifiers, std::uint32_t gameFlags,
                                                  std::uint32_t atFrame, bool editSession) {
    Placement ctx;
    for (const auto& e : map.objectToc().entries)
        ctx.typeNames[e.id] = e.name;
    // The records are parsed from the section's own bytes, not copies.
    const qor::map::ObjectDataView raw = map.readSection("ObjectData", qor::map::viewObjectData);
    ctx.raw = &raw;
    ctx.things = &things;
    ctx.modifiers = modifiers;
    ctx.gameFlags = gameFlags;
    ctx.frame = atFrame;
    ctx.editSession = editSession;
    // Every record is decoded before the first is placed: a bad one places
    // nothing.
    std::vector<qor::map::ObjectXfer>& records = ctx.records;
    records.reserve(raw.records.size());
    for (std::size_t i = 0; i < raw.records.size(); ++i) {
        try {
            records.emplace_back(raw.records[i].data);
        } catch (qor::FormatError& e) {
            qor::map::addObjectContext(e, raw, i);
            throw;
        }
    }
    // Fresh ids start past every extent that can serve as an id; larger
    // extents get fresh ids themselves, so the counter never wraps.
    for (const auto& r : records)
        if (r.header.extent <= largestMapId && r.header.extent + 1 > nextObjectId)
            nextObjectId = r.header.extent + 1;
    // The id index (ids up to 0xFFFF) is grown once for the map's extents,
    // not an id at a time.
    reserveObjectIndex(std::min<std::size_t>(nextObjectId, largestMapId + 1));
    const auto nodes = qor::map::nestInventories(records, records.size());
    // Read before placing: each object takes its record over as it is placed.
    auto links = ownerLinksOf(records);
    std::vector<std::uint32_t> placed;
    for (const auto& node : nodes)
        if (const std::uint32_t id = placeNode(*this, ctx, node, 0, true))
            placed.push_back(id);
    ownerLinks.insert(ownerLinks.end(), links.begin(), links.end());
    return placed;
}

std::vector<std::uint32_t> World::placeSessionObjects(const qor::map::MapFile& map, const qor::things::ThingDb& things,
                                                      std::uint32_t atFrame) {
    std::vector<std::uint32_t> placed = placeMapObjects(map, things, modifierTable, flags, atFrame, true);
    for (std::uint32_t id : placed)
        if (const ServerObject* o = objectById(id); o && (o->classes & DOOR) && o->holderId == 0)
            noteDoorCell(*o);
    linkElevators(placed);
    linkTeleporters(placed);
    // Then with the lifts, shafts and pentagrams already in the world.
    pairObjects(placed);
    return placed;
}

void World::placeKeptObject(ServerObject object, bool queueForGrid) {
    if (objects.count(object.id))
        throw std::runtime_error("a kept thing's extent is taken by the new map's");
    if (object.id + 1 > nextObjectId && object.id < 0xFFFFFFFFu)
        nextObjectId = object.id + 1;
    registerExtent(object);
    const std::uint32_t id = object.id;
    if (object.playerData)
        ++playerListRevision;
    *objectSlot(id).first = std::move(object);
    if (queueForGrid)
        newObjectIds.push_back(id);
}

} // namespace qor::server
