// The lobby client's reading speed and its idle cost: a 1,000-game list and
// 10,000 chat lines through the protocol's receive (lines a second), and the
// per-frame poll of a listing that is listed and idle.

#include "qor/lobby/game_info.h"
#include "qor/lobby/game_topic.h"
#include "qor/lobby/host_listing.h"
#include "qor/lobby/lobby_protocol.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace qor::lobby;

LobbyProtocol loggedIn() {
    LobbyProtocol protocol("Ann", "WaIMMsbf");
    protocol.onLine(":lobby.test 376 Ann :End of /MOTD command.");
    protocol.takeOutgoing();
    protocol.takeEvents();
    return protocol;
}

std::string gameListBytes(int games) {
    std::string bytes;
    for (int i = 0; i < games; ++i) {
        GameInfo game;
        game.name = "game " + std::to_string(i);
        game.map = "estate";
        game.players = static_cast<std::uint32_t>(i % 16);
        game.maxPlayers = 16;
        std::array<std::uint8_t, kGameRecordSize> record;
        encodeGameRecord(record, game, 0);
        bytes += ":lobby.test 326 Ann #host" + std::to_string(i) + "'s_game 1 32 37 3 1 " +
                 std::to_string(0x0A000000 + i) + " :" + encodeGameTopic(record.data(), record.size()) + "\r\n";
    }
    bytes += ":lobby.test 323 Ann :End of /LIST\r\n";
    return bytes;
}

void BM_LobbyGameList(benchmark::State& state) {
    const std::string bytes = gameListBytes(1000);
    for (auto _ : state) {
        LobbyProtocol protocol = loggedIn();
        protocol.list(37);
        for (std::size_t at = 0; at < bytes.size(); at += 4096)
            protocol.receive(std::string_view(bytes).substr(at, 4096));
        benchmark::DoNotOptimize(protocol.takeEvents());
    }
    state.SetItemsProcessed(state.iterations() * 1001);
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1001, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LobbyGameList)->Unit(benchmark::kMillisecond);

void BM_LobbyChatLines(benchmark::State& state) {
    std::string bytes;
    for (int i = 0; i < 10000; ++i)
        bytes += ":Bob!user@host PRIVMSG #Lob_37_0 :chat line number " + std::to_string(i) + "\r\n";
    for (auto _ : state) {
        LobbyProtocol protocol = loggedIn();
        protocol.join("Lob_37_0");
        protocol.onLine(":Ann!u@h JOIN :#Lob_37_0");
        protocol.onLine(":lobby.test 353 Ann = #Lob_37_0 :@Ann Bob");
        protocol.onLine(":lobby.test 366 Ann #Lob_37_0 :End");
        for (std::size_t at = 0; at < bytes.size(); at += 4096) {
            protocol.receive(std::string_view(bytes).substr(at, 4096));
            benchmark::DoNotOptimize(protocol.takeEvents());
        }
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 10000, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LobbyChatLines)->Unit(benchmark::kMillisecond);

// A listing listed on a loopback stand-in for the server, which then stays quiet.
void BM_LobbyIdleListingPoll(benchmark::State& state) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(0x7F000001);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    LobbySettings settings;
    settings.hostName = "lobby.test";
    settings.endpoint = qor::net::Endpoint{0x7F000001, ntohs(address.sin_port)};
    HostListing listing("Ann", "WaIMMsbf", 0, 13893824, settings);
    std::array<std::uint8_t, kGameRecordSize> record{};
    listing.update(record.data(), record.size());
    int peer = -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    bool greeted = false;
    while (!listing.listed() && std::chrono::steady_clock::now() < until) {
        listing.poll(1);
        if (peer < 0) {
            ::fcntl(listener, F_SETFL, O_NONBLOCK);
            peer = ::accept(listener, nullptr, nullptr);
        }
        if (peer >= 0 && !greeted) {
            const std::string reply = ":lobby.test 376 Ann :End\r\n:Ann!u@h JOINGAME #Ann's_game\r\n";
            greeted = ::send(peer, reply.data(), reply.size(), MSG_NOSIGNAL) > 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!listing.listed())
        state.SkipWithError("the listing did not list");
    std::int32_t now = 2;
    for (auto _ : state)
        listing.poll(now++ % 20000);
    if (peer >= 0)
        ::close(peer);
    ::close(listener);
}
BENCHMARK(BM_LobbyIdleListingPoll);

} // namespace
