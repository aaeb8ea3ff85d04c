// The maps folder's copy of the current map, as random bytes (enciphered as
// a map file is, so that the section reader sees them): comparing it with
// the world never throws or crashes, and a file that does not read leaves
// nothing to correct.

#include "modes/coop/coop_director.h"
#include "modes/coop/tests/coop_director_test_access.h"

#include "server/host/game_host.h"

#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include "qor/core/files.h"
#include "qor/crypto/cipher.h"
#include "qor/map/map_writer.h"
#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct Fixture {
    qor::things::ThingDb things;
    qor::things::GameData gameData{"XPTable = 0 0 100 300 700\nBaseHealth = 50\n"};
    qor::testdata::TempFolder folder{"qor-coop-compare-fuzz"};
    std::filesystem::path mapPath;
    std::unique_ptr<qor::coop::CoopDirector> director;
    std::unique_ptr<qor::server::GameHost> host;

    Fixture() {
        qor::testdata::ThingDbBuilder b;
        b.addTypeOfClass("NewPlayer", "PLAYER", {"EXTENT = CIRCLE 10"});
        b.addTypeOfClass("PlayerFemale", "PLAYER", {"EXTENT = CIRCLE 10"});
        b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
        b.addTypeOfClass("Spike", "IMMOBILE", {"EXTENT = CIRCLE 10"});
        b.addFloor("Plain");
        b.addWall("Stone", 1, 20);
        things = b.parsed();
        qor::testdata::MapBuilder m;
        for (std::uint8_t x = 0; x < 20; ++x)
            for (std::uint8_t y = 0; y < 20; ++y)
                m.addFloor(x, y, 0);
        m.addWall(4, 4, 0);
        m.breakableWalls.walls.push_back({4, 4});
        m.addObject("PlayerStart", 1, 200, 200).version = 60;
        std::filesystem::create_directories(folder / "fuzz");
        mapPath = folder / "fuzz" / "fuzz.map";
        qor::map::writeMapFile(mapPath, m.build(), things, qor::testdata::testKeyTable());
        director = std::make_unique<qor::coop::CoopDirector>(qor::coop::CoopDirector::Options{});
        qor::server::GameHost::Options options;
        options.seed = 1;
        options.keys = qor::StockKeys(qor::testdata::testKeyTable());
        options.gameData = &gameData;
        director->configure(options);
        host = std::make_unique<qor::server::GameHost>(things, mapPath, options);
        director->start(*host);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Never destroyed: the host and the director it calls end with the process.
    static Fixture& fixture = *new Fixture;
    std::vector<std::uint8_t> bytes(data, data + size);
    // Even-sized input is enciphered as a map file is; odd stays as it came.
    if (size % 2 == 0) {
        bytes.resize((bytes.size() + 7) / 8 * 8);
        qor::gameFileCipher(qor::kMapKey, qor::StockKeys(qor::testdata::testKeyTable()))
            .encipher(bytes.data(), bytes.size());
    }
    qor::writeFile(fixture.mapPath, bytes.data(), bytes.size());
    fixture.director->compareMapFile();
    for (std::uint16_t wall : qor::coop::CoopDirectorTestAccess::goneWalls(*fixture.director))
        if (wall > 0x7FFF)
            std::abort();
    return 0;
}
