#pragma once

// The co-op campaign's side in a member's protocol client: it takes the
// host's co-op messages and keeps what they say as plain state and queues
// for the front end's co-op screen, which reads the members, takes the
// queues by moving them out and clears the pending flags. It sends the
// member's two answers and, once, the member's character file. It runs on
// the thread that pumps its client and draws and decides nothing.

#include "modes/coop/messages/coop_messages.h"

#include "client/mode_client.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qor::client {
class HeadlessClient;
}

namespace qor::coop {

class CoopClient : public qor::modes::ClientMode {
public:
    static constexpr std::size_t kMaxNotices = 64;
    static constexpr std::size_t kMaxSceneEvents = 256;

    // Takes over the client's handler of code 0xF7.
    explicit CoopClient(qor::client::HeadlessClient& client);
    // The handler left in the client goes quiet; it is not removed.
    ~CoopClient() override;
    CoopClient(const CoopClient&) = delete;
    CoopClient& operator=(const CoopClient&) = delete;

    void onMessage(std::span<const std::uint8_t> message);
    void sendChapterDone();
    void sendSkipWait();

    qor::client::HeadlessClient& client;
    // The handler holds this only weakly: a message after the co-op client
    // is gone reaches nothing.
    std::shared_ptr<int> alive;
    std::uint8_t campaignClass = 0;
    std::uint8_t partySize = 0;
    bool isHost = false;
    bool characterHeld = false;
    std::uint16_t subject = 0;
    bool stateKnown = false;
    std::vector<RosterEntry> roster;
    std::vector<Notice> notices;
    bool characterSent = false;
    std::vector<CinematicEvent> sceneEvents;
    bool wideScreen = false;
    std::uint16_t wideSubject = 0;
    std::uint8_t chapter = 0;
    bool chapterFlag = false;
    bool chapterPending = false;
    std::uint8_t waiting = 0;
    std::uint8_t waitedFor = 0;
    bool talkActive = false;
    std::uint16_t talker = 0;
    std::uint16_t listener = 0;
    std::string talkText;
    std::uint32_t talkSerial = 0;
    std::vector<std::uint16_t> partyCreatures;
    std::uint32_t creaturesSerial = 0;
    std::vector<std::uint8_t> characterParts;
    std::vector<std::uint8_t> character;
    bool characterReady = false;

private:
    void takeChunk(CharacterChunk chunk);
};

} // namespace qor::coop
