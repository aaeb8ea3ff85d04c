// The protocol client playing on the game host by itself, over the transport
// in memory: the autopilot walks round a wall and finds no way into a
// walled-off cell, a hunt walks up to a creature and attacks it, and the
// secondary weapon is swapped and, when refused, falls back.

#include "server/host/tests/host_fixture.h"

#include "client/headless_client.h"

#include "qor/tables/modifier_db.h"

#include <cmath>
#include <string>
#include <vector>

namespace qor::server::test {
namespace {

using qor::client::HeadlessClient;

qor::things::ThingDb autopilotThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("NewPlayer", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 6"});
    b.addTypeOfClass("PlayerFemale", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 6"});
    // Not IMMOBILE: an immobile type that never collides is static scenery,
    // kept out of the world's objects, and the world would find no start.
    b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
    b.addTypeOfClass("Ghoul", "MONSTER",
                     {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate"});
    b.addTypeOfClass("Sword", "WEAPON", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("Staff", "WAND", {"EXTENT = CIRCLE 4"});
    b.addFloor("Plain");
    b.addWall("Stone", 1, 20);
    return b.parsed();
}

// An open floor of 40 × 40 cells; a diagonal wall from cell (12, 12) to
// (26, 26) between the start (300, 500) and the point (500, 300); cell
// (34, 8) closed in on all eight sides.
qor::testdata::MapBuilder autopilotMap() {
    qor::testdata::MapBuilder m;
    for (std::uint8_t x = 0; x < 40; ++x)
        for (std::uint8_t y = 0; y < 40; ++y)
            m.addFloor(x, y, 0);
    for (std::uint8_t k = 12; k <= 26; ++k)
        m.addWall(k, k, 1);
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (dx || dy)
                m.addWall(static_cast<std::uint8_t>(34 + dx), static_cast<std::uint8_t>(8 + dy), 2);
    m.addObject("PlayerStart", 1, 300, 500).version = 60;
    return m;
}

class ClientPlayTest : public HostTest {
protected:
    std::unique_ptr<HeadlessClient> client;
    const qor::net::Endpoint endpoint{0x7F000001, 41000};
    std::vector<std::vector<std::uint8_t>> sent;
    std::vector<std::string> notes;
    qor::things::ModifierDb hostModifiers{
        "WEAPON_DEFINITIONS\nSword\nCLASSUSE = WARRIOR;\nEND\n"
        "Staff\nCLASSUSE = WIZARD;\nEND\nEND\n"};

    void SetUp() override {
        qor::testdata::installTestKeyTable();
        things = autopilotThings();
        // Walking speed as a player has it, so that waypoints are not overrun.
        std::string data = kHostGameData;
        for (std::size_t at = data.find("Speed = 60000"); at != std::string::npos; at = data.find("Speed = 60000"))
            data.replace(at, 13, "Speed = 20000");
        gameData = qor::things::GameData{data};
        GameHost::Options o = baseOptions();
        o.modifiers = &hostModifiers;
        const std::filesystem::path map = writeMap(autopilotMap());
        host = std::make_unique<GameHost>(things, map, std::move(o));
        qor::client::PlayerProfile profile;
        profile.name = "Walker";
        client = std::make_unique<HeadlessClient>(profile, &things, folder / "maps", folder / "downloads");
        client->localMapSource = [map]() -> std::optional<std::filesystem::path> { return map; };
        client->messageTap = [this](bool outgoing, std::span<const std::uint8_t> bytes) {
            if (outgoing)
                sent.emplace_back(bytes.begin(), bytes.end());
        };
        client->sendJoin(now);
        for (int i = 0; i < 300 && !(client->state == qor::client::ClientState::InGame && client->world.viewKnown); ++i)
            turn();
        ASSERT_EQ(client->state, qor::client::ClientState::InGame) << ::testing::PrintToString(notes);
        ASSERT_TRUE(client->world.viewKnown);
        ASSERT_TRUE(client->navMap.hasGrid());
        // The walker starts at the map's player start, below the wall.
        ASSERT_NE(me(), nullptr);
        for (int i = 0; i < 60 && !(client->world.viewPosition[0] == 300 && client->world.viewPosition[1] == 500); ++i)
            turn();
        ASSERT_EQ(client->world.viewPosition[0], 300);
        ASSERT_EQ(client->world.viewPosition[1], 500);
    }

    void route() {
        for (auto& d : client->takeOutgoing())
            host->receiveDatagram(endpoint, d.bytes.data(), d.bytes.size(), now);
        using S = qor::net::ClientConnection::State;
        for (auto& o : host->takeOutgoing()) {
            if (!(o.endpoint == endpoint))
                continue;
            if (client->connection.state == S::Joining || client->connection.state == S::PasswordRequired)
                client->onLobbyDatagram(o.bytes.data(), o.bytes.size());
            else
                client->onDatagram(o.bytes.data(), o.bytes.size(), now);
        }
        for (const auto& e : client->takeEvents())
            notes.push_back(e.text);
    }
    void turn() {
        now += 33;
        client->step(now);
        route();
        host->frame(now);
        route();
    }
    // Turns until the note is seen or the turns run out.
    bool turnUntilNote(const std::string& text, int limit) {
        for (int i = 0; i < limit; ++i) {
            for (const std::string& n : notes)
                if (n == text)
                    return true;
            turn();
        }
        return false;
    }
    ServerObject* me() {
        for (auto& [peer, player] : host->clients)
            if (ServerObject* o = host->playerObject(player.peer))
                return o;
        return nullptr;
    }
    std::size_t indexOfSent(const std::vector<std::uint8_t>& message, std::size_t from = 0) const {
        for (std::size_t i = from; i < sent.size(); ++i)
            if (sent[i] == message)
                return i;
        return sent.size();
    }
};

std::vector<std::uint8_t> idMessage(std::uint8_t code, std::uint16_t id) {
    return {code, static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8)};
}

TEST_F(ClientPlayTest, GoToRoundAWallAndIntoAWalledOffCell) {
    ServerObject* unit = me();
    ASSERT_NE(unit, nullptr);
    client->goTo(500, 300);
    ASSERT_TRUE(turnUntilNote("arrived", 900)) << ::testing::PrintToString(notes);
    // Arrived within a stride of the point (the walker's momentum carries it on a little).
    EXPECT_LE(std::hypot(unit->x - 500, unit->y - 300), 40);
    // The way led round the wall's lower end, never through it.
    EXPECT_FALSE(client->autopilot);

    notes.clear();
    client->goTo(34 * 23 + 11, 8 * 23 + 11);
    ASSERT_TRUE(turnUntilNote("no path there", 5));
    EXPECT_FALSE(client->autopilot);
    EXPECT_EQ(client->moving, 0);
}

TEST_F(ClientPlayTest, AHuntWalksToACreatureAndAttacks) {
    ServerObject* unit = me();
    ASSERT_NE(unit, nullptr);
    ServerObject* ghoul = host->world().createObject(things, "Ghoul", unit->x - 150, unit->y - 60);
    ASSERT_NE(ghoul, nullptr);
    ghoul->classes |= object_class::SIMPLE; // streamed to clients as it moves
    host->world().updateGrid();
    const std::uint16_t target = static_cast<std::uint16_t>(ghoul->id);
    for (int i = 0; i < 30 && !client->world.find(target); ++i)
        turn();
    std::string seenIds;
    for (const auto& [id, d] : client->world.drawables)
        seenIds += std::to_string(id) + ":" + std::to_string(d.type) + " ";
    ASSERT_NE(client->world.find(target), nullptr) << target << " " << unit->id << " " << seenIds;
    client->hunt(target);
    bool attacked = false;
    for (int i = 0; i < 600 && !attacked; ++i) {
        turn();
        attacked = client->inputRecord.action;
    }
    ASSERT_TRUE(attacked) << ::testing::PrintToString(notes);
    const qor::client::Drawable* seen = client->world.find(target);
    ASSERT_NE(seen, nullptr);
    const double dx = seen->x - client->world.viewPosition[0], dy = seen->y - client->world.viewPosition[1];
    EXPECT_LE(dx * dx + dy * dy, 1600.0);
    client->hunt(std::nullopt);
}

TEST_F(ClientPlayTest, WeaponSwapAndARefusedSecondaryWeapon) {
    ServerObject* unit = me();
    ASSERT_NE(unit, nullptr);
    std::vector<std::uint16_t> ids;
    for (const char* type : {"Sword", "Sword", "Staff"}) {
        ServerObject* o = host->world().createObject(things, type, unit->x + 5, unit->y);
        ASSERT_NE(o, nullptr);
        ids.push_back(static_cast<std::uint16_t>(o->id));
    }
    host->world().updateGrid();
    turn();
    const std::uint16_t a = ids[0], b = ids[1], staff = ids[2];
    auto held = [&](std::uint16_t id) { return client->world.inventory.contains(id); };
    auto equipped = [&](std::uint16_t id) { return held(id) && client->world.inventory.at(id).equipped; };
    auto until = [&](auto done, int limit) {
        for (int i = 0; i < limit && !done(); ++i)
            turn();
        return done();
    };
    client->tryGet(a);
    ASSERT_TRUE(until([&] { return held(a); }, 60));
    client->tryEquip(a);
    ASSERT_TRUE(until([&] { return equipped(a); }, 60));
    // A second sword picked up while one is in hand becomes the secondary weapon.
    client->tryGet(b);
    ASSERT_TRUE(until([&] { return held(b) && client->world.secondaryWeapon == b; }, 60));

    // The swap: the sword in hand goes out, the secondary comes in and the
    // first becomes the secondary.
    const std::size_t before = sent.size();
    ASSERT_TRUE(client->swapWeapons());
    ASSERT_TRUE(until([&] { return equipped(b) && client->world.secondaryWeapon == a; }, 90));
    EXPECT_FALSE(equipped(a));
    const std::size_t dequip = indexOfSent(idMessage(0x76, a), before);
    const std::size_t equip = indexOfSent(idMessage(0x75, b), before);
    ASSERT_LT(dequip, sent.size());
    ASSERT_LT(equip, sent.size());
    EXPECT_LT(dequip, equip);

    // A staff is for wizards: the host refuses it as the secondary weapon and
    // the client goes back to the sword.
    client->tryGet(staff);
    ASSERT_TRUE(until([&] { return held(staff); }, 60));
    notes.clear();
    const std::size_t choice = sent.size();
    client->setSecondaryWeapon(staff);
    ASSERT_TRUE(turnUntilNote("can't use that as a secondary weapon", 60));
    turn();
    EXPECT_EQ(client->world.secondaryWeapon, a);
    EXPECT_LT(indexOfSent(idMessage(0xE0, a), choice), sent.size());
}

} // namespace
} // namespace qor::server::test
