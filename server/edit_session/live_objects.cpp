// Committed object edits in the running game: made, moved, remade or removed
// at once, with the script ids the map's script may hold kept where the
// records allow.

#include "server/edit_session/director.h"

#include "mapedit/differences/document_differences.h"
#include "mapedit/document/object_sections.h"
#include "qor/map/object_xfer.h"
#include "server/world/handler_atom.h"
#include "server/world/thing_setup.h"
#include "server/world/world.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qor::server {

using mapedit::SessionKind;
using namespace object_flag;

namespace {

constexpr int carryDepthLimit = 64;

bool gone(const ServerObject* o) {
    return !o || o->deleted || (o->flags & DESTROYED);
}

bool busy(const ServerObject& o) {
    return (o.flags & DEAD) || o.holderId != 0;
}

// The script id the map record an object was made from gives it; 0 none.
std::uint32_t recordScriptId(const ServerObject& o) {
    return o.mapLinks ? o.mapLinks->header.scriptId : 0;
}

std::string nameOf(const ServerObject& o) {
    return std::string(atomName(o.name));
}

void walkContents(const World& world, const ServerObject& holder, int depth,
                  const std::function<void(const ServerObject&)>& visit) {
    if (depth > carryDepthLimit)
        return;
    for (const std::uint32_t id : holder.inventory)
        if (const ServerObject* o = world.objectById(id)) {
            visit(*o);
            walkContents(world, *o, depth + 1, visit);
        }
}

// The carried objects of a document by carrier, each list by order key and
// id: one pass for a whole update rather than one a carrier.
using Contents = std::map<std::uint32_t, std::vector<std::pair<std::uint64_t, std::uint32_t>>>;

Contents contentsOf(const mapedit::MapDocument& doc) {
    Contents out;
    for (const auto& [id, o] : doc.objects)
        if (o.carrier != 0)
            out[o.carrier].emplace_back(o.order, id);
    for (auto& [carrier, list] : out)
        std::sort(list.begin(), list.end());
    return out;
}

// Copies an object and all it carries from one document into another; a
// chain deeper than the carry limit can't be written.
void copyWithContents(const mapedit::MapDocument& from, const Contents& contents, mapedit::MapDocument& to,
                      std::uint32_t id, int depth) {
    if (depth > carryDepthLimit)
        throw std::runtime_error("objects carried more than 64 deep");
    to.objects.emplace(id, from.objects.at(id));
    if (const auto it = contents.find(id); it != contents.end())
        for (const auto& [order, child] : it->second)
            copyWithContents(from, contents, to, child, depth + 1);
}

// The map file the world places an object from: the two object sections
// alone, written as the document writer writes them; the other sections,
// empty here, would cost their writing and their checks for each object.
map::MapFile objectSections(const mapedit::MapDocument& doc, const things::ThingDb& things) {
    const mapedit::ObjectSections objects = mapedit::objectRecords(doc, things);
    map::MapFile out;
    out.magic = doc.magic;
    out.crc = 0;
    out.sections.push_back({"ObjectTOC", map::writeObjectToc(objects.toc), 0});
    out.sections.push_back({"ObjectData", map::writeObjectData(objects.data), 0});
    return out;
}

} // namespace

// Made on first use and kept for the rest of one update: the index of the
// working copy's contents, and the document an object and what it carries
// are copied into to be written.
struct EditSessionDirector::LivePlacement {
    std::optional<Contents> contents;
    std::optional<mapedit::MapDocument> one;
};

std::vector<std::pair<std::string, std::uint32_t>> contentScriptIds(const World& world, const ServerObject& object) {
    std::vector<std::pair<std::string, std::uint32_t>> out;
    walkContents(world, object, 0, [&](const ServerObject& o) { out.emplace_back(nameOf(o), o.scriptId); });
    return out;
}

bool sameObject(const mapedit::MapDocument& a, const mapedit::MapDocument& b, std::uint32_t id, int depth) {
    const auto ia = a.objects.find(id), ib = b.objects.find(id);
    if (ia == a.objects.end() || ib == b.objects.end())
        return ia == a.objects.end() && ib == b.objects.end();
    if (!(ia->second == ib->second))
        return false;
    const auto carriedA = a.carriedBy(id);
    if (carriedA != b.carriedBy(id))
        return false;
    if (carriedA.empty())
        return true;
    if (depth > carryDepthLimit)
        return false;
    for (const std::uint32_t child : carriedA)
        if (!sameObject(a, b, child, depth + 1))
            return false;
    return true;
}

