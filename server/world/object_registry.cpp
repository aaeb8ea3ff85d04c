// The world's registry of objects by id, the links by which objects answer
// for map extents, id allocation, and the lookups of the map's waypoints,
// groups and polygons.

#include "server/world/world.h"

#include "qor/core/ascii_case.h"
#include "qor/tables/game_data.h"

#include <algorithm>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

bool isFree(const World& world, const ServerObject& o) {
    if (o.deleted || o.holderId != 0 || (o.classes & MISSILE) || o.unplaced)
        return false;
    if (o.createdFrame == world.frame &&
        std::find(world.newObjectIds.begin(), world.newObjectIds.end(), o.id) != world.newObjectIds.end())
        return false;
    return true;
}

// The part of an object's name a query without ':' is matched against: after
// its first ':', or the whole name.
std::string_view localPart(std::string_view name) {
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The whole name against a query with ':', its local part otherwise.
bool scriptNameMatches(std::string_view objectName, std::string_view query, bool queryHasColon) {
    return (queryHasColon ? objectName : localPart(objectName)) == query;
}

// Whether a named object answers a lookup by its name: one in play, or a
// destroyed one still lying active on the ground.
bool answersByName(const ServerObject& o) {
    return (!(o.flags & DESTROYED) && !o.deleted) || (o.holderId == 0 && (o.flags & ACTIVE));
}

// Lists id under name in id order, once; whether it was new there.
bool listName(std::vector<World::NameIndex::Entry>& entries, std::uint32_t id, const HandlerAtom* name) {
    auto at = std::lower_bound(entries.begin(), entries.end(), id,
                               [](const World::NameIndex::Entry& e, std::uint32_t v) { return e.id < v; });
    for (auto it = at; it != entries.end() && it->id == id; ++it)
        if (it->name == name)
            return false;
    entries.insert(at, {id, name});
    return true;
}

std::string_view cutAtNul(std::string_view s) {
    const auto nul = s.find('\0');
    return nul == std::string_view::npos ? s : s.substr(0, nul);
}

} // namespace

void World::reserveObjectIndex(std::size_t ids) {
    ids = std::min<std::size_t>(ids, 0x10000);
    if (objectIndex.size() < ids)
        objectIndex.resize(ids, nullptr);
    if (objectIndexBits.size() < (ids + 63) / 64)
        objectIndexBits.resize((ids + 63) / 64, 0);
}

void World::indexObject(ServerObject& object) {
    const std::uint32_t id = object.id;
    // An object that comes into the store with an owner (one taken back
    // from a trade, a stored entry made beforehand) stamps it afresh, so
    // the removal sweep looks for it when that owner goes.
    OwnerStamps::given(object.ownerId);
    // A wall cell names its door by id: an object taking an id may be the
    // door a wall ray meets there.
    noteDoorChange();
    // Its name, if it gets one, is read at the next lookup by name; a world
    // taking many objects between lookups builds its index again instead.
    if (nameIndex.built) {
        if (nameIndex.pending.size() < 4096)
            nameIndex.pending.push_back(id);
        else
            nameIndex.built = false;
    }
    if (id > 0xFFFF)
        return;
    reserveObjectIndex(std::size_t{id} + 1);
    objectIndex[id] = &object;
    objectIndexBits[id / 64] |= std::uint64_t{1} << (id % 64);
}

void World::unindexObject(std::uint32_t id) {
    noteDoorChange();
    if (id > 0xFFFF || id >= objectIndex.size())
        return;
    objectIndex[id] = nullptr;
    objectIndexBits[id / 64] &= ~(std::uint64_t{1} << (id % 64));
}

ServerObject* World::objectByMapId(std::uint32_t id) const {
    auto it = objects.find(id);
    if (it == objects.end() || (it->second.flags & DESTROYED))
        return nullptr;
    return const_cast<ServerObject*>(&it->second);
}

ServerObject* World::liveObject(std::uint32_t id) const {
    if (id == 0)
        return nullptr;
    ServerObject* answer = nullptr;
    if (ServerObject* own = objectById(id); own && own->linkId == id && isFree(*this, *own))
        answer = own;
    auto it = linkedIds.find(id);
    if (it == linkedIds.end())
        return answer;
    for (std::uint32_t linked : it->second) {
        ServerObject* o = objectById(linked);
        if (!o || o == answer || o->linkId != id || !isFree(*this, *o))
            continue;
        if (!answer || answer->createdFrame >= o->createdFrame)
            answer = o;
    }
    return answer;
}

ServerObject* World::objectByRef(std::uint32_t ref) const {
    if (ref == 0)
        return nullptr;
    if (ref & 0x8000)
        return liveObject(ref & 0x7FFF);
    return objectById(ref);
}

