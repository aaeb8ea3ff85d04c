// The host's side of the join exchange: answers to connectionless requests,
// the admission checks, the round-trip measurement and the connect.

#include "qor/core/byte_reader.h"
#include "qor/core/endian.h"
#include "qor/core/format_error.h"
#include "qor/net/host_transport.h"
#include "qor/net/utf16_field.h"

#include <algorithm>
#include <limits>
#include <map>
#include <span>

namespace qor::net {

namespace {

std::int32_t elapsed(std::int32_t now, std::int32_t since) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(since));
}

bool sameLoginIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Tables kept by address alone use port 0.
Endpoint addressKey(std::uint32_t address) {
    return Endpoint{address, 0};
}

// Drops the times older than `window` from a list.
void pruneTimes(std::vector<std::int32_t>& times, std::int32_t now, std::int32_t window) {
    std::erase_if(times, [&](std::int32_t t) { return elapsed(now, t) > window; });
}

} // namespace

void HostTransport::pruneGrants(std::vector<JoinGrant>& grants, std::int32_t now) {
    std::erase_if(grants, [&](const JoinGrant& g) { return elapsed(now, g.time) > kJoinGrantMs; });
}

std::vector<std::uint8_t> connectionlessDatagram(std::uint8_t tag, std::uint8_t code,
                                                 std::initializer_list<std::uint8_t> payload) {
    std::vector<std::uint8_t> datagram;
    datagram.reserve(3 + payload.size());
    datagram.push_back(0x00);
    datagram.push_back(tag);
    datagram.push_back(code);
    for (std::uint8_t byte : payload)
        datagram.push_back(byte);
    return datagram;
}

void HostTransport::sendJoin(const Endpoint& to, std::vector<std::uint8_t> datagram) {
    outgoing_.push_back({to, std::move(datagram)});
}

void HostTransport::refuse(const Endpoint& to, std::uint8_t tag, std::uint8_t reason) {
    sendJoin(to, connectionlessDatagram(tag, 0x13, {reason}));
}

// A JOIN_OK is what allows the one connect that follows it.
void HostTransport::sendJoinOk(const Endpoint& to, std::uint8_t tag, std::int32_t now) {
    sendJoin(to, connectionlessDatagram(tag, 0x14));
    // Grants expire from the oldest end and the oldest gives way when the
    // table is full, so forged join requests can't crowd out a real one.
    joinGrants_.expire(now, kJoinGrantMs);
    std::vector<JoinGrant> grants;
    if (auto* known = joinGrants_.find(addressKey(to.address)))
        grants = std::move(known->value);
    pruneGrants(grants, now);
    // A client repeats its join while unanswered: a JOIN_OK again to the
    // same socket before its connect renews that socket's grant rather than
    // adding one, so repeats let in no more connects than one join.
    std::erase_if(grants, [&](const JoinGrant& g) { return g.port == to.port; });
    grants.push_back({now, to.port});
    if (grants.size() > kMaxPendingPerAddress * 2)
        grants.erase(grants.begin());
    joinGrants_.put(addressKey(to.address), std::move(grants), now);
}

// Every peer of the address counts, joined ones too: otherwise one address
// could hold every place for good by joining and going quiet.
std::size_t HostTransport::peersFrom(std::uint32_t address) const {
    if ((address >> 24) == 127)
        return 0;
    std::size_t count = 0;
    for (const auto& [id, p] : peers_)
        if (p.endpoint.address == address)
            ++count;
    return count;
}

std::size_t HostTransport::pendingFromAddress(std::uint32_t address) const {
    std::size_t count = 0;
    for (const auto& [id, p] : peers_)
        if (p.pending && p.endpoint.address == address)
            ++count;
    return count;
}

std::size_t HostTransport::pendingCount() const {
    std::size_t count = 0;
    for (const auto& [id, p] : peers_)
        count += p.pending ? 1 : 0;
    return count;
}

