// The drawn size of things (see draw_scales.h).
#include "modes/server/draw_scales.h"

#include "modes/script/ui_messages.h"
#include "modes/server/draw_scale.h"
#include "modes/server/scripted_mode_impl.h"
#include "modes/server/toolbox.h"
#include "modes/server/weather.h"

#include "server/collisions/missile_hits.h"
#include "server/host/game_host.h"
#include "server/world/server_object.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>

namespace qor::modes::script {

namespace {

using qor::server::ServerObject;
using namespace qor::server::object_class;

bool knows(const qor::server::GameHost& host, std::uint8_t peer, std::uint32_t id) {
    auto it = host.clients.find(peer);
    return it != host.clients.end() && it->second.knownObjects.contains(id);
}

bool sendNow(qor::server::GameHost& host, std::uint8_t peer, const ServerObject& thing) {
    return host.sendReliable(peer, makeDrawScaleMessage(thing.id, thing.typeId, qor::server::drawScale(thing)));
}

} // namespace

std::vector<std::uint8_t> makeDrawScaleMessage(std::uint32_t id, std::uint16_t type, float scale) {
    std::uint8_t whole = 1, fraction = 0;
    if (std::isnan(scale)) {
    } else if (scale < 0.5f) {
        whole = 0;
        fraction = 128;
    } else if (scale > 3.0f) {
        whole = 3;
    } else {
        const auto e = static_cast<std::uint32_t>(static_cast<double>(scale) * 256 + 0.5);
        whole = static_cast<std::uint8_t>(e / 256);
        fraction = static_cast<std::uint8_t>(e % 256);
    }
    std::vector<std::uint8_t> payload;
    appendU16(payload, static_cast<std::uint16_t>(id & 0xFFFF));
    appendU16(payload, type);
    payload.push_back(fraction);
    payload.push_back(whole);
    return *makeModeMessage(kModeUiCode, UiMessageKind::DrawScale, payload);
}

void DrawScaleState::setScale(qor::server::GameHost* host, ServerObject& thing, float scale) {
    const float before = qor::server::drawScale(thing);
    qor::server::setDrawScale(thing, scale);
    if (!host || before == scale)
        return;
    for (const auto& [peer, player] : host->clients)
        if (player.knownObjects.contains(thing.id))
            sendTo(*host, peer, thing);
}

void DrawScaleState::sendTo(qor::server::GameHost& host, std::uint8_t peer, const ServerObject& thing) {
    if (!canTakeDrawScales(host, peer))
        return;
    if (!channelBusy(host, peer) && sendNow(host, peer, thing))
        return;
    const bool queued = std::any_of(waiting.begin(), waiting.end(),
                                    [&](const Waiting& w) { return w.peer == peer && w.id == thing.id; });
    if (!queued && waiting.size() < kMaxWaiting)
        waiting.push_back({peer, thing.id, thing.typeId});
}

void DrawScaleState::retry(qor::server::GameHost& host) {
    std::deque<Waiting> kept;
    for (const Waiting& w : waiting) {
        const ServerObject* thing = host.world().objectById(w.id);
        if (!thing || thing->deleted || thing->typeId != w.type || !canTakeDrawScales(host, w.peer) ||
            !knows(host, w.peer, w.id))
            continue;
        if (channelBusy(host, w.peer) || !sendNow(host, w.peer, *thing))
            kept.push_back(w);
    }
    waiting = std::move(kept);
}

void DrawScaleState::dropPeer(std::uint8_t peer) {
    std::erase_if(waiting, [peer](const Waiting& w) { return w.peer == peer; });
}

int qorSetDrawScale(lua_State* L) {
    refuseWorldChange(L, "setDrawScale");
    ServerObject& thing = checkThing(L, 1);
    if (!thing.hasClass(SIMPLE | COMPLEX) || thing.hasClass(IMMOBILE | CLIENT_PREDICT))
        ::luaL_argerror(L, 1, "a thing the clients are sent (not one they draw from the map, nor a hidden kind)");
    float scale = 1.0f;
    if (!lua_isnoneornil(L, 2)) {
        const double value = luaL_checknumber(L, 2);
        if (!(value >= 0.5 && value <= 3))
            ::luaL_argerror(L, 2, "a scale from 0.5 to 3");
        scale = static_cast<float>(std::trunc(value * 256 + 0.5) / 256);
    }
    ScriptedMode::Impl& mode = toolboxMode(L);
    mode.services.drawScales.setScale(mode.host, thing, scale);
    return 0;
}

} // namespace qor::modes::script
