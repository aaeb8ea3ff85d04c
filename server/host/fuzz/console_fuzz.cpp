// Any bytes as console lines of a remote sysop on a host in a temporary
// folder: nothing crashes, and nothing outside the host's maps and rules
// folders is opened, written or removed (a command file beside them is never run and stays as it was).

#include "server/host/game_host.h"

#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/map_writer.h"
#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Fixture {
    qor::testdata::TempFolder folder{"qor-console-fuzz"};
    qor::things::ThingDb things;
    qor::things::GameData gameData{"XPTable = 0 0 100 300 700\nBaseHealth = 50\n"};
    std::unique_ptr<qor::server::GameHost> host;
    fs::path outside;

    Fixture() {
        qor::testdata::ThingDbBuilder b;
        b.addTypeOfClass("NewPlayer", "PLAYER", {"EXTENT = CIRCLE 10"});
        b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
        b.addFloor("Plain");
        things = b.parsed();
        qor::testdata::MapBuilder m;
        for (std::uint8_t x = 0; x < 8; ++x)
            for (std::uint8_t y = 0; y < 8; ++y)
                m.addFloor(x, y, 0);
        m.addObject("PlayerStart", 1, 100, 100).version = 60;
        const fs::path maps = folder / "game" / "maps";
        fs::create_directories(maps / "arena");
        fs::create_directories(folder / "game" / "rules");
        qor::map::writeMapFile(maps / "arena" / "arena.map", m.build(), things, qor::testdata::testKeyTable());
        outside = folder / "outside.rul";
        std::ofstream(outside, std::ios::binary) << "ban OutsideCanary\n";
        std::ofstream(folder / "game" / "rules" / "loop.rul", std::ios::binary) << "execrul loop\nshow ai\n";
        qor::server::GameHost::Options o;
        o.keys = qor::StockKeys(qor::testdata::testKeyTable());
        o.seed = 1;
        o.gameData = &gameData;
        o.mapsFolder = maps;
        o.rulesFolder = folder / "game" / "rules";
        o.sysopPassword = u"host";
        host = std::make_unique<qor::server::GameHost>(things, maps / "arena" / "arena.map", std::move(o));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture f;
    qor::server::GameHost& host = *f.host;
    host.commandSource = qor::server::CommandSource::RemoteSysop;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream lines(text);
    std::string line;
    int count = 0;
    while (std::getline(lines, line) && count++ < 16)
        host.runConsoleCommand(line, 0);
    host.commandSource = qor::server::CommandSource::Local;
    host.takePrintedLines();
    host.world().clientMessages.clear();
    host.world().soundEvents.clear();
    host.nextMapOverride.reset();
    const bool canary = std::any_of(host.banList.begin(), host.banList.end(),
                                    [](const qor::server::GameHost::Ban& b) { return b.name == u"OutsideCanary"; });
    if (canary || host.options.sysopPassword != u"host" || host.rulesNesting != 0)
        std::abort();
    host.banList.clear();
    host.accessChanged();
    std::ifstream in(f.outside, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    if (s.str() != "ban OutsideCanary\n")
        std::abort();
    return 0;
}