// A pending peer that goes without answering marks its address: a sender
// that leaves half-open peers behind gets no allowance for its next ones.
void HostTransport::noteUnanswered(const Peer& peer, std::int32_t now) {
    if (peer.pending && !peer.heardScrambled)
        unanswered_.put(addressKey(peer.endpoint.address), 0, now);
}

bool HostTransport::answeredLately(std::uint32_t address, std::int32_t now) const {
    const auto* last = unanswered_.find(addressKey(address));
    return last == nullptr || elapsed(now, last->time) < 0 || elapsed(now, last->time) > kUnansweredMemoryMs;
}

void HostTransport::noteJoined(std::uint32_t address, std::int32_t now) {
    joined_.expire(now, kJoinedMemoryMs);
    joined_.put(addressKey(address), 0, now);
}

bool HostTransport::joinedLately(std::uint32_t address, std::int32_t now) const {
    const auto* last = joined_.find(addressKey(address));
    return last != nullptr && elapsed(now, last->time) >= 0 && elapsed(now, last->time) <= kJoinedMemoryMs;
}

// A pending peer gives way to a new connect. Addresses that went on to a
// real join (lately, or with a joined peer now) are favoured: their peers
// give way only after every other address's. Then the address with the most
// pending peers (so a flood only displaces itself), the oldest of them. A
// favoured address's only pending peer is spared while younger than the
// round-trip allowance (its acceptance may still be on its way), unless its
// address left a pending peer unanswered lately.
bool HostTransport::evictOldestPending(std::int32_t now) {
    struct OfAddress {
        std::size_t pending = 0;
        bool favoured = false;
    };
    std::map<std::uint32_t, OfAddress> perAddress;
    for (const auto& [id, p] : peers_) {
        OfAddress& of = perAddress[p.endpoint.address];
        if (p.pending)
            ++of.pending;
        else
            of.favoured = true;
    }
    for (auto& [address, of] : perAddress)
        of.favoured = of.favoured || joinedLately(address, now);
    const Peer* victim = nullptr;
    std::uint8_t victimId = 0;
    std::pair<bool, std::size_t> victimRank{};
    for (const auto& [id, p] : peers_) {
        if (!p.pending)
            continue;
        const OfAddress& of = perAddress[p.endpoint.address];
        const std::int32_t age = elapsed(now, p.createdAt);
        if (of.favoured && of.pending == 1 && age >= 0 && age < kPendingRoundTripMs &&
            answeredLately(p.endpoint.address, now))
            continue;
        const std::pair<bool, std::size_t> rank{!of.favoured, of.pending};
        if (victim == nullptr || rank > victimRank || (rank == victimRank && p.serial < victim->serial)) {
            victim = &p;
            victimId = id;
            victimRank = rank;
        }
    }
    if (victim == nullptr)
        return false;
    noteUnanswered(*victim, now);
    removePeer(victimId);
    return true;
}

// Answers larger than their request (server info, the server block) are
// limited per address and in all, so the host can't be used to multiply
// traffic towards a forged sender.
bool HostTransport::mayAnswer(const Endpoint& to, std::size_t bytes, std::int32_t now) {
    if (elapsed(now, answerBytes_.start) >= 1000 || elapsed(now, answerBytes_.start) < 0)
        answerBytes_ = {now, 0};
    if (answerBytes_.count + bytes > kAnswerBytesPerSecond)
        return false;
    auto it = answerWindows_.find(to.address);
    if (it == answerWindows_.end()) {
        if (answerWindows_.size() >= kMaxTrackedAddresses)
            std::erase_if(answerWindows_, [&](const auto& entry) { return elapsed(now, entry.second.start) >= 1000; });
        if (answerWindows_.size() >= kMaxTrackedAddresses)
            return false;
        it = answerWindows_.emplace(to.address, AnswerWindow{now, 0}).first;
    }
    AnswerWindow& window = it->second;
    if (elapsed(now, window.start) >= 1000 || elapsed(now, window.start) < 0)
        window = {now, 0};
    if (window.count >= kAnswersPerAddressPerSecond)
        return false;
    // The socket's own few: its windows are bounded per address as the
    // address's answers are, so the table holds no more than what matters
    // within a second.
    endpointAnswers_.expire(now, 1000);
    AnswerWindow socket;
    if (const auto* known = endpointAnswers_.find(to))
        socket = known->value;
    if (socket.count == 0 || elapsed(now, socket.start) >= 1000 || elapsed(now, socket.start) < 0)
        socket = {now, 0};
    if (socket.count >= kAnswersPerEndpointPerSecond)
        return false;
    ++socket.count;
    endpointAnswers_.put(to, socket, now);
    ++window.count;
    answerBytes_.count += static_cast<std::uint32_t>(bytes);
    return true;
}

