// Texts to one member, whatever client he runs; the rate-limited notices of
// what only the host may do; the host's chat commands "?go" and "?skip";
// and the co-op messages clients send the host.

#include "modes/coop/coop_director.h"

#include "server/host/game_host.h"
#include "server/world/text_messages.h"
#include "server/world/world.h"

#include <algorithm>

namespace qor::coop {

using qor::server::GameHost;
using qor::server::ServerObject;

namespace {

constexpr std::size_t kStockTextLimit = 250;
// Frames between two notices on one topic.
constexpr std::uint32_t kHostOnlyFrames = 299;
constexpr std::uint32_t kTalkingFrames = 90;
constexpr std::uint32_t kTalkTopic = 0xFFFFFFFFu;      // -1
constexpr std::uint32_t kSomeoneTalking = 0xFFFFFFFEu; // -2

// Frames from `last` to `now`; 0 while `now` is still before it (a notice
// told on frame 0 is kept as 1), which would otherwise wrap to a huge gap
// and tell the member again every frame.
std::int64_t sinceFrame(std::uint32_t now, std::uint32_t last) {
    return std::max<std::int64_t>(0, static_cast<std::int64_t>(now) - static_cast<std::int64_t>(last));
}

std::string asText(std::u16string_view name) {
    std::string out;
    for (char16_t u : name)
        out.push_back(u > 0x7F ? '?' : static_cast<char>(u));
    return out;
}

} // namespace

void CoopDirector::tellMember(PartyMember& member, std::uint8_t kind, std::size_t length, const char* text) {
    if (!host_)
        return;
    const std::string_view line(text, length);
    if (member.coopClient) {
        host_->sendReliable(member.player, encodeNotice(kind, line));
        return;
    }
    ServerObject* unit = host_->playerObject(member.player);
    if (!unit)
        return;
    std::u16string wide;
    for (std::size_t i = 0; i < std::min(line.size(), kStockTextLimit); ++i)
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(line[i])));
    world().queueMessage(qor::server::packText16(wide, 0), 1, unit->id);
}

void CoopDirector::noticeHostOnly(ServerObject& player, std::uint32_t topic) {
    PartyMember* m = memberOf(&player);
    if (!m || m->isHost)
        return;
    const std::uint32_t now = world().frame;
    std::uint32_t& last = noticeTimes_[{player.id, topic}];
    if (last != 0 && sinceFrame(now, last) <= kHostOnlyFrames)
        return;
    last = now == 0 ? 1 : now;
    if (topic == kTalkTopic)
        tellMember(*m, kTalkNotice, "Only the host can start this talk: it can play a story scene.");
    else
        tellMember(*m, kHostOnlyNotice, "Only the host can set this off.");
}

void CoopDirector::noticeSomeoneTalking(ServerObject& player, ServerObject& talker) {
    PartyMember* m = memberOf(&player);
    if (!m)
        return;
    const std::uint32_t now = world().frame;
    std::uint32_t& last = noticeTimes_[{player.id, kSomeoneTalking}];
    if (last != 0 && sinceFrame(now, last) < kTalkingFrames)
        return;
    last = now == 0 ? 1 : now;
    const std::string name = talker.playerData ? asText(talker.playerData->playerName) : std::string();
    tellMember(*m, kTalkNotice, name + " is talking to them.");
}

bool CoopDirector::onChat(GameHost& host, std::uint8_t player, std::u16string_view text) {
    host_ = &host;
    std::string line;
    for (char16_t u : text) {
        if (u >= u'A' && u <= u'Z')
            line.push_back(static_cast<char>(u - u'A' + 'a'));
        else
            line.push_back(u > 0x7F ? '?' : static_cast<char>(u));
    }
    if (line.empty() || (line != "?skip" && line != "?go"))
        return false;
    // A party command is never shown as chat, whoever typed it.
    const auto m =
        std::find_if(party_.begin(), party_.end(), [&](const PartyMember& each) { return each.player == player; });
    if (m == party_.end() || !m->isHost)
        return true;
    if (line == "?skip") {
        if (!sceneWait_.empty())
            sceneWaitOver();
    } else if (!gather_.wayOn_) {
        tellMember(*m, kPartyNotice, "Nobody's at a way on: ?go takes the party once someone stands at one.");
    } else {
        goNow_ = true;
    }
    return true;
}

void CoopDirector::onCoopMessage(GameHost& host, std::uint8_t player, std::span<const std::uint8_t> bytes) {
    host_ = &host;
    const CoopHeader h = decodeHeader(bytes);
    if (!h.valid)
        return;
    if (h.kind == kChapterDone) {
        if (sceneWait_.erase(player) == 0)
            return;
        sendSceneWait();
        if (sceneWait_.empty())
            sceneWaitOver();
    } else if (h.kind == kSkipWait && decodeSkipWait(payloadOf(h))) {
        const auto m =
            std::find_if(party_.begin(), party_.end(), [&](const PartyMember& each) { return each.player == player; });
        if (m != party_.end() && m->isHost && !sceneWait_.empty())
            sceneWaitOver();
    }
}

} // namespace qor::coop
