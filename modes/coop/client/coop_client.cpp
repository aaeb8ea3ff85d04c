#include "modes/coop/client/coop_client.h"

#include "client/headless_client.h"

namespace qor::coop {

namespace {

template <class T>
void pushBounded(std::vector<T>& queue, T item, std::size_t most) {
    queue.push_back(std::move(item));
    if (queue.size() > most)
        queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(queue.size() - most));
}

} // namespace

CoopClient::CoopClient(qor::client::HeadlessClient& owner) : client(owner), alive(std::make_shared<int>(0)) {
    std::weak_ptr<int> token = alive;
    client.modeHandlers[kCoopCode] = [this, token](std::span<const std::uint8_t> message) {
        if (token.lock())
            onMessage(message);
    };
}

CoopClient::~CoopClient() {
    alive.reset();
}

void CoopClient::onMessage(std::span<const std::uint8_t> message) {
    const CoopHeader h = decodeHeader(message);
    if (!h.valid)
        return;
    const auto payload = payloadOf(h);
    switch (h.kind) {
        case kState: {
            const auto d = decodeState(payload);
            if (!d.valid)
                return;
            campaignClass = d.value.campaignClass;
            partySize = d.value.partySize;
            isHost = d.value.isHost;
            characterHeld = d.value.characterHeld;
            subject = d.value.subject;
            stateKnown = true;
            // A guest whose character the host doesn't hold hands it over
            // once; without character data the next State tries again.
            if (!isHost && !characterHeld && !characterSent)
                characterSent = client.sendCharacter();
            return;
        }
        case kNotice: {
            auto d = decodeNotice(payload);
            if (d.valid)
                pushBounded(notices, std::move(d.value), kMaxNotices);
            return;
        }
        case kRoster: {
            auto d = decodeRoster(payload);
            if (d.valid)
                roster = std::move(d.value);
            return;
        }
        case kSceneEvent: {
            auto d = decodeSceneEvent(payload);
            if (!d.valid)
                return;
            if (d.value.event == 5) {
                wideScreen = d.value.arg != 0;
                wideSubject = d.value.subject;
            }
            pushBounded(sceneEvents, std::move(d.value), kMaxSceneEvents);
            return;
        }
        case kChapterEnd: {
            const auto d = decodeChapterEnd(payload);
            if (!d.valid)
                return;
            chapter = d.value.chapter;
            chapterFlag = d.value.flag;
            chapterPending = true;
            return;
        }
        case kWaitCount: {
            const auto d = decodeWaitCount(payload);
            if (!d.valid)
                return;
            waiting = d.value.waiting;
            waitedFor = d.value.waitedFor;
            return;
        }
        case kTalk: {
            auto d = decodeTalk(payload);
            if (!d.valid)
                return;
            talkActive = d.value.active;
            talker = d.value.talker;
            listener = d.value.listener;
            talkText = std::move(d.value.text);
            ++talkSerial;
            return;
        }
        case kPartyCreatures: {
            auto d = decodePartyCreatures(payload);
            if (!d.valid)
                return;
            partyCreatures = std::move(d.value);
            ++creaturesSerial;
            return;
        }
        case kCharacterChunk: {
            auto d = decodeCharacterChunk(payload);
            if (d.valid)
                takeChunk(std::move(d.value));
            return;
        }
        default:
            return;
    }
}

void CoopClient::takeChunk(CharacterChunk chunk) {
    if (chunk.offset == 0) {
        characterParts.clear();
    } else if (chunk.offset != characterParts.size()) {
        // A piece out of order spoils the file being put together.
        characterParts.clear();
        return;
    }
    characterParts.insert(characterParts.end(), chunk.data.begin(), chunk.data.end());
    if (characterParts.size() == chunk.total) {
        character = std::move(characterParts);
        characterParts.clear();
        characterReady = true;
    }
}

void CoopClient::sendChapterDone() {
    client.sendReliable(encodeChapterDone());
}

void CoopClient::sendSkipWait() {
    client.sendReliable(encodeSkipWait(1));
}

} // namespace qor::coop