void HostTransport::handleConnectionless(const Endpoint& from, const std::uint8_t* d, std::size_t length,
                                         std::int32_t now) {
    switch (d[2]) {
        case 12:
            if (length >= 12)
                answerServerInfo(from, d, now);
            break;
        case 0xF0:
            handleHello(from, d, length, now);
            break;
        case 14:
            handleTryJoin(from, d, length, now);
            break;
        case 17:
            if (length >= 22)
                handlePassword(from, d, now);
            break;
        case 18:
            if (length >= 8)
                handlePong(from, d, now);
            break;
        default:
            break;
    }
}

void HostTransport::answerServerInfo(const Endpoint& from, const std::uint8_t* d, std::int32_t now) {
    ServerInfo info = serverInfo;
    // Pending peers count, but while a place is free they never make the
    // game look full: half-open joins would otherwise keep joiners away.
    std::int32_t shown = peerCount();
    const std::int32_t joined = shown - static_cast<std::int32_t>(pendingCount());
    if (joined < config_.maxPeers)
        shown = std::min(shown, config_.maxPeers - 1);
    info.peerCount = static_cast<std::uint8_t>(std::clamp<std::int32_t>(shown, 0, 255));
    info.token = loadLe32(d + 8);
    ByteWriter w;
    w.putU8(0x00);
    w.putU8(0x00);
    encode(info, w);
    if (!mayAnswer(from, w.bytes.size(), now))
        return;
    sendJoin(from, std::move(w.bytes));
}

void HostTransport::handleHello(const Endpoint& from, const std::uint8_t* d, std::size_t length, std::int32_t now) {
    const std::span<const std::uint8_t> block(d, length);
    const auto header = readExtensionHeader(block, kClientBlockMagic);
    if (!header || !extensionInfo)
        return;
    ServerExtension answer = *extensionInfo;
    answer.packTypes = packTypes;
    answer.packsText = packsText;
    answer.minLevel = minLevel;
    answer.ownLevel = kProgramLevel;
    answer.keyId = keyId;
    std::vector<std::uint8_t> reply = writeServerExtension(header->token, answer);
    // The answer is bounded (it is larger than the hello); the record is
    // not tied to it. A client of this system whose answer was held back by
    // the limits (a crowd joining from its address, a stranger's flood) is
    // still one when it connects, never taken for a stock client: what a
    // hello records is bounded by its own tables.
    if (mayAnswer(from, reply.size(), now))
        sendJoin(from, std::move(reply));

    // Hellos are remembered a minute, announcements ten; both tables are
    // bounded and expire from their oldest end, so a flood of hellos costs
    // each one the same.
    hellos_.expire(now, 60000);
    Hello hello;
    if (const auto* before = hellos_.find(from))
        hello.keyDigest = before->value.keyDigest;
    if (keyId != 0) {
        const KeyProof proof = clientExtensionKeyProof(block);
        hello.keyDigest.clear();
        if (proof.present && proof.keyId == keyId)
            hello.keyDigest = clientKeyDigest(proof);
    }
    const std::uint32_t features = clientExtensionFeatures(block).value_or(0);
    if (header->version >= 2)
        hello.features = features;
    if (header->version >= 4)
        hello.level = clientExtensionLevel(block).value_or(0);
    const std::uint16_t level = hello.level;
    hellos_.put(from, std::move(hello), now);
    if (packTypes != 0 || minLevel != 0) {
        announcements_.expire(now, 600000);
        if (header->version >= 2) {
            const std::uint64_t types = header->version >= 3 ? clientExtensionPackTypes(block).value_or(0) : 0;
            announcements_.put(from, Announcement{types, level, now}, now);
        } else {
            announcements_.erase(from);
        }
    }
}

