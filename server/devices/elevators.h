#pragma once

// The height of every object (rising, falling, bouncing, dropping through a
// hole), and elevators with their shafts, which lift what stands on them to
// the other level.

#include <cstdint>

namespace qor::server {

class ServerObject;
class World;
struct Fight;

// The height step the objects pass runs for each object it updates.
void verticalStep(World& world, ServerObject& object, std::uint32_t frame);
void elevatorUpdate(Fight& ctx, ServerObject& elevator);
void elevatorShaftUpdate(Fight& ctx, ServerObject& shaft);
// An elevator's Up (up true) or Down sound by its material and subclass.
void playElevatorSound(World& world, const ServerObject& object, bool up);

} // namespace qor::server
