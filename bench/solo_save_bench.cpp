// A solo save of a stock-size map (8,000 objects: chests with potions and
// 500 creatures with their AI state) into the working save, and the load
// of that saved map with the host player's entry: the hitches a player
// feels in the host's frame when he saves and when he loads.

#include "server/saves/save_games.h"
#include "server/saves/solo_map_entry.h"
#include "server/world/player_record.h"
#include "server/world/simulation.h"

#include "testdata/draw_record_builder.h"
#include "testdata/map_builder.h"
#include "testdata/player_file_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/map_file.h"
#include "qor/map/xfer_record.h"
#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

namespace {

using qor::testdata::MapBuilder;

qor::things::ThingDb soloThings() {
    qor::testdata::ThingDbBuilder b;
    auto shown = [](qor::things::ThingType& t) {
        t.draw = qor::testdata::sampleDrawRecord(qor::things::DrawKind::StaticImage, 100);
    };
    shown(b.addTypeOfClass("Chest", "OBSTACLE", {"EXTENT = BOX 20 20"}));
    shown(b.addTypeOfClass("Potion", "FOOD", {"EXTENT = CIRCLE 4"}));
    shown(b.addTypeOfClass("Ghoul", "MONSTER",
                           {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate",
                            "XFER = MonsterXfer"}));
    shown(b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"}));
    shown(b.addTypeOfClass("SaveGameLocation", "OBSTACLE", {"EXTENT = CIRCLE 2"}));
    b.addFloor("Plain");
    b.addWall("Stone", 1, 20);
    return b.parsed();
}

const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = soloThings();
    return db;
}

qor::map::MapFile stockMap() {
    MapBuilder b;
    std::uint32_t extent = 1;
    auto at = [](int i, int row) {
        return std::pair<float, float>{static_cast<float>(50 + (i % 40) * 140),
                                       static_cast<float>(60 + row * 23 + (i / 40) * 230)};
    };
    for (int i = 0; i < 1500; ++i) {
        auto [px, py] = at(i, 0);
        auto& chest = b.addObject("Chest", extent++, px, py);
        for (int k = 0; k < 4; ++k)
            b.addCarried(chest, "Potion", extent++);
    }
    const qor::things::ThingType* ghoul = things().find("Ghoul");
    for (int i = 0; i < 500; ++i) {
        auto [px, py] = at(i, 1);
        auto& o = b.addObject("Ghoul", extent++, px, py);
        o.version = 64;
        qor::map::xfer::Monster m;
        m.action = "ACTION_GUARD";
        m.health = 40;
        o.data = MapBuilder::kindData(m, 64, ghoul->classBits(), ghoul->subclassBits(), o);
    }
    return b.build();
}

std::unique_ptr<qor::server::Simulation> soloGame() {
    qor::server::Simulation::Options o;
    o.flags = 0x800;
    auto sim = std::make_unique<qor::server::Simulation>(things(), o);
    sim->loadMap(stockMap(), "Stock");
    qor::server::ServerObject& p = *sim->world->createObject(things(), "Hero", 3000, 3000);
    qor::server::resetPlayerRecord(*sim->world, p, 1, sim->world->flags, 1);
    p.playerData->slot = 31;
    p.playerData->playerName = u"Bench";
    ++sim->world->playerListRevision;
    return sim;
}

void BM_SoloSaveOfAStockSizeMap(benchmark::State& state) {
    auto sim = soloGame();
    const qor::testdata::TempFolder root("qor-bench-save");
    const qor::StockKeys keys = qor::testdata::testPlayerKeys();
    for (auto _ : state)
        if (!qor::server::saveGame(*sim, {root.path(), {}}, "WORKING", nullptr, keys))
            state.SkipWithError("the save failed");
}
BENCHMARK(BM_SoloSaveOfAStockSizeMap)->Unit(benchmark::kMillisecond);

void BM_SavedMapLoadAndEntry(benchmark::State& state) {
    auto sim = soloGame();
    const qor::testdata::TempFolder root("qor-bench-load");
    const qor::StockKeys keys = qor::testdata::testPlayerKeys();
    if (!qor::server::saveGame(*sim, {root.path(), {}}, "WORKING", nullptr, keys)) {
        state.SkipWithError("the save failed");
        return;
    }
    const qor::map::MapFile saved = qor::map::MapFile::load(root / "Save/WORKING/Stock/Stock.map", keys);
    for (auto _ : state) {
        sim->changeMap(saved, "Stock", "");
        qor::server::finishMapEntry(*sim, true, {});
    }
}
BENCHMARK(BM_SavedMapLoadAndEntry)->Unit(benchmark::kMillisecond);

} // namespace
