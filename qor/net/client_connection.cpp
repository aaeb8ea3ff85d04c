#include "qor/net/client_connection.h"

#include "qor/core/endian.h"
#include "qor/net/message_table.h"
#include "qor/net/scramble.h"

#include <algorithm>
#include <utility>

namespace qor::net {

namespace {

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::int32_t elapsed(std::int32_t now, std::int32_t since) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(since));
}

template <class M>
std::vector<std::uint8_t> joinDatagram(const M& message) {
    std::vector<std::uint8_t> bytes = trimToMessageSize(encodeToBytes(message), Direction::ClientToServer);
    bytes.insert(bytes.begin(), {0x00, 0x00});
    return bytes;
}

} // namespace

void ClientConnection::sendGame(std::vector<std::uint8_t> datagram) {
    scramble(datagram.data(), datagram.size(), key);
    outgoing_.push_back({0, std::move(datagram)});
}

void ClientConnection::sendJoin(std::vector<std::uint8_t> datagram) {
    outgoing_.push_back({1, std::move(datagram)});
}

// The copy is the same datagram byte for byte: a host takes a repeated
// request as it took the first (it keeps nothing for an unanswered one).
void ClientConnection::repeatInLobby(std::vector<std::uint8_t> datagram, std::int32_t firstGapMs) {
    lobbyRepeat_ = std::move(datagram);
    lobbyGapMs_ = firstGapMs;
    lobbyClockStarted_ = false; // the next tick starts the wait
}

void ClientConnection::requestJoin(ServerTryJoin request) {
    request.version = kProtocolVersion;
    lobbyRequest_ = joinDatagram(request);
    sendJoin(lobbyRequest_);
    lobbyStage_ = LobbyStage::Asking;
    lobbyCookie_.clear();
    repeatInLobby(lobbyRequest_, kLobbyRepeatMs);
    state = State::Joining;
    failCode = -1;
}

// A password counts once for the join request that asked for it, so what is
// repeated after it is that request: its answer asks for the password again.
void ClientConnection::sendPassword(const ServerPassword& password) {
    sendJoin(joinDatagram(password));
    lobbyStage_ = LobbyStage::Asking;
    lobbyCookie_.clear();
    repeatInLobby(lobbyRequest_, kLobbyRepeatMs);
    state = State::Joining;
}

void ClientConnection::onJoinDatagram(const std::uint8_t* bytes, std::size_t length) {
    if (length <= 2 || (state != State::Joining && state != State::PasswordRequired))
        return;
    switch (bytes[2]) {
        case 0x0F: // password required
            state = State::PasswordRequired;
            lobbyRepeat_.clear();
            break;
        case 0x10: // round-trip ping: echo its first eight bytes as a pong
            if (length >= 8) {
                std::vector<std::uint8_t> pong(bytes, bytes + 8);
                pong[2] = 0x12;
                sendJoin(pong);
                // The first ping that answers a request carries the host's
                // cookie: its echo is repeated until the join is answered.
                // Copies of it (answers to copies of the request) change
                // nothing; another ping is a measurement under way, and the
                // echo is repeated only once the measurement has gone quiet
                // (a host that no longer keeps it starts it again).
                const std::vector<std::uint8_t> ping(bytes, bytes + 8);
                if (lobbyStage_ == LobbyStage::Asking) {
                    lobbyStage_ = LobbyStage::Echoing;
                    lobbyCookie_ = ping;
                    repeatInLobby(std::move(pong), kEchoRepeatMs);
                } else if (lobbyStage_ != LobbyStage::Asking && ping != lobbyCookie_) {
                    lobbyStage_ = LobbyStage::Measured;
                    std::vector<std::uint8_t> echo = lobbyCookie_;
                    echo[2] = 0x12;
                    repeatInLobby(std::move(echo), kEchoRepeatMs);
                }
            }
            break;
        case 0x13: // refused with a reason
            if (length >= 4) {
                state = State::JoinRefused;
                failCode = bytes[3];
                lobbyRepeat_.clear();
            }
            break;
        case 0x14:
            state = State::JoinAccepted;
            lobbyRepeat_.clear();
            break;
        case 0x15:
            state = State::JoinRefused;
            lobbyRepeat_.clear();
            break;
        default:
            break;
    }
}

void ClientConnection::connect(const ClientAccept& accept, std::int32_t now) {
    channel.reset(0xFF);
    key = 0;
    token = 0;
    acceptMessage = accept;
    const std::uint8_t connectMessage = 0x00;
    const std::uint8_t seq = channel.queue(&connectMessage, 1);
    sendGame(channel.takePacket(seq, now));
    state = State::Connecting;
    connectStart = now;
}