std::u16string HostTransport::passwordText() const {
    if (widePasswordSet)
        return widePassword;
    std::u16string text;
    for (char c : config_.password)
        text += static_cast<char16_t>(static_cast<unsigned char>(c));
    return text;
}

void HostTransport::handleTryJoin(const Endpoint& from, const std::uint8_t* d, std::size_t length, std::int32_t now) {
    ServerTryJoin request;
    try {
        ByteReader reader(d + 3, length - 3, "TRY_JOIN");
        request = decode<ServerTryJoin>(reader);
    } catch (const FormatError&) {
        return;
    }
    const std::uint8_t tag = d[1];
    if (request.version != kProtocolVersion || !checkContentPacks(from, false, now) || !checkLevel(from, false, now)) {
        refuse(from, tag, 13);
        return;
    }
    // Pending peers give way to new ones, so only joined peers fill the game.
    if (peerCount() - static_cast<std::int32_t>(pendingCount()) >= config_.maxPeers) {
        refuse(from, tag, 11);
        return;
    }
    // An address that holds its share of the places already: the game is
    // full for its next player, who is told so here rather than left with a
    // connect that goes unanswered.
    if (peersFrom(from.address) >= kMaxPeersPerAddress) {
        logRefusal(from, now,
                   endpointText(from) + " refused: " + std::to_string(kMaxPeersPerAddress) +
                       " players already play or join from its address");
        refuse(from, tag, 11);
        return;
    }
    const std::u16string name = utf16FromField(d + 2 + 2, 50);
    const std::string login = textOf(request.login);
    if (allowListOnly) {
        if (std::find(allowList.begin(), allowList.end(), name) == allowList.end()) {
            refuse(from, tag, 4);
            return;
        }
    } else {
        for (const BanEntry& ban : banList) {
            const bool inForce = ban.expiry == 0 || elapsed(ban.expiry, now) > 0;
            if (!inForce)
                continue;
            const bool match = ban.login.empty() ? ban.name == name : sameLoginIgnoringCase(ban.login, login);
            if (match) {
                refuse(from, tag, 5);
                return;
            }
        }
    }
    const std::uint8_t mask = classMask != 0 ? classMask : config_.classMask;
    const unsigned classBit = request.playerClass % 32u;
    if (classBit < 8 && (mask & (1u << classBit)) != 0) {
        static constexpr const char* kClassNames[] = {"Warrior", "Wizard", "Conjurer"};
        const std::string playing = classBit < 3 ? kClassNames[classBit] : "class " + std::to_string(classBit);
        std::string takes;
        for (unsigned c = 0; c < 3; ++c)
            if ((mask & (1u << c)) == 0)
                takes += (takes.empty() ? "" : " or ") + std::string(kClassNames[c]);
        std::string shown;
        for (char16_t u : name)
            shown.push_back(u > 0x1F && u < 0x7F ? static_cast<char>(u) : '?');
        logRefusal(from, now,
                   endpointText(from) + " refused: " + shown + " plays a " + playing + ", and this game takes " +
                       (takes.empty() ? std::string("no class") : takes + " characters only"));
        refuse(from, tag, 7);
        return;
    }
    if (widePasswordSet || !config_.password.empty()) {
        // The password that follows counts only for this address, for a while.
        passwordAsked_.expire(now, kPasswordWindowMs);
        passwordAsked_.put(addressKey(from.address), {}, now);
        sendJoin(from, connectionlessDatagram(tag, 0x0F));
        return;
    }
    askForEcho(from, tag, now);
}

