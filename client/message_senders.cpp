#include "client/headless_client.h"
#include "client/utf8_to_utf16.h"

#include "qor/core/ascii_case.h"
#include "qor/core/byte_writer.h"
#include "qor/net/map_vote_message.h"
#include "qor/net/message_codec.h"
#include "qor/net/text_messages.h"
#include "qor/player/host_sections.h"

#include <algorithm>
#include <exception>

namespace qor::client {

void HeadlessClient::sendIdMessage(std::uint8_t code, std::uint16_t id) {
    std::vector<std::uint8_t> m{code};
    qor::appendU16(m, id);
    send(std::move(m));
}

void HeadlessClient::tryDrop(std::uint16_t id, std::uint16_t x, std::uint16_t y) {
    std::vector<std::uint8_t> m{0x72};
    qor::appendU16(m, id);
    qor::appendU16(m, x);
    qor::appendU16(m, y);
    send(std::move(m));
}

void HeadlessClient::tryCreatureCommand(std::uint16_t creature, std::uint8_t command) {
    std::vector<std::uint8_t> m{0x78};
    qor::appendU16(m, creature);
    m.push_back(command);
    send(std::move(m));
}

void HeadlessClient::trySpell(const std::uint32_t* spells, std::size_t count, std::uint8_t flag) {
    if (count == 0 || spells[0] == 0)
        return;
    std::vector<std::uint8_t> m{0x79};
    for (std::size_t i = 0; i < 5; ++i)
        qor::appendU32(m, i < count ? spells[i] : 0);
    m.push_back(flag);
    send(std::move(m));
}

void HeadlessClient::tryAbility(std::uint8_t ability) {
    if (ability != 0)
        send({0x7A, ability});
}

void HeadlessClient::sendTrade(std::uint8_t sub) {
    send({0xC9, sub});
}

void HeadlessClient::sendTrade(std::uint8_t sub, std::uint16_t id) {
    std::vector<std::uint8_t> m{0xC9, sub};
    qor::appendU16(m, id);
    send(std::move(m));
}

void HeadlessClient::sendTrade(std::uint8_t sub, std::uint16_t id, std::uint8_t count) {
    std::vector<std::uint8_t> m{0xC9, sub};
    qor::appendU16(m, id);
    m.push_back(count);
    send(std::move(m));
}

void HeadlessClient::startDialog(std::uint16_t character) {
    std::vector<std::uint8_t> m{0xD0, 0x01};
    qor::appendU16(m, character);
    send(std::move(m));
}

void HeadlessClient::answerDialog(std::uint8_t answer) {
    send({0xD0, 0x02, answer});
}

void HeadlessClient::sendInfoBookData(std::uint16_t id, std::uint8_t value) {
    std::vector<std::uint8_t> m{0xE2};
    qor::appendU16(m, id);
    m.push_back(value);
    sendReliable(std::move(m));
}

void HeadlessClient::sendSocial(std::uint8_t gesture) {
    sendReliable({0xE3, gesture});
}

void HeadlessClient::requestRespawn() {
    sendReliable({0xF0, 0x03});
}

void HeadlessClient::sendServerCommand() {
    sendReliable(qor::net::encodeToBytes(qor::net::makeServerCmd(localPlayerId, u"")));
}

void HeadlessClient::joinTeam(std::uint32_t team) {
    if (auto it = world.teams.find(team); it != world.teams.end() && it->second.members.contains(localPlayerId)) {
        note(ClientEvent::Log, "already on team " + std::to_string(team));
        return;
    }
    std::vector<std::uint8_t> m{0xC4, 0x0A};
    qor::appendU32(m, team);
    qor::appendU16(m, localPlayerId);
    qor::appendU16(m, 0);
    sendReliable(std::move(m));
}

void HeadlessClient::voteMap(int choice) {
    if (!mapVote.open || choice < 0 || static_cast<std::size_t>(choice) >= mapVote.maps.size())
        return;
    const std::uint8_t byte = static_cast<std::uint8_t>(choice);
    sendReliable(qor::net::makeMapVoteMessage(16, std::span<const std::uint8_t>(&byte, 1)));
}

void HeadlessClient::requestMapVote() {
    sendReliable(qor::net::makeMapVoteMessage(17, {}));
}

void HeadlessClient::mapVoteChatCommand(std::string_view line) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return;
    const std::string_view word = line.substr(first, line.find_last_not_of(' ') + 1 - first);
    if (word.size() == 1 && word[0] >= '1' && word[0] <= '9') {
        voteMap(word[0] - '1');
        return;
    }
    if (qor::equalsIgnoringCase(word, "?mapvote"))
        requestMapVote();
}

void HeadlessClient::saveAndLeave() {
    if (saveRequested) {
        saveRequested = false;
        leave();
        return;
    }
    std::vector<std::uint8_t> m{0xC1};
    qor::appendU16(m, localPlayerId);
    sendReliable(std::move(m));
    saveRequested = true;
}

void HeadlessClient::sendText(std::string_view text, std::uint8_t flags) {
    const std::uint16_t x = localPositionKnown ? static_cast<std::uint16_t>(localX) : 0xFFFF;
    const std::uint16_t y = localPositionKnown ? static_cast<std::uint16_t>(localY) : 0xFFFF;
    send(qor::net::encodeToBytes(qor::net::makeTextMessage(localPlayerId, utf8ToUtf16(text), x, y, flags)));
}

bool HeadlessClient::sendCharacter() {
    // A quest guest with no character of his own comes in as a new one of
    // his class: an empty section list, which the host applies as a fresh
    // character with his class's first spells. Without an upload the host
    // would hold him loading for ever.
    if (characterFile.empty() && !profile.quest)
        return false;
    if (!xfer)
        xfer = std::make_unique<qor::net::XferChannel>(
            [this](std::uint8_t, std::vector<std::uint8_t> message, bool reliable) {
                if (reliable)
                    sendReliable(std::move(message));
                else
                    send(std::move(message));
            });
    // Only the host's own sections go up, deciphered: the front end's GUI,
    // FileInfo and Music are the player's alone.
    std::vector<std::uint8_t> plain(8, 0);
    try {
        if (!characterFile.empty())
            plain = qor::player::decipherPlayerFile(characterFile.data(), characterFile.size());
    } catch (const std::exception& e) {
        note(ClientEvent::Log, std::string("character file not sent: ") + e.what());
        return false;
    }
    if (!xfer->send(0, 3, "SAVE_SERVER", plain)) {
        note(ClientEvent::Log, "character file not sent: the transfer channel refused it");
        return false;
    }
    return true;
}

std::string HeadlessClient::playerName(std::uint16_t id) const {
    if (auto it = playerNames.find(id); it != playerNames.end())
        return it->second;
    return "#" + std::to_string(id);
}

std::string HeadlessClient::fixedText(const std::uint8_t* field, std::size_t width) {
    const std::uint8_t* end = std::find(field, field + width, 0);
    return std::string(reinterpret_cast<const char*>(field), static_cast<std::size_t>(end - field));
}

} // namespace qor::client
