#pragma once

#include "client/headless_client.h"
#include "qor/lobby/identity_store.h"
#include "qor/net/endpoint.h"
#include "qor/net/extension_blocks.h"
#include "qor/net/udp_socket.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor::things {
class ThingDb;
}

namespace qorsdl {

// The name a client event's kind has in the log: "log", "in game", ... "?".
const char* clientEventKindName(std::uint8_t kind);

// The front end's connection to one game host, remote or the program's own:
// the protocol client and its two sockets. Before the stock join it offers
// the host this program's extension block (the content packs in use, the
// client's level and, for a host met before, this client's identity for it)
// and joins once it knows enough: at once when the host needs nothing, when
// the host's answer comes, or after 3 s without one. Main thread only.
class LiveSession {
public:
    static constexpr std::uint16_t kDefaultPort = 18590;
    static constexpr std::size_t kReceiveBuffer = 2048;
    // Datagrams taken from each socket in one pump: a host that floods can
    // make a frame slower, not endless; the rest wait for the next frame.
    static constexpr std::size_t kMaxDatagramsPerPump = 1024;
    static constexpr std::uint16_t kClientLevel = 7;
    static constexpr std::uint32_t kFeatureBits = 3;
    static constexpr std::uint32_t kResendAfterMs = 249; // repeats come after more than this
    static constexpr std::uint32_t kAnswerWaitMs = 2999; // the stock join after more than this
    static constexpr std::uint32_t kLeaveWaitMs = 25000; // a leave ends after more than this

    // Milliseconds, cut to 32 bits; the program's tick clock when empty.
    using Clock = std::function<std::uint32_t()>;

    // Throws std::invalid_argument "bad port in <address>" for a port that is
    // not 1 to 65535, std::runtime_error "can't resolve <address>" for a host
    // that does not resolve, std::system_error when a socket cannot be opened.
    LiveSession(const std::string& address, qor::client::PlayerProfile profile, const qor::things::ThingDb& things,
                const std::filesystem::path& gameFolder, const std::filesystem::path& downloadFolder,
                bool expectExtension, std::uint8_t stockHost, std::uint64_t hostKey, Clock clock = {},
                std::function<void(const std::string&)> log = {});
    LiveSession(const LiveSession&) = delete;
    LiveSession& operator=(const LiveSession&) = delete;

    void pump();
    // Sleeps until a datagram is there to take from the game socket, or
    // `timeoutMs` passed; true when one is there.
    bool waitForDatagram(int timeoutMs) const { return gameSocket_.waitReadable(timeoutMs); }
    // Leaves the game; `endGame`: the leave of the player who hosts it in
    // this process, which ends his host with it.
    void beginLeave(bool endGame = false);
    bool finished() const;
    std::optional<std::filesystem::path> mapPath() const;

    std::function<void(const qor::client::ClientEvent&)> onEvent;
    std::function<void(std::span<const std::uint8_t>)> onHostDatagram;
    std::function<void()> afterReceive;
    std::function<void()> beforeSend;

    std::optional<qor::net::ServerExtensionReply> server;
    std::string motd;
    bool motdNew = false;

    const qor::net::Endpoint host;
    qor::client::HeadlessClient client;

    std::uint16_t gamePort() const { return gameSocket_.localPort(); }
    std::uint16_t lobbyPort() const { return lobbySocket_.localPort(); }
    bool joinSent() const { return joinSent_; }
    bool levelRefused() const { return levelRefused_; }
    std::uint64_t identityHost() const { return identityHost_; }
    const qor::lobby::IdentityStore& identities() const { return identities_; }

private:
    static qor::net::Endpoint hostOf(const std::string& address);
    std::uint32_t now() const;
    std::vector<std::uint8_t> extensionBlock(std::uint64_t hostKey);
    void sendTwice(const std::vector<std::uint8_t>& block);
    void sendJoin(std::uint32_t now);
    void write(const std::string& line) const;

    Clock clock_;
    std::function<void(const std::string&)> log_;
    qor::net::UdpSocket lobbySocket_;
    qor::net::UdpSocket gameSocket_;
    std::filesystem::path gameMapsFolder_;
    std::filesystem::path downloadFolder_;
    std::uint32_t leaveAt_ = 0;
    bool leaving_ = false;
    bool joinSent_ = false;
    bool levelRefused_ = false;
    std::vector<std::uint8_t> pendingExtension_;
    std::uint32_t extensionSentAt_ = 0;
    std::uint32_t extensionResentAt_ = 0;
    qor::lobby::IdentityStore identities_;
    std::uint64_t identityHost_ = 0;
    bool stockStream_ = false;
};

} // namespace qorsdl
