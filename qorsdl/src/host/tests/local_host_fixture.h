#pragma once

// A local host on port 0 of the loopback address over a small map written
// with the project's writers, the host's log caught, and waits bounded in
// time that pump the host as the program's frame does.

#include "qor/core/program_log.h"
#include "qorsdl/src/host/host_bridge.h"
#include "qorsdl/src/host/local_host.h"

#include "server/host/tests/host_fixture.h"

#include "client/headless_client.h"
#include "server/world/world.h"

#include "qor/core/log_origin.h"

#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qorsdl::test {

// A protocol client over its own loopback sockets. With `local` set it is
// the local player: each datagram from the host reaches the local host's
// hook before the client reads it.
struct LoopbackPlayer {
    qor::testdata::TempFolder cache{"qor-localhost-client"};
    qor::client::HeadlessClient client;
    qor::net::UdpSocket joinSocket = qor::net::UdpSocket::open(0, true);
    qor::net::UdpSocket gameSocket = qor::net::UdpSocket::open(0, true);
    qor::net::Endpoint host;
    LocalHost* local = nullptr;
    // The hook runs for every datagram read (false: the datagrams reach the
    // client only, and their marks stay).
    bool hook = true;
    std::size_t datagrams = 0;
    std::array<std::uint8_t, 4096> buffer{};

    LoopbackPlayer(const qor::things::ThingDb& things, const std::filesystem::path& maps, std::uint16_t hostPort,
                   std::string name)
        : client(profile(std::move(name)), &things, maps, cache.path()), host{0x7F000001, hostPort} {}
    static qor::client::PlayerProfile profile(std::string name) {
        qor::client::PlayerProfile p;
        p.name = std::move(name);
        p.serial = "1234";
        return p;
    }
    qor::net::Endpoint gameEndpoint() const { return {0x7F000001, gameSocket.localPort()}; }
    void pump(std::uint32_t now) {
        for (auto& d : client.takeOutgoing())
            (d.socket == 1 ? joinSocket : gameSocket).sendTo(host, d.bytes.data(), d.bytes.size());
        while (auto got = joinSocket.receiveFrom(buffer.data(), buffer.size()))
            client.onLobbyDatagram(buffer.data(), got->second);
        while (auto got = gameSocket.receiveFrom(buffer.data(), buffer.size())) {
            if (local && hook)
                local->onClientDatagram(buffer.data(), got->second);
            if (onRead)
                onRead();
            client.onDatagram(buffer.data(), got->second, now);
            ++datagrams;
        }
        client.step(now);
    }
    std::function<void()> onRead;
    bool inGame() const { return client.state == qor::client::ClientState::InGame; }
};

class LocalHostTest : public ::testing::Test {
public:
    static void SetUpTestSuite() { qor::testdata::installTestKeyTable(); }

    LocalHostTest() {
        qor::setProgramLog([this](const std::string& line) {
            std::lock_guard lock(logMutex_);
            log_.push_back(line);
            if (qor::loggingScriptLines())
                scriptLines_.push_back(line);
        });
    }
    ~LocalHostTest() override {
        LocalHost::shutdown(0);
        qor::setProgramLog({});
    }

    qor::things::ThingDb things = qor::server::test::makeHostThings();
    qor::things::GameData gameData{qor::server::test::kHostGameData};
    qor::testdata::TempFolder folder{"qor-localhost"};

    // The map "arena" in the data folder's maps.
    std::filesystem::path writeMap(const qor::testdata::MapBuilder& builder = qor::server::test::hostMap(),
                                   const std::string& name = "arena") {
        std::filesystem::create_directories(folder / "maps" / name);
        const std::filesystem::path path = folder / "maps" / name / (name + ".map");
        qor::map::writeMapFile(path, builder.build(), things, qor::testdata::testKeyTable());
        return path;
    }
    HostSettings settings() {
        HostSettings s;
        s.map = "arena";
        s.port = 0;
        s.loopbackOnly = true;
        s.serverName = "Test";
        return s;
    }
    std::unique_ptr<LocalHost> make(const HostSettings& s) {
        return std::make_unique<LocalHost>(things, nullptr, gameData, nullptr, folder.path(), s);
    }
    std::unique_ptr<LocalHost> make() {
        writeMap();
        return make(settings());
    }

    // Pumps the host every 2 ms until `done` or the limit passes.
    template <class Done>
    bool pumpUntil(LocalHost& host, Done done, std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            host.pump();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    void pumpFor(LocalHost& host, std::chrono::milliseconds span) {
        pumpUntil(
            host, [] { return false; }, span);
    }

    std::unique_ptr<LoopbackPlayer> player(LocalHost& host, std::string name = "Visitor") {
        return std::make_unique<LoopbackPlayer>(things, folder / "maps", host.boundPort(), std::move(name));
    }
    // Pumps the host and the players until `done` or the limit passes.
    template <class Done>
    bool playUntil(LocalHost& host, std::initializer_list<LoopbackPlayer*> players, Done done,
                   std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
        return pumpUntil(
            host,
            [&] {
                for (LoopbackPlayer* p : players)
                    p->pump(hostTick());
                return done();
            },
            limit);
    }
    // The player joins the host and is in the game.
    bool join(LocalHost& host, LoopbackPlayer& p) {
        p.client.sendJoin(hostTick());
        return playUntil(host, {&p},
                         [&] { return p.inGame() || p.client.state == qor::client::ClientState::Failed; }) &&
               p.inGame();
    }

    std::vector<std::string> logLines() {
        std::lock_guard lock(logMutex_);
        return log_;
    }
    // The lines logged as a script's (held to the part of the log's room a
    // script may take).
    std::vector<std::string> scriptLogLines() {
        std::lock_guard lock(logMutex_);
        return scriptLines_;
    }
    std::size_t logCount(const std::string& line) {
        std::lock_guard lock(logMutex_);
        return static_cast<std::size_t>(std::count(log_.begin(), log_.end(), line));
    }

private:
    std::mutex logMutex_;
    std::vector<std::string> scriptLines_;
    std::vector<std::string> log_;
};

// Whether the hosted world stands paused, asked under the game lock.
inline bool hostPaused(LocalHost& host) {
    return host.withGame(
        [](qor::server::GameHost& g) { return (g.world().flags & qor::server::world_flag::Paused) != 0; });
}

} // namespace qorsdl::test
