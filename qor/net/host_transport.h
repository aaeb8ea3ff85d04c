#pragma once

#include "qor/net/connection_messages.h"
#include "qor/net/endpoint.h"
#include "qor/net/endpoint_table.h"
#include "qor/net/extension_blocks.h"
#include "qor/net/join_cookie.h"
#include "qor/net/reliable_channel.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace qor::net {

// A join datagram: 0x00, the tag, the message code, its payload. Never scrambled.
std::vector<std::uint8_t> connectionlessDatagram(std::uint8_t tag, std::uint8_t code,
                                                 std::initializer_list<std::uint8_t> payload = {});

// The host's side of the game transport, sans-IO: the owner hands it every
// datagram with its sender and the time, calls tick once a frame, and takes
// the datagrams to send and the events that arrived.
class HostTransport {
    // The tests and benchmarks read the hellos kept and the join measurements.
    friend struct HostTransportTestAccess;

public:
    struct Config {
        std::int32_t maxPeers = 32;
        std::string password;
        std::uint8_t classMask = 0;
        // Seed of the scramble-key generator; none draws one from the system's
        // random source, so keys can't be foretold from a fixed seed.
        std::optional<std::uint32_t> seed;
    };

    enum class EventKind : std::uint8_t {
        Connected = 0,
        Messages = 1,
        Closed = 2,
    };

    struct Event {
        EventKind kind = EventKind::Messages;
        std::uint8_t peer = 0;
        std::vector<std::uint8_t> bytes;
    };

    struct Outgoing {
        Endpoint endpoint;
        std::vector<std::uint8_t> bytes;
    };

    struct PingStats {
        std::int32_t ringIndex = 0;
        std::int32_t lastPing = 0;
        std::array<std::int32_t, 5> samples{};
        std::int32_t average = 0;
    };

    struct Peer {
        Endpoint endpoint;
        bool extended = false;
        std::uint32_t features = 0;
        std::uint16_t level = 0;
        std::string keyDigest;
        ReliableChannel channel;
        std::uint8_t key = 0;
        bool resendTimerStarted = false;
        std::int32_t lastResendCheck = 0;
        bool pending = true;
        std::int32_t createdFrame = 0;
        bool held = false;
        // Set once a datagram scrambled with the key came in: the client
        // knows its key, so the acceptance need not go out in the clear again.
        bool heardScrambled = false;
        // `frame` when the peer's last datagram was taken.
        std::int32_t lastHeardFrame = 0;
        // Connection order, for evicting the oldest pending peer first.
        std::uint64_t serial = 0;
        // The receive time (ms) of the connect that made the peer.
        std::int32_t createdAt = 0;
        // Datagrams from the peer's endpoint that did not unscramble to its
        // traffic (or closes out of sequence) in the current second.
        std::int32_t garbageWindowStart = 0;
        std::uint32_t garbageCount = 0;
    };

    struct BanEntry {
        std::u16string name;
        std::string login;
        std::int32_t expiry = 0; // 0: no end
    };

    struct Announcement {
        std::uint64_t fingerprint = 0;
        std::uint16_t level = 0;
        std::int32_t time = 0;
    };

    // A round-trip measurement's last ping, kept so that a lost one can be
    // asked again. What the series needs to go on is carried by the ping
    // itself (see JoinCookies::makeSeries): the echo of a ping the host no
    // longer keeps goes on as well, so that however many senders fill this
    // table, a client whose pings arrive is measured to the end.
    struct JoinPing {
        std::uint8_t tag = 0;
        std::uint8_t count = 0; // the ping's number, 0 to 9
        // The series' start, less the waits of pings that were asked again:
        // now minus it is the sum of the round trips answered.
        std::int32_t start = 0;
        std::uint32_t value = 0; // what the ping carried
        std::int32_t sentAt = 0;
        std::int32_t losses = 0;
        bool askedAgain = false; // this ping is a lost one's copy
        // The mean of the round trips answered so far, or -1 for none.
        std::int32_t pace = -1;
        // Where it stands among those kept (joinPingStanding_).
        std::uint64_t serial = 0;
    };

