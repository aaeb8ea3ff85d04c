#pragma once

#include "qor/lobby/lobby_connection.h"
#include "qor/lobby/lobby_protocol.h"
#include "qor/lobby/lobby_settings.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qor::lobby {

// The menus' connection to the lobby: the socket half around a LobbyProtocol.
// The owner pumps it once a frame with `connect` and a millisecond clock of its
// choosing (only unsigned differences are used, so the clock may wrap).
class LobbyClient {
public:
    enum class State : std::uint8_t { Connecting = 0, Ready = 1, Failed = 2, Closed = 3 };

    // Login takes this long at most, counted from construction.
    static constexpr std::uint32_t kLoginTimeoutMs = 20000;
    // An orderly close waits this long at most for the server to hang up.
    static constexpr std::uint32_t kQuitGraceMs = 3000;
    // A list the server has not finished this long after it was asked ends
    // with what came, so the menus never wait on it for good.
    static constexpr std::uint32_t kListTimeoutMs = 15000;
    static constexpr const char* kListTimeoutText = "the lobby server did not answer the list";

    // `scrambledPassword` is the scrambled form, never the typed password.
    // Never throws for a network problem: such problems end in Failed.
    LobbyClient(std::string nick, std::string scrambledPassword, std::uint32_t nowMs,
                const LobbySettings& settings = {});

    void connect(std::uint32_t nowMs);
    void flush();
    void quit(std::uint32_t nowMs);
    void fail(std::string message, bool refused);

    State state() const { return state_; }
    const std::string& error() const { return error_; }
    bool refused() const { return refused_; }
    bool quitting() const { return quitMs_ != 0; }
    LobbyProtocol& protocol() { return *protocol_; }
    const LobbyProtocol& protocol() const { return *protocol_; }
    std::size_t sendBufferSize() const { return sendBuffer_.size(); }

private:
    void pump();
    void watchList(std::uint32_t nowMs);

    LobbyConnection connection_;
    std::optional<LobbyProtocol> protocol_;
    std::string sendBuffer_;
    std::uint32_t startMs_ = 0;
    std::uint32_t quitMs_ = 0;
    std::uint32_t timedList_ = 0;
    std::uint32_t listAskedMs_ = 0;
    State state_ = State::Connecting;
    std::string error_;
    bool refused_ = false;
};

} // namespace qor::lobby
