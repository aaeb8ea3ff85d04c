#pragma once

// --trace-self: one log line a frame of the local player as the client
// holds it and as the frame draws it, for following the smoothing, the
// camera and the animation by eye in the log.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace qor::client {
class World;
}

namespace qorsdl {

class Interpolator;
struct LiveGame;

// The line of the local player's record in `world`: the ticks, the camera,
// the record's position, where it is drawn (the smoothing's position, the
// record's own without one), its animation, state and frame (-1 while its
// frame is unknown) and the last frame it was seen in (-1 for none). None
// while the world has no record of the local player.
std::optional<std::string> traceSelfLine(std::uint64_t ticks, std::array<float, 2> camera,
                                         const qor::client::World& world, const Interpolator* smoothing);

// The frame's line when --trace-self asked for it and the client is in game.
void traceSelfStep(const LiveGame& game);

} // namespace qorsdl
