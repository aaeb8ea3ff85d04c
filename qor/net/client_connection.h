#pragma once

#include "qor/net/connection_messages.h"
#include "qor/net/reliable_channel.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace qor::net {

struct OutgoingDatagram {
    std::uint8_t socket = 0; // 0 the game socket, 1 the join socket
    std::vector<std::uint8_t> bytes;
};

// The client's side of one connection, sans-IO: its owner feeds it the
// datagrams from the host and the time, and sends what takeOutgoing gives.
class ClientConnection {
public:
    enum class State : std::uint8_t {
        Idle = 0,
        Joining = 1,
        PasswordRequired = 2,
        JoinAccepted = 3,
        JoinRefused = 4,
        Connecting = 5,
        Connected = 6,
        ConnectFailed = 7,
        Closed = 8,
    };

    static constexpr std::int32_t kConnectTimeoutMs = 60000;
    // While the lobby says nothing, the last join request is sent again,
    // first after this long, then at twice the gap up to kLobbyRepeatMaxMs.
    // A request is answered at once, so a copy only goes out when the
    // request or its answer was lost or is slow.
    static constexpr std::int32_t kLobbyRepeatMs = 1000;
    static constexpr std::int32_t kLobbyRepeatMaxMs = 2000;
    // The echo of the lobby's cookie ping is sent again this often until the
    // join is answered, and during a round-trip measurement this long after
    // its last ping: a host asks a lost ping again after 2 s, and one that no
    // longer keeps the measurement starts it again from the echo (a host that
    // keeps it takes the copy for nothing).
    static constexpr std::int32_t kEchoRepeatMs = 2500;
    static constexpr std::int32_t kPingEveryMs = 2000;
    static constexpr std::int32_t kResendCheckMs = 1000;

    State state = State::Idle;
    std::int32_t failCode = 0;
    ReliableChannel channel;
    std::uint8_t key = 0;
    std::uint32_t token = 0;
    std::optional<ClientAccept> acceptMessage;
    std::int32_t connectStart = 0;
    std::int32_t lastDueCheck = 0;
    bool dueCheckStarted = false;
    std::int32_t pingTime = 0;
    bool pingPending = false;
    std::int32_t lastPing = 0;
    bool pingStarted = false;

    ClientConnection() { channel.reset(0xFF); }

    void requestJoin(ServerTryJoin request);
    void sendPassword(const ServerPassword& password);
    void onJoinDatagram(const std::uint8_t* bytes, std::size_t length);
    void connect(const ClientAccept& accept, std::int32_t now);
    void onDatagram(const std::uint8_t* bytes, std::size_t length, std::int32_t now);
    void tick(std::int32_t now);
    bool queueUnreliable(const std::uint8_t* message, std::size_t length);
    std::uint8_t queueReliable(const std::uint8_t* message, std::size_t length);
    void sendUnreliableNow(const std::uint8_t* messages, std::size_t length);
    void close();

    std::vector<OutgoingDatagram> takeOutgoing() { return std::exchange(outgoing_, {}); }
    std::vector<std::vector<std::uint8_t>> takeReceived() { return std::exchange(received_, {}); }

private:
    void sendGame(std::vector<std::uint8_t> datagram);
    void sendJoin(std::vector<std::uint8_t> datagram);
    void repeatInLobby(std::vector<std::uint8_t> datagram, std::int32_t firstGapMs);
    void lobbyTick(std::int32_t now);
    void sendCollected(std::int32_t now);
    void resendCheck(std::int32_t now);

    // What goes again while the lobby is silent (nothing once it answered
    // for good), and the lobby ping its answer echoes: a ping with other
    // bytes is a measurement, which the host paces itself.
    enum class LobbyStage : std::uint8_t { Asking, Echoing, Measured };
    LobbyStage lobbyStage_ = LobbyStage::Asking;
    std::vector<std::uint8_t> lobbyRequest_; // the last join request
    std::vector<std::uint8_t> lobbyRepeat_;
    std::vector<std::uint8_t> lobbyCookie_;
    bool lobbyClockStarted_ = false;
    std::int32_t lobbySentAt_ = 0;
    std::int32_t lobbyGapMs_ = 0;

    std::vector<OutgoingDatagram> outgoing_;
    std::vector<std::vector<std::uint8_t>> received_;
};

} // namespace qor::net