ServerObject* World::objectByPlainRef(std::uint32_t ref) const {
    if (ref == 0 || (ref & 0x8000))
        return nullptr;
    return objectById(ref);
}

// Scripts name objects by script id many times a frame; the cache keeps the
// answer of the last scan and is trusted only while that object still has
// the id and is present.
ServerObject* World::objectByScriptId(std::uint32_t scriptId) {
    auto usable = [scriptId](const ServerObject& o) {
        return o.scriptId == scriptId && !(o.flags & DESTROYED) && !o.deleted;
    };
    if (auto hit = scriptIdCache.find(scriptId); hit != scriptIdCache.end()) {
        ServerObject* o = objectById(hit->second);
        if (o != nullptr && usable(*o))
            return o;
        scriptIdCache.erase(hit);
    }
    for (auto& [id, o] : objects)
        if (usable(o)) {
            scriptIdCache[scriptId] = id;
            return &o;
        }
    return nullptr;
}

ServerObject* World::objectByName(std::string_view query) {
    if (query.empty())
        return nullptr;
    const bool colon = query.find(':') != std::string_view::npos;
    // Scripts name objects in their handlers, many times a frame in a
    // crowd: the named ones are looked up in the index rather than by a walk
    // of every object.
    NameIndex& index = nameIndex;
    if (!index.built || index.stale > 64 + index.listed) {
        index.whole.clear();
        index.local.clear();
        index.pending.clear();
        index.stale = 0;
        index.listed = 0;
        for (auto& [id, o] : objects)
            if (const std::string_view name = atomName(o.name); !name.empty()) {
                index.whole[std::string(name)].push_back({id, o.name});
                index.local[std::string(localPart(name))].push_back({id, o.name});
                ++index.listed;
            }
        index.built = true;
    } else if (!index.pending.empty()) {
        for (const std::uint32_t id : index.pending) {
            auto it = objects.find(id);
            if (it == objects.end())
                continue;
            if (const std::string_view name = atomName(it->second.name); !name.empty()) {
                if (listName(index.whole[std::string(name)], id, it->second.name))
                    ++index.listed;
                listName(index.local[std::string(localPart(name))], id, it->second.name);
            }
        }
        index.pending.clear();
    }
    const auto& names = colon ? index.whole : index.local;
    if (auto found = names.find(query); found != names.end()) {
        for (const NameIndex::Entry& e : found->second) {
            auto it = objects.find(e.id);
            if (it == objects.end() || it->second.name != e.name) {
                ++index.stale;
                continue;
            }
            if (answersByName(it->second))
                return &it->second;
        }
    }
    // Nothing listed answers: the walk of the store, which finds what a
    // name changed in place may have left out of the index.
    for (auto& [id, o] : objects) {
        const std::string_view name = atomName(o.name);
        if (name.empty() || !scriptNameMatches(name, query, colon))
            continue;
        if (answersByName(o)) {
            index.built = false;
            return &o;
        }
    }
    for (auto& record : mapObjectRecords) {
        if (!record.present || !record.object)
            continue;
        const std::string_view name = atomName(record.object->name);
        if (!name.empty() && scriptNameMatches(name, query, colon))
            return record.object.get();
    }
    return nullptr;
}

void World::registerLink(const ServerObject& object) {
    if (object.linkId != 0 && object.linkId != object.id)
        linkedIds[object.linkId].push_back(object.id);
}

void World::setLinkId(ServerObject& object, std::uint32_t linkId) {
    object.linkId = linkId;
    registerLink(object);
}

