#include "modes/server/draw_scale.h"

#include "server/host/game_host.h"

namespace qor::modes::script {

bool canTakeDrawScales(const qor::server::GameHost& host, std::uint8_t peer) {
    if (!host.clients.count(peer) || host.noticeClients.count(peer))
        return false;
    const qor::net::HostTransport::Peer* record = host.clientRecord(peer);
    return record && record->extended && (record->features & 0x1) != 0 && record->level > 4;
}

} // namespace qor::modes::script
