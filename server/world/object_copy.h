#pragma once

// Objects entering a world moved from another store (or as copies: a copy of
// a ServerObject is full and independent, its owned records copied, its map
// record and a generator's creature templates shared): what the world
// counts about its objects is raised when one enters it.

#include <cstdint>

namespace qor::server {

class ServerObject;
class World;

// Raises the world's counters for an object that enters it: the deletion
// count when it is marked deleted, and the generations of the cached player,
// sentry and ball lists when it has such a record.
void noteArrival(World& world, const ServerObject& object);

} // namespace qor::server
