// Sysop access and the requests players send to the host's console. One
// table says who may ask what; wrong passwords are limited per address
// and texts to everybody per client, so that neither can be hammered.

#include "server/host/game_host.h"

#include "server/host/game_rules.h"
#include "server/host/kills.h"
#include "server/host/observers.h"
#include "server/host/teams.h"

#include "server/world/player_data.h"
#include "server/world/script_host.h"
#include "server/world/text_messages.h"
#include "server/world/world.h"

#include "qor/core/files.h"
#include "qor/strings/text_conversion.h"

#include <algorithm>
#include <array>

namespace qor::server {

namespace {

// The first two units of a marked observer request (private-use area).
constexpr char16_t kObserverMark[2] = {0xE000, 0xE001};

constexpr std::uint32_t kMinuteMs = 60000;
constexpr std::uint32_t kSecondMs = 1000;

// Counts one event in a fixed window that starts at its first event;
// whether the event stays within `limit`.
bool countInWindow(GameHost::AttemptWindow& window, std::uint32_t nowMs, std::uint32_t lengthMs, std::uint32_t limit) {
    if (window.count == 0 || nowMs - window.startMs >= lengthMs) {
        window.startMs = nowMs;
        window.count = 0;
    }
    if (window.count >= limit)
        return false;
    ++window.count;
    return true;
}

} // namespace

HostRequest requestOfType(std::uint8_t type) {
    return type <= 5 ? static_cast<HostRequest>(type) : HostRequest::Unknown;
}

bool mayRequest(CommandSource source, HostRequest request) {
    using R = HostRequest;
    // Rows: local, remote sysop, other player; columns by request.
    static constexpr std::array<std::array<bool, 8>, 3> table = {{
        //  observe script console text  follow broadcast unknown host-only
        {{true, true, true, true, true, true, true, true}},
        {{true, true, true, true, true, true, true, false}},
        {{true, false, false, true, true, false, true, false}},
    }};
    static_assert(static_cast<int>(R::HostOnly) == 7);
    return table[static_cast<std::size_t>(source)][static_cast<std::size_t>(request)];
}

bool GameHost::isSysop(std::uint8_t peer) const {
    return std::find(sysops.begin(), sysops.end(), peer) != sysops.end();
}

void GameHost::grantSysop(std::uint8_t peer, std::u16string_view attempt) {
    auto answer = [&](bool ok) {
        const std::uint8_t message[2] = {0xBD, static_cast<std::uint8_t>(ok ? 1 : 0)};
        sendReliable(peer, message);
    };
    if (clients.find(peer) == clients.end())
        return;
    // Past the wrong attempts a minute allows, every attempt fails unchecked
    // until the minute is over.
    const std::optional<qor::net::Endpoint> endpoint = peerEndpoint(peer);
    const std::uint32_t address = endpoint ? endpoint->address : 0;
    AttemptWindow& failures = sysopFailures[address];
    if (failures.count != 0 && lastFrameMs - failures.startMs >= kMinuteMs)
        failures = {};
    if (failures.count >= kSysopWrongPerMinute) {
        answer(false);
        return;
    }
    const std::u16string& password = options.sysopPassword;
    const bool ok = !password.empty() && namesEqualIgnoringCase(password, attempt);
    if (!ok) {
        countInWindow(failures, lastFrameMs, kMinuteMs, kSysopWrongPerMinute);
        answer(false);
        return;
    }
    if (!isSysop(peer)) {
        sysops.push_back(peer);
        reply("Network.c:sysopAccessGranted");
    }
    answer(true);
}

void GameHost::remoteSysopCommand(std::uint8_t peer, std::uint8_t type, std::u16string_view text) {
    auto it = clients.find(peer);
    if (it == clients.end())
        return;
    World& w = world();
    ServerObject* unit = w.objectById(it->second.objectId);
    if (!unit || !unit->playerData)
        return;
    const std::uint32_t playerId = unit->id;

    // The solo host's own player is the host; companions and every player
    // of a hosted game count by their sysop access.
    CommandSource source = isSysop(peer) ? CommandSource::RemoteSysop : CommandSource::Player;
    if ((w.flags & world_flag::Solo) && isLocalClient(it->second))
        source = CommandSource::Local;
    const HostRequest request = requestOfType(type);
    if (!mayRequest(source, request))
        return;
    if (request == HostRequest::Text || request == HostRequest::Broadcast) {
        if (!countInWindow(requestBursts[peer], lastFrameMs, kSecondMs, kRequestsPerSecond))
            return;
    }

    switch (request) {
        case HostRequest::Observe: {
            if (w.flags & (world_flag::Quest | world_flag::Intermission))
                return;
            if (unit->playerData->stateFlags & 1)
                return;
            const bool marked = text.size() >= 2 && text[0] == kObserverMark[0] && text[1] == kObserverMark[1];
            Fight ctx = fight();
            if (!makeObserver(ctx, *unit, marked ? 1 : 0, false))
                return;
            // With the game still contested the player loses his way back
            // (unless the request was marked), and an elimination left with
            // one side ends by score.
            if (severalSidesInPlay(w)) {
                if (!marked)
                    w.setPlayerFlags(*unit, 0x100, true);
                checkLastSide(ctx);
            }
            leaveTeam(w, *unit);
            reply("observermode");
            return;
        }
        case HostRequest::ScriptFunction: {
            const std::u16string_view name = text.substr(0, text.find(u' '));
            const std::optional<std::uint32_t> function =
                w.mapScript ? w.mapScript->findFunction(qor::strings::toUtf8(name)) : std::optional<std::uint32_t>{};
            if (!function) {
                reply("InvalidFunction");
                return;
            }
            reply("ExecutingFunction");
            w.mapScript->callFunction(*function, playerId, playerId);
            return;
        }
        case HostRequest::ConsoleCommand: {
            reply("RemoteSysop");
            struct Restore {
                GameHost& host;
                std::uint32_t issuer;
                CommandSource source;
                ~Restore() {
                    host.remoteIssuer = issuer;
                    host.commandSource = source;
                }
            } restore{*this, std::exchange(remoteIssuer, playerId), std::exchange(commandSource, source)};
            runConsoleCommand(qor::strings::toUtf8(text), playerId);
            return;
        }
        case HostRequest::Text:
            w.textToAll(text, 0);
            return;
        case HostRequest::Follow: {
            if (!(unit->playerData->stateFlags & 1)) {
                reply("notinobserver");
                return;
            }
            if (text.empty()) {
                unit->playerData->watchedId = 0;
                return;
            }
            const std::string name = qor::strings::toUtf8(text);
            for (const auto& [other, client] : clients) {
                if (!qor::namesMatchIgnoringCase(client.name, name) || client.objectId == 0)
                    continue;
                unit->playerData->watchedId = unit->playerData->watchedId == client.objectId ? 0 : client.objectId;
            }
            return;
        }
        case HostRequest::Broadcast:
            w.textToAll(text, 0x10);
            playBroadcastChime(w);
            return;
        case HostRequest::Unknown:
        case HostRequest::HostOnly:
            reply("invalidattempt");
            return;
    }
}

} // namespace qor::server
