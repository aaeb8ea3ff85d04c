// What the director tells this system's clients each frame (the run state,
// the HUD, open offers) and the two messages they send: a level-up pick and
// the difficulty chosen at the gate.

#include "modes/tide/tide_director.h"

#include "modes/tide/messages/tide_messages.h"

#include "server/host/game_host.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <lua.hpp>

#include <algorithm>

namespace qor::server {

namespace {

namespace tide = qor::modes::tide;

constexpr std::uint8_t kForceOfNature = 3;

std::uint16_t clamp16(std::int64_t v) {
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, 65535));
}

} // namespace

void TideDirector::keepClientsTold(GameHost& host) {
    std::erase_if(toldClients, [&host](const auto& t) { return !host.clients.contains(t.first); });
    const std::uint8_t running = phase == 2 ? 1 : 0;
    for (const auto& [peer, player] : host.clients) {
        if (!player.inGame || !takesTideMessages(host, peer))
            continue;
        const auto told = toldClients.find(peer);
        if (told != toldClients.end() && told->second.unit == player.objectId && told->second.running == running)
            continue;
        if (!host.sendExtensionMessage(peer, tide::makeRunState(running)))
            continue;
        toldClients[peer] = {player.objectId, running};
        if (running) {
            const std::string key = runnerKey(player);
            const auto runner = runners.find(key);
            if (runner != runners.end() && !runner->second.offer.empty())
                sendOffer(host, key, runner->second);
        }
    }
    if (phase == 2)
        sendHud(host);
}

void TideDirector::sendHud(GameHost& host) {
    const std::uint32_t now = host.world().frame;
    if (now % 10 != 0 || hudFrame == now)
        return;
    hudFrame = now;
    // Frozen at the run's end, so the results' seconds stay on screen.
    const std::uint32_t seconds = endedAt != 0 ? endSeconds : stageSeconds(now);
    for (const auto& [peer, player] : host.clients) {
        if (!player.inGame || !takesTideMessages(host, peer))
            continue;
        const auto found = runners.find(runnerKey(player));
        if (found == runners.end())
            continue;
        const Runner& r = found->second;
        tide::HudState hud;
        hud.level = clamp16(r.level);
        hud.xp = clamp16(r.xp);
        double need[1] = {};
        const double level[1] = {static_cast<double>(r.level)};
        rule(Rule::xpFor, level, need);
        hud.need = static_cast<std::uint16_t>(std::clamp(need[0], 1.0, 65535.0));
        hud.seconds = clamp16(seconds);
        hud.dawnSeconds = clamp16(options.dawnSeconds);
        hud.guardianSeconds = clamp16(guardianDue);
        hud.guardian = guardianCame ? static_cast<std::uint8_t>(1 + (guardianSlain ? 1 : 0)) : 0;
        hud.kills = clamp16(r.kills);
        hud.stage = static_cast<std::uint8_t>(std::clamp<std::uint32_t>(stage, 1, 255));
        for (const Weapon& w : r.weapons) {
            tide::HudWeapon shown{w.kind, w.level, 0, 0};
            if (w.kind != kForceOfNature) {
                const double args[3] = {static_cast<double>(w.kind), static_cast<double>(w.level),
                                        static_cast<double>(r.passives[0])};
                double wait[1] = {};
                rule(Rule::cooldown, args, wait);
                shown.wait = static_cast<std::uint16_t>(std::clamp(wait[0], 0.0, 65535.0));
                if (shown.wait != 0 && now < w.readyAt)
                    shown.left = static_cast<std::uint16_t>(std::min<std::uint32_t>(shown.wait, w.readyAt - now));
            }
            hud.weapons.push_back(shown);
        }
        hud.passives.assign(r.passives.begin(), r.passives.end());
        host.sendExtensionMessage(peer, tide::makeHudState(hud));
    }
}

std::uint8_t TideDirector::message(GameHost& host, std::uint8_t peer, std::span<const std::uint8_t> data) {
    if (data.size() < 4 || data[0] != tide::kCode)
        return 0;
    const std::size_t length = static_cast<std::size_t>(data[2]) | (static_cast<std::size_t>(data[3]) << 8);
    if (data.size() < 4 + length)
        return 0;
    const std::span<const std::uint8_t> payload = data.subspan(4, length);
    const auto player = host.clients.find(peer);
    const std::uint32_t now = host.world().frame;
    switch (static_cast<tide::Kind>(data[1])) {
        case tide::Kind::DifficultyChoice: {
            if (payload.empty() || phase != 0 || payload[0] >= 4 || player == host.clients.end())
                return 0;
            difficulty = payload[0];
            {
                HandGuard hand(*this, &host, nullptr, nullptr, now);
                const std::string& name = player->second.name;
                rule(Rule::setsDifficulty, 0,
                     [&name, this](lua_State* L) {
                         lua_pushlstring(L, name.data(), name.size());
                         lua_pushnumber(L, difficulty);
                         return 2;
                     },
                     {});
            }
            if (asks.contains(peer)) {
                startRun(host);
            } else {
                for (const auto& [asked, ask] : asks)
                    host.sendExtensionMessage(asked, tide::makeAsk(difficulty));
            }
            return 0;
        }
        case tide::Kind::Pick: {
            if (payload.size() <= 2 || phase != 2 || endedAt != 0 || player == host.clients.end())
                return 0;
            const std::string key = runnerKey(player->second);
            const auto runner = runners.find(key);
            if (runner == runners.end() || runner->second.offer.empty())
                return 0;
            const Runner& r = runner->second;
            const std::int64_t offeredFor = static_cast<std::int64_t>(r.level) - r.banked + 1;
            const std::uint16_t level = static_cast<std::uint16_t>(payload[1] | (payload[2] << 8));
            // A pick for another level answers an offer that is gone.
            if (offeredFor != level)
                return 0;
            return pick(host, key, payload[0]) ? 1 : 0;
        }
        default:
            return 0;
    }
}

std::uint8_t TideDirector::onMessage(GameHost& host, std::uint8_t peer, std::span<const std::uint8_t> data) {
    try {
        return message(host, peer, data);
    } catch (const std::exception& e) {
        reportFailure("a qorsdl message", e);
        return 0;
    }
}

} // namespace qor::server
