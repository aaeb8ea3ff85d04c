#pragma once

// Blink, Swap, Teleport To Mark 1 to 4 and Teleport To Target: lasting spells
// that move objects on the frame before their delay runs out.

#include <cstdint>

namespace qor::server {

class ServerObject;
struct DurationSpell;
struct Fight;

namespace Spells {

// Whether the spell is one of the delayed moves.
bool isTeleportSpell(std::uint32_t spell) noexcept;
// The delay: "TeleportDelay" of the level in a solo game, else one frame.
void setTeleportDelay(Fight& fight, DurationSpell& record);
// 0 when the move is set up (it runs), anything else when the start fails.
int teleportBegin(Fight& fight, DurationSpell& record);
// One frame of a move: 0 waiting, 1 done.
int teleportStep(Fight& fight, DurationSpell& record, ServerObject* caster, ServerObject* target);
int teleportFrame(Fight& fight, DurationSpell& record);

} // namespace Spells
} // namespace qor::server
