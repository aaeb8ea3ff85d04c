#pragma once

// Movers: map objects that carry another object along a path of waypoints.

#include <cstdint>

namespace qor::things {
class ThingDb;
}

namespace qor::server {

class ServerObject;
class World;
struct Fight;

void moverUpdate(Fight& ctx, ServerObject& mover);
// Starts a Mover itself, or every Mover that carries the object, from the waypoint.
void startMovers(World& world, ServerObject& object, std::uint32_t waypoint);
// A Mover made at the object; its script id, 0 when none was made.
std::uint32_t createMover(World& world, const qor::things::ThingDb& things, const ServerObject& object,
                          std::uint32_t waypoint, std::uint32_t frame, float speed);

} // namespace qor::server
