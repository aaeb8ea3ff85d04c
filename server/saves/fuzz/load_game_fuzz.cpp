// A save slot whose "Player.plr" holds arbitrary bytes (or, when the first
// byte is odd, a valid saved character with the rest of the input laid
// over it) loaded into a solo game. Nothing may crash, and a slot that its
// own content refuses fails with the world as it was.

#include "server/saves/player_collect.h"
#include "server/saves/player_file_checks.h"
#include "server/saves/player_sections.h"
#include "server/saves/save_games.h"

#include "server/world/player_record.h"
#include "server/world/simulation.h"

#include "qor/core/files.h"
#include "qor/player/player_file.h"
#include "testdata/draw_record_builder.h"
#include "testdata/map_builder.h"
#include "testdata/player_file_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/thing_db_builder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace qor::server;

const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = [] {
        qor::testdata::ThingDbBuilder b;
        auto shown = [](qor::things::ThingType& t) {
            t.draw = qor::testdata::sampleDrawRecord(qor::things::DrawKind::StaticImage, 100);
        };
        shown(b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"}));
        shown(b.addTypeOfClass("Apple", "FOOD", {"EXTENT = CIRCLE 4"}));
        shown(b.addTypeOfClass("SaveGameLocation", "OBSTACLE", {"EXTENT = CIRCLE 2"}));
        b.addFloor("Plain");
        b.addWall("Stone", 1, 20);
        return b.parsed();
    }();
    return db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    static const qor::StockKeys keys = qor::testdata::testPlayerKeys();
    static const qor::testdata::TempFolder root("qor-fuzz-load");
    Simulation::Options o;
    o.flags = 0x800;
    Simulation sim(things(), o);
    qor::testdata::MapBuilder map;
    map.addObject("Apple", 5, 300, 300);
    sim.loadMap(map.build(), "Fuzz");
    ServerObject& p = *sim.world->createObject(things(), "Hero", 100, 100);
    resetPlayerRecord(*sim.world, p, 1, sim.world->flags, 1);
    p.playerData->slot = 31;
    ++sim.world->playerListRevision;

    std::vector<std::uint8_t> bytes(data + 1, data + size);
    if (data[0] & 1) {
        Fight fight = sim.fight(1);
        std::vector<std::uint8_t> valid = encipheredPlayerFile(fight, p, keys);
        if (valid.empty())
            std::abort();
        for (std::size_t i = 0; i + 1 < size; i += 2)
            valid[data[1 + i] % valid.size()] ^= (i + 2 < size ? data[2 + i] : 0xFF);
        bytes = std::move(valid);
    }
    sim.world->clientMessages.clear();
    const auto slot = root / "Save" / "SAVE0001";
    std::filesystem::create_directories(slot);
    qor::writeFile(slot / "Player.plr", bytes.data(), bytes.size());

    bool refusedAlone = bytes.empty() || bytes.size() % 8 != 0;
    if (!refusedAlone) {
        std::vector<std::uint8_t> plain = bytes;
        qor::player::decipherPlayerBytes(plain, keys);
        const auto file = splitPlayerSections(plain.data(), plain.size());
        refusedAlone = !file || checkPlayerFile(*file, *sim.world, things()).refused;
    }
    const auto health = p.health;
    const auto objects = sim.world->objects.size();
    const auto extent = sim.world->nextScriptId;
    const bool loaded = loadGame(sim, root.path(), "SAVE0001", keys);
    if (refusedAlone && (loaded || p.health != health || sim.world->objects.size() != objects ||
                         sim.world->nextScriptId != extent || sim.world->nextMapName))
        std::abort();
    return 0;
}