void removeLiveObject(World& world, const mapedit::MapDocument& base, ServerObject& object) {
    walkContents(world, object, 0, [&](const ServerObject& o) {
        if (!o.deleted)
            world.deleteObject(*world.objectById(o.id));
    });
    if ((object.classes & object_class::DOOR) && object.holderId == 0)
        if (const auto cell = world.doorCell(object.id)) {
            const auto [x, y] = *cell;
            const bool onGrid = x >= 0 && x <= 255 && y >= 0 && y <= 255;
            const bool baseWall =
                onGrid &&
                base.wallAt(mapedit::Cell{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)}).has_value();
            world.clearDoorCell(x, y, baseWall);
        }
    // Every member's map loses it with the edit itself.
    world.quietRemovals.push_back(object.id);
    world.deleteObject(object);
}

void EditSessionDirector::setProblem(SessionHost& host, std::uint32_t id, const std::string& text) {
    if (text.empty()) {
        if (problems_.erase(id))
            broadcast(host, SessionKind::Problem, mapedit::encodeSessionProblem({id, false, {}}));
        return;
    }
    auto it = problems_.find(id);
    if (it != problems_.end() && it->second.text == text)
        return;
    problems_[id] = Problem{text};
    broadcast(host, SessionKind::Problem, mapedit::encodeSessionProblem({id, true, text}));
    logLine("session problem: " + text);
}

bool EditSessionDirector::makeLive(SessionHost& host, std::uint32_t id, LivePlacement& placement) {
    const auto it = working_.objects.find(id);
    if (it == working_.objects.end() || it->second.carrier != 0)
        return false;
    World* world = host.world();
    const things::ThingType* type = things_.find(it->second.typeName);
    if (!world || !type || isStaticScenery(*type)) {
        remakeWaits_.insert(id);
        return false;
    }
    std::vector<std::uint32_t> placed;
    try {
        if (!placement.contents)
            placement.contents = contentsOf(working_);
        if (!placement.one)
            placement.one.emplace();
        mapedit::MapDocument& one = *placement.one;
        one.objects.clear();
        copyWithContents(working_, *placement.contents, one, id, 0);
        one.nextObjectId = working_.nextObjectId;
        placed = world->placeSessionObjects(objectSections(one, things_), things_, host.worldFrame());
    } catch (const std::exception& e) {
        // Once per object: a retry that fails the same way says nothing new.
        if (liveFailuresLogged_.insert(id).second)
            logLine(std::string("an object couldn't go live: ") + e.what());
        remakeWaits_.insert(id);
        return false;
    }
    if (placed.empty()) {
        remakeWaits_.insert(id);
        return false;
    }
    objectMap_[id] = placed.front();
    remakeWaits_.erase(id);
    liveFailuresLogged_.erase(id);
    return true;
}

void EditSessionDirector::restoreScriptIds(SessionHost& host, std::uint32_t id, std::uint32_t old,
                                           const std::vector<std::pair<std::string, std::uint32_t>>& saved) {
    World* world = host.world();
    const auto mapped = objectMap_.find(id);
    if (!world || mapped == objectMap_.end())
        return;
    ServerObject* object = world->objectById(mapped->second);
    if (!object)
        return;
    const std::string name = nameOf(*object);
    const std::string who = name + " (object " + std::to_string(id) + ")";
    if (old != 0) {
        const std::uint32_t record = recordScriptId(*object);
        if (record != 0 && record != old) {
            object->scriptId = record;
            setProblem(host, id,
                       who + " now has script id " + std::to_string(record) +
                           " (its record's): scripts holding its old id " + std::to_string(old) + " find nothing");
        } else {
            object->scriptId = old;
            setProblem(host, id, {});
        }
    }
    std::size_t n = 0;
    walkContents(*world, *object, 0, [&](const ServerObject& o) {
        const std::size_t index = n++;
        if (index >= saved.size() || saved[index].first != nameOf(o) || saved[index].second == 0 ||
            recordScriptId(o) != 0)
            return;
        world->objectById(o.id)->scriptId = saved[index].second;
    });
    if (object->scriptId == 0)
        return;
    for (const auto& [otherId, other] : world->objects)
        if (otherId != object->id && !other.deleted && !(other.flags & DESTROYED) &&
            other.scriptId == object->scriptId) {
            setProblem(host, id,
                       who + " shares script id " + std::to_string(object->scriptId) + " with " + nameOf(other) +
                           ": a script holding it may find either");
            break;
        }
}