void ClientConnection::onDatagram(const std::uint8_t* bytes, std::size_t length, std::int32_t now) {
    // A copy of our own acceptance, resent in the clear after we already took
    // it, would unscramble into a bogus reliable packet: drop it as it is.
    if (key != 0 && length == 10 && bytes[0] == 0x80 && bytes[1] == 0x00 && bytes[2] == 0x1F && bytes[4] == 0x01 &&
        bytes[5] == static_cast<std::uint8_t>(token) && bytes[9] == key)
        return;
    std::vector<std::uint8_t> d(bytes, bytes + length);
    scramble(d.data(), d.size(), key);
    const ReliableChannel::Received got = channel.receive(d.data(), d.size());
    if (!got.accepted)
        return;
    if (got.ack)
        received_.push_back({0x26, *got.ack});
    if (d[2] >= 0x20) {
        received_.emplace_back(d.begin() + 2, d.end());
        return;
    }
    bool acceptedNow = false;
    std::size_t at = 2;
    while (at < d.size()) {
        const std::uint8_t code = d[at];
        const std::uint16_t size = messageInfo(code).size;
        if (size == 0 || size == kVariableSize || at + size > d.size())
            break;
        const std::uint8_t* m = d.data() + at;
        switch (code) {
            case 0x01: // acceptance: taken only while a connect is under way, so
                       // a forged one cannot change a live connection's key
                if (state == State::Connecting) {
                    token = loadLe32(m + 1);
                    channel.peerId = static_cast<std::uint8_t>(token & 0xFF);
                    key = m[5];
                    acceptedNow = true;
                }
                break;
            case 0x02:
            case 0x03:
            case 0x04:
                if (state == State::Connecting) {
                    state = State::ConnectFailed;
                    failCode = code;
                }
                break;
            case 0x05: { // echo request
                std::vector<std::uint8_t> echo{channel.peerId, 0x00, 0x07};
                echo.insert(echo.end(), m + 1, m + 5);
                sendGame(std::move(echo));
                return;
            }
            case 0x06: { // the host's ping
                received_.push_back({0x25});
                std::vector<std::uint8_t> pong{channel.peerId, channel.expected, 0x08};
                pong.insert(pong.end(), m + 1, m + 5);
                sendGame(std::move(pong));
                return;
            }
            case 0x08: // the answer to our ping
                if (pingPending && loadLe32(m + 1) == static_cast<std::uint32_t>(pingTime)) {
                    std::vector<std::uint8_t> event{0x24};
                    putU32(event, static_cast<std::uint32_t>(elapsed(now, pingTime)));
                    received_.push_back(std::move(event));
                    pingPending = false;
                    std::vector<std::uint8_t> report{channel.peerId, channel.expected, 0x09};
                    putU32(report, static_cast<std::uint32_t>(now));
                    sendGame(std::move(report));
                }
                return;
            case 0x0B:
                received_.push_back({0x21});
                state = State::Closed;
                return;
            case 0x1F:
                if (channel.acknowledge(m[1]))
                    received_.push_back({0x26, m[1]});
                break;
            default:
                return;
        }
        at += size;
    }
    if (acceptedNow && acceptMessage) {
        channel.erase(0);
        state = State::Connected;
        std::vector<std::uint8_t> first{0x1F, channel.expected};
        std::vector<std::uint8_t> join = trimToMessageSize(encodeToBytes(*acceptMessage), Direction::ClientToServer);
        first.insert(first.end(), join.begin(), join.end());
        const std::uint8_t seq = channel.queue(first.data(), first.size());
        sendGame(channel.takePacket(seq, now));
        acceptMessage.reset();
    }
}

void ClientConnection::resendCheck(std::int32_t now) {
    if (!dueCheckStarted) {
        dueCheckStarted = true;
        lastDueCheck = now;
        return;
    }
    if (elapsed(now, lastDueCheck) > kResendCheckMs) {
        channel.markDue(now);
        lastDueCheck = now;
    }
}

void ClientConnection::sendCollected(std::int32_t now) {
    for (std::vector<std::uint8_t>& datagram : channel.collect(now))
        sendGame(std::move(datagram));
}

void ClientConnection::lobbyTick(std::int32_t now) {
    if (lobbyRepeat_.empty())
        return;
    if (!lobbyClockStarted_) {
        lobbyClockStarted_ = true;
        lobbySentAt_ = now;
        return;
    }
    if (elapsed(now, lobbySentAt_) < lobbyGapMs_)
        return;
    sendJoin(lobbyRepeat_);
    lobbySentAt_ = now;
    if (lobbyStage_ == LobbyStage::Asking)
        lobbyGapMs_ = std::min(lobbyGapMs_ * 2, kLobbyRepeatMaxMs);
}

void ClientConnection::tick(std::int32_t now) {
    if (state == State::Joining) {
        lobbyTick(now);
    } else if (state == State::Connecting) {
        if (elapsed(now, connectStart) >= kConnectTimeoutMs) {
            state = State::ConnectFailed;
            return;
        }
        resendCheck(now);
        sendCollected(now);
    } else if (state == State::Connected) {
        resendCheck(now);
        if (!pingStarted || elapsed(now, lastPing) >= kPingEveryMs) {
            pingStarted = true;
            lastPing = now;
            pingTime = now;
            pingPending = true;
            std::vector<std::uint8_t> ping{channel.peerId, channel.expected, 0x06};
            putU32(ping, static_cast<std::uint32_t>(now));
            sendGame(std::move(ping));
        }
        sendCollected(now);
    }
}

bool ClientConnection::queueUnreliable(const std::uint8_t* message, std::size_t length) {
    return channel.addUnreliable(message, length);
}

std::uint8_t ClientConnection::queueReliable(const std::uint8_t* message, std::size_t length) {
    return channel.queue(message, length);
}

void ClientConnection::sendUnreliableNow(const std::uint8_t* messages, std::size_t length) {
    if (state == State::Connected)
        sendGame(channel.makeUnreliable(messages, length));
}

void ClientConnection::close() {
    if (state != State::Connecting && state != State::Connected)
        return;
    const std::uint8_t message = 0x0A;
    sendGame(channel.makeUnreliable(&message, 1));
    state = State::Closed;
}

} // namespace qor::net