void World::pairObjects(const std::vector<std::uint32_t>& ids) {
    auto inBatch = [&](std::uint32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    auto eligible = [&](const ServerObject& o) {
        return !(o.flags & DESTROYED) && !o.deleted && o.holderId == 0 && !inBatch(o.id);
    };
    for (std::uint32_t id : ids) {
        auto it = objects.find(id);
        if (it == objects.end())
            continue;
        ServerObject& o = it->second;
        if ((o.classes & ELEVATOR) && o.partnerId == 0) {
            if (const std::uint32_t link = o.mapLink(); link != 0) {
                for (auto& [cid, c] : objects) {
                    if ((c.classes & ELEVATOR_SHAFT) && c.partnerId == 0 && eligible(c) && c.linkId == link) {
                        o.partnerId = c.id;
                        c.partnerId = o.id;
                        break;
                    }
                }
            }
        } else if ((o.classes & ELEVATOR_SHAFT) && !(o.classes & ELEVATOR) && o.partnerId == 0 && o.linkId != 0) {
            for (auto& [cid, c] : objects) {
                if ((c.classes & ELEVATOR) && c.partnerId == 0 && eligible(c) && c.mapLink() == o.linkId) {
                    o.partnerId = c.id;
                    c.partnerId = o.id;
                    break;
                }
            }
        }
        if ((o.classes & TRANSPORTER) && o.transporterData) {
            if (const std::uint32_t link = o.mapLink(); link != 0 && o.transporterData->target == 0) {
                for (auto& [cid, c] : objects) {
                    if ((c.classes & TRANSPORTER) && c.transporterData && eligible(c) && c.linkId == link) {
                        o.transporterData->target = c.id;
                        break;
                    }
                }
            }
            if (o.linkId != 0) {
                for (auto& [cid, c] : objects) {
                    if ((c.classes & TRANSPORTER) && c.transporterData && c.transporterData->target == 0 &&
                        eligible(c) && c.mapLink() == o.linkId)
                        c.transporterData->target = o.id;
                }
            }
        }
    }
}

void World::refreshReference(ServerObject& object) {
    if (object.referenceId == 0)
        return;
    std::uint32_t candidate = 0;
    if (auto it = objects.find(object.referenceId); it != objects.end()) {
        const ServerObject& ref = it->second;
        if (!ref.deleted && !(ref.flags & DESTROYED))
            return;
        candidate = ref.ownerId;
        if (candidate == 0) {
            object.referenceId = 0;
            return;
        }
    } else {
        const MapObjectRecord* found = nullptr;
        for (const auto& record : mapObjectRecords)
            if (record.id == static_cast<std::int32_t>(object.referenceId)) {
                found = &record;
                break;
            }
        if (!found || !found->object || found->object->ownerId == 0) {
            object.referenceId = 0;
            return;
        }
        candidate = found->object->ownerId;
    }
    auto it = objects.find(candidate);
    object.referenceId =
        (it != objects.end() && !it->second.deleted && !(it->second.flags & DESTROYED)) ? candidate : 0;
}

std::uint32_t World::newObjectId() {
    for (;;) {
        std::uint32_t candidate;
        if (nextObjectId <= 32767 || freeObjectIds.empty()) {
            candidate = nextObjectId++;
        } else {
            candidate = freeObjectIds.front();
            freeObjectIds.pop_front();
        }
        // An id that an object of the map already holds is passed over too:
        // handing it out would overwrite that object.
        if (std::find(reservedIds.begin(), reservedIds.end(), candidate) == reservedIds.end() &&
            objects.find(candidate) == objects.end() && tradeStore.find(candidate) == tradeStore.end())
            return candidate;
    }
}

std::vector<std::uint32_t> World::takeNewObjectIds() {
    std::vector<std::uint32_t> taken = std::move(newObjectIds);
    newObjectIds.clear();
    std::reverse(taken.begin(), taken.end());
    return taken;
}

void World::releaseObjectId(std::uint32_t id) {
    if (id >= 16384 && id <= 32767 && objects.find(id) == objects.end())
        freeObjectIds.push_back(id);
}

std::pair<ServerObject*, bool> World::objectSlot(std::uint32_t id) {
    auto [it, made] = objects.try_emplace(id);
    if (made)
        it->second.id = id;
    indexObject(it->second);
    return {&it->second, made};
}

World::ObjectEntry World::looseEntry() {
    ObjectStore scratch;
    scratch.try_emplace(0);
    return scratch.extract(scratch.begin());
}

World::ObjectEntry World::looseEntry(const ServerObject& copyOf) {
    ObjectStore scratch;
    scratch.try_emplace(0, copyOf);
    return scratch.extract(scratch.begin());
}

ServerObject& World::storeEntry(ObjectEntry entry) {
    const std::uint32_t id = entry.mapped().id;
    entry.key() = id;
    // Map objects mostly come in rising id order: the last place is tried first.
    auto it = objects.insert(objects.end(), std::move(entry));
    if (!entry.empty()) // the id was taken: the entry stayed with us
        it->second = std::move(entry.mapped());
    indexObject(it->second);
    return it->second;
}

void World::eraseObject(std::uint32_t id) {
    auto it = objects.find(id);
    if (it == objects.end())
        return;
    if (it->second.playerData)
        ++playerListRevision;
    if (it->second.sentryData)
        ++sentryListRevision;
    if (it->second.listedKindData)
        ++kindListRevision;
    objectGrid.releaseEntry(it->second);
    unindexObject(id);
    objects.erase(it);
}

const Waypoint* World::waypointById(std::uint32_t id) const {
    for (const auto& w : waypoints)
        if (w.id == id)
            return &w;
    return nullptr;
}

const Waypoint* World::waypointByName(std::string_view name) const {
    for (const auto& w : waypoints)
        if (nameMatches(w.name, name))
            return &w;
    return nullptr;
}

const ObjectGroup* World::groupById(std::uint32_t id) const {
    for (auto it = groups.rbegin(); it != groups.rend(); ++it)
        if (it->id == id)
            return &*it;
    return nullptr;
}

std::optional<std::uint8_t> World::groupKind(const ObjectGroup& group) const {
    const ObjectGroup* g = &group;
    for (std::size_t steps = 0; g->kind == 3; ++steps) {
        if (steps >= groups.size() || g->members.empty())
            return std::nullopt;
        g = groupById(g->members.front());
        if (!g)
            return std::nullopt;
    }
    return g->kind;
}

const ObjectGroup* World::groupByName(std::string_view name, std::uint8_t kind) const {
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
        const auto k = groupKind(*it);
        if (k && *k == kind && nameMatches(it->name, name))
            return &*it;
    }
    return nullptr;
}

