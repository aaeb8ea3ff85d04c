#pragma once

// Whether a peer's client takes the draw scales of things: a listed player,
// not leaving, whose identified client has capability bit 0 and level 5 or
// above. A peer that fails it gets no draw scale, nothing queued.

#include <cstdint>

namespace qor::server {
class GameHost;
}

namespace qor::modes::script {

bool canTakeDrawScales(const qor::server::GameHost& host, std::uint8_t peer);

} // namespace qor::modes::script
