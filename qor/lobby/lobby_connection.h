#pragma once

#include "qor/lobby/lobby_settings.h"
#include "qor/net/tcp_socket.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qor::lobby {

// One TCP connection to the lobby server that never blocks its owner: a host
// name is looked up on a worker thread while the connection counts as
// connecting (a numeric address or a preset endpoint needs no look-up), and
// dropping the connection never waits for that worker.
class LobbyConnection {
public:
    enum class State : std::uint8_t { Connecting = 0, Connected = 1, Failed = 2, Closed = 3 };

    LobbyConnection() = default;
    ~LobbyConnection();
    LobbyConnection(LobbyConnection&&) noexcept;
    LobbyConnection& operator=(LobbyConnection&&) noexcept;
    LobbyConnection(const LobbyConnection&) = delete;
    LobbyConnection& operator=(const LobbyConnection&) = delete;

    // Starts the look-up or the connect. Never throws: a failure shows in the
    // state and the texts.
    static LobbyConnection open(const LobbySettings& settings);

    // Whether open was called and close was not.
    bool isOpen() const { return open_; }
    State state();
    std::size_t send(const std::uint8_t* bytes, std::size_t count);
    std::size_t receive(std::uint8_t* buffer, std::size_t size);
    void close();

    // Once Failed: "no lobby server is set", "can't resolve " and the host
    // name, or the socket's own text when it could not be made; empty when the
    // failure came after the socket existed.
    const std::string& setupError() const { return setupError_; }
    // Once Failed: the setup error, else "can't connect to " and the server's name.
    std::string error() const;
    // The host name, or the preset endpoint as text when no host name is set.
    const std::string& serverName() const { return serverName_; }

private:
    struct Lookup;
    void connectTo(const net::Endpoint& endpoint);
    void failSetup(std::string text);

    bool open_ = false;
    std::optional<net::TcpSocket> socket_;
    std::shared_ptr<Lookup> lookup_;
    std::string serverName_;
    std::string setupError_;
    bool failed_ = false;
};

} // namespace qor::lobby