void HostTransport::handlePassword(const Endpoint& from, const std::uint8_t* d, std::int32_t now) {
    const auto* asked = passwordAsked_.find(addressKey(from.address));
    if (asked == nullptr || elapsed(now, asked->time) > kPasswordWindowMs)
        return; // no join request asked for one: ignored
    const std::uint8_t tag = d[1];
    wrongPasswords_.expire(now, 60000);
    auto* known = wrongPasswords_.find(addressKey(from.address));
    if (known == nullptr)
        known = &wrongPasswords_.put(addressKey(from.address), {}, now);
    std::vector<std::int32_t>& wrong = known->value;
    pruneTimes(wrong, now, 60000);
    if (wrong.size() >= kMaxWrongPasswords) {
        refuse(from, tag, 6); // too many guesses: not even compared
        return;
    }
    if (utf16FromField(d + 4, 18) != passwordText()) {
        wrong.push_back(now);
        wrongPasswords_.put(addressKey(from.address), std::move(wrong), now);
        refuse(from, tag, 6);
        return;
    }
    if (wrong.empty())
        wrongPasswords_.erase(addressKey(from.address));
    passwordAsked_.erase(addressKey(from.address));
    askForEcho(from, tag, now);
}

// A join request that passed the checks is answered with a lobby ping that
// carries a cookie; its echo goes on to the JOIN_OK (or the measurement). A
// forged sender never sees the ping, so it never gets the grant its connect
// needs, and the host keeps nothing for it meanwhile.
void HostTransport::askForEcho(const Endpoint& to, std::uint8_t tag, std::int32_t now) {
    sendLobbyPing(to, tag, 0, cookies_.make(to, tag, now));
}

// A lobby ping: its number and its 32-bit value, which the client echoes.
void HostTransport::sendLobbyPing(const Endpoint& to, std::uint8_t tag, std::uint8_t count, std::uint32_t value) {
    sendJoin(to,
             connectionlessDatagram(tag, 0x10,
                                    {count, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                     static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)}));
}

void HostTransport::admitOrMeasure(const Endpoint& to, std::uint8_t tag, std::int32_t now) {
    if (!minPingOn && !maxPingOn) {
        sendJoinOk(to, tag, now);
        return;
    }
    if (joinPings_.find(to) != nullptr)
        return; // one measurement an endpoint; the running one answers
    // A socket measured lately and let in, whose JOIN_OK was lost: it is let
    // in again (its grant renewed, not added to) rather than measured anew.
    if (const auto* grants = joinGrants_.find(addressKey(to.address))) {
        const bool granted = std::any_of(grants->value.begin(), grants->value.end(), [&](const JoinGrant& g) {
            return g.port == to.port && elapsed(now, g.time) >= 0 && elapsed(now, g.time) <= kJoinGrantMs;
        });
        if (granted) {
            sendJoinOk(to, 0, now);
            return;
        }
    }
    JoinPing ping;
    ping.tag = tag;
    ping.start = now;
    sendJoinPing(to, ping, now);
}

namespace {

// Ascending: the first to give way first. A ping asked again before any
// other; then the slowest answerer, one that never answered before all;
// then the oldest.
std::tuple<bool, std::int32_t, std::uint64_t> standingOf(const HostTransport::JoinPing& ping) {
    const std::int32_t speed = ping.pace < 0 ? std::numeric_limits<std::int32_t>::min() : -ping.pace;
    return {!ping.askedAgain, speed, ping.serial};
}

} // namespace

void HostTransport::forgetJoinPing(const Endpoint& endpoint) {
    if (const auto* entry = joinPings_.find(endpoint)) {
        joinPingStanding_.erase(standingOf(entry->value));
        joinPings_.erase(endpoint);
    }
}

// Room for a new endpoint's ping: the address's lowest standing gives way to
// its newest when it has its share (loopback senders are local programs and
// are not counted), then the lowest of all when the table is full. One that
// gives way is not told: its next echo goes on without the table.
void HostTransport::makeRoomForJoinPing(const Endpoint& to) {
    if ((to.address >> 24) != 127 && joinPings_.countOfAddress(to.address) >= kMaxJoinPingsPerAddress) {
        const EndpointTable<JoinPing>::Entry* victim = nullptr;
        joinPings_.forEachOfAddress(to.address, [&](const auto& entry) {
            if (victim == nullptr || standingOf(entry.value) < standingOf(victim->value))
                victim = &entry;
        });
        forgetJoinPing(victim->endpoint);
    }
    if (joinPings_.size() >= kMaxJoinPings && !joinPingStanding_.empty())
        forgetJoinPing(joinPingStanding_.begin()->second);
}

