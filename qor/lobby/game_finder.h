#pragma once

#include "qor/lobby/game_info.h"
#include "qor/lobby/game_list_session.h"
#include "qor/lobby/lobby_connection.h"
#include "qor/lobby/lobby_settings.h"
#include "qor/net/extension_blocks.h"
#include "qor/net/udp_socket.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

// Finds hosted games on the player's server list, the local network and the
// lobby, pings each with the stock discovery request and this program's
// extension request, and keeps one record per endpoint. Nothing blocks but the
// look-up of server list names at refresh: the owner calls poll every frame
// with a 32-bit millisecond tick (differences are unsigned, so it may wrap).
namespace qor::lobby {

// Bits of FoundGame::sources.
inline constexpr std::uint32_t kFromLobby = 1;
inline constexpr std::uint32_t kFromLan = 2;
inline constexpr std::uint32_t kFromServerList = 4;

struct FoundGame : GameInfo {
    std::uint32_t sources = 0;
    std::optional<std::uint32_t> ping;
    bool answered = false;
    std::optional<net::ServerExtensionReply> extension;
};

// A fresh record: the carried stock fields all bits set, nothing else known.
FoundGame freshGame(const net::Endpoint& endpoint);

// The two datagrams of a ping: the stock discovery request (12 bytes) and the
// extension request (13 bytes), both carrying the nonce.
std::vector<std::uint8_t> discoveryRequest(std::uint32_t nonce);
std::vector<std::uint8_t> extensionRequest(std::uint32_t nonce);

class GameFinder {
public:
    struct Options {
        bool useLobby = true;
        bool useLan = true;
        std::vector<std::string> servers;
        // Empty: an anonymous login of the finder's own.
        std::string login;
        std::string password;
        // Absent: the lobby settings' host name at the lobby's port.
        std::optional<net::Endpoint> lobbyServer;
        // Absent: 255.255.255.255 at the game port.
        std::optional<net::Endpoint> lanTarget;
        // The lobby's host name and login values.
        LobbySettings lobby;
    };

    struct Target {
        net::Endpoint endpoint;
        bool broadcast = false;
    };

    struct PendingPing {
        net::Endpoint endpoint;
        std::uint32_t sentAt = 0;
        std::uint32_t attempts = 1;
        bool broadcast = false;
    };

    // A unicast ping is repeated after this long, at most twice.
    static constexpr std::uint32_t kPingWaitMs = 1000;
    static constexpr std::uint32_t kMaxPingAttempts = 3;
    // A broadcast listens this long.
    static constexpr std::uint32_t kBroadcastWaitMs = 1500;
    static constexpr std::uint32_t kLobbyTimeoutMs = 15000;
    // Endpoints one refresh pings, and records it keeps: answers from any
    // sender and a lobby's list are outside input.
    static constexpr std::size_t kMaxPingedEndpoints = 512;
    static constexpr std::size_t kMaxGames = 1024;
    static constexpr std::size_t kDatagramSize = 1024;

    explicit GameFinder(Options options);
    GameFinder(const GameFinder&) = delete;
    GameFinder& operator=(const GameFinder&) = delete;

    void refresh(std::uint32_t now, const std::vector<GameInfo>* lobbyGames);
    void poll(std::uint32_t now);
    bool busy() const;
    void setLobbyEnabled(bool on);
    // The account the finder's own lobby search logs in with (the scrambled
    // password); empty: an anonymous login. Takes effect at the next search.
    void setLobbyLogin(std::string login, std::string scrambledPassword);

    const Options& options() const { return options_; }
    bool lobbyEnabled() const { return lobbyEnabled_; }
    const std::vector<FoundGame>& games() const { return games_; }
    std::vector<std::string> takeMessages() { return std::exchange(messages_, {}); }
    const std::vector<std::string>& messages() const { return messages_; }
    const std::map<std::uint32_t, PendingPing>& pending() const { return pending_; }
    const std::vector<Target>& targets() const { return targets_; }
    bool lobbySessionRunning() const { return lobbySession_.has_value() && connection_.isOpen(); }
    // The UDP port answers come back to; 0 before the socket is open.
    std::uint16_t localPort() const;

    // The UDP step on one datagram, as if received from `from` (the fuzz
    // targets and the tests feed it).
    void onDatagram(const net::Endpoint& from, std::span<const std::uint8_t> datagram, std::uint32_t now);

private:
    FoundGame* entryFor(const net::Endpoint& endpoint);
    void addTarget(const net::Endpoint& endpoint, bool broadcast);
    void ping(const net::Endpoint& endpoint, std::uint32_t now, bool broadcast);
    std::uint32_t nextNonce();
    void startLobby(std::uint32_t now);
    void lobbyStep(std::uint32_t now);
    void udpStep(std::uint32_t now);
    void sendLobbyLines();
    void endLobby(std::optional<std::string> message);
    void takeLobbyGames(std::vector<GameInfo> games, std::uint32_t now);

    Options options_;
    std::vector<FoundGame> games_;
    std::vector<Target> targets_;
    std::map<std::uint32_t, PendingPing> pending_;
    std::set<std::uint32_t> extensionNonces_;
    std::set<net::Endpoint> pinged_;
    net::UdpSocket socket_;
    LobbyConnection connection_;
    std::optional<GameListSession> lobbySession_;
    std::string lobbyUnsent_;
    std::uint32_t lobbyStartedAt_ = 0;
    bool lobbyEnabled_ = true;
    std::minstd_rand random_;
    std::vector<std::string> messages_;
};

} // namespace qor::lobby
