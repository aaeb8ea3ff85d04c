#include "mapedit/script/script_events.h"

#include "mapedit/commands/cp1252.h"
#include "mapedit/document/map_document.h"

#include <string_view>

namespace qor::mapedit {
namespace {

// The last record version whose trigger stores no collide handler.
constexpr std::uint16_t kTriggerVersionWithoutCollided = 30;

void add(std::vector<ScriptEvent>& events, std::string_view name, const map::ScriptHandler& handler) {
    events.push_back({std::string(name), &handler});
}

// Monsters and NPCs carry the same ten handlers in the same order.
void addCreatureEvents(std::vector<ScriptEvent>& events, const map::xfer::CreatureHandlers& h) {
    add(events, "Enemy sighted", h.onSighted);
    add(events, "Death", h.onDeath);
    add(events, "Looking for enemy", h.onLooking);
    add(events, "Change focus", h.onFocus);
    add(events, "Is hit", h.onHit);
    add(events, "Retreat", h.onRetreat);
    add(events, "Collision", h.onCollision);
    add(events, "Hear enemy", h.onHear);
    add(events, "End of waypoint", h.onWaypoint);
    add(events, "Lost enemy", h.onLost);
}

} // namespace

std::vector<ScriptEvent> scriptEvents(const DocObject& object) {
    std::vector<ScriptEvent> events;
    if (object.header.details && object.header.details->onPickup)
        add(events, "Pickup", *object.header.details->onPickup);
    const map::XferRecord& record = object.xfer;
    if (const auto* trigger = std::get_if<map::xfer::Trigger>(&record)) {
        add(events, "Pressed", trigger->onPressed);
        add(events, "Released", trigger->onReleased);
        if (object.recordVersion > kTriggerVersionWithoutCollided)
            add(events, "Collided", trigger->onCollided);
    } else if (const auto* hole = std::get_if<map::xfer::Hole>(&record)) {
        add(events, "Stepped on", hole->onStepped);
    } else if (const auto* monster = std::get_if<map::xfer::Monster>(&record)) {
        addCreatureEvents(events, monster->handlers);
    } else if (const auto* npc = std::get_if<map::xfer::Npc>(&record)) {
        addCreatureEvents(events, npc->handlers);
    } else if (const auto* generator = std::get_if<map::xfer::MonsterGenerator>(&record)) {
        add(events, "Hurt", generator->onHurt);
        add(events, "Die", generator->onDie);
        add(events, "Collide", generator->onCollide);
        add(events, "Spawn", generator->onSpawn);
    }
    // Every other kind, and a valueless record, has no events of its own.
    return events;
}

std::vector<HandlerRef> handlerRefs(const MapDocument& doc) {
    std::vector<HandlerRef> refs;
    for (const auto& [id, object] : doc.objects)
        for (const ScriptEvent& event : scriptEvents(object))
            refs.push_back({handlerOfObject, id, 0, event.name, event.handler->name});
    const std::vector<Polygon>& polygons = doc.polygons.polygons;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        refs.push_back({handlerOfPolygon, 0, i, "Enter", polygons[i].playerEnter.name});
        refs.push_back({handlerOfPolygon, 0, i, "Leave", polygons[i].monsterEnter.name});
    }
    return refs;
}

std::string handlerPlace(const HandlerRef& ref, const MapDocument& doc) {
    if (ref.ownerKind == handlerOfPolygon) {
        std::string place = "polygon " + std::to_string(ref.polygonIndex + 1);
        const std::vector<Polygon>& polygons = doc.polygons.polygons;
        if (ref.polygonIndex < polygons.size() && !polygons[ref.polygonIndex].name.empty())
            place += " (" + fromCp1252(polygons[ref.polygonIndex].name) + ")";
        return place + ": " + ref.event;
    }
    const auto it = doc.objects.find(ref.objectId);
    if (it == doc.objects.end())
        return "object: " + ref.event;
    return it->second.typeName + " (extent " + std::to_string(it->second.header.extent) + "): " + ref.event;
}

} // namespace qor::mapedit
