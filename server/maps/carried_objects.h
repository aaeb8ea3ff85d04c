#pragma once

// The players and what belongs to them passing from the world of the map
// being left into the world of the next: which objects go along, what the
// old world does with the rest, the table of new ids and the translation of
// every id the carried objects hold.

#include "server/world/world_seams.h"

#include <cstdint>
#include <vector>

namespace qor::server {

class ServerObject;
class World;
struct Fight;

// How one stored object id is translated.
enum class RefKind : std::uint8_t {
    Translate,          // the new id of a carried object, else 0
    TranslateOrInvalid, // 0 stays 0; carried: the new id; else 0xFFFFFFFF
    Clear,              // 0
};

std::uint32_t translateRef(const IdMap& ids, std::uint32_t id, RefKind kind);

// The objects of the old world that go along: players, migrating creatures,
// players' moonglows and (solo) players' pixies in id order, then the items
// the players carry in the order they are found.
std::vector<std::uint32_t> keptObjectIds(const World& old);

// Translates every object id one carried object holds.
void remapObjectIds(const IdMap& ids, ServerObject& object);

// Records kept outside the world carry their ids along with a chosen mode
// (id_fixup.cpp). With a map, for one field: 0 and 1 the new id, 0 when not
// carried; 2 keeps 0, else the new id, 0xFFFFFFFF when not carried or
// carried as 0; 3 clears; 4 and up keep. For a list: the same per entry,
// mode 1 then dropping the zeros, mode 3 clearing the list. Without a map
// (none given) the field becomes 0 and the list is cleared.
void remapObjectId(const IdMap* ids, std::uint32_t* field, int mode);
// As remapObjectId, but mode 6 never changes the field and mode 4 keeps it
// when a map is given (and clears it without one).
void remapObjectField(const IdMap* ids, std::uint32_t* field, int mode);
// Mode 6 leaves the list alone even without a map.
void remapObjectIds(const IdMap* ids, std::vector<std::uint32_t>& list, int mode);

// What a map change carries: the kept ids, their new ids in the same order,
// the id table, and the grid motion lists' kept members by old id.
struct CarriedObjects {
    std::vector<std::uint32_t> kept;
    std::vector<std::uint32_t> newIds;
    IdMap ids;
    std::vector<std::uint32_t> updateList, missileList;
};

// Before the new world is built: trades cancelled, the grid refreshed, the
// kept ids chosen, and everything else marked deleted with its owned objects
// handed up the owner chain. `oldCtx` is a rules context over the old world.
CarriedObjects dropUncarried(Fight& oldCtx);

// After the new world is built: ids assigned, world references translated,
// the objects moved over, linked, listed and their renumbered items reported.
void carryObjects(World& old, World& next, CarriedObjects& carried);

// Creatures that follow their players into the new world.
void bringFollowers(Fight& ctx);

} // namespace qor::server
