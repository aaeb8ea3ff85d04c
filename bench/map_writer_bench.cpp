// Writing a large map: every section decoded and written again, every object
// record re-encoded by its kind, all on one writer that folds the map CRC put
// by put; then the enciphered and compressed images of a save.
#include "qor/map/floor_map.h"
#include "qor/map/map_file.h"
#include "qor/map/map_info.h"
#include "qor/map/map_writer.h"
#include "qor/map/object_data.h"
#include "qor/map/object_toc.h"
#include "qor/map/object_xfer.h"
#include "qor/map/wall_map.h"
#include "qor/map/waypoints.h"
#include "qor/map/xfer_registry.h"
#include "qor/things/thing_db.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace qor;
using namespace qor::map;

struct LargeMap {
    things::ThingDb db;
    MapFile map;
};

// About the size of a big stock map: 20000 walls, 8000 floor pairs, 2000
// waypoints and 12000 objects (monsters with AI state and carried items,
// doors, gold, lights, generators).
const LargeMap& largeMap() {
    static const LargeMap built = [] {
        LargeMap m;
        testdata::ThingDbBuilder b;
        b.addTypeOfClass("Ogre", "MONSTER", {"XFER = MonsterXfer"});
        b.addTypeOfClass("Sword", "WEAPON", {"SUBCLASS = SWORD", "XFER = WeaponXfer"});
        b.addTypeOfClass("Door", "DOOR", {"XFER = DoorXfer"});
        b.addTypeOfClass("Gold", "TREASURE", {"XFER = GoldXfer"});
        b.addTypeOfClass("Light", "IMMOBILE", {"XFER = InvisibleLightXfer"});
        b.addTypeOfClass("Nest", "MONSTERGENERATOR", {"XFER = MonsterGeneratorXfer"});
        b.addTypeOfClass("Rock", "OBSTACLE");
        m.db = b.parsed();
        ObjectToc toc;
        toc.entries = {{1, "Ogre"}, {2, "Sword"}, {3, "Door"}, {4, "Gold"}, {5, "Light"}, {6, "Nest"}, {7, "Rock"}};

        auto object = [&](std::uint16_t typeId, std::uint16_t version, const XferRecord& kind, int carries) {
            ObjectXfer x;
            x.version = version;
            x.header.version = 64;
            x.header.extent = typeId;
            x.header.x = 100;
            x.header.y = 200;
            if (carries >= 0) {
                x.header.detailsFlag = 1;
                auto& d = x.header.details.emplace();
                d.scriptName = "Object";
                d.inventoryCount = static_cast<std::uint8_t>(carries);
                d.onPickup.emplace();
                d.decay = 0;
            }
            x.data = writeXfer(kind, version, things::xferName(*m.db.find(toc.entries[typeId - 1].name)).bits(),
                               x.headerSize());
            ObjectRecord r;
            r.typeId = typeId;
            r.data = x.bytes();
            r.size = static_cast<std::uint32_t>(r.data.size());
            return r;
        };

        xfer::Monster ogre;
        ogre.spells = {{"SPELL_FIREBALL", 1}, {"SPELL_SHIELD", 2}};
        ogre.action = "ACTION_GUARD";
        ogre.actionData.present = 1;
        auto& body = ogre.actionData.body.emplace();
        body.points.resize(4);
        body.waypoints = {1, 2, 3};
        body.stack = {{"ACTION_GUARD", {{0, 0}, {3, 64}}, 0}, {"DEPENDENCY_TIME", {{5, 90}}, 0}};
        body.extra.emplace().scriptIds = {1};
        ogre.buffs.entries = {{"ENCHANT_HASTED", 1, 300, 0}};
        xfer::Weapon sword{{"WeaponPower2", "Material3", "", ""}, std::nullopt, 150, 0, 0};
        xfer::InvisibleLight light;
        light.type = 1;

        xfer::MonsterGenerator nest;
        nest.rates = {1, 2, 3};
        xfer::MonsterGenerator::Template t;
        t.typeName = "Ogre";
        t.record = object(1, 64, ogre, 1);
        t.inventory = {object(2, 64, sword, 0)};
        nest.groups = {{t, t}, {t}, {t}};
        nest.limits = {1, 1, 1};

        ObjectData objects;
        for (int i = 0; i < 2000; ++i) {
            objects.records.push_back(object(1, 64, ogre, 2));
            objects.records.push_back(object(2, 64, sword, 0));
            objects.records.push_back(object(4, 60, xfer::Gold{10}, 0));
            objects.records.push_back(object(3, 60, xfer::Door{8, 0, 8}, -1));
            objects.records.push_back(object(5, 60, light, -1));
            objects.records.push_back(object(7, 60, xfer::Default{}, -1));
            if (i % 20 == 0)
                objects.records.push_back(object(6, 63, nest, -1));
        }

        WallMap walls;
        for (int i = 0; i < 20000; ++i)
            walls.walls.push_back(
                {static_cast<std::uint8_t>(i % 250), static_cast<std::uint8_t>(i / 250), 0, 1, 0, 100, 0});
        FloorMap floor;
        for (int i = 0; i < 8000; ++i)
            floor.pairs.push_back({static_cast<std::uint8_t>(i % 120), static_cast<std::uint8_t>(i / 120 % 120),
                                   FloorTile{1, 2, 0, 0, {}}, FloorTile{3, 4, 0, 0, {{1, 1, 0, 2}}}});
        WayPoints points;
        for (std::uint32_t i = 1; i <= 2000; ++i)
            points.waypoints.push_back({i, 10.0f * i, 20, "", 1, {{i % 2000 + 1, 0x80}}});

        m.map.sections.push_back({"MapInfo", writeMapInfo(MapInfo{})});
        m.map.sections.push_back({"WallMap", writeWallMap(walls)});
        m.map.sections.push_back({"FloorMap", writeFloorMap(floor)});
        m.map.sections.push_back({"WayPoints", writeWayPoints(points)});
        m.map.sections.push_back({"ObjectTOC", writeObjectToc(toc)});
        m.map.sections.push_back({"ObjectData", writeObjectData(objects)});
        return m;
    }();
    return built;
}

void BM_EncodeMap(benchmark::State& state) {
    const LargeMap& m = largeMap();
    std::size_t size = 0;
    for (auto _ : state) {
        auto bytes = encodeMap(m.map, m.db);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["map_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EncodeMap)->Unit(benchmark::kMillisecond);

void BM_MapCrc(benchmark::State& state) {
    const LargeMap& m = largeMap();
    for (auto _ : state)
        benchmark::DoNotOptimize(mapCrc(m.map, m.db));
}
BENCHMARK(BM_MapCrc)->Unit(benchmark::kMillisecond);

void BM_PackMapImages(benchmark::State& state) {
    const LargeMap& m = largeMap();
    const auto plain = encodeMap(m.map, m.db);
    for (auto _ : state) {
        MapImages images = packMapImages(plain, testdata::testKeyTable());
        benchmark::DoNotOptimize(images.qxz.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain.size()));
}
BENCHMARK(BM_PackMapImages)->Unit(benchmark::kMillisecond);

} // namespace
