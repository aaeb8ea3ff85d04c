#pragma once

// A carried game object (the ball, a crown) kept just in front of its
// carrier, along its facing, where the line to that point is clear.

namespace qor::server {

class ServerObject;
class World;

void holdInFront(World& world, const ServerObject& carrier, ServerObject& object);

} // namespace qor::server