// A ping: its number and a value that carries the series' start under the
// host's keyed hash (JoinCookies::makeSeries). It is kept, the newest, so
// that the table is in the order the pings went.
void HostTransport::sendJoinPing(const Endpoint& to, JoinPing ping, std::int32_t now) {
    ping.sentAt = now;
    ping.value = cookies_.makeSeries(to, ping.tag, ping.count, ping.start);
    sendLobbyPing(to, ping.tag, ping.count, ping.value);
    if (joinPings_.find(to) != nullptr)
        forgetJoinPing(to);
    else
        makeRoomForJoinPing(to);
    ping.serial = nextJoinPingSerial_++;
    joinPingStanding_.emplace(standingOf(ping), to);
    joinPings_.put(to, ping, now);
}

// The answer to ping `count` of a series: the next ping, or after the tenth
// the verdict on the mean round trip (now minus the start is the sum of the
// ten), with the tag 0.
void HostTransport::goOnMeasuring(const Endpoint& from, std::uint8_t tag, std::uint8_t count, std::int32_t start,
                                  std::int32_t now) {
    const std::int32_t sum = elapsed(now, start);
    if (count < 9) {
        JoinPing next;
        next.tag = tag;
        next.count = static_cast<std::uint8_t>(count + 1);
        next.start = start;
        next.pace = sum / (count + 1);
        if (const auto* kept = joinPings_.find(from))
            next.losses = kept->value.losses;
        sendJoinPing(from, next, now);
        return;
    }
    const bool kept = joinPings_.find(from) != nullptr;
    forgetJoinPing(from);
    const std::int32_t average = sum / 10;
    if (minPingOn && average < minPing) {
        refuse(from, 0, 0);
    } else if (maxPingOn && average > maxPing) {
        refuse(from, 0, 1);
    } else if (kept) {
        sendJoinOk(from, 0, now);
    } else {
        // The echo of a series' last ping carries a 16-bit check only: a
        // series the host no longer keeps is let in after the echo of one
        // more ping, numbered 10, whose value is a full cookie.
        sendLobbyPing(from, tag, 10, cookies_.makePassed(from, tag, now));
    }
}

// A pong goes on with its series when it echoes the endpoint's last ping the
// host keeps, or, when the host keeps none for the endpoint, when its value
// checks: a series the table let go goes on from its echo. An echo of a ping
// that was asked again, or a copy, is not taken. Otherwise a pong with the
// count 0 may be the echo of a cookie.
//
// A cookie's echo carries the count 0 as the echo of a series' first ping
// does, and a series' value has a 16-bit check only: about one cookie in two
// million would pass for a series started a moment ago, and its sender be
// measured from a start it never had. A cookie's full check comes first.
void HostTransport::handlePong(const Endpoint& from, const std::uint8_t* d, std::int32_t now) {
    const std::uint32_t echoed = loadLe32(d + 4);
    const std::uint8_t tag = d[1];
    const std::uint8_t count = d[3];
    if (count <= 9) {
        if (const auto* kept = joinPings_.find(from)) {
            // A kept series goes on even when the limits were turned off
            // meanwhile (its verdict is then a JOIN_OK).
            const JoinPing& ping = kept->value;
            if (ping.count == count && ping.value == echoed && ping.tag == tag) {
                goOnMeasuring(from, tag, count, ping.start, now);
                return;
            }
        } else if (count == 0 && cookies_.check(from, tag, echoed, now)) {
            admitOrMeasure(from, tag, now);
            return;
        } else if (minPingOn || maxPingOn) {
            // Each answered ping took at most the wait: an older start is a
            // copy held back, or the echo of a ping long given up.
            const std::int32_t longest = (count + 1) * kJoinPingWaitMs;
            if (const auto start = cookies_.seriesStart(from, tag, count, echoed, now, longest)) {
                goOnMeasuring(from, tag, count, *start, now);
                return;
            }
        }
    }
    if (count == 10 && cookies_.checkPassed(from, tag, echoed, now)) {
        sendJoinOk(from, 0, now);
        return;
    }
    if (count != 0)
        return;
    if (cookies_.check(from, tag, echoed, now))
        admitOrMeasure(from, tag, now);
}

