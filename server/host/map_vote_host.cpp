// Map votes in the game: the end-of-match vote, votes called by players,
// the votes cast, and the texts and messages that tell the players.

#include "server/host/game_host.h"

#include "server/world/text_messages.h"

#include "qor/net/map_vote_message.h"

#include <string>

namespace qor::server {

namespace {

constexpr std::uint32_t kEndOfMatchFrames = 600; // 20 s
constexpr std::uint32_t kCalledFrames = 900;     // 30 s
constexpr std::uint32_t kCallCooldown = 9000;    // 5 minutes
constexpr std::uint8_t kHostLine = 0x10;         // the host's own chat line

std::u16string widen(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

std::u16string twoDigits(std::uint32_t n) {
    return widen(std::string(n < 10 ? "0" : "") + std::to_string(n));
}

} // namespace

bool GameHost::mapVoteAvailable() const {
    const std::uint32_t f = world().flags;
    return mapVotesOn && (f & world_flag::Arena) && !(f & world_flag::Quest);
}

void GameHost::announce(std::u16string_view text) {
    const std::vector<std::uint8_t> line = packText16(text, kHostLine);
    std::vector<std::uint8_t> peers;
    for (const auto& [peer, c] : clients)
        peers.push_back(peer);
    for (std::uint8_t peer : peers)
        sendToPlayer(peer, line, true);
}

void GameHost::tellPlayer(std::uint8_t peer, std::u16string_view text, bool atOnce) {
    if (atOnce)
        sendReliableAt(peer, packText16(text, kHostLine), lastFrameMs);
    else
        sendToPlayer(peer, packText16(text, kHostLine), true);
}

std::vector<std::string> GameHost::voteMaps() {
    const std::uint32_t modes = world().flags & 0x5F0;
    std::vector<std::string> names;
    for (const MapListEntry& e : mapList())
        if (e.modes & modes)
            names.push_back(e.name);
    return names;
}

void GameHost::sendMapVoteAvailability(std::uint8_t peer) {
    sendExtensionMessage(peer, mapVoteAvailabilityMessage(mapVoteAvailable()));
}

void GameHost::sendMapVote(std::uint8_t peer) {
    if (!mapVote.active)
        return;
    sendExtensionMessage(
        peer, mapVoteOpenMessage(mapVote.kind, voteSecondsLeft(mapVote.endFrame, world().frame), mapVote.candidates));
    sendExtensionMessage(
        peer, mapVoteTallyMessage(mapVote.counts(), static_cast<std::uint32_t>(clients.size()), mapVote.voteOf(peer)));
}

void GameHost::broadcastMapVoteTally() {
    const std::vector<std::uint32_t> counts = mapVote.counts();
    const auto voters = static_cast<std::uint32_t>(clients.size());
    for (const auto& [peer, c] : clients)
        if (peerHasExtension(peer))
            sendExtensionMessage(peer, mapVoteTallyMessage(counts, voters, mapVote.voteOf(peer)));
}

bool GameHost::startMapVote(std::uint8_t kind, std::uint8_t caller) {
    const World& w = world();
    const std::string current = currentMapName();
    std::vector<std::string> names = pickVoteCandidates(voteMaps(), cycleNextPeek(), current, sim_.rng);
    if (names.size() < 2)
        return false;
    mapVote.start(kind, std::move(names), w.frame + (kind == 0 ? kEndOfMatchFrames : kCalledFrames));
    if (kind == 0) {
        announce(u"Vote for the next map: say its number.");
    } else {
        const auto it = clients.find(caller);
        const std::u16string who = it != clients.end() ? widen(it->second.name) : u"A player";
        announce(who + u" calls a map vote: say a map's number (more than half changes the map).");
    }
    for (std::size_t i = 0; i < mapVote.candidates.size(); ++i)
        announce(widen(std::to_string(i + 1)) + u": " + widen(mapVote.candidates[i]));
    for (const auto& [peer, c] : clients)
        if (peerHasExtension(peer))
            sendMapVote(peer);
    return true;
}

void GameHost::callMapVote(std::uint8_t caller) {
    const World& w = world();
    if (!mapVoteAvailable())
        return;
    if (mapVote.active || (w.flags & world_flag::Intermission)) {
        tellPlayer(caller, u"A map vote is already under way.");
        return;
    }
    if (w.frame < nextMapVoteFrame) {
        const std::uint32_t s = (nextMapVoteFrame - w.frame + 29) / 30;
        tellPlayer(caller, u"A map vote can be called once every 5 minutes: the next in " +
                               widen(std::to_string(s / 60)) + u":" + twoDigits(s % 60) + u".");
        return;
    }
    if (startMapVote(1, caller))
        nextMapVoteFrame = w.frame + kCallCooldown;
    else
        tellPlayer(caller, u"There's no other map for this game's mode.");
}

void GameHost::castMapVote(std::uint8_t voter, std::int32_t index) {
    if (mapVote.cast(voter, index))
        broadcastMapVoteTally();
}

void GameHost::tallyMapVote(std::optional<std::int32_t> winner) {
    const std::uint8_t kind = mapVote.kind;
    const std::vector<std::string> names = mapVote.candidates;
    const std::vector<std::uint32_t> counts = mapVote.counts();
    mapVote.reset();
    for (const auto& [peer, c] : clients)
        if (peerHasExtension(peer))
            sendExtensionMessage(peer, mapVoteClosedMessage(kind, winner));
    if (!winner || *winner < 0 || static_cast<std::size_t>(*winner) >= names.size()) {
        announce(kind == 0 ? u"No map votes: the map cycle's next." : u"The map vote failed.");
        return;
    }
    const auto i = static_cast<std::size_t>(*winner);
    announcedNextMap = names[i];
    announce(widen(kind == 0 ? "Next map: " : "The vote changes the map to ") + widen(names[i]) + u" (" +
             widen(std::to_string(counts[i])) + (counts[i] == 1 ? u" vote)." : u" votes)."));
    if (kind == 1)
        requestMapChange(std::nullopt);
}

void GameHost::mapVoteTick() {
    const World& w = world();
    const std::uint32_t f = w.flags, now = w.frame;
    const bool available = mapVoteAvailable();
    if (!availabilitySent || *availabilitySent != available) {
        availabilitySent = available;
        for (const auto& [peer, c] : clients)
            if (peerHasExtension(peer))
                sendMapVoteAvailability(peer);
    }
    auto tryEndOfMatchVote = [&] {
        if (endOfMatchVoteTried)
            return;
        if (!mapVotesOn || !(f & world_flag::Arena) || (f & (world_flag::Quest | world_flag::ChatMap)))
            return;
        endOfMatchVoteTried = true;
        if (startMapVote(0, 0)) {
            // The wait after the match lasts at least as long as the vote.
            sim_.intermissionMinEnd = mapVote.endFrame;
            if (sim_.intermissionArmed)
                sim_.intermissionEnd = std::max(sim_.intermissionEnd, mapVote.endFrame);
        }
    };
    const std::uint32_t voters = static_cast<std::uint32_t>(clients.size());
    if (!mapVote.active) {
        if (!(f & world_flag::Intermission)) {
            endOfMatchVoteTried = false;
            return;
        }
        tryEndOfMatchVote();
        if (!mapVote.active)
            return;
    }
    if (mapVote.kind == 0) {
        if (!(f & world_flag::Intermission))
            endOfMatchVoteTried = false;
        if (now >= mapVote.endFrame)
            tallyMapVote(mapVote.winner(voters));
    } else if (f & world_flag::Intermission) {
        tallyMapVote(std::nullopt);
        if (!mapVote.active)
            tryEndOfMatchVote();
    } else {
        endOfMatchVoteTried = false;
        if (const auto winner = mapVote.winner(voters))
            tallyMapVote(winner);
        else if (now >= mapVote.endFrame)
            tallyMapVote(std::nullopt);
    }
}

void GameHost::handleMapVoteMessage(std::uint8_t peer, const std::uint8_t* bytes, std::size_t length) {
    const auto m = qor::net::readMapVoteMessage(bytes, length);
    if (!m)
        return;
    if (m->kind == 16 && m->payload.size() >= 1)
        castMapVote(peer, m->payload[0]);
    else if (m->kind == 17)
        callMapVote(peer);
}

} // namespace qor::server
