#pragma once

// The script events each kind of object offers, and the handler bindings of
// a whole map: which function each event of each object and polygon calls.

#include "qor/map/script_handler.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qor::mapedit {

class MapDocument;
struct DocObject;

// One event of one object. `handler` points into the object's record and
// stays valid while that record is neither changed nor destroyed.
struct ScriptEvent {
    std::string name; // "Pickup", "Pressed", "Death", ...
    const map::ScriptHandler* handler = nullptr;
};

// "Pickup" first when the header details carry a pickup handler, then the
// events of the record's kind. A record that holds no kind (a variant left
// valueless) has none: the session's host thread calls this on documents
// peers sent.
std::vector<ScriptEvent> scriptEvents(const DocObject& object);

// One binding of the map. Objects have ownerKind 0 and polygonIndex 0;
// polygons ownerKind 1 and objectId 0.
struct HandlerRef {
    std::uint8_t ownerKind = 0;
    std::uint32_t objectId = 0;
    std::uint64_t polygonIndex = 0;
    std::string event;
    std::string function; // may be empty: the event calls nothing

    bool operator==(const HandlerRef&) const = default;
};

inline constexpr std::uint8_t handlerOfObject = 0;
inline constexpr std::uint8_t handlerOfPolygon = 1;

// Every event of every object by ascending id, empty handlers included, then
// each polygon's "Enter" (player) and "Leave" (monster) handlers by index.
std::vector<HandlerRef> handlerRefs(const MapDocument& doc);

// Where a binding sits, as UTF-8 for the user: "polygon 3 (Arena): Enter",
// "Grunt (extent 12): Death", or "object: Death" once the object is gone.
std::string handlerPlace(const HandlerRef& ref, const MapDocument& doc);

} // namespace qor::mapedit
