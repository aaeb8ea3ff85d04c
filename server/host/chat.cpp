// Chat lines from players (MSG_TEXT_MESSAGE), a few a second from each:
// offered to the game mode, relayed to everyone or to the speaker's team, and
// read for the map vote's two chat commands.

#include "server/host/game_host.h"

#include "server/host/teams.h"

namespace qor::server {

namespace {

constexpr std::size_t kTextAt = 11;
constexpr std::uint8_t kTeamLine = 0x1, kNarrowText = 0x2, kHostLine = 0x10;

std::u16string chatText(const std::uint8_t* bytes, std::size_t length) {
    std::u16string text;
    if (length <= kTextAt)
        return text;
    const bool narrow = (bytes[3] & kNarrowText) != 0;
    for (std::size_t i = kTextAt; i < length;) {
        char16_t c;
        if (narrow || i + 1 == length) {
            c = bytes[i];
            i += 1;
        } else {
            c = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
            i += 2;
        }
        if (c == 0)
            break;
        text.push_back(c);
    }
    const std::size_t last = text.find_last_not_of(u' ');
    text.erase(last == std::u16string::npos ? 0 : last + 1);
    text.erase(0, text.find_first_not_of(u' ') == std::u16string::npos ? text.size() : text.find_first_not_of(u' '));
    return text;
}

} // namespace

void GameHost::onChat(std::uint8_t peer, const std::uint8_t* bytes, std::size_t length) {
    auto it = clients.find(peer);
    if (it == clients.end() || length < 4)
        return;
    World& w = world();
    if (static_cast<std::uint32_t>(bytes[1] | bytes[2] << 8) != it->second.objectId)
        return;
    // One client's lines are taken at most a few a second, before anything
    // reads them: the mode's chat hook would otherwise run for every line of
    // a flood (a mode whose hook takes a fraction of a millisecond is
    // stopped for the time its hooks hold the host), and the relay flushes
    // each line at once. A line past the bound is dropped whole; muted
    // players' lines count as well, since the hook still reads them.
    ChatRate& rate = chatRates[peer];
    if (w.frame - rate.since >= 30) {
        rate.since = w.frame;
        rate.lines = 0;
    }
    if (rate.lines >= kChatLinesPerSecond)
        return;
    ++rate.lines;

    std::u16string text = chatText(bytes, length);
    if (!text.empty() && options.chatHook) {
        // Each player's lines hand the mode's hook no more than his share
        // of the host: past it his line is dropped whole, so that the
        // world's frames and the players coming in are never held behind a
        // crowd's chat, and one player's flood costs only his own lines.
        if (!chatHookShare.open(peer, lastFrameMs, clients.size()))
            return;
        const std::int64_t before = ChatHookShare::threadCpuNs();
        const bool taken = options.chatHook(*this, peer, text);
        chatHookShare.charge(peer, ChatHookShare::threadCpuNs() - before);
        if (taken)
            return;
    }

    const ServerObject* sender = w.objectById(it->second.objectId);
    const bool muted = sender && sender->playerData && (sender->playerData->statusBits & 0x4);
    // A client's line never passes for the host's own.
    if (!muted) {
        std::vector<std::uint8_t> relayed(bytes, bytes + length);
        relayed[3] &= static_cast<std::uint8_t>(~kHostLine);
        std::vector<std::uint8_t> to;
        if (!(bytes[3] & kTeamLine)) {
            for (const auto& [p, c] : clients)
                to.push_back(p);
        } else if (ServerObject* speaker = w.objectById(it->second.objectId);
                   speaker && !speaker->deleted && !speaker->destroyed() && speaker->team != 0 &&
                   findTeam(w, speaker->team)) {
            for (const auto& [p, c] : clients)
                if (const ServerObject* unit = w.objectById(c.objectId); unit && memberOfTeam(w, *unit, speaker->team))
                    to.push_back(p);
        }
        for (std::uint8_t p : to) {
            sendUnreliable(p, relayed);
            flushPeer(p);
        }
    }

    if (length <= kTextAt || peerHasExtension(peer))
        return;
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    if (mapVote.active && text.size() == 1 && text[0] >= u'1' && text[0] <= u'9')
        castMapVote(peer, text[0] - u'1');
    else if (text == u"?mapvote")
        callMapVote(peer);
}

} // namespace qor::server
