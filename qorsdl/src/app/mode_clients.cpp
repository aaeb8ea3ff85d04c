#include "qorsdl/src/app/mode_clients.h"

#include "qorsdl/src/app/app.h"

#include "modes/delve/client/delve_client.h"

#include <memory>

namespace qorsdl {

void startModeClients(LiveGame& game) {
    if (!game.session)
        return;
    qor::client::HeadlessClient& client = game.session->client;
    if (client.findModeClient("delve") || client.modeHandlers.contains(qor::server::delvemap::kCode))
        return;
    std::unique_ptr<qor::modes::ClientMode> delve = std::make_unique<qor::client::DelveClient>(client);
    client.addModeClient("delve", delve);
}

} // namespace qorsdl
