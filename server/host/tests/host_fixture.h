#pragma once

// A game host on a small map written with the project's writers, and
// clients that reach it through the transport in memory: each client's
// connection hands its datagrams to the host and takes the host's back, so
// every message a client is sent can be read in order.

#include "server/host/game_host.h"

#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/map_writer.h"
#include "qor/net/client_connection.h"
#include "qor/net/extension_blocks.h"
#include "qor/net/message_codec.h"
#include "qor/net/message_table.h"
#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qor::server::test {

using Bytes = std::vector<std::uint8_t>;

inline qor::things::ThingDb makeHostThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("NewPlayer", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 6"});
    b.addTypeOfClass("PlayerFemale", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 6"});
    // Not IMMOBILE: an immobile type that never collides is static scenery,
    // kept out of the world's objects, and the world would find no start.
    b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
    b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = BOX 20 20"});
    b.addTypeOfClass("Ghoul", "MONSTER",
                     {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate"});
    b.addTypeOfClass("Sword", "WEAPON", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("ManaDrain", "OBSTACLE", {"EXTENT = CIRCLE 10", "COLLIDE = ManaDrainCollide 5"});
    b.addTypeOfClass("Spike", "IMMOBILE", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("PressurePlate", "IMMOBILE", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("TeleportPentagram", "IMMOBILE", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Obelisk", "IMMOBILE", {"SUBCLASS = VISIBLE_OBELISK", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("SentryGlobe", "IMMOBILE", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("SilverKey", "KEY", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("GoldKey", "KEY", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("SaveGameLocation", "OBSTACLE", {"EXTENT = CIRCLE 2"});
    b.addTypeOfClass("TownExit", "EXIT", {"EXTENT = CIRCLE 10", "COLLIDE = ExitCollide", "XFER = ExitXfer"});
    // Rewards and a charged weapon for the co-op party's shared pickups.
    b.addTypeOfClass("SpellBook", "READABLE",
                     {"EXTENT = CIRCLE 4", "PICKUP = SpellBookPickup", "USE = SpellRewardUse"});
    b.addTypeOfClass("AbilityBook", "READABLE",
                     {"EXTENT = CIRCLE 4", "PICKUP = AbilityBookPickup", "USE = AbilityRewardUse"});
    b.addTypeOfClass("FieldGuide", "READABLE",
                     {"EXTENT = CIRCLE 4", "PICKUP = SpellBookPickup", "USE = FieldGuideUse"});
    b.addTypeOfClass("Quiver", "WEAPON", {"EXTENT = CIRCLE 4", "PICKUP = WeaponPickup"});
    b.addTypeOfClass("SponsorshipLetter", "READABLE", {"EXTENT = CIRCLE 4", "PICKUP = WeaponPickup"});
    b.addFloor("Plain");
    b.addWall("Stone", 1, 20);
    return b.parsed();
}

inline constexpr const char* kHostGameData = R"(
WarriorMaxHealth = 150
WarriorMaxMana = 0
WarriorMaxStrength = 125
WarriorMaxSpeed = 60000
WizardMaxHealth = 75
WizardMaxMana = 150
WizardMaxStrength = 45
WizardMaxSpeed = 60000
ConjurerMaxHealth = 100
ConjurerMaxMana = 125
ConjurerMaxStrength = 80
ConjurerMaxSpeed = 60000
BaseHealth = 50
BaseMana = 20
BaseStrength = 30
BaseSpeed = 60000
XPTable = 0 0 100 300 700 1500 3000 6000 12000 24000 48000
)";

// The map of the host tests: an open floor with two player starts.
inline qor::testdata::MapBuilder hostMap() {
    qor::testdata::MapBuilder m;
    for (std::uint8_t x = 0; x < 40; ++x)
        for (std::uint8_t y = 0; y < 40; ++y)
            m.addFloor(x, y, 0);
    m.addObject("PlayerStart", 1, 400, 400).version = 60;
    m.addObject("PlayerStart", 2, 460, 400).version = 60;
    return m;
}

// MSG_SERVER_CMD as a client sends it: the request type and its text.
inline Bytes serverCommand(std::uint8_t type, std::u16string_view text) {
    Bytes m = {0xBB, type, 0, 0, static_cast<std::uint8_t>(text.size())};
    for (char16_t u : text) {
        m.push_back(static_cast<std::uint8_t>(u));
        m.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    m.push_back(0);
    m.push_back(0);
    return m;
}

// One client of the host, joined through the transport.
struct TestClient {
    qor::net::Endpoint endpoint;
    qor::net::ClientConnection connection;
    std::vector<Bytes> payloads; // every payload the host sent, in order
    bool pumping = true;         // false: the client is silent (takes and sends nothing)
    bool passwordAsked = false;  // the join handshake asked it for the password

    // The messages of every payload, split by the message table; an update
    // stream is kept whole to the end of its payload.
    std::vector<Bytes> messages() const {
        std::vector<Bytes> out;
        for (const Bytes& p : payloads) {
            std::size_t at = 0;
            while (at < p.size()) {
                std::uint16_t n =
                    qor::net::messageLength(p.data() + at, p.size() - at, qor::net::Direction::ServerToClient);
                if (n == 0xFFFF && p[at] == 0xA4)
                    n = static_cast<std::uint16_t>(p.size() - at);
                if (n == 0 || n == 0xFFFF || n > p.size() - at)
                    break;
                out.emplace_back(p.begin() + static_cast<std::ptrdiff_t>(at),
                                 p.begin() + static_cast<std::ptrdiff_t>(at + n));
                at += n;
            }
        }
        return out;
    }
    std::vector<Bytes> messagesWithCode(std::uint8_t code) const {
        std::vector<Bytes> out;
        for (Bytes& m : messages())
            if (m[0] == code)
                out.push_back(std::move(m));
        return out;
    }
    std::size_t count(std::uint8_t code) const { return messagesWithCode(code).size(); }
    void send(const Bytes& message) { connection.queueReliable(message.data(), message.size()); }
    void sendNow(const Bytes& message) { connection.sendUnreliableNow(message.data(), message.size()); }
};

class HostTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = makeHostThings();
    qor::things::GameData gameData{kHostGameData};
    qor::testdata::TempFolder folder{"qor-host"};
    std::unique_ptr<GameHost> host;
    std::vector<std::unique_ptr<TestClient>> clients;
    std::uint32_t now = 1000;

    GameHost::Options baseOptions() {
        GameHost::Options o;
        o.gameName = "Test game";
        o.maxPlayers = 8;
        o.gameFlags = 0x100;
        o.seed = 7;
        o.keys = qor::StockKeys(qor::testdata::testKeyTable());
        o.gameData = &gameData;
        return o;
    }
    std::filesystem::path writeMap(const qor::testdata::MapBuilder& builder, const std::string& name = "arena") {
        std::filesystem::create_directories(folder / name);
        const std::filesystem::path path = folder / name / (name + ".map");
        qor::map::writeMapFile(path, builder.build(), things, qor::testdata::testKeyTable());
        return path;
    }
    void start(GameHost::Options o) { host = std::make_unique<GameHost>(things, writeMap(hostMap()), std::move(o)); }
    void start() { start(baseOptions()); }

    // Routes every datagram both ways once.
    void route() {
        for (auto& c : clients) {
            if (!c->pumping)
                continue;
            for (auto& d : c->connection.takeOutgoing())
                host->receiveDatagram(c->endpoint, d.bytes.data(), d.bytes.size(), now);
        }
        for (auto& o : host->takeOutgoing())
            for (auto& c : clients) {
                if (!(c->endpoint == o.endpoint) || !c->pumping)
                    continue;
                if (c->connection.state == qor::net::ClientConnection::State::Joining ||
                    c->connection.state == qor::net::ClientConnection::State::PasswordRequired)
                    c->connection.onJoinDatagram(o.bytes.data(), o.bytes.size());
                else
                    c->connection.onDatagram(o.bytes.data(), o.bytes.size(), static_cast<std::int32_t>(now));
                for (auto& p : c->connection.takeReceived())
                    c->payloads.push_back(std::move(p));
            }
    }
    // One turn of `ms` milliseconds: clients tick, datagrams go both ways, the host runs a frame.
    void turn(std::uint32_t ms = 34) {
        now += ms;
        for (auto& c : clients) {
            if (!c->pumping)
                continue;
            // A connected client speaks every frame, as one with a player does.
            if (c->connection.state == qor::net::ClientConnection::State::Connected)
                c->sendNow({0xBE});
            c->connection.tick(static_cast<std::int32_t>(now));
        }
        route();
        host->frame(now);
        route();
    }
    void turns(int n, std::uint32_t ms = 34) {
        for (int i = 0; i < n; ++i)
            turn(ms);
    }

    static qor::net::ClientAccept acceptFor(std::u16string name, std::uint8_t playerClass = 0, bool quest = false) {
        qor::net::ClientAccept a;
        qor::net::setText(a.playerName, name, 24);
        a.playerClass = playerClass;
        a.profileLow = 640;
        a.profileHigh = 480;
        a.value51 = 0x11223344;
        a.questFlags = quest ? 0x80 : 0;
        qor::net::setText(a.profileText,
                          std::string(name.begin(), name.begin() + std::min<std::size_t>(name.size(), 9)));
        return a;
    }
    // A client through the join handshake and MSG_CLIENT_ACCEPT.
    TestClient& join(std::u16string name, std::uint8_t playerClass = 0, bool quest = false,
                     std::u16string password = {}) {
        auto c = std::make_unique<TestClient>();
        c->endpoint = {0x7F000001, static_cast<std::uint16_t>(40000 + clients.size() * 2)};
        qor::net::ServerTryJoin request;
        qor::net::setText(request.playerName, name, 24);
        request.playerClass = playerClass;
        c->connection.requestJoin(request);
        clients.push_back(std::move(c));
        TestClient& client = *clients.back();
        bool passwordSent = false;
        for (int i = 0; i < 200; ++i) {
            turn(20);
            using S = qor::net::ClientConnection::State;
            if (client.connection.state == S::PasswordRequired && !passwordSent) {
                qor::net::ServerPassword p;
                qor::net::setText(p.password, password, 8);
                client.connection.sendPassword(p);
                passwordSent = true;
                client.passwordAsked = true;
            } else if (client.connection.state == S::JoinAccepted) {
                client.connection.connect(acceptFor(name, playerClass, quest), static_cast<std::int32_t>(now));
            } else if (client.connection.state == S::Connected || client.connection.state == S::JoinRefused) {
                break;
            }
        }
        turns(3);
        return client;
    }
    // A client of this system (it announces the extensions first) at a version level.
    TestClient& joinSystem(std::u16string name, std::uint16_t level = 5) {
        const qor::net::Endpoint e{0x7F000001, static_cast<std::uint16_t>(40000 + clients.size() * 2)};
        const Bytes hello = qor::net::writeClientExtension(1, 0, 0, level, {});
        host->receiveDatagram(e, hello.data(), hello.size(), now);
        return join(std::move(name));
    }
    // The host's record of a client, by the client's own peer id.
    HostedPlayer* hosted(const TestClient& c) {
        auto it = host->clients.find(c.connection.channel.peerId);
        return it == host->clients.end() ? nullptr : &it->second;
    }
    // Through MSG_INCOMING_CLIENT and MSG_CLIENT_READY.
    void arrive(TestClient& c) {
        c.send({0xAD});
        turns(2);
        c.send({0xC0});
        turns(3);
    }
};

} // namespace qor::server::test
