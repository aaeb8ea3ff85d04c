#include "qor/lobby/lobby_client.h"

#include "qor/lobby/line_safety.h"
#include "qor/lobby/lobby_limits.h"

#include <array>
#include <utility>

namespace qor::lobby {

LobbyClient::LobbyClient(std::string nick, std::string scrambledPassword, std::uint32_t nowMs,
                         const LobbySettings& settings)
    : startMs_(nowMs) {
    protocol_.emplace(std::move(nick), scrambledPassword, settings);
    wipe(scrambledPassword);
    if (protocol_->state() == LobbyProtocol::State::Failed) {
        // A login that cannot be sent opens nothing.
        fail(protocol_->error(), false);
        return;
    }
    connection_ = LobbyConnection::open(settings);
    if (connection_.state() == LobbyConnection::State::Failed && !connection_.setupError().empty())
        fail(connection_.setupError(), false);
}

void LobbyClient::connect(std::uint32_t nowMs) {
    if (state_ == State::Failed || state_ == State::Closed || !connection_.isOpen())
        return;
    if (quitMs_ != 0) {
        flush();
        std::array<std::uint8_t, 1024> chunk;
        std::size_t read = 0;
        while (read < kMaxReadPerPump) {
            const std::size_t got = connection_.receive(chunk.data(), chunk.size());
            if (got == 0)
                break;
            read += got;
        }
        if (connection_.state() != LobbyConnection::State::Connected ||
            static_cast<std::uint32_t>(nowMs - quitMs_) > kQuitGraceMs) {
            state_ = State::Closed;
            connection_.close();
        }
        return;
    }
    const LobbyConnection::State status = connection_.state();
    if (status == LobbyConnection::State::Failed) {
        fail(connection_.error(), false);
        return;
    }
    if (state_ == State::Connecting && static_cast<std::uint32_t>(nowMs - startMs_) > kLoginTimeoutMs) {
        fail("timed out", false);
        return;
    }
    if (status != LobbyConnection::State::Connecting)
        pump();
    if (state_ == State::Ready)
        watchList(nowMs);
}

void LobbyClient::watchList(std::uint32_t nowMs) {
    LobbyProtocol& protocol = *protocol_;
    if (!protocol.listing())
        return;
    if (protocol.listSerial() != timedList_) {
        timedList_ = protocol.listSerial();
        listAskedMs_ = nowMs;
        return;
    }
    if (static_cast<std::uint32_t>(nowMs - listAskedMs_) > kListTimeoutMs)
        protocol.endList(kListTimeoutText);
}

void LobbyClient::pump() {
    flush();
    if (state_ == State::Failed)
        return;
    std::array<std::uint8_t, 4096> chunk;
    std::size_t read = 0;
    while (read < kMaxReadPerPump && protocol_->state() != LobbyProtocol::State::Failed) {
        const std::size_t got = connection_.receive(chunk.data(), chunk.size());
        if (got == 0)
            break;
        read += got;
        protocol_->receive(chunk.data(), got);
    }
    flush();
    if (state_ == State::Failed)
        return;
    if (protocol_->state() == LobbyProtocol::State::LoggedIn)
        state_ = State::Ready;
    if (protocol_->state() == LobbyProtocol::State::Failed) {
        fail(protocol_->error(), protocol_->refused());
        return;
    }
    if (connection_.state() != LobbyConnection::State::Connected)
        fail(state_ == State::Ready ? "the connection closed" : "the connection closed early", false);
}

void LobbyClient::flush() {
    for (std::string& line : protocol_->takeOutgoing()) {
        sendBuffer_ += line;
        sendBuffer_ += "\r\n";
        wipe(line); // the login lines carry the passwords
    }
    if (!sendBuffer_.empty() && connection_.isOpen() && connection_.state() == LobbyConnection::State::Connected) {
        const std::size_t sent =
            connection_.send(reinterpret_cast<const std::uint8_t*>(sendBuffer_.data()), sendBuffer_.size());
        sendBuffer_.erase(0, sent);
    }
    if (sendBuffer_.size() > kMaxSendBuffer && state_ != State::Failed && state_ != State::Closed)
        fail(kNotReadingText, false);
}

void LobbyClient::quit(std::uint32_t nowMs) {
    if (state_ == State::Failed || state_ == State::Closed || quitMs_ != 0)
        return;
    if (!connection_.isOpen()) {
        state_ = State::Closed;
        return;
    }
    if (connection_.state() == LobbyConnection::State::Connected) {
        protocol_->queueQuit();
        flush();
        if (state_ == State::Failed)
            return;
        quitMs_ = nowMs == 0 ? 1 : nowMs;
        return;
    }
    state_ = State::Closed;
    connection_.close();
}

void LobbyClient::fail(std::string message, bool refused) {
    state_ = State::Failed;
    error_ = std::move(message);
    refused_ = refused;
    connection_.close();
    wipe(sendBuffer_);
}

} // namespace qor::lobby