    // Limits of the handshake. A measurement needs the echo of a cookie, and
    // each of its pings the echo of the last, so no sender can run one for an
    // endpoint it doesn't receive at. The host keeps a measurement's last ping
    // only to ask it again when lost: when the table (or an address's share of
    // it) is full, those asked again give way first, then those answering
    // slowest (or never yet), then the oldest. A crowd has to answer faster
    // than a client, and so be done sooner, to displace its record, and even
    // then the client's pings that arrive go on (one let in without a record
    // echoes one more ping, a full cookie, before its JOIN_OK).
    static constexpr std::size_t kMaxJoinPings = 16384;
    static constexpr std::size_t kMaxJoinPingsPerAddress = 4;
    // A measurement ping unanswered this long is lost and asked again; the
    // fourth loss ends the measurement.
    static constexpr std::int32_t kJoinPingWaitMs = 2000;
    static constexpr std::int32_t kJoinGrantMs = 60000; // a JOIN_OK allows one connect this long
    // Peers of one address, pending or joined; loopback senders are local
    // programs (bots) and are not counted.
    static constexpr std::size_t kMaxPeersPerAddress = 8;
    // Players behind one router (a household, a LAN party) may all connect
    // within the same moment, each pending until it is accepted: an address
    // may hold as many pending peers as peers, so none of them is refused
    // for the others'.
    static constexpr std::size_t kMaxPendingPerAddress = kMaxPeersPerAddress;
    // Peers in all, pending or joined: byte 0 of a datagram carries the id in
    // seven bits.
    static constexpr std::size_t kMaxPeerIds = 127;
    // Pending peers in all. A connect needs a JOIN_OK, and a JOIN_OK needs the
    // echo of a lobby ping, so only addresses that receive what the host sends
    // them can leave half-open peers behind, not forged ones. Those cost
    // little, and they don't take players' places (`maxPeers` counts joined
    // peers), so the table is large enough that a few addresses (at most
    // kMaxPendingPerAddress each) can't fill it. When it is full, the oldest
    // makes room.
    static constexpr std::size_t kMaxPendingInAll = 96;
    // A pending peer of an address that went on to a real join lately (or
    // has a joined peer), its address's only pending one and younger than
    // this, is not evicted for a newcomer (the newcomer is refused instead):
    // its acceptance may still be on its way. Other pending peers give way
    // oldest first whatever their age: fresh addresses by the hundred a
    // second would otherwise keep the table full of young peers and refuse
    // everyone; as it is, a pending peer lives as long as the table takes to
    // turn over (about half a second at 200 a second), time enough for a
    // real client's answer.
    static constexpr std::int32_t kPendingRoundTripMs = 1000;
    // How long an address counts as one that went on to a real join.
    static constexpr std::int32_t kJoinedMemoryMs = 600000;
    // An address whose pending peer went without answering (evicted or
    // stale) loses that protection for this long: its young peers are as
    // evictable as any.
    static constexpr std::int32_t kUnansweredMemoryMs = 60000;
    // A joined peer not heard for this many frames is dropped; it comes after
    // the game host's own silence time-outs (900 and 2700 frames).
    static constexpr std::int32_t kSilentPeerFrames = 3000;
    // Datagrams from a peer's endpoint that fail to unscramble: past this
    // many in a second, the peer's closes are not taken.
    static constexpr std::uint32_t kMaxGarbagePerSecond = 4;
    // What hellos and announcements are remembered: in all and per address.
    static constexpr std::size_t kMaxHellos = 4096;
    static constexpr std::size_t kMaxHellosPerAddress = 16;
    static constexpr std::int32_t kPasswordWindowMs = 60000; // a password counts this long after its ask
    static constexpr std::size_t kMaxWrongPasswords = 5;     // a minute, an address
    // Limits of the answers that are larger than their requests: each
    // socket a few a second, so that one sender's flood uses up only its
    // own; an address (a household or a LAN party behind one router, many
    // players joining at once) more; and all of them a number of bytes.
    static constexpr std::uint32_t kAnswersPerEndpointPerSecond = 4;
    static constexpr std::uint32_t kAnswersPerAddressPerSecond = 32;
    static constexpr std::uint32_t kAnswerBytesPerSecond = 64 * 1024;
    static constexpr std::size_t kMaxTrackedAddresses = 4096;
    // Refusal lines logged a minute, in all; the rest are counted.
    static constexpr std::uint32_t kRefusalLinesPerMinute = 10;

    explicit HostTransport(const Config& config);

    // The scramble key of a nonzero 32-bit draw: 1 to 255.
    static std::uint8_t keyFromDraw(std::uint32_t draw) {
        return static_cast<std::uint8_t>(((static_cast<std::uint64_t>(draw) * 255) >> 32) + 1);
    }

