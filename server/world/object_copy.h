#pragma once

// Objects entering a world as copies or moved from another store. A copy of
// a ServerObject is full and independent (its owned records are copied,
// its map record and a generator's creature templates are shared); what
// the world counts about its objects is raised when one enters it.

#include <cstdint>

namespace qor::server {

class ServerObject;
class World;

// Raises the world's counters for an object that enters it: the deletion
// count when it is marked deleted, and the generations of the cached player,
// sentry and ball lists when it has such a record.
void noteArrival(World& world, const ServerObject& object);

// A copy of `source` entered into the world under a fresh id, queued for the
// grid like a created object; the counters are raised as for any arrival.
ServerObject& enterCopy(World& world, const ServerObject& source);

} // namespace qor::server
