// The Tide's lobby: its signs, records board and gate watched, the players
// of this system's client asked the difficulty at the gate, and the step
// that leaves the lobby for a run.

#include "modes/tide/tide_director.h"

#include "modes/common/lobby_finder.h"
#include "modes/common/watchers.h"
#include "modes/tide/messages/tide_messages.h"
#include "modes/tide_data/tide_data.h"

#include "qor/core/rounding.h"
#include "server/host/game_host.h"
#include "server/host/host_settings.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <lua.hpp>

#include <algorithm>

namespace qor::server {

namespace {

// The zones' player filters and modes, as the watchers read them.
constexpr std::uint32_t kSignPlayers = 0, kBoardPlayers = 64, kGatePlayers = 130;
constexpr std::uint32_t kPresence = 0, kRepeat = 1;

// The object of that id is still there and still of that type: an id the
// lobby found may name another thing once the map was loaded anew.
bool presentAs(const World& world, std::uint32_t id, const HandlerAtom* type) {
    const ServerObject* o = id ? world.objectById(id) : nullptr;
    return o && !o->destroyed() && o->typeAtom == type;
}

} // namespace

std::optional<std::uint8_t> TideDirector::clientOf(const GameHost& host, std::string_view key) {
    const HostedPlayer* first = nullptr;
    for (const auto& [peer, player] : host.clients)
        if (takesTideMessages(host, peer) && runnerKey(player) == key && (!first || player.slot < first->slot))
            first = &player;
    if (!first)
        return std::nullopt;
    return first->peer;
}

void TideDirector::sendOffer(GameHost& host, std::string_view key, const Runner& runner) {
    const std::optional<std::uint8_t> peer = clientOf(host, key);
    if (!peer)
        return;
    std::vector<qor::modes::tide::Pick> picks;
    std::uint8_t level = 0, seconds = 0;
    if (!runner.offer.empty()) {
        level = static_cast<std::uint8_t>(
            std::clamp<std::int64_t>(static_cast<std::int64_t>(runner.level) - runner.banked + 1, 1, 255));
        const std::uint32_t now = host.world().frame;
        const auto allowed = static_cast<std::uint32_t>(std::max(0, tideData().timers.offer));
        if (now - runner.offeredAt < allowed)
            seconds =
                static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (runner.offeredAt + allowed - now + 29) / 30));
        for (const PickChoice& p : runner.offer)
            picks.push_back({p.kind, p.which, p.level});
    }
    host.sendExtensionMessage(*peer, qor::modes::tide::makeOffer(level, seconds, picks));
}

void TideDirector::runLobby(GameHost& host) {
    World& world = host.world();
    const std::uint32_t now = world.frame;
    static const detail::LobbyThingTypes types = detail::lobbyThingTypes(tideData().things);
    if (gateId == 0 || !presentAs(world, gateId, types.portal) || lobbyGroup < 0) {
        const detail::LobbyThingIds found = detail::findLobbyThings(world, types);
        lobbySigns = found.signs;
        gateId = found.portal;
        boardId = found.board;
        watchLobby(host);
    }
    beginRun = false;
    {
        HandGuard hand(*this, &host, nullptr, nullptr, now);
        watchers->update(lobbyGroup, host, now);
        for (const auto& [peer, player] : host.clients) {
            ServerObject* unit = player.inGame ? world.objectById(player.objectId) : nullptr;
            if (!unit || !unit->playerData)
                continue;
            if (boardWaiting.contains(unit->id)) {
                const double args[2] = {static_cast<double>(unit->id), static_cast<double>(now)};
                double told[1] = {};
                rule(Rule::board, args, told);
                if (told[0] != 0)
                    boardWaiting.erase(unit->id);
            }
            const auto ask = asks.find(peer);
            if (ask != asks.end() && gateSet.contains(peer) &&
                now - ask->second.frame > static_cast<std::uint32_t>(tideData().lobby.askWait))
                beginRun = true;
        }
    }
    std::erase_if(asks, [&host](const auto& a) { return !host.clients.contains(a.first); });
    std::erase_if(gateSet, [&host](std::uint8_t peer) { return !host.clients.contains(peer); });
    if (beginRun)
        startRun(host);
}