    void receive(const Endpoint& from, const std::uint8_t* bytes, std::size_t length, std::int32_t now);
    void tick(std::int32_t now);

    std::vector<Outgoing> takeOutgoing() { return std::exchange(outgoing_, {}); }
    std::vector<Event> takeEvents() { return std::exchange(events_, {}); }

    std::optional<Endpoint> peerEndpoint(std::uint8_t id) const;
    const Peer* peer(std::uint8_t id) const;
    std::int32_t peerCount() const { return static_cast<std::int32_t>(peers_.size()); }
    // The player limit joins are refused beyond (code 11), held to 0 to 127.
    void setMaxPeers(std::int32_t limit) { config_.maxPeers = std::clamp(limit, 0, 127); }
    const PingStats& pingStats(std::uint8_t id) const { return pingStats_[id & 0x7F]; }

    void setHeld(std::uint8_t id, bool held);
    bool sendReliable(std::uint8_t id, const std::uint8_t* message, std::size_t length);
    bool sendUnreliable(std::uint8_t id, const std::uint8_t* message, std::size_t length);
    bool sendReliableNow(std::uint8_t id, const std::uint8_t* message, std::size_t length, std::int32_t now);
    void flushUnreliable(std::uint8_t id);
    void removePeer(std::uint8_t id);
    void removeAllPeers();
    // Once a frame, after `frame` is set: drops peers pending for more than
    // 300 frames, and joined peers silent for more than kSilentPeerFrames
    // (each reported as gone, event Closed with the byte 0x22).
    void dropStalePending();

    // The handshake (join datagrams of endpoints that are no peer).
    void handleConnectionless(const Endpoint& from, const std::uint8_t* d, std::size_t length, std::int32_t now);
    void handleConnect(const Endpoint& from, const std::uint8_t* d, std::size_t length, std::int32_t now);
    void tickJoinPings(std::int32_t now);

    // Admission settings, written by the game host.
    bool allowListOnly = false;
    std::vector<std::u16string> allowList;
    std::vector<BanEntry> banList;
    std::uint8_t classMask = 0;
    std::u16string widePassword;
    bool widePasswordSet = false;
    std::uint16_t minPing = 0;
    std::uint16_t maxPing = 0;
    bool minPingOn = false;
    bool maxPingOn = false;
    ServerInfo serverInfo;
    std::optional<ServerExtension> extensionInfo;
    std::uint64_t packTypes = 0;
    std::string packsText;
    std::uint16_t minLevel = 0;
    std::uint64_t keyId = 0;
    std::function<void(const std::string&)> refusalLog;

    std::int32_t frame = 0;
    bool closed = false;

private:
    struct AnswerWindow {
        std::int32_t start = 0;
        std::uint32_t count = 0;
    };

    // What an endpoint's last extension hello said.
    struct Hello {
        std::uint32_t features = 0;
        std::uint16_t level = 0;
        std::string keyDigest;
    };

    Peer* findPeer(std::uint8_t id);
    void sendToPeer(Peer& peer, std::vector<std::uint8_t> datagram);
    void sendCollected(Peer& peer, std::vector<std::vector<std::uint8_t>>& datagrams);
    void normalSend(Peer& peer);
    void resendAcceptanceInTheClear(Peer& peer, std::int32_t now);
    void handleTransport(std::uint8_t id, Peer& peer, const std::uint8_t* d, std::size_t length);
    void report(EventKind kind, std::uint8_t id, std::vector<std::uint8_t> bytes);
    void sendJoin(const Endpoint& to, std::vector<std::uint8_t> datagram);
    void refuse(const Endpoint& to, std::uint8_t tag, std::uint8_t reason);
    void sendJoinOk(const Endpoint& to, std::uint8_t tag, std::int32_t now);

