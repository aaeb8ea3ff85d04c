#include "bench/stock_map.h"

#include "testdata/thing_db_builder.h"

#include "qor/map/xfer_creatures.h"

namespace qor::bench {

using qor::testdata::MapBuilder;

namespace {

qor::things::ThingDb benchThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Chest", "OBSTACLE", {"EXTENT = BOX 20 20"});
    b.addTypeOfClass("Potion", "FOOD", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("Ghoul", "MONSTER",
                     {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate"});
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addWall("Stone", 1, 20);
    b.addFloor("Plain");
    return b.parsed();
}

} // namespace

const qor::things::ThingDb& stockMapThings() {
    static const qor::things::ThingDb db = benchThings();
    return db;
}

// 5950 units square: walls on every other cell of the wall grid,
// 1500 chests with four potions each and 500 creatures (8,000 objects),
// 64 linked waypoints.
MapBuilder stockMap(int chests, int creatures) {
    MapBuilder b;
    for (int x = 0; x < 255; ++x)
        for (int y = x % 2; y < 255; y += 2)
            b.addWall(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0);
    std::uint32_t extent = 1;
    // Past the stock counts the rows stay 30 (and 20) and the columns
    // close up, so every object stands on the map.
    const int chestColumns = chests <= 1500 ? 50 : (chests + 29) / 30;
    const float chestStep = chests <= 1500 ? 118.0f : 5870.0f / static_cast<float>(chestColumns);
    for (int i = 0; i < chests; ++i) {
        auto& chest = b.addObject("Chest", extent++, 40 + static_cast<float>(i % chestColumns) * chestStep,
                                  static_cast<float>(40 + (i / chestColumns) * 190));
        for (int k = 0; k < 4; ++k)
            b.addCarried(chest, "Potion", extent++);
    }
    // Each creature carries a whole record, as a stock map's do.
    const int creatureColumns = creatures <= 500 ? 25 : (creatures + 19) / 20;
    const float creatureStep = creatures <= 500 ? 230.0f : 5800.0f / static_cast<float>(creatureColumns);
    for (int i = 0; i < creatures; ++i) {
        auto& ghoul = b.addObject("Ghoul", extent++, 60 + static_cast<float>(i % creatureColumns) * creatureStep,
                                  static_cast<float>(90 + (i / creatureColumns) * 290));
        ghoul.data = MapBuilder::kindData(qor::map::xfer::Monster{}, ghoul.version, 0x2, 0x2, ghoul);
    }
    for (std::uint32_t i = 1; i <= 64; ++i) {
        b.addWaypoint(i, 100.0f + 90.0f * static_cast<float>(i), 3000);
        if (i > 1)
            b.linkWaypoints(i - 1, i);
    }
    b.waypoints.waypoints.front().name = "Entry";
    return b;
}

const std::vector<std::uint8_t>& stockMapBytes() {
    static const std::vector<std::uint8_t> bytes = stockMap(1500, 500).build().bytes();
    return bytes;
}

} // namespace qor::bench
