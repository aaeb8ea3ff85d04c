#include "qorsdl/src/session/live_session.h"

#include "qor/content/packs_in_use.h"
#include "qor/lobby/server_list.h"

#include <SDL3/SDL.h>
#include <fmt/format.h>

#include <array>
#include <cstdlib>
#include <stdexcept>

namespace qorsdl {

const char* clientEventKindName(std::uint8_t kind) {
    return qor::client::eventKindName(kind);
}

qor::net::Endpoint LiveSession::hostOf(const std::string& address) {
    // The port as the game finder reads it: digits after the last colon, 1 to 65535.
    const auto entry = qor::lobby::splitServerEntry(address);
    if (!entry)
        throw std::invalid_argument("bad port in " + address);
    const auto endpoint = qor::net::resolveEndpoint(entry->host, entry->port);
    if (!endpoint)
        throw std::runtime_error("can't resolve " + address);
    return *endpoint;
}

LiveSession::LiveSession(const std::string& address, qor::client::PlayerProfile profile,
                         const qor::things::ThingDb& things, const std::filesystem::path& gameFolder,
                         const std::filesystem::path& downloadFolder, bool expectExtension, std::uint8_t stockHost,
                         std::uint64_t hostKey, Clock clock, std::function<void(const std::string&)> log)
    : host(hostOf(address)),
      client(std::move(profile), &things, gameFolder / "maps", downloadFolder),
      clock_(std::move(clock)),
      log_(std::move(log)),
      lobbySocket_(qor::net::UdpSocket::open(0, false)),
      gameSocket_(qor::net::UdpSocket::open(0, false)),
      gameMapsFolder_(gameFolder / "maps"),
      downloadFolder_(downloadFolder),
      identities_(gameFolder / "qorcore_keys.txt") {
    const std::uint32_t t = now();
    write(fmt::format("joining {}", qor::net::endpointText(host)));
    stockStream_ = std::getenv("QOR_STOCK_STREAM") != nullptr;
    if (stockStream_) {
        sendJoin(t);
        return;
    }
    const std::uint64_t digest = qor::content::packsInUse().digest;
    const std::vector<std::uint8_t> block = extensionBlock(hostKey);
    sendTwice(block);
    if ((digest != 0 || expectExtension) && stockHost == 0) {
        pendingExtension_ = block;
        extensionSentAt_ = t;
        extensionResentAt_ = t;
        return;
    }
    sendJoin(t);
}

std::uint32_t LiveSession::now() const {
    return clock_ ? clock_() : static_cast<std::uint32_t>(SDL_GetTicks());
}

void LiveSession::write(const std::string& line) const {
    if (log_)
        log_(line);
    else
        SDL_Log("%s", line.c_str());
}

std::vector<std::uint8_t> LiveSession::extensionBlock(std::uint64_t hostKey) {
    qor::net::KeyProof proof;
    if (const auto identity = qor::lobby::loadIdentity(identities_, hostKey, host.address)) {
        identityHost_ = hostKey;
        proof.keyId = identity->serverId;
        proof.key = identity->bytes;
        proof.present = true;
    }
    return qor::net::writeClientExtension(now(), kFeatureBits, qor::content::packsInUse().digest, kClientLevel, proof);
}

void LiveSession::sendTwice(const std::vector<std::uint8_t>& block) {
    gameSocket_.sendTo(host, block.data(), block.size());
    gameSocket_.sendTo(host, block.data(), block.size());
}

void LiveSession::sendJoin(std::uint32_t t) {
    client.sendJoin(t);
    joinSent_ = true;
}

void LiveSession::pump() {
    const std::uint32_t t = now();
    std::array<std::uint8_t, kReceiveBuffer> buffer{};
    for (std::size_t n = 0; n < kMaxDatagramsPerPump; ++n) {
        const auto got = lobbySocket_.receiveFrom(buffer.data(), buffer.size());
        if (!got)
            break;
        if (got->first == host)
            client.onLobbyDatagram(buffer.data(), got->second);
    }
    for (std::size_t n = 0; n < kMaxDatagramsPerPump; ++n) {
        const auto got = gameSocket_.receiveFrom(buffer.data(), buffer.size());
        if (!got)
            break;
        if (got->first != host)
            continue;
        const std::span<const std::uint8_t> datagram(buffer.data(), got->second);
        if (onHostDatagram)
            onHostDatagram(datagram);
        const qor::net::ServerExtensionReply block = qor::net::readServerExtension(datagram);
        if (!block.valid) {
            client.onDatagram(datagram.data(), datagram.size(), t);
            continue;
        }
        if (!server)
            write(fmt::format("zirivo server: up to {} updates a second", block.rateMultiplier * 30));
        server = block;
        client.extendedHost = true;
        if (block.keyId != 0 && block.keyId != identityHost_ && !stockStream_) {
            std::vector<std::uint8_t> withIdentity = extensionBlock(block.keyId);
            if (identityHost_ == block.keyId) {
                sendTwice(withIdentity);
                if (!pendingExtension_.empty())
                    pendingExtension_ = std::move(withIdentity);
            }
        }
    }
    if (afterReceive)
        afterReceive();
    if (!joinSent_) {
        if (leaving_ || levelRefused_)
            return;
        if (server) {
            if (server->minLevel > kClientLevel) {
                levelRefused_ = true;
                write(fmt::format("zirivo server: lets in client level {} and above; ours is {}", server->minLevel,
                                  kClientLevel));
                return;
            }
            sendJoin(t);
        } else {
            if (t - extensionSentAt_ > kAnswerWaitMs) {
                sendJoin(t);
            } else {
                if (t - extensionResentAt_ > kResendAfterMs) {
                    extensionResentAt_ = t;
                    gameSocket_.sendTo(host, pendingExtension_.data(), pendingExtension_.size());
                }
                return;
            }
        }
    }
    client.step(t);
    std::vector<qor::net::OutgoingDatagram> outgoing = client.takeOutgoing();
    if (!outgoing.empty() && beforeSend)
        beforeSend();
    for (const auto& datagram : outgoing)
        (datagram.socket == 1 ? lobbySocket_ : gameSocket_).sendTo(host, datagram.bytes.data(), datagram.bytes.size());
    for (const qor::client::ClientEvent& event : client.takeEvents()) {
        if (!event.name.empty())
            write(fmt::format("[{}] {}: {}", clientEventKindName(event.kind), event.name, event.text));
        else
            write(fmt::format("[{}] {}", clientEventKindName(event.kind), event.text));
        if (event.kind == qor::client::ClientEvent::Motd) {
            motd = event.text;
            motdNew = true;
        }
        if (onEvent)
            onEvent(event);
    }
}

void LiveSession::beginLeave(bool endGame) {
    if (leaving_)
        return;
    leaving_ = true;
    leaveAt_ = now();
    if (!joinSent_)
        return;
    if (endGame)
        client.leaveAndEndGame();
    else
        client.leave();
}

bool LiveSession::finished() const {
    if (!joinSent_ && (leaving_ || levelRefused_))
        return true;
    if (client.state == qor::client::ClientState::Left || client.state == qor::client::ClientState::Failed)
        return true;
    return leaving_ && now() - leaveAt_ > kLeaveWaitMs;
}

std::optional<std::filesystem::path> LiveSession::mapPath() const {
    if (client.mapPath.empty())
        return std::nullopt;
    return client.mapPath;
}

} // namespace qorsdl
