#pragma once

// Triggers, pressure plates, toggles, trap doors and breakable or openable
// objects: small state machines advanced once a frame by their update
// handlers. Their collide and damage handlers only record what touched them.

#include <cstdint>

namespace qor::server {

class ServerObject;
class World;
struct Fight;

void triggerUpdate(Fight& ctx, ServerObject& trigger);
void toggleUpdate(Fight& ctx, ServerObject& toggle);
void trapDoorUpdate(Fight& ctx, ServerObject& door);
// "BreakUpdate" (breaking) and "OpenUpdate" (not breaking).
void breakUpdate(Fight& ctx, ServerObject& object, bool breaking);
void breakAndRemoveUpdate(Fight& ctx, ServerObject& object);

// Plays the sound named by word n of the object's type's UPDATE line (word 0
// is the handler's own name); nothing when there is no such word.
void playTypeSound(World& world, const ServerObject& object, std::uint32_t n);

} // namespace qor::server
