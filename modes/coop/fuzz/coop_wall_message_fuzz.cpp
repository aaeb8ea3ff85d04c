// The wall messages the host sends a member, renumbered for his copy of the
// map: random renumber tables, replayed walls and messages. A message comes
// back unchanged, or as the same message with a number the table gives.

#include "modes/coop/coop_director.h"
#include "modes/coop/tests/coop_director_test_access.h"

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
#include <memory>

namespace {

struct Fixture {
    qor::things::ThingDb things;
    qor::things::GameData gameData{"XPTable = 0 0 100 300 700\nBaseHealth = 50\n"};
    qor::testdata::TempFolder folder{"qor-coop-wall-fuzz"};
    std::unique_ptr<qor::coop::CoopDirector> director;
    std::unique_ptr<qor::server::GameHost> host;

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
        const std::filesystem::path mapPath = folder / "fuzz" / "fuzz.map";
        qor::map::writeMapFile(mapPath, m.build(), things, qor::testdata::testKeyTable());
        director = std::make_unique<qor::coop::CoopDirector>(qor::coop::CoopDirector::Options{});
        qor::server::GameHost::Options options;
        options.seed = 1;
        options.keys = qor::StockKeys(qor::testdata::testKeyTable());
        options.gameData = &gameData;
        director->configure(options);
        host = std::make_unique<qor::server::GameHost>(things, mapPath, options);
        director->start(*host);
        for (std::uint8_t peer = 1; peer <= 2; ++peer) {
            qor::net::ClientAccept a;
            qor::net::setText(a.playerName, peer == 1 ? u"Lead" : u"Two", 24);
            const auto accept = qor::net::encodeToBytes(a);
            host->acceptPlayer(peer, accept.data(), accept.size());
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Never destroyed: the host and the director it calls end with the process.
    static Fixture& fixture = *new Fixture;
    qor::coop::CoopDirector& d = *fixture.director;
    if (size < 1)
        return 0;
    // The table: its size, then pairs of u16.
    const std::size_t pairs = std::min<std::size_t>(data[0] % 8, (size - 1) / 4);
    std::size_t at = 1;
    qor::coop::CoopDirectorTestAccess::wallRenumber(d).clear();
    for (std::size_t i = 0; i < pairs; ++i, at += 4)
        qor::coop::CoopDirectorTestAccess::wallRenumber(d)[static_cast<std::uint16_t>(data[at] | data[at + 1] << 8)] =
            static_cast<std::uint16_t>(data[at + 2] | data[at + 3] << 8);
    // Then messages: a peer byte and a length byte before each.
    while (at + 2 <= size) {
        const auto peer = static_cast<std::uint8_t>(data[at] % 4);
        const std::size_t n = std::min<std::size_t>(data[at + 1] % 8, size - at - 2);
        at += 2;
        const std::span<const std::uint8_t> message(data + at, n);
        at += n;
        const auto out = fixture.host->options.rewriteMessage(*fixture.host, peer, message);
        if (!out)
            continue;
        if (out->size() != n || n <= 2 || message[0] != 0x3A || (*out)[0] != 0x3A ||
            !std::equal(out->begin() + 3, out->end(), message.begin() + 3))
            std::abort();
        const auto to = qor::coop::CoopDirectorTestAccess::wallRenumber(d).find(
            static_cast<std::uint16_t>(message[1] | message[2] << 8));
        if (to == qor::coop::CoopDirectorTestAccess::wallRenumber(d).end() ||
            static_cast<std::uint16_t>((*out)[1] | (*out)[2] << 8) != to->second)
            std::abort();
    }
    return 0;
}
