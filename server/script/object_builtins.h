#pragma once

// The map-script builtins that give orders to creatures and act on single
// objects and groups of them: facing, walking, guarding and fighting orders,
// health, enchantments, inventories, gold, ownership tests and spells cast
// on a script's behalf.

#include <cstdint>

namespace qor::script {
class Vm;
}

namespace qor::server {

class World;

// What these builtins keep between calls for one running map script: the
// coordinate offset its map's points are moved by, and the host player's
// pickups of the current frame (the host client may limit them).
struct ObjectBuiltinState {
    std::int32_t offX = 0, offY = 0;
    std::uint32_t pickupFrame = 0;
    std::int32_t pickupCount = 0;
    std::uint8_t pickupWarned = 0;
};

// The answer for a builtin number these builtins do not own; the stack is
// then left as it was.
inline constexpr std::uint32_t notAnObjectBuiltin = 0xFFFFFFFFu;

// Runs builtin `id` on the script machine's stack: pops its arguments (last
// first) and pushes its result, if any. 0 when it handled the number.
//
// As map scripts have always seen it, HasClass and HasSubclass with an
// unknown name, and the group ownership tests with an unknown group, push
// nothing at all; the machine's stack bounds keep the script's next pop
// inside its stack.
std::uint32_t objectBuiltin(World& world, unsigned id, qor::script::Vm& vm, ObjectBuiltinState& state);

} // namespace qor::server