void EditSessionDirector::dropLive(SessionHost& host, std::uint32_t id) {
    remakeWaits_.erase(id);
    setProblem(host, id, {});
    const auto mapped = objectMap_.find(id);
    if (mapped == objectMap_.end())
        return;
    World* world = host.world();
    if (ServerObject* live = world ? world->objectById(mapped->second) : nullptr;
        live && !gone(live) && live->holderId == 0)
        removeLiveObject(*world, base_, *live);
    objectMap_.erase(mapped);
}

bool EditSessionDirector::updateLiveObjects(SessionHost& host, const std::set<std::uint32_t>& touched,
                                            const std::set<std::uint32_t>& movedOnly) {
    World* world = host.world();
    bool any = false;
    LivePlacement placement;
    for (const std::uint32_t id : touched) {
        if (mapedit::isStaticInEither(base_, working_, id, things_)) {
            fullPublishWaits_.insert(id);
            remakeWaits_.erase(id);
            continue;
        }
        any = true;
        const auto doc = working_.objects.find(id);
        const bool outermost = doc != working_.objects.end() && doc->second.carrier == 0;
        const auto mapped = objectMap_.find(id);
        if (mapped == objectMap_.end()) {
            if (outermost)
                makeLive(host, id, placement);
            else
                dropLive(host, id);
            continue;
        }
        ServerObject* live = world ? world->objectById(mapped->second) : nullptr;
        if (gone(live)) {
            if (outermost)
                remakeWaits_.erase(id);
            else
                dropLive(host, id);
            continue;
        }
        if (!outermost) {
            dropLive(host, id);
            continue;
        }
        if (movedOnly.contains(id) && !(live->classes & object_class::DOOR)) {
            if (live->holderId != 0)
                remakeWaits_.insert(id);
            else
                world->placeObject(*live, host.worldFrame(), doc->second.header.x, doc->second.header.y);
            continue;
        }
        if (busy(*live)) {
            remakeWaits_.insert(id);
            continue;
        }
        const auto saved = contentScriptIds(*world, *live);
        const std::uint32_t old = live->scriptId;
        const std::string name = nameOf(*live);
        removeLiveObject(*world, base_, *live);
        objectMap_.erase(mapped);
        if (makeLive(host, id, placement))
            restoreScriptIds(host, id, old, saved);
        else if (old != 0)
            setProblem(host, id,
                       name + " (object " + std::to_string(id) + ") waits to be made again (a publish): scripts " +
                           "holding its script id " + std::to_string(old) + " find nothing until then");
    }
    return any;
}

void EditSessionDirector::retryWaitingObjects(SessionHost& host) {
    if (remakeWaits_.empty())
        return;
    World* world = host.world();
    std::set<std::uint32_t> collected;
    for (const std::uint32_t id : std::set<std::uint32_t>(remakeWaits_)) {
        if (!working_.objects.contains(id)) {
            remakeWaits_.erase(id);
            continue;
        }
        const auto mapped = objectMap_.find(id);
        if (mapped == objectMap_.end())
            continue;
        const ServerObject* live = world ? world->objectById(mapped->second) : nullptr;
        if (gone(live)) {
            remakeWaits_.erase(id);
            continue;
        }
        if (busy(*live))
            continue;
        remakeWaits_.erase(id);
        collected.insert(id);
        // The rest wait for the next steps: a frame takes what one op may.
        if (collected.size() >= opObjectLimit)
            break;
    }
    if (!collected.empty())
        updateLiveObjects(host, collected, {});
}

void EditSessionDirector::pruneFullPublishWaits() {
    std::erase_if(fullPublishWaits_, [&](std::uint32_t id) { return sameObject(base_, working_, id, 0); });
}

} // namespace qor::server
