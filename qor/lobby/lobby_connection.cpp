#include "qor/lobby/lobby_connection.h"

#include <arpa/inet.h>

#include <atomic>
#include <system_error>
#include <thread>
#include <utility>

namespace qor::lobby {

// The look-up's result, shared with its worker: the worker writes `result`
// and then sets `done`; the connection reads `result` only after it saw
// `done`. The worker keeps the struct alive after the connection let go.
struct LobbyConnection::Lookup {
    std::atomic<bool> done{false};
    std::optional<net::Endpoint> result;
};

namespace {

std::optional<std::uint32_t> numericAddress(const std::string& host) {
    in_addr address{};
    if (::inet_pton(AF_INET, host.c_str(), &address) != 1)
        return std::nullopt;
    return ntohl(address.s_addr);
}

} // namespace

LobbyConnection::~LobbyConnection() = default;
LobbyConnection::LobbyConnection(LobbyConnection&&) noexcept = default;
LobbyConnection& LobbyConnection::operator=(LobbyConnection&&) noexcept = default;

LobbyConnection LobbyConnection::open(const LobbySettings& settings) {
    LobbyConnection connection;
    connection.open_ = true;
    connection.serverName_ = settings.hostName;
    if (settings.endpoint) {
        if (connection.serverName_.empty())
            connection.serverName_ = net::endpointText(*settings.endpoint);
        connection.connectTo(*settings.endpoint);
        return connection;
    }
    if (settings.hostName.empty()) {
        connection.failSetup("no lobby server is set");
        return connection;
    }
    if (const auto address = numericAddress(settings.hostName)) {
        connection.connectTo(net::Endpoint{*address, settings.port});
        return connection;
    }
    auto lookup = std::make_shared<Lookup>();
    Resolver resolve = settings.resolve ? settings.resolve : Resolver(net::resolveEndpoint);
    try {
        std::thread([lookup, resolve = std::move(resolve), host = settings.hostName, port = settings.port] {
            std::optional<net::Endpoint> found;
            try {
                found = resolve(host, port);
            } catch (...) {
                found.reset();
            }
            lookup->result = found;
            lookup->done.store(true, std::memory_order_release);
        }).detach();
    } catch (const std::system_error& e) {
        connection.failSetup(e.what());
        return connection;
    }
    connection.lookup_ = std::move(lookup);
    return connection;
}

void LobbyConnection::connectTo(const net::Endpoint& endpoint) {
    try {
        socket_.emplace(net::TcpSocket::connect(endpoint));
    } catch (const std::system_error& e) {
        failSetup(e.what());
    }
}

void LobbyConnection::failSetup(std::string text) {
    failed_ = true;
    setupError_ = std::move(text);
    socket_.reset();
    lookup_.reset();
}

LobbyConnection::State LobbyConnection::state() {
    if (failed_ || !open_)
        return State::Failed;
    if (lookup_) {
        if (!lookup_->done.load(std::memory_order_acquire))
            return State::Connecting;
        const std::optional<net::Endpoint> found = lookup_->result;
        lookup_.reset();
        if (!found) {
            failSetup("can't resolve " + serverName_);
            return State::Failed;
        }
        connectTo(*found);
        if (failed_)
            return State::Failed;
    }
    if (!socket_)
        return State::Failed;
    return static_cast<State>(socket_->state());
}

std::size_t LobbyConnection::send(const std::uint8_t* bytes, std::size_t count) {
    return socket_ && !lookup_ ? socket_->send(bytes, count) : 0;
}

std::size_t LobbyConnection::receive(std::uint8_t* buffer, std::size_t size) {
    return socket_ && !lookup_ ? socket_->receive(buffer, size) : 0;
}

void LobbyConnection::close() {
    socket_.reset();
    lookup_.reset();
    open_ = false;
}

std::string LobbyConnection::error() const {
    if (!setupError_.empty())
        return setupError_;
    return "can't connect to " + serverName_;
}

} // namespace qor::lobby
