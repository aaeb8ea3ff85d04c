#include "qor/lobby/host_listing.h"

#include "qor/lobby/line_safety.h"
#include "qor/lobby/lobby_limits.h"

#include <array>
#include <utility>

namespace qor::lobby {

namespace {

bool due(std::int32_t now, std::int32_t at) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(at)) >= 0;
}

std::int32_t later(std::int32_t now, std::int32_t ms) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) + static_cast<std::uint32_t>(ms));
}

} // namespace

HostListing::HostListing(std::string nick, std::string password, std::int32_t now, std::uint32_t joinValue,
                         LobbySettings settings)
    : nick_(std::move(nick)), password_(std::move(password)), joinValue_(joinValue), settings_(std::move(settings)) {
    connect(now);
}

HostListing::~HostListing() {
    close();
    wipe(password_);
    wipe(settings_.serverPassword);
}

void HostListing::update(const std::uint8_t* bytes, std::size_t count) {
    info_.assign(bytes, bytes + count);
    if (session_ && !closed_)
        session_->setTopic(info_.data(), info_.size());
}

void HostListing::poll(std::int32_t now) {
    if (closed_ || unsupported_)
        return;
    if (connection_.isOpen() && session_ && session_->state() != ListingSession::State::Finished) {
        const LobbyConnection::State state = connection_.state();
        if (state == LobbyConnection::State::Connecting || state == LobbyConnection::State::Connected) {
            // An attempt stuck connecting, or a server that never lists the
            // game, would otherwise keep the game off the list for good.
            if (session_->state() != ListingSession::State::Listed && due(now, later(attemptAt_, kRetryMs))) {
                status_ = "timed out";
                connect(now);
                return;
            }
            if (state == LobbyConnection::State::Connecting)
                return;
            flush();
            std::array<std::uint8_t, 4096> chunk;
            std::size_t read = 0;
            while (read < kMaxReadPerPump && session_->state() != ListingSession::State::Finished) {
                const std::size_t got = connection_.receive(chunk.data(), chunk.size());
                if (got == 0)
                    break;
                read += got;
                session_->receive(chunk.data(), got);
            }
            flush();
            if (session_->unsupported()) {
                // Retrying cannot help: the server has no game lists.
                unsupported_ = true;
                status_ = session_->status();
                connection_.close();
                return;
            }
            if (session_->state() == ListingSession::State::Finished)
                retryAt_ = later(now, kRetryMs);
            return;
        }
    }
    // A connection the server dropped no longer lists the game, even though
    // its session was listed: the player is told at once, not at the retry.
    const LobbyConnection::State lost = connection_.isOpen() ? connection_.state() : LobbyConnection::State::Failed;
    if (connection_.isOpen() && (lost == LobbyConnection::State::Failed || lost == LobbyConnection::State::Closed)) {
        if (!connection_.setupError().empty() && (!session_ || session_->state() != ListingSession::State::Finished))
            status_ = connection_.setupError();
        connection_.close();
    }
    if (session_ && session_->state() == ListingSession::State::Finished && session_->status() != status_)
        status_ = session_->status();
    if (due(now, retryAt_))
        connect(now);
}

void HostListing::close() {
    if (closed_)
        return;
    closed_ = true;
    if (connection_.isOpen()) {
        if (session_ && connection_.state() == LobbyConnection::State::Connected) {
            session_->leave();
            flush();
        }
        connection_.close();
    }
    session_.reset();
    wipe(sendBuffer_);
}

bool HostListing::listed() const {
    return connection_.isOpen() && session_ && session_->state() == ListingSession::State::Listed;
}

void HostListing::connect(std::int32_t now) {
    connection_.close();
    session_.reset();
    wipe(sendBuffer_);
    retryAt_ = later(now, kRetryMs);
    attemptAt_ = now;
    // The login is checked before anything opens: a login that cannot be
    // sent never reaches the server.
    ListingSession session(nick_, password_, joinValue_, settings_);
    if (session.state() == ListingSession::State::Finished) {
        status_ = session.status();
        return;
    }
    connection_ = LobbyConnection::open(settings_);
    if (connection_.state() == LobbyConnection::State::Failed && !connection_.setupError().empty()) {
        status_ = connection_.setupError();
        connection_.close();
        return;
    }
    session_.emplace(std::move(session));
    if (!info_.empty())
        session_->setTopic(info_.data(), info_.size());
}

void HostListing::flush() {
    if (session_)
        for (std::string& line : session_->takeOutgoing()) {
            sendBuffer_ += line;
            sendBuffer_ += "\r\n";
            wipe(line);
        }
    if (!sendBuffer_.empty() && connection_.isOpen() && connection_.state() == LobbyConnection::State::Connected) {
        const std::size_t sent =
            connection_.send(reinterpret_cast<const std::uint8_t*>(sendBuffer_.data()), sendBuffer_.size());
        sendBuffer_.erase(0, sent);
    }
    if (sendBuffer_.size() > kMaxSendBuffer) {
        wipe(sendBuffer_);
        if (session_ && session_->state() != ListingSession::State::Finished)
            session_->finish(kNotReadingText);
    }
}

} // namespace qor::lobby