bool nameMatches(std::string_view a, std::string_view b) {
    a = cutAtNul(a);
    b = cutAtNul(b);
    const auto ca = a.find(':'), cb = b.find(':');
    std::string_view localA = a, localB = b;
    if (ca != std::string_view::npos)
        localA = a.substr(ca + 1);
    if (cb != std::string_view::npos)
        localB = b.substr(cb + 1);
    if (ca != std::string_view::npos && cb != std::string_view::npos) {
        const std::string_view mapA = a.substr(0, ca), mapB = b.substr(0, cb);
        if (mapA.size() != mapB.size())
            return false;
        for (std::size_t i = 0; i < mapA.size(); ++i)
            if (qor::asciiLower(static_cast<unsigned char>(mapA[i])) !=
                qor::asciiLower(static_cast<unsigned char>(mapB[i])))
                return false;
    }
    return localA == localB;
}

std::uint32_t World::polygonAt(std::int32_t x, std::int32_t y, std::uint32_t hint, bool scriptedOnly) {
    const bool useHint = hint != 0 && hint != 0xDEADFACE && hint <= polygons.size();
    if (useHint && pointInPolygon(polygons[hint - 1], x, y, scriptedOnly))
        return hint;
    for (std::uint32_t n = 1; n <= polygons.size(); ++n) {
        if (useHint && n == hint)
            continue;
        // The bounding box first, as pointInPolygon does, without the call
        // for the many polygons far off (it turns its ray only past this test).
        const MapPolygon& polygon = polygons[n - 1];
        if (x < polygon.minX || x > polygon.maxX || y < polygon.minY || y > polygon.maxY)
            continue;
        if (pointInPolygon(polygon, x, y, scriptedOnly))
            return n;
    }
    return 0;
}

bool World::pointInPolygon(const MapPolygon& polygon, std::int32_t x, std::int32_t y, bool scriptedOnly) {
    if (scriptedOnly && polygon.enterHandler.empty() && polygon.exitHandler.empty())
        return false;
    if (x < polygon.minX || x > polygon.maxX || y < polygon.minY || y > polygon.maxY || polygon.points.empty())
        return false;
    const std::uint32_t t = polygonRayTurn++;
    const std::int64_t rx = (t & 2) ? 5888 : 0;
    const std::int64_t ry = ((t + 1) & 2) ? 5888 : 0;
    const std::int64_t px = x, py = y;
    int crossings = 0;
    const std::size_t n = polygon.points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto& p = polygon.points[i];
        const auto& q = polygon.points[(i + 1) % n];
        const std::int64_t ax = p.x, ay = p.y, bx = q.x, by = q.y;
        // Boxes of the edge and of the ray must overlap (inclusive).
        if (std::max(ax, bx) < std::min(px, rx) || std::min(ax, bx) > std::max(px, rx) ||
            std::max(ay, by) < std::min(py, ry) || std::min(ay, by) > std::max(py, ry))
            continue;
        // Segment (p, q) against the ray (P, R), touches at the ends counting.
        const std::int64_t dx1 = bx - ax, dy1 = by - ay, dx2 = rx - px, dy2 = ry - py;
        const std::int64_t den = dx1 * dy2 - dy1 * dx2;
        if (den == 0)
            continue;
        const std::int64_t sNum = (px - ax) * dy2 - (py - ay) * dx2; // along the edge
        const std::int64_t tNum = (px - ax) * dy1 - (py - ay) * dx1; // along the ray
        auto within = [&](std::int64_t num) { return den > 0 ? (num >= 0 && num <= den) : (num <= 0 && num >= den); };
        if (within(sNum) && within(tNum))
            ++crossings;
    }
    return (crossings & 1) != 0;
}

float World::gameNumber(std::string_view name, std::uint64_t index) const {
    return qor::things::gameNumber(gameData, name, flags, index);
}

} // namespace qor::server