// A ping unanswered past the wait is asked again: the same number, with the
// start moved on by the wait so that the sum counts only round trips. The
// fourth loss of a series ends it (reason 1). The table is in the order the
// pings went, so the walk stops at the first still waiting.
void HostTransport::tickJoinPings(std::int32_t now) {
    if (joinPings_.empty())
        return;
    std::vector<Endpoint> lost;
    joinPings_.forEachUntil([&](const auto& entry) {
        const std::int32_t waited = elapsed(now, entry.value.sentAt);
        if (waited <= kJoinPingWaitMs)
            return true;
        lost.push_back(entry.endpoint);
        return false;
    });
    for (const Endpoint& endpoint : lost) {
        JoinPing ping = joinPings_.find(endpoint)->value;
        ++ping.losses;
        if (ping.losses > 3) {
            forgetJoinPing(endpoint);
            refuse(endpoint, 0, 1);
            continue;
        }
        ping.start = static_cast<std::int32_t>(static_cast<std::uint32_t>(ping.start) +
                                               static_cast<std::uint32_t>(elapsed(now, ping.sentAt)));
        ping.askedAgain = true;
        sendJoinPing(endpoint, ping, now);
    }
}

void HostTransport::handleConnect(const Endpoint& from, const std::uint8_t* d, std::size_t length, std::int32_t now) {
    const std::uint8_t b1 = d[1];
    // A connect needs a JOIN_OK for this address in the last minute (one
    // connect each) and at most a few pending peers of the address.
    auto* grants = joinGrants_.find(addressKey(from.address));
    if (grants != nullptr)
        pruneGrants(grants->value, now);
    const bool granted = grants != nullptr && !grants->value.empty();
    const std::int32_t joined = peerCount() - static_cast<std::int32_t>(pendingCount());
    if (joined >= config_.maxPeers || !granted || peersFrom(from.address) >= kMaxPeersPerAddress ||
        pendingFromAddress(from.address) >= kMaxPendingPerAddress || !checkContentPacks(from, true, now) ||
        !checkLevel(from, true, now)) {
        sendJoin(from, connectionlessDatagram(b1, 0x02));
        return;
    }
    // Half-open peers are bounded in all; one gives way (its sender, if real,
    // asks again), and so when every id is taken. With none to give way, the
    // newcomer is refused and keeps its grant.
    while (!peers_.empty() && (pendingCount() >= kMaxPendingInAll || peers_.size() >= kMaxPeerIds))
        if (!evictOldestPending(now)) {
            sendJoin(from, connectionlessDatagram(b1, 0x02));
            return;
        }
    grants->value.erase(grants->value.begin());
    if (grants->value.empty())
        joinGrants_.erase(addressKey(from.address));
    announcements_.erase(from);

    std::uint8_t id = 1;
    while (peers_.contains(id))
        ++id;
    Peer& p = peers_[id];
    p.endpoint = from;
    p.pending = true;
    p.createdFrame = frame;
    p.lastHeardFrame = frame;
    p.serial = nextSerial_++;
    p.createdAt = now;
    p.channel.reset(0);
    if (id < 128)
        pingStats_[id] = PingStats{}; // a new peer starts with no old samples

    hellos_.expire(now, 60000);
    if (auto* hello = hellos_.find(from)) {
        p.extended = true;
        p.features = hello->value.features;
        p.level = hello->value.level;
        p.keyDigest = std::move(hello->value.keyDigest);
        hellos_.erase(from);
    }

    p.channel.receive(d, length);
    p.key = drawKey();
    const std::uint8_t acceptance[8] = {0x1F, b1, 0x01, id, 0, 0, 0, p.key};
    const std::uint8_t seq = p.channel.queue(acceptance, sizeof acceptance);
    sendJoin(from, p.channel.takePacket(seq, now));
    report(EventKind::Connected, id, {});
}

