#include "qorsdl/src/smoothing/client_frame.h"

#include "client/headless_client.h"

namespace qorsdl {

const qor::client::Drawable* ClientFrame::find(std::uint16_t id) const {
    if (objects == nullptr)
        return nullptr;
    auto it = objects->find(id);
    return it == objects->end() ? nullptr : &it->second;
}

ClientFrame readClient(const qor::client::HeadlessClient& c) {
    ClientFrame f;
    f.localId = c.localPlayerId;
    f.inGame = c.state == qor::client::ClientState::InGame;
    f.updateCounter = c.positionUpdates;
    f.serverFrame = c.hostFrame;
    f.frameFraction = c.substepFraction;
    f.updatesPerFrame = c.substepParts;
    f.viewKnown = c.localPositionKnown;
    f.viewX = c.localX;
    f.viewY = c.localY;
    if (auto it = c.world.players.find(c.localPlayerId); it != c.world.players.end())
        f.playerInPlay = !it->second.dead && (it->second.status & 1u) == 0;
    // The replica keeps no object flags: nothing here stops the prediction.
    f.playerFlags = 0;
    f.inputsSent = c.inputRecord.ticks;
    f.moving = c.inputRecord.moving;
    f.direction = c.inputRecord.facing;
    f.hold = c.inputRecord.action ? 1 : 0;
    if (c.inputRecord.cursor) {
        f.targetValid = true;
        f.targetX = c.inputRecord.cursor->first;
        f.targetY = c.inputRecord.cursor->second;
    }
    f.objects = &c.world.drawables;
    f.navMap = &c.navMap;
    return f;
}

} // namespace qorsdl
