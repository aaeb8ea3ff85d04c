#include "qor/lobby/game_finder.h"

#include "qor/core/byte_writer.h"
#include "qor/lobby/server_list.h"
#include "qor/net/connection_messages.h"

#include <array>
#include <exception>
#include <utility>

namespace qor::lobby {

namespace {

constexpr net::Endpoint kBroadcastTarget{0xFFFFFFFFu, kDefaultGamePort};
constexpr std::uint32_t kMinstdModulus = 2147483647u;

} // namespace

FoundGame freshGame(const net::Endpoint& endpoint) {
    FoundGame game;
    game.endpoint = endpoint;
    game.extraBytes.fill(0xFF);
    game.extraWordA = 0xFFFFFFFFu;
    game.extraWordB = 0xFFFFFFFFu;
    return game;
}

std::vector<std::uint8_t> discoveryRequest(std::uint32_t nonce) {
    ByteWriter w;
    w.putU8(0);
    w.putU8(0);
    net::ServerDiscover discover;
    discover.token = nonce;
    net::encode(discover, w);
    return std::move(w.bytes);
}

std::vector<std::uint8_t> extensionRequest(std::uint32_t nonce) {
    return net::writeClientExtension(nonce, 0, 0, 0, net::KeyProof{});
}

GameFinder::GameFinder(Options options) : options_(std::move(options)) {
    std::random_device device("default");
    std::uint32_t seed = device() % kMinstdModulus;
    random_.seed(seed == 0 ? 1 : seed);
}

std::uint16_t GameFinder::localPort() const {
    return socket_.isOpen() ? socket_.localPort() : 0;
}

bool GameFinder::busy() const {
    return lobbySessionRunning() || !pending_.empty() || !targets_.empty();
}

void GameFinder::setLobbyEnabled(bool on) {
    lobbyEnabled_ = on;
    if (!on)
        endLobby(std::nullopt);
}

void GameFinder::setLobbyLogin(std::string login, std::string scrambledPassword) {
    options_.login = std::move(login);
    options_.password = std::move(scrambledPassword);
}

FoundGame* GameFinder::entryFor(const net::Endpoint& endpoint) {
    for (FoundGame& game : games_)
        if (game.endpoint == endpoint)
            return &game;
    if (games_.size() >= kMaxGames)
        return nullptr;
    games_.push_back(freshGame(endpoint));
    return &games_.back();
}

void GameFinder::addTarget(const net::Endpoint& endpoint, bool broadcast) {
    targets_.push_back({endpoint, broadcast});
}

std::uint32_t GameFinder::nextNonce() {
    std::uint32_t nonce = 0;
    do
        nonce = static_cast<std::uint32_t>(random_());
    while (pending_.contains(nonce));
    return nonce;
}

void GameFinder::refresh(std::uint32_t now, const std::vector<GameInfo>* lobbyGames) {
    games_.clear();
    pending_.clear();
    extensionNonces_.clear();
    targets_.clear();
    pinged_.clear();
    endLobby(std::nullopt);

    if (!socket_.isOpen()) {
        try {
            net::UdpSocket socket = net::UdpSocket::open(0, false);
            socket.enableBroadcast();
            socket_ = std::move(socket);
        } catch (const std::exception& e) {
            messages_.push_back(std::string("UDP: ") + e.what());
        }
    }
    if (options_.useLan)
        addTarget(options_.lanTarget.value_or(kBroadcastTarget), true);
    for (const std::string& entry : options_.servers) {
        const auto split = splitServerEntry(entry);
        const auto endpoint = split ? net::resolveEndpoint(split->host, split->port) : std::nullopt;
        FoundGame* game = endpoint ? entryFor(*endpoint) : nullptr;
        if (!game) {
            messages_.push_back("can't resolve " + entry);
            continue;
        }
        game->sources |= kFromServerList;
        if (game->name.empty())
            game->name = entry;
        addTarget(*endpoint, false);
    }
    if (!options_.useLobby || !lobbyEnabled_)
        return;
    if (lobbyGames) {
        messages_.push_back("ZIRV: " + std::to_string(lobbyGames->size()) + " game(s)");
        for (const GameInfo& info : *lobbyGames) {
            FoundGame* game = entryFor(info.endpoint);
            if (!game)
                break;
            static_cast<GameInfo&>(*game) = info;
            game->sources |= kFromLobby;
            addTarget(info.endpoint, false);
        }
    } else {
        startLobby(now);
    }
}

void GameFinder::startLobby(std::uint32_t now) {
    LobbySettings settings = options_.lobby;
    if (options_.lobbyServer)
        settings.endpoint = options_.lobbyServer;
    const ListLogin login = listLogin(options_.login, options_.password, static_cast<std::uint32_t>(random_()));
    connection_ = LobbyConnection::open(settings);
    lobbySession_.emplace(login.nick, login.password, settings);
    lobbyUnsent_.clear();
    lobbyStartedAt_ = now;
    messages_.push_back("ZIRV: logging in as " + login.nick);
}

void GameFinder::endLobby(std::optional<std::string> message) {
    if (message)
        messages_.push_back(std::move(*message));
    connection_.close();
    connection_ = LobbyConnection{};
    lobbySession_.reset();
    lobbyUnsent_.clear();
}

void GameFinder::poll(std::uint32_t now) {
    for (const Target& target : std::exchange(targets_, {}))
        ping(target.endpoint, now, target.broadcast);
    lobbyStep(now);
    udpStep(now);
}

void GameFinder::ping(const net::Endpoint& endpoint, std::uint32_t now, bool broadcast) {
    if (!socket_.isOpen())
        return;
    if (!pinged_.contains(endpoint)) {
        if (pinged_.size() >= kMaxPingedEndpoints)
            return;
        pinged_.insert(endpoint);
    }
    const std::uint32_t nonce = nextNonce();
    try {
        const auto discover = discoveryRequest(nonce);
        socket_.sendTo(endpoint, discover.data(), discover.size());
        pending_[nonce] = PendingPing{endpoint, now, 1, broadcast};
        const auto extension = extensionRequest(nonce);
        socket_.sendTo(endpoint, extension.data(), extension.size());
        extensionNonces_.insert(nonce);
    } catch (const std::exception& e) {
        messages_.push_back("ping " + net::endpointText(endpoint) + ": " + e.what());
    }
}

void GameFinder::sendLobbyLines() {
    for (const std::string& line : lobbySession_->takeOutgoing())
        lobbyUnsent_ += line + "\r\n";
    if (lobbyUnsent_.empty())
        return;
    const std::size_t sent =
        connection_.send(reinterpret_cast<const std::uint8_t*>(lobbyUnsent_.data()), lobbyUnsent_.size());
    lobbyUnsent_.erase(0, sent);
}

void GameFinder::lobbyStep(std::uint32_t now) {
    if (!lobbySessionRunning())
        return;
    const LobbyConnection::State state = connection_.state();
    if (state == LobbyConnection::State::Failed) {
        endLobby("ZIRV: " + connection_.error());
        return;
    }
    if (now - lobbyStartedAt_ > kLobbyTimeoutMs) {
        endLobby(std::string("ZIRV: timed out"));
        return;
    }
    if (state == LobbyConnection::State::Connecting)
        return;
    sendLobbyLines();
    std::array<std::uint8_t, 4096> chunk{};
    while (const std::size_t got = connection_.receive(chunk.data(), chunk.size()))
        lobbySession_->receive(chunk.data(), got);
    if (lobbySession_->state() == GameListSession::State::Error) {
        endLobby("ZIRV: " + lobbySession_->errorText());
        return;
    }
    if (lobbySession_->state() == GameListSession::State::Done) {
        sendLobbyLines(); // the goodbye, one attempt
        std::vector<GameInfo> games = lobbySession_->takeGames();
        endLobby("ZIRV: " + std::to_string(games.size()) + " game(s)");
        takeLobbyGames(std::move(games), now);
        return;
    }
    if (connection_.state() != LobbyConnection::State::Connected)
        endLobby(std::string("ZIRV: the connection closed early"));
}

void GameFinder::takeLobbyGames(std::vector<GameInfo> games, std::uint32_t now) {
    for (const GameInfo& info : games) {
        FoundGame* game = entryFor(info.endpoint);
        if (!game)
            break;
        // A host's own answer wins over the lobby's record.
        if (!game->answered)
            static_cast<GameInfo&>(*game) = info;
        game->sources |= kFromLobby;
        ping(info.endpoint, now, false);
    }
}

void GameFinder::onDatagram(const net::Endpoint& from, std::span<const std::uint8_t> datagram, std::uint32_t now) {
    const net::ServerExtensionReply extension = net::readServerExtension(datagram);
    if (extension.valid) {
        if (extensionNonces_.contains(extension.token))
            if (FoundGame* game = entryFor(from))
                game->extension = extension;
        return;
    }
    const auto info = readServerInfo(datagram);
    if (!info)
        return;
    const auto it = pending_.find(info->token);
    if (it == pending_.end())
        return;
    FoundGame* game = entryFor(from);
    if (!game)
        return;
    const PendingPing asked = it->second;
    GameInfo answer = gameInfoFromServerInfo(*info, from);
    answer.channel = std::move(game->channel);
    answer.hostLogin = std::move(game->hostLogin);
    static_cast<GameInfo&>(*game) = std::move(answer);
    if (asked.broadcast)
        game->sources |= kFromLan;
    game->ping = now - asked.sentAt;
    game->answered = true;
    if (!asked.broadcast)
        pending_.erase(it);
}

void GameFinder::udpStep(std::uint32_t now) {
    if (!socket_.isOpen())
        return;
    std::array<std::uint8_t, kDatagramSize> buffer{};
    try {
        while (auto got = socket_.receiveFrom(buffer.data(), buffer.size()))
            onDatagram(got->first, std::span<const std::uint8_t>(buffer.data(), got->second), now);
    } catch (const std::exception& e) {
        messages_.push_back(std::string("UDP: ") + e.what());
    }
    std::vector<std::pair<net::Endpoint, std::uint32_t>> again;
    for (auto it = pending_.begin(); it != pending_.end();) {
        const std::uint32_t age = now - it->second.sentAt;
        const std::uint32_t wait = it->second.broadcast ? kBroadcastWaitMs : kPingWaitMs;
        if (age < wait) {
            ++it;
            continue;
        }
        if (!it->second.broadcast && it->second.attempts < kMaxPingAttempts)
            again.emplace_back(it->second.endpoint, it->second.attempts);
        it = pending_.erase(it);
    }
    for (const auto& [endpoint, attempts] : again) {
        ping(endpoint, now, false);
        for (auto& [nonce, entry] : pending_)
            if (entry.endpoint == endpoint && !entry.broadcast && entry.sentAt == now)
                entry.attempts = attempts + 1;
    }
}

} // namespace qor::lobby
