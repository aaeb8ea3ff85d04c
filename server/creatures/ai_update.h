#pragma once

// The frame of one creature: its references kept fresh, hearing, voices,
// regeneration, sight, reactions and the dependency walk, the animation
// counters, the start and the run of the action on top of its stack, the map
// polygons it walks through and a Mimic's change between chest and creature.

#include <cstdint>

namespace qor::server {

class ServerObject;
struct Fight;

void aiUpdate(Fight& ctx, ServerObject& creature);
// The start step of an action that has just come to the top of the stack.
void aiStartAction(Fight& ctx, ServerObject& creature, std::int32_t action);
// One frame of the action on top of the stack.
void aiRunAction(Fight& ctx, ServerObject& creature, std::int32_t action);
// The hearing step: the loudest sound heard this frame becomes the
// creature's heard sound when it is newer or louder.
void aiHear(Fight& ctx, ServerObject& creature);

} // namespace qor::server
