#pragma once

// The update handlers: what an object that acts on its own does each frame,
// chosen by the id of its update handler's atom. The longer behaviours live
// with their devices (triggers, elevators, movers, pipes, sentries, skulls,
// pentagrams, blasts, clouds, obelisks, generators); the short ones here.

#include <cstdint>

namespace qor::server {

class ServerObject;
class World;
struct Fight;

// Runs the object's update handler; nothing without one, for a name that
// is no update handler, or for a missile's (the missile code runs those).
void runUpdateHandler(Fight& ctx, ServerObject& object);

// Frames since the object was made (unsigned, as the handlers count).
std::uint32_t ageOf(const Fight& ctx, const ServerObject& object);
// The light removal of a handler: marked deleted and counted; the object
// stays until the end of the frame.
void removeObject(World& world, ServerObject& object);

} // namespace qor::server
