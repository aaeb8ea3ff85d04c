// The object palette's search and the placement edits: a two-word query
// over 3,000 palette entries (the browser runs it every frame; under 4 ms),
// a default scatter dab (radius 92, density 0.5, spacing 30, walls and floor
// checked) on a floored map of 5,000 objects and a placement of 1,000
// objects there (each under 1 ms); a type's first new object record made
// by the host's code in the editor's private world, and a cached one,
// reported.
#include "mapedit/placing/placement_edits.h"
#include "mapedit/placing/scatter.h"
#include "mapedit/placing/type_palette.h"
#include "mapedit/prototypes/prototypes.h"
#include "testdata/draw_record_builder.h"
#include "testdata/fixture_game.h"
#include "testdata/thing_db_builder.h"

#include "qor/tables/game_data.h"
#include "qor/tables/monster_db.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qor::mapedit;

const qor::things::ThingDb& manyTypes() {
    static const qor::things::ThingDb db = [] {
        qor::testdata::ThingDbBuilder b;
        const char* classes[] = {"MONSTER", "WEAPON", "ARMOR + IMMOBILE", "FOOD", "IMMOBILE", "DOOR"};
        const char* words[] = {"SWORD", "MEDIUM_MONSTER", "HELMET", "RED_POTION", "CHEST_SE", "NULL"};
        for (int i = 0; i < 3000; ++i) {
            auto& t = b.addType("Type" + std::to_string(i) + (i % 7 == 0 ? "Goblin" : "Barrel"),
                                {std::string("CLASS = ") + classes[i % 6], std::string("SUBCLASS = ") + words[i % 6],
                                 "XFER = DefaultXfer"});
            if (i % 10 != 0)
                t.menuIcon = qor::testdata::imageNumber(i);
        }
        b.db.buildIndex();
        return b.db;
    }();
    return db;
}

void BM_ObjectPaletteSearch(benchmark::State& state) {
    TypePalette palette(manyTypes());
    for (TypePalette::Entry& e : palette.entries)
        e.prettyName = "A Display Name " + e.name;
    for (auto _ : state) {
        int found = 0;
        for (const TypePalette::Entry& e : palette.entries)
            found += e.matches("goblin  sword") ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ObjectPaletteSearch)->Unit(benchmark::kMillisecond);

// Objects on a floored, walled map, as the selection benchmarks use.
const MapDocument& busyMap() {
    static const MapDocument doc = [] {
        MapDocument d = MapDocument::blank();
        qor::map::FloorTile t;
        t.tile = 1;
        for (int y = -1; y <= 254; ++y)
            for (int x = (y + 256) % 2; x <= 255; x += 2)
                d.setTile(x, y, t);
        for (int i = 0; i < 256; i += 3) {
            qor::map::Wall w;
            w.x = static_cast<std::uint8_t>(i);
            w.y = static_cast<std::uint8_t>((i * 13) % 255);
            d.setWall(w);
        }
        for (std::uint32_t i = 0; i < 5000; ++i) {
            DocObject o;
            o.typeName = "Barrel";
            o.header.x = 100 + static_cast<float>((i * 7919) % 5600);
            o.header.y = 100 + static_cast<float>((i * 104729) % 5600);
            o.header.extent = i + 1;
            o.order = i;
            d.objects.emplace(i + 1, o);
        }
        d.nextObjectId = 5001;
        return d;
    }();
    return doc;
}

class PlainMaker final : public NewObjects {
public:
    DocObject newObject(std::string_view type, float x, float y) override {
        DocObject o;
        o.typeName = std::string(type);
        o.header.x = x;
        o.header.y = y;
        return o;
    }
    std::uint32_t defaultFlags(std::string_view) override { return 0x1000000u; }
    const qor::things::ThingDb& things() const override { return manyTypes(); }
};

void BM_ScatterDab(benchmark::State& state) {
    PlainMaker maker;
    ScatterSettings settings;
    settings.entries = {{"Barrel", 1}, {"Crate", 2}};
    std::size_t made = 0;
    float x = 400;
    for (auto _ : state) {
        state.PauseTiming();
        ScatterStroke stroke = beginScatter(busyMap(), maker, settings);
        stroke.seed = static_cast<std::uint32_t>(made);
        x = x > 5400 ? 400 : x + 97;
        state.ResumeTiming();
        made += scatterDab(stroke, x, 2900).size();
    }
    state.counters["objects"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ScatterDab)->Unit(benchmark::kMillisecond);

void BM_PlaceThousand(benchmark::State& state) {
    std::vector<DocObject> list(1000);
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i].typeName = "Barrel";
        list[i].header.x = static_cast<float>(10 + i);
        list[i].header.y = 300;
    }
    Selection sel;
    for (auto _ : state) {
        // The caller's list is built before, and the edit kept after.
        state.PauseTiming();
        std::vector<DocObject> copy = list;
        Edit e;
        state.ResumeTiming();
        e = placeEdit(busyMap(), std::move(copy), &sel);
        benchmark::DoNotOptimize(e);
        state.PauseTiming();
        e = {};
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlaceThousand)->Unit(benchmark::kMillisecond);

struct FixtureTables {
    qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    qor::things::GameData gameData{"BaseHealth = 100\n"};
    std::string monsterText = qor::testdata::fixtureMonsterTable();
    qor::things::MonsterDb monsters{monsterText.data(), monsterText.size(), true};
};

FixtureTables& fixture() {
    static FixtureTables t;
    return t;
}

void BM_NewObjectFirst(benchmark::State& state) {
    FixtureTables& t = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        auto p = std::make_unique<Prototypes>(t.things, nullptr, &t.monsters, t.gameData);
        state.ResumeTiming();
        benchmark::DoNotOptimize(p->newObject("Ogre", 10, 20));
        state.PauseTiming();
        p.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NewObjectFirst)->Unit(benchmark::kMicrosecond);

void BM_NewObjectCached(benchmark::State& state) {
    FixtureTables& t = fixture();
    Prototypes p(t.things, nullptr, &t.monsters, t.gameData);
    p.newObject("Ogre", 0, 0);
    float x = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(p.newObject("Ogre", x += 1, 20));
}
BENCHMARK(BM_NewObjectCached)->Unit(benchmark::kMicrosecond);

} // namespace