std::uint8_t HostTransport::drawKey() {
    std::uint32_t draw = 0;
    while (draw == 0)
        draw = keys_();
    return keyFromDraw(draw);
}

bool HostTransport::checkContentPacks(const Endpoint& from, bool exactPort, std::int32_t now) {
    if (packTypes == 0)
        return true;
    auto belongs = [&](const Endpoint& e) { return !exactPort || e.port == from.port; };
    bool anyAnnouncement = false;
    bool passes = false;
    announcements_.forEachOfAddress(from.address, [&](const auto& a) {
        if (!belongs(a.endpoint))
            return;
        anyAnnouncement = true;
        passes = passes || (elapsed(now, a.time) <= 600000 && a.value.fingerprint == packTypes);
    });
    if (passes)
        return true;
    bool anyHello = false;
    hellos_.forEachOfAddress(from.address, [&](const auto& h) { anyHello = anyHello || belongs(h.endpoint); });
    const std::string reason = anyAnnouncement || anyHello
                                   ? "it has other ones added, or none (or is a QoR Core from before added types)"
                                   : "it's a stock game (it didn't say which types it has)";
    logRefusal(from, now,
               endpointText(from) + " refused: this game's content packs (" + packsText + ") add object types, and " +
                   reason + ": only QoR Core games with the same packs can join");
    return false;
}

bool HostTransport::checkLevel(const Endpoint& from, bool exactPort, std::int32_t now) {
    if (minLevel == 0 || announcements_.empty())
        return true;
    const std::int32_t window = exactPort ? 600000 : 60000;
    bool any = false;
    bool passes = false;
    std::uint16_t highest = 0;
    announcements_.forEachOfAddress(from.address, [&](const auto& a) {
        if ((exactPort && a.endpoint.port != from.port) || elapsed(now, a.time) > window)
            return;
        any = true;
        passes = passes || a.value.level >= minLevel;
        highest = std::max(highest, a.value.level);
    });
    if (!any || passes)
        return true;
    logRefusal(from, now,
               endpointText(from) + " refused: its QoR Core is at level " + std::to_string(highest) +
                   ", and this game lets in level " + std::to_string(minLevel) + " and above (" +
                   "Your QoR Core is too out of date for this game." + ")");
    return false;
}

// One line an address a minute, and at most kRefusalLinesPerMinute lines a
// minute in all: forged senders come from any address, and a line each
// would fill the log, so that a real refusal after them is never seen. The
// lines held back are counted and the count is logged once the minute is
// over.
void HostTransport::logRefusal(const Endpoint& from, std::int32_t now, const std::string& line) {
    if (!refusalLog)
        return;
    refusalTimes_.expire(now, 60000);
    const auto* last = refusalTimes_.find(addressKey(from.address));
    if (last != nullptr && elapsed(now, last->time) <= 60000)
        return;
    flushRefusalCount(now);
    if (refusalLines_.count >= kRefusalLinesPerMinute) {
        ++refusalsHeldBack_;
        return;
    }
    ++refusalLines_.count;
    refusalTimes_.put(addressKey(from.address), {}, now);
    refusalLog(line);
}

void HostTransport::flushRefusalCount(std::int32_t now) {
    const std::int32_t age = elapsed(now, refusalLines_.start);
    if (refusalLines_.count != 0 && age >= 0 && age < 60000)
        return;
    if (refusalsHeldBack_ != 0 && refusalLog)
        refusalLog("... and " + std::to_string(refusalsHeldBack_) + " more refusals");
    refusalsHeldBack_ = 0;
    refusalLines_ = {now, 0};
}

} // namespace qor::net
