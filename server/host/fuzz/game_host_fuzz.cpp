// Hostile clients against the game host: three accepted clients (one of them
// in the game) send arbitrary payloads and acceptance messages, with world
// frames between. No exception may leave the host, client slots stay unique
// and no client's reliable backlog passes its cap.

#include "server/host/game_host.h"

#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/map_writer.h"
#include "qor/net/message_codec.h"
#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

namespace {

using namespace qor::server;

struct Fixture {
    qor::things::ThingDb things;
    qor::things::GameData gameData{"XPTable = 0 0 100 300 700\nBaseHealth = 50\n"};
    qor::testdata::TempFolder folder{"qor-host-fuzz"};
    std::filesystem::path mapPath;

    Fixture() {
        qor::testdata::ThingDbBuilder b;
        b.addTypeOfClass("NewPlayer", "PLAYER", {"EXTENT = CIRCLE 10"});
        b.addTypeOfClass("PlayerFemale", "PLAYER", {"EXTENT = CIRCLE 10"});
        b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
        b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = BOX 20 20"});
        b.addTypeOfClass("Sword", "WEAPON", {"EXTENT = CIRCLE 4"});
        b.addTypeOfClass("Ghoul", "MONSTER", {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8"});
        b.addFloor("Plain");
        things = b.parsed();
        qor::testdata::MapBuilder m;
        for (std::uint8_t x = 0; x < 20; ++x)
            for (std::uint8_t y = 0; y < 20; ++y)
                m.addFloor(x, y, 0);
        m.addObject("PlayerStart", 1, 200, 200).version = 60;
        m.addObject("Crate", 2, 260, 200).version = 60;
        m.addObject("Sword", 3, 220, 220).version = 60;
        m.addObject("Ghoul", 4, 300, 260).version = 60;
        std::filesystem::create_directories(folder / "fuzz");
        mapPath = folder / "fuzz" / "fuzz.map";
        qor::map::writeMapFile(mapPath, m.build(), things, qor::testdata::testKeyTable());
    }
};

std::vector<std::uint8_t> acceptMessage(const char16_t* name) {
    qor::net::ClientAccept a;
    qor::net::setText(a.playerName, name, 24);
    return qor::net::encodeToBytes(a);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    GameHost::Options options;
    options.gameName = "fuzz";
    options.seed = 1;
    options.keys = qor::StockKeys(qor::testdata::testKeyTable());
    options.gameData = &fixture.gameData;
    GameHost host(fixture.things, fixture.mapPath, options);
    const char16_t* names[3] = {u"One", u"Two", u"Three"};
    for (std::uint8_t peer = 1; peer <= 3; ++peer) {
        const auto accept = acceptMessage(names[peer - 1]);
        host.acceptPlayer(peer, accept.data(), accept.size());
    }
    const std::uint8_t ready[2] = {0xAD, 0xC0};
    host.handleClientMessages(1, ready, 2);

    std::uint32_t now = 0;
    host.frame(now);
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t op = data[at];
        const std::size_t n = std::min<std::size_t>(data[at + 1], size - at - 2);
        const std::uint8_t* payload = data + at + 2;
        at += 2 + n;
        const std::uint8_t peer = static_cast<std::uint8_t>(1 + (op >> 2) % 4);
        switch (op & 3) {
            case 0:
            case 1:
                host.handleClientMessages(peer, payload, n);
                break;
            case 2:
                host.acceptPlayer(peer, payload, n);
                break;
            default:
                now += 34u * (1 + n % 4);
                host.frame(now);
                break;
        }
        std::set<std::uint8_t> slots;
        for (const auto& [p, c] : host.clients) {
            if (!slots.insert(c.slot).second)
                std::abort();
            if (c.pendingBytes > GameHost::kMaxPendingBytes)
                std::abort();
        }
    }
    return 0;
}
