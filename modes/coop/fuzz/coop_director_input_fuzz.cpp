// What three players of a co-op game may send its director: 0xF7 messages
// and chat lines, in any order, between host and director frames, on a
// real game host. Nothing may crash, and the host's own player is never
// removed.

#include "modes/coop/coop_director.h"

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
#include <string>

namespace {

struct Fixture {
    qor::things::ThingDb things;
    qor::things::GameData gameData{"XPTable = 0 0 100 300 700\nBaseHealth = 50\n"};
    qor::testdata::TempFolder folder{"qor-coop-fuzz"};
    std::filesystem::path mapPath;

    Fixture() {
        qor::testdata::ThingDbBuilder b;
        b.addTypeOfClass("NewPlayer", "PLAYER", {"EXTENT = CIRCLE 10"});
        b.addTypeOfClass("PlayerFemale", "PLAYER", {"EXTENT = CIRCLE 10"});
        b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
        b.addFloor("Plain");
        things = b.parsed();
        qor::testdata::MapBuilder m;
        for (std::uint8_t x = 0; x < 20; ++x)
            for (std::uint8_t y = 0; y < 20; ++y)
                m.addFloor(x, y, 0);
        m.addObject("PlayerStart", 1, 200, 200).version = 60;
        std::filesystem::create_directories(folder / "fuzz");
        mapPath = folder / "fuzz" / "fuzz.map";
        qor::map::writeMapFile(mapPath, m.build(), things, qor::testdata::testKeyTable());
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    qor::coop::CoopDirector::Options d;
    d.playerClass = 0;
    qor::coop::CoopDirector director(d);
    qor::server::GameHost::Options options;
    options.seed = 1;
    options.keys = qor::StockKeys(qor::testdata::testKeyTable());
    options.gameData = &fixture.gameData;
    director.configure(options);
    qor::server::GameHost host(fixture.things, fixture.mapPath, options);
    director.start(host);
    const char16_t* names[3] = {u"Lead", u"Two", u"Three"};
    for (std::uint8_t peer = 1; peer <= 3; ++peer) {
        qor::net::ClientAccept a;
        qor::net::setText(a.playerName, names[peer - 1], 24);
        const auto accept = qor::net::encodeToBytes(a);
        host.acceptPlayer(peer, accept.data(), accept.size());
        const std::uint8_t ready[2] = {0xAD, 0xC0};
        host.handleClientMessages(peer, ready, 2);
    }
    std::uint32_t now = 0;
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t head = data[at];
        const std::size_t n = std::min<std::size_t>(data[at + 1], size - at - 2);
        at += 2;
        const auto peer = static_cast<std::uint8_t>(1 + head % 3);
        if (head & 0x10) {
            std::u16string line;
            for (std::size_t i = 0; i + 1 < n; i += 2)
                line.push_back(static_cast<char16_t>(data[at + i] | data[at + i + 1] << 8));
            host.options.chatHook(host, peer, line);
        } else {
            std::vector<std::uint8_t> message{qor::coop::kCoopCode};
            message.insert(message.end(), data + at, data + at + n);
            host.options.modeMessages.at(qor::coop::kCoopCode)(host, peer, message);
        }
        at += n;
        if (head & 0x20) {
            now += 34;
            host.frame(now);
            director.tick(host, now);
        }
    }
    if (host.clients.count(1) == 0)
        std::abort();
    director.stop(host);
    return 0;
}