void TideDirector::watchLobby(GameHost& host) {
    if (!watchers)
        watchers = std::make_unique<qor::modes::Watchers>();
    if (lobbyGroup < 0)
        lobbyGroup = watchers->addGroup({}, {}, -1);
    watchers->clearGroup(lobbyGroup);
    const TideData& data = tideData();
    const std::size_t speaking = std::min(lobbySigns.size(), data.rules.size());
    for (std::size_t i = 0; i < speaking; ++i) {
        const std::uint32_t sign = lobbySigns[i];
        watchers->addZone(lobbyGroup, sign, kSignPlayers, kRepeat, static_cast<std::uint32_t>(data.lobby.signEvery), 0,
                          0, data.lobby.signNear, [this, i, sign](const WatchEvent&) {
                              const double args[2] = {static_cast<double>(i + 1), static_cast<double>(sign)};
                              rule(Rule::sign, args, {});
                          });
    }
    watchers->addZone(
        lobbyGroup, boardId, kBoardPlayers, kPresence, 0, 0, 0, data.lobby.boardNear,
        [this, &host](const WatchEvent& e) {
            if (!e.object)
                return;
            if (e.kind == WatchEvent::Kind::Enter) {
                const double args[2] = {static_cast<double>(e.object->id), static_cast<double>(host.world().frame)};
                double told[1] = {};
                rule(Rule::board, args, told);
                if (told[0] == 0)
                    boardWaiting.insert(e.object->id);
            } else if (e.kind == WatchEvent::Kind::Leave) {
                boardWaiting.erase(e.object->id);
            }
        });
    watchers->addZone(
        lobbyGroup, gateId, kGatePlayers, kPresence, 0, 0, 0, data.lobby.gateNear, [this, &host](const WatchEvent& e) {
            if (e.kind == WatchEvent::Kind::Enter) {
                gateSet.insert(e.peer);
                if (!takesTideMessages(host, e.peer)) {
                    beginRun = true; // a stock client is never asked
                } else if (!asks.contains(e.peer) && phase == 0) {
                    asks[e.peer] = {e.object ? e.object->id : 0, host.world().frame};
                    host.sendExtensionMessage(e.peer, qor::modes::tide::makeAsk(difficulty));
                }
            } else if (e.kind == WatchEvent::Kind::Leave) {
                gateSet.erase(e.peer);
                if (asks.erase(e.peer) > 0)
                    host.sendExtensionMessage(e.peer, qor::modes::tide::makeAsk(qor::modes::tide::kCloseAsk));
            }
        });
    boardWaiting.clear();
    gateSet.clear();
    rule(Rule::lobbyLoaded, 0, {}, {});
}

void TideDirector::startRun(GameHost& host) {
    if (phase != 0)
        return;
    const qor::RoundingScope rounding(host.simulation().options.roundTowardZero != 0);
    for (const auto& [peer, ask] : asks)
        host.sendExtensionMessage(peer, qor::modes::tide::makeAsk(qor::modes::tide::kCloseAsk));
    asks.clear();
    {
        HandGuard hand(*this, &host, nullptr, nullptr, host.world().frame);
        const double args[1] = {static_cast<double>(difficulty)};
        rule(Rule::coming, args, {});
    }
    AccessSettings access = host.accessSettings();
    savedAccess = std::make_unique<AccessSettings>(access);
    access.allowListOnly = 1;
    for (const auto& [peer, player] : host.clients)
        if (std::find(access.allowList.begin(), access.allowList.end(), player.name) == access.allowList.end())
            access.allowList.push_back(player.name);
    host.setAccessSettings(access);
    phase = 1;
    host.runCommand("startSoloQuest", 0);
}

} // namespace qor::server
