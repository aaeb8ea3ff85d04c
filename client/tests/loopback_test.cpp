// The protocol client against the host's real transport, datagram for
// datagram, with a scripted host in place of the game host: the join, the
// map download into an empty cache, the first frame, input, chat and the
// leave; a second client loads the map from the cache; a passworded host.

#include "client/headless_client.h"

#include "qor/compress/compressed_map_codec.h"
#include "qor/core/files.h"
#include "qor/crypto/cipher.h"
#include "qor/net/host_transport.h"
#include "qor/net/message_table.h"
#include "qor/net/player_input.h"
#include "qor/net/tests/split_messages.h"
#include "qor/net/update_stream.h"
#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace qor::client {
namespace {

using Bytes = std::vector<std::uint8_t>;
using qor::net::HostTransport;

constexpr std::uint32_t kCrc = 0xC0FFEE;
constexpr std::uint16_t kPlayerId = 0x0123;

const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = [] {
        qor::testdata::ThingDbBuilder b;
        b.addTypePerClass();
        qor::things::ThingDb built = std::move(b.db);
        built.buildIndex();
        return built;
    }();
    return db;
}

// The host's copy of the map: the file's size, then the file compressed.
Bytes mapDownload() {
    qor::testdata::installTestKeyTable();
    qor::testdata::MapBuilder builder;
    builder.addWall(10, 10);
    qor::map::MapFile map = builder.build();
    map.crc = kCrc;
    const Bytes file = qor::testdata::encipherFile(qor::kMapKey, map.bytes(), true);
    Bytes out(4);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(file.size() >> (8 * i));
    const Bytes packed = qor::qxzCompress(file.data(), file.size());
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

void putU16(Bytes& m, std::uint16_t v) {
    m.push_back(static_cast<std::uint8_t>(v));
    m.push_back(static_cast<std::uint8_t>(v >> 8));
}
void putU32(Bytes& m, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        m.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// One host and one client over an in-memory wire, with the host's side of the
// game played by the test.
struct Loop {
    HostTransport host;
    HeadlessClient client;
    const qor::net::Endpoint joinSocket{0x7F000001, 40000}, gameSocket{0x7F000001, 40001};
    std::uint32_t now = 1000;
    std::uint8_t peer = 0;
    std::vector<Bytes> fromClient; // messages, in order
    std::vector<ClientEvent> events;
    Bytes download = mapDownload();

    Loop(const std::string& password, std::filesystem::path cache, std::string profilePassword = {})
        : host(config(password)), client(profile(std::move(profilePassword)), &things(), {}, std::move(cache)) {}

    static HostTransport::Config config(const std::string& password) {
        HostTransport::Config c;
        c.password = password;
        c.seed = 7;
        return c;
    }
    static PlayerProfile profile(std::string password) {
        PlayerProfile p;
        p.name = "Tester";
        p.serial = "1234";
        p.password = std::move(password);
        return p;
    }

    void toClient(Bytes m, bool reliable) {
        if (reliable) {
            ASSERT_TRUE(host.sendReliable(peer, m.data(), m.size()));
        } else {
            ASSERT_TRUE(host.sendUnreliable(peer, m.data(), m.size()));
            host.flushUnreliable(peer);
        }
    }

    // The host's answers to what the client asked.
    void play(const Bytes& m) {
        switch (m[0]) {
            case 0xAD: { // the client is in: who it is and which map
                Bytes join{0x2C};
                putU16(join, kPlayerId);
                join.resize(7, 0);
                toClient(join, true);
                Bytes use{0x2B};
                const std::string name = "Harbor.map";
                use.insert(use.end(), name.begin(), name.end());
                use.resize(33, 0);
                putU32(use, kCrc);
                putU32(use, 0);
                toClient(use, true);
                break;
            }
            case 0xB6: { // the map, in packets of 512 bytes
                Bytes start{0xB8, 0, 0, 0};
                putU32(start, static_cast<std::uint32_t>(download.size()));
                start.resize(88, 0);
                toClient(start, true);
                std::uint16_t chunk = 1;
                for (std::size_t at = 0; at < download.size(); at += 512, ++chunk) {
                    const std::size_t n = std::min<std::size_t>(512, download.size() - at);
                    Bytes packet{0xB9, 0};
                    putU16(packet, chunk);
                    putU16(packet, static_cast<std::uint16_t>(n));
                    packet.insert(packet.end(), download.begin() + static_cast<std::ptrdiff_t>(at),
                                  download.begin() + static_cast<std::ptrdiff_t>(at + n));
                    toClient(packet, true);
                }
                break;
            }
            case 0xC0: { // ready: the first frame, with the player in view
                Bytes frame;
                frame.push_back(0x28);
                putU32(frame, 500);
                const auto playerType =
                    static_cast<std::uint16_t>(things().find("ClassPLAYER") - things().types.data() + 1);
                const qor::net::StreamEntry self{0xC3, kPlayerId, playerType, 1500, 1400, 0x35, 0xFF, 0};
                qor::net::writeUpdateStream(frame, self, {}, qor::net::AliasTable{}, 500, 1000);
                toClient(frame, false);
                break;
            }
            default:
                break;
        }
    }

    void pump(int steps = 1) {
        for (int i = 0; i < steps; ++i) {
            for (const auto& d : client.takeOutgoing())
                host.receive(d.socket == 1 ? joinSocket : gameSocket, d.bytes.data(), d.bytes.size(),
                             static_cast<std::int32_t>(now));
            for (auto& e : host.takeEvents()) {
                if (e.kind == HostTransport::EventKind::Connected)
                    peer = e.peer;
                if (e.kind != HostTransport::EventKind::Messages)
                    continue;
                const auto split =
                    qor::net::splitMessages(e.bytes.data(), e.bytes.size(), qor::net::Direction::ClientToServer);
                for (const auto& m : split.messages) {
                    fromClient.emplace_back(m.data, m.data + m.size);
                    play(fromClient.back());
                }
            }
            host.tick(static_cast<std::int32_t>(now));
            ++host.frame;
            for (const auto& o : host.takeOutgoing()) {
                if (o.endpoint == joinSocket)
                    client.onLobbyDatagram(o.bytes.data(), o.bytes.size());
                else
                    client.onDatagram(o.bytes.data(), o.bytes.size(), now);
            }
            client.step(now);
            for (ClientEvent& e : client.takeEvents())
                events.push_back(std::move(e));
            now += 10;
        }
    }
    std::size_t sent(std::uint8_t code) const {
        return std::count_if(fromClient.begin(), fromClient.end(), [&](const Bytes& m) { return m[0] == code; });
    }
    std::size_t raised(std::uint8_t kind) const {
        return std::count_if(events.begin(), events.end(), [&](const ClientEvent& e) { return e.kind == kind; });
    }
    std::string lastText(std::uint8_t kind) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->kind == kind)
                return it->text;
        return {};
    }
};

