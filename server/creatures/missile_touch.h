#pragma once

// Whether a missile may touch an object at all: owners, sides, heights and
// the friends of a monster that shot it.

#include <cstdint>

namespace qor::server {

class ServerObject;
class World;

// 0 when the missile may not touch the other object, else the other's
// collide byte.
std::uint8_t missileCanHit(World& world, const ServerObject& missile, const ServerObject& other);

} // namespace qor::server
