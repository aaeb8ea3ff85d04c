#include "client/headless_client.h"

#include "client/utf8_to_utf16.h"

#include "qor/net/message_codec.h"

#include <exception>

namespace qor::client {

namespace {

std::int32_t signedDiff(std::uint32_t a, std::uint32_t b) {
    return static_cast<std::int32_t>(a - b);
}

// What the host's refusal code of a join request says, for the log.
std::string joinRefusalWords(std::int32_t code) {
    switch (code) {
        case 0:
            return ": the round trip is too short for this game";
        case 1:
            return ": the round trip is too long for this game, or too many pings were lost";
        case 4:
            return ": the player is not on the game's list of allowed players";
        case 5:
            return ": the player is banned from the game";
        case 6:
            return ": the password was wrong";
        case 7:
            return ": the game doesn't take characters of this class";
        case 11:
            return ": the game is full, or has its most players from this address already";
        case 13:
            return ": another version of the game, other content packs or too low a level";
        default:
            return "";
    }
}

} // namespace

const char* eventKindName(std::uint8_t kind) {
    static constexpr const char* names[] = {"log",  "in game", "chat",         "joined", "left",
                                            "motd", "notice",  "disconnected", "kill"};
    return kind < 9 ? names[kind] : "?";
}

HeadlessClient::HeadlessClient(PlayerProfile p, const qor::things::ThingDb* db, std::filesystem::path maps,
                               std::filesystem::path downloads)
    : profile(std::move(p)), things(db), mapsFolder(std::move(maps)), downloadFolder(std::move(downloads)), world(db) {
    world.log = [this](const std::string& line) { note(ClientEvent::Log, line); };
    // The client parts the modes want from the start; the others on first use.
    if (const ModeClientSource* source = modeClientSource())
        for (const std::string& id : source->madeAtStart()) {
            ModeClientSource::Made made = source->make(id, *this);
            addModeClient(std::move(made.id), made.client);
        }
}

HeadlessClient::~HeadlessClient() {
    xfer.reset();
    modeClients.clear();
}

void HeadlessClient::note(std::uint8_t kind, std::string text, std::uint16_t id, std::string name) {
    ClientEvent e;
    e.kind = kind;
    e.text = std::move(text);
    e.id = id;
    e.name = std::move(name);
    pushEvent(std::move(e));
}

void HeadlessClient::pushEvent(ClientEvent event) {
    if (events.size() >= kMaxEvents)
        events.erase(events.begin(), events.begin() + 512);
    events.push_back(std::move(event));
}

qor::modes::ClientMode* HeadlessClient::findModeClient(std::string_view id) const {
    for (const auto& [name, client] : modeClients)
        if (name == id)
            return client.get();
    return nullptr;
}

qor::modes::ClientMode* HeadlessClient::addModeClient(std::string name,
                                                      std::unique_ptr<qor::modes::ClientMode>& client) {
    if (auto* existing = findModeClient(name))
        return existing;
    if (!client)
        return nullptr;
    modeClients.emplace_back(std::move(name), std::move(client));
    return modeClients.back().second.get();
}

qor::modes::ClientMode* HeadlessClient::modeClient(std::string_view name) {
    if (auto* made = findModeClient(name))
        return made;
    const ModeClientSource* source = modeClientSource();
    if (!source)
        return nullptr;
    ModeClientSource::Made made = source->make(name, *this);
    if (made.id.empty())
        return nullptr;
    return addModeClient(std::move(made.id), made.client);
}

void HeadlessClient::sendJoin(std::uint32_t t) {
    qor::net::ServerTryJoin request;
    qor::net::setText(request.playerName, utf8ToUtf16(profile.name), 24);
    request.playerClass = profile.playerClass;
    qor::net::setText(request.login, profile.serial, 23);
    qor::net::setText(request.profileText, profile.account, 9);
    connection.requestJoin(request);
    now = t;
    joinSentTime = t;
    nextTickTime = now + kLobbyWaitMs;
    state = ClientState::Joining;
    note(ClientEvent::Log, "sent TRY_JOIN");
}

void HeadlessClient::onLobbyDatagram(const std::uint8_t* data, std::size_t size) {
    using CS = qor::net::ClientConnection::State;
    const bool waiting = connection.state == CS::Joining || connection.state == CS::PasswordRequired;
    connection.onJoinDatagram(data, size);
    if (state != ClientState::Joining)
        return;
    if (waiting && size >= 3 && (data[2] == 0x10 || data[2] == 0x0F)) {
        const std::uint32_t limit = joinSentTime + kLobbyLimitMs;
        const std::uint32_t renewed = now + kLobbyWaitMs;
        if (signedDiff(renewed, nextTickTime) > 0)
            nextTickTime = signedDiff(renewed, limit) > 0 ? limit : renewed;
    }
    if (connection.state != CS::PasswordRequired)
        return;
    if (!profile.password.empty()) {
        qor::net::ServerPassword password;
        qor::net::setText(password.password, utf8ToUtf16(profile.password), 8);
        connection.sendPassword(password);
        note(ClientEvent::Log, "sent password");
    } else {
        passwordRequired = true;
        state = ClientState::Failed;
        note(ClientEvent::Disconnected, "the server wants a password");
    }
}

void HeadlessClient::onDatagram(const std::uint8_t* data, std::size_t size, std::uint32_t t) {
    ++datagramsReceived;
    now = t;
    lastDataTime = t;
    dataSeen = true;
    stalled = false;
    if (timestampAsked) {
        timestampAsked = false;
        stallMarkTime = t;
    }
    connection.onDatagram(data, size, static_cast<std::int32_t>(t));
    for (const std::vector<std::uint8_t>& payload : connection.takeReceived())
        handlePayload(payload);
}

void HeadlessClient::clearStallWatch() {
    timestampAsked = dataSeen = stalled = false;
    lastDataTime = stallMarkTime = 0;
}

void HeadlessClient::step(std::uint32_t t) {
    using CS = qor::net::ClientConnection::State;
    now = t;
    feedReliable();
    if (!importantQueue.empty()) {
        std::uint32_t stamp = 0;
        try {
            deliverImportant(stamp);
        } catch (const std::exception& e) {
            note(ClientEvent::Log, std::string("an ordered message was refused: ") + e.what());
        }
    }
    const auto ctick = [&] { connection.tick(static_cast<std::int32_t>(now)); };
    if (state == ClientState::Joining) {
        switch (connection.state) {
            case CS::Joining:
            case CS::PasswordRequired:
                if (signedDiff(now, nextTickTime) >= 0) {
                    state = ClientState::Failed;
                    note(ClientEvent::Disconnected, "no answer from the server's lobby");
                }
                break;
            case CS::JoinAccepted: {
                qor::net::ClientAccept accept;
                qor::net::setText(accept.playerName, utf8ToUtf16(profile.name), 24);
                accept.playerClass = profile.playerClass;
                accept.classHigh = profile.female;
                std::copy_n(profile.appearance.begin(), 15, accept.look.begin());
                std::copy_n(profile.appearance.begin() + 15, 5, accept.lookMore.begin());
                accept.profileLow = profile.viewWidth;
                accept.profileHigh = profile.viewHeight;
                qor::net::setText(accept.login, profile.serial, 21);
                qor::net::setText(accept.profileText, profile.account, 9);
                accept.questFlags = profile.quest ? 0x80 : 0;
                connection.connect(accept, static_cast<std::int32_t>(now));
                note(ClientEvent::Log, "lobby accepted us; connecting");
                break;
            }
            case CS::JoinRefused:
                state = ClientState::Failed;
                note(ClientEvent::Disconnected, "join refused (error " + std::to_string(connection.failCode) +
                                                    joinRefusalWords(connection.failCode) + ")");
                break;
            case CS::Connected:
                sendReliable({0xAD});
                if (profile.quest)
                    sendCharacter();
                nextTickTime = now;
                state = ClientState::AwaitingMap;
                note(ClientEvent::Log,
                     "connected as player " + std::to_string(connection.channel.peerId) + "; waiting for the map");
                break;
            case CS::ConnectFailed:
                state = ClientState::Failed;
                note(ClientEvent::Disconnected, "connect refused or timed out");
                break;
            default:
                break;
        }
    }
    if (state == ClientState::Leaving) {
        const std::uint8_t acked = connection.channel.lastAck;
        const char* text = nullptr;
        if ((acked != 255 && static_cast<std::int8_t>(static_cast<std::uint8_t>(acked - leaveSeq)) > 0) ||
            connection.state == CS::Closed)
            text = "left the game";
        else if (signedDiff(now, leaveDeadline) >= 0)
            text = "left (no answer)";
        if (text) {
            connection.close();
            state = ClientState::Left;
            note(ClientEvent::Disconnected, text);
        }
        ctick();
        return;
    }
    if (state == ClientState::AwaitingMap || state == ClientState::Downloading || state == ClientState::InGame) {
        if (connection.state == CS::Closed) {
            saveRequested = false;
            disconnect(LeaveReason::ServerClosed, "the server closed the connection");
            ctick();
            return;
        }
        if (state != ClientState::InGame && stallWatch && dataSeen && now - lastDataTime > kMapWaitSilenceMs) {
            hostGone(now - lastDataTime);
            ctick();
            return;
        }
        if (state == ClientState::InGame && stallWatch && dataSeen) {
            const std::uint32_t since = now - lastDataTime;
            if (since > 2000) {
                if (!stalled)
                    stallMarkTime = now;
                stalled = true;
            }
            if (since > 20000 && !timestampAsked && now - stallMarkTime > 20000) {
                timestampAsked = true;
                sendReliable({0x29});
                note(ClientEvent::Log, "the server has stopped answering (" + std::to_string(since / 1000) + " s)");
            }
        }
        if (signedDiff(now, nextTickTime) >= 0) {
            tick(now);
            nextTickTime = now + kTickMs;
            if (xfer)
                xfer->tick(hostFrame);
            ctick();
            return;
        }
    }
    if (extendedHost && state == ClientState::InGame && now - lastInputTime > 7)
        pumpInput();
    // The tick's keep-alive, sent now rather than at the next tick: its
    // datagram acknowledges the map packets this pump took.
    if (extendedHost && state == ClientState::Downloading && download.active && download.nextChunk != downloadAckedAt) {
        downloadAckedAt = download.nextChunk;
        send({0xBE});
    }
    ctick();
}

void HeadlessClient::leave() {
    if (leaveReason == LeaveReason::None)
        leaveReason = LeaveReason::User;
    clearStallWatch();
    if (state == ClientState::AwaitingMap || state == ClientState::InGame) {
        try {
            leaveSeq = connection.queueReliable(std::vector<std::uint8_t>{0xAE}.data(), 1);
        } catch (const std::exception& e) {
            note(ClientEvent::Log, std::string("reliable send failed: ") + e.what());
            leaveSeq = static_cast<std::uint8_t>(connection.channel.nextSeq - 1);
        }
        if (messageTap) {
            const std::uint8_t byte = 0xAE;
            messageTap(true, std::span<const std::uint8_t>(&byte, 1));
        }
        state = ClientState::Leaving;
        leaveDeadline = now + kLeaveWaitMs;
        note(ClientEvent::Log, "leaving");
        return;
    }
    state = ClientState::Left;
}

void HeadlessClient::leaveAndEndGame() {
    leaveReason = LeaveReason::EndGame;
    leave();
}

void HeadlessClient::giveUp() {
    if (leaveReason == LeaveReason::None)
        leaveReason = LeaveReason::User;
    clearStallWatch();
    state = ClientState::Left;
}

void HeadlessClient::disconnect(LeaveReason reason, const std::string& text) {
    state = ClientState::Failed;
    leaveReason = reason;
    clearStallWatch();
    note(ClientEvent::Disconnected, text);
}

void HeadlessClient::setStallWatch(bool on) {
    stallWatch = on;
    if (!on)
        clearStallWatch();
}

std::uint32_t HeadlessClient::restartStallClock() {
    timestampAsked = false;
    stallMarkTime = now;
    return now;
}

std::optional<std::uint32_t> HeadlessClient::leaveElapsed() const {
    if (state != ClientState::Leaving)
        return std::nullopt;
    return now + kLeaveWaitMs - leaveDeadline;
}

} // namespace qor::client