    bool mayAnswer(const Endpoint& to, std::size_t bytes, std::int32_t now);
    void answerServerInfo(const Endpoint& from, const std::uint8_t* d, std::int32_t now);
    void handleHello(const Endpoint& from, const std::uint8_t* d, std::size_t length, std::int32_t now);
    void handleTryJoin(const Endpoint& from, const std::uint8_t* d, std::size_t length, std::int32_t now);
    void handlePassword(const Endpoint& from, const std::uint8_t* d, std::int32_t now);
    void handlePong(const Endpoint& from, const std::uint8_t* d, std::int32_t now);
    void askForEcho(const Endpoint& to, std::uint8_t tag, std::int32_t now);
    void sendLobbyPing(const Endpoint& to, std::uint8_t tag, std::uint8_t count, std::uint32_t value);
    void admitOrMeasure(const Endpoint& to, std::uint8_t tag, std::int32_t now);
    void sendJoinPing(const Endpoint& to, JoinPing ping, std::int32_t now);
    void goOnMeasuring(const Endpoint& from, std::uint8_t tag, std::uint8_t count, std::int32_t start,
                       std::int32_t now);
    void makeRoomForJoinPing(const Endpoint& to);
    void forgetJoinPing(const Endpoint& endpoint);
    bool checkContentPacks(const Endpoint& from, bool exactPort, std::int32_t now);
    bool checkLevel(const Endpoint& from, bool exactPort, std::int32_t now);
    void logRefusal(const Endpoint& from, std::int32_t now, const std::string& line);
    // Logs the count of the refusal lines held back once their minute is
    // over, and starts a new minute.
    void flushRefusalCount(std::int32_t now);
    std::u16string passwordText() const;
    std::uint8_t drawKey();
    std::size_t peersFrom(std::uint32_t address) const;
    std::size_t pendingFromAddress(std::uint32_t address) const;
    std::size_t pendingCount() const;
    bool evictOldestPending(std::int32_t now);
    void noteUnanswered(const Peer& peer, std::int32_t now);
    bool answeredLately(std::uint32_t address, std::int32_t now) const;
    void noteJoined(std::uint32_t address, std::int32_t now);
    struct JoinGrant {
        std::int32_t time = 0;  // of the JOIN_OK
        std::uint16_t port = 0; // the join socket's it went to
    };
    static void pruneGrants(std::vector<JoinGrant>& grants, std::int32_t now);
    bool joinedLately(std::uint32_t address, std::int32_t now) const;
    bool countGarbage(Peer& peer);
    std::uint32_t garbageNow(const Peer& peer) const;

    Config config_;
    std::map<std::uint8_t, Peer> peers_;
    std::array<PingStats, 128> pingStats_{};
    std::vector<Outgoing> outgoing_;
    std::vector<Event> events_;
    std::mt19937 keys_;
    std::int32_t now_ = 0;
    std::vector<std::uint8_t> scratch_;
    std::vector<std::vector<std::uint8_t>> scratchList_;

    EndpointTable<Hello> hellos_{kMaxHellos, kMaxHellosPerAddress};
    EndpointTable<Announcement> announcements_{kMaxHellos, kMaxHellosPerAddress};
    std::uint64_t nextSerial_ = 0;
    // The acknowledgement bounds of the datagram being read (for its close).
    std::uint8_t closeAckLow_ = 0;
    std::uint8_t closeAckHigh_ = 0;
    EndpointTable<char> refusalTimes_{kMaxTrackedAddresses, 1}; // by address
    AnswerWindow refusalLines_;                                 // refusal lines logged this minute
    std::uint64_t refusalsHeldBack_ = 0;                        // and those held back
    // The per-address bound and which one gives way are makeRoomForJoinPing's.
    EndpointTable<JoinPing> joinPings_{kMaxJoinPings + 1, kMaxJoinPings + 1};
    // The kept measurements by standing, the first to give way first.
    std::map<std::tuple<bool, std::int32_t, std::uint64_t>, Endpoint> joinPingStanding_;
    std::uint64_t nextJoinPingSerial_ = 0;
    // When a pending peer of the address last became a joined one.
    EndpointTable<char> joined_{kMaxTrackedAddresses, 1}; // by address
    JoinCookies cookies_;
    // When a pending peer of the address was last removed without answering.
    EndpointTable<char> unanswered_{kMaxTrackedAddresses, 1}; // by address

    EndpointTable<std::vector<JoinGrant>> joinGrants_{kMaxTrackedAddresses, 1};        // unused JOIN_OKs by address
    EndpointTable<char> passwordAsked_{kMaxTrackedAddresses, 1};                       // by address
    EndpointTable<std::vector<std::int32_t>> wrongPasswords_{kMaxTrackedAddresses, 1}; // by address
    std::map<std::uint32_t, AnswerWindow> answerWindows_;                              // by address
    EndpointTable<AnswerWindow> endpointAnswers_{kMaxTrackedAddresses, kAnswersPerAddressPerSecond};
    AnswerWindow answerBytes_;
};

} // namespace qor::net
