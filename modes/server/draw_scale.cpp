#include "modes/server/draw_scale.h"

#include "modes/server/weather.h"

namespace qor::modes::script {

bool canTakeDrawScales(const qor::server::GameHost& host, std::uint8_t peer) {
    return peerTakesModeMessages(host, peer, 5);
}

} // namespace qor::modes::script