TEST(Loopback, JoinsDownloadsPlaysAndLeaves) {
    const qor::testdata::TempFolder cache;
    Loop loop("", cache.path());
    loop.client.sendJoin(loop.now);
    for (int i = 0; i < 400 && loop.client.state != ClientState::InGame; ++i)
        loop.pump();
    ASSERT_EQ(loop.client.state, ClientState::InGame) << loop.lastText(ClientEvent::Disconnected);
    EXPECT_TRUE(std::filesystem::exists(cache / "Harbor" / "Harbor.qxz"));
    EXPECT_TRUE(std::filesystem::exists(cache / "Harbor" / "Harbor.map"));
    loop.pump(10);
    EXPECT_EQ(loop.sent(0xC0), 1u);
    EXPECT_EQ(loop.raised(ClientEvent::InGame), 1u);
    EXPECT_EQ(loop.lastText(ClientEvent::InGame), "Harbor.map");
    EXPECT_EQ(loop.client.localPlayerId, kPlayerId);
    ASSERT_NE(loop.client.world.find(kPlayerId), nullptr);
    EXPECT_EQ(loop.client.world.find(kPlayerId)->x, 1500);

    loop.client.setMoveInput(0x100 | 64); // moving, towards +y
    loop.client.sendText("hello", 0);
    loop.pump(10);
    bool walked = false;
    for (const Bytes& m : loop.fromClient)
        if (m[0] == 0x3F && m.size() >= 2)
            for (const auto& e : qor::net::decodePlayerInput(m.data() + 2, m[1]))
                walked |= e.code == 2;
    EXPECT_TRUE(walked);
    EXPECT_EQ(loop.sent(0xA8), 1u);

    loop.client.leave();
    for (int i = 0; i < 200 && loop.client.state != ClientState::Left; ++i)
        loop.pump();
    EXPECT_EQ(loop.client.state, ClientState::Left);
    EXPECT_EQ(loop.lastText(ClientEvent::Disconnected), "left the game");
    EXPECT_EQ(loop.sent(0xAE), 1u);
    // Everything the host sent was understood.
    for (const ClientEvent& e : loop.events)
        EXPECT_FALSE(e.text.starts_with("dropped") || e.text.starts_with("gave up") ||
                     e.text.starts_with("update stream") || e.text.starts_with("send buffer full"))
            << e.text;

    // A second client finds the map in the cache and asks for nothing.
    Loop second("", cache.path());
    second.client.sendJoin(second.now);
    for (int i = 0; i < 400 && second.client.state != ClientState::InGame; ++i)
        second.pump();
    EXPECT_EQ(second.client.state, ClientState::InGame);
    second.pump(10);
    EXPECT_EQ(second.sent(0xB6), 0u);
    EXPECT_EQ(second.sent(0xC0), 1u);
}

TEST(Loopback, APasswordedHostWantsAPassword) {
    const qor::testdata::TempFolder cache;
    Loop without("secret", cache.path());
    without.client.sendJoin(without.now);
    without.pump(20);
    EXPECT_EQ(without.client.state, ClientState::Failed);
    EXPECT_TRUE(without.client.passwordRequired);
    EXPECT_EQ(without.lastText(ClientEvent::Disconnected), "the server wants a password");

    Loop with("secret", cache.path(), "secret");
    with.client.sendJoin(with.now);
    for (int i = 0; i < 100 && with.client.state == ClientState::Joining; ++i)
        with.pump();
    EXPECT_EQ(with.client.state, ClientState::AwaitingMap) << with.lastText(ClientEvent::Disconnected);
}

} // namespace
} // namespace qor::client
