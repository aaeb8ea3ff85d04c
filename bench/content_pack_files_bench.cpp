// Saving a content pack is one click of the shell, shown as done at once: a
// pack of 500 table edits, 200 thing edits, 50 new types and 1,000 string
// edits should save in under 50 ms. Its load is reported, and so is an
// export of whole files with one sound replaced over a 200 MB Audio.bag
// (the bag is copied whole).
#include "qorcontent/packs/pack_editor.h"

#include "testdata/fixture_game.h"
#include "testdata/sound_bag_writer.h"
#include "testdata/sound_files.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace videotools::content;

const char* const kMonsterKeys[] = {"HEALTH",     "SPEED",          "EXPERIENCE",
                                    "FLEE_RANGE", "RUN_MULTIPLIER", "MELEE_ATTACK_DAMAGE"};
const char* const kMonsters[] = {"Bat", "Ogre", "Wolf", "Zombie", "Imp", "Troll", "Lich", "StoneGolem"};

// The fixture game folder opened, and a pack of the benchmark's size.
struct BigPack {
    qor::testdata::TempFolder game{"qor-bench-pack-game"};
    qor::testdata::TempFolder packs{"qor-bench-pack"};
    PackEditor editor;

    BigPack() {
        qor::testdata::installTestKeyTable();
        qor::testdata::writeFixtureGame(game.path());
        editor.openGame(game.path());
        PackEditor& e = editor;
        e.folder = packs / "big" / "content";
        e.name = "Big";
        for (int i = 0; i < 500; ++i) {
            const std::string value = std::to_string(100 + i);
            switch (i % 4) {
                case 0:
                    e.tableEdits.push_back({0, "", "", "Rule" + std::to_string(i), 0, value});
                    break;
                case 1: {
                    // Every edit of its own record, key and mode.
                    const int q = i / 4;
                    e.tableEdits.push_back({1, "", kMonsters[q % 8], kMonsterKeys[q / 8 % 6],
                                            static_cast<std::uint8_t>(q / 48 % 3), value});
                    break;
                }
                case 2:
                    e.tableEdits.push_back({2, "", "Bat" + std::to_string(i), "DIE_SOUND", 0, "Boom"});
                    break;
                default:
                    e.tableEdits.push_back({3, "MATERIAL", "Steel" + std::to_string(i), "WORTH", 0, value});
                    break;
            }
        }
        for (int i = 0; i < 50; ++i)
            e.newTypes.push_back({"Snow" + std::to_string(i), "Wolf"});
        for (int i = 0; i < 200; ++i)
            e.thingEdits.push_back(
                {i < 100 ? "Snow" + std::to_string(i % 50)
                         : e.stockThings->types[static_cast<std::size_t>(i) % e.stockThings->types.size()].name,
                 i % 3 ? "HEALTH" : "WORTH", std::to_string(10 + i)});
        for (int i = 0; i < 1000; ++i)
            e.stringEdits.push_back({"Bench:Label" + std::to_string(i),
                                     {u"A text of the pack, \\ with a backslash " + std::u16string(1, u'a' + i % 26)},
                                     i % 10 ? std::nullopt : std::optional<std::string>("speech" + std::to_string(i))});
        e.tableStale.fill(true);
        e.thingsStale = e.stringsStale = true;
    }
};

BigPack& bigPack() {
    static BigPack pack;
    return pack;
}

void BM_PackSave(benchmark::State& state) {
    PackEditor& e = bigPack().editor;
    for (auto _ : state)
        e.save();
    state.counters["bytes"] =
        static_cast<double>(fs::file_size(e.folder / "strings.patch") + fs::file_size(e.folder / "thing.patch"));
}
BENCHMARK(BM_PackSave)->Unit(benchmark::kMillisecond);

void BM_PackLoad(benchmark::State& state) {
    BigPack& big = bigPack();
    big.editor.save();
    PackEditor e = big.editor;
    for (auto _ : state)
        benchmark::DoNotOptimize(e.load(big.editor.folder, "Big"));
    state.counters["tableEdits"] = static_cast<double>(e.tableEdits.size());
}
BENCHMARK(BM_PackLoad)->Unit(benchmark::kMillisecond);

// One sound replaced over a game folder whose Audio.bag is 200 MB.
void BM_PackExportOverALargeSoundBag(benchmark::State& state) {
    qor::testdata::installTestKeyTable();
    const qor::testdata::TempFolder game("qor-bench-export-game");
    const qor::testdata::TempFolder out("qor-bench-export-out");
    qor::testdata::writeFixtureGame(game.path());
    {
        std::vector<qor::testdata::BagSound> sounds = {{"barrel", 22050, qor::testdata::squareWave(4410, 100, 8000)}};
        for (int i = 0; i < 50; ++i)
            sounds.push_back({"filler" + std::to_string(i), 22050, qor::testdata::squareWave(2'000'000, 64, 3000)});
        const qor::testdata::SoundBagFiles bag = qor::testdata::soundBagOf(sounds);
        game.write("Audio.bag", bag.bag);
        game.write("Audio.idx", bag.index);
    }
    PackEditor e;
    e.openGame(game.path());
    e.folder = out / "pack";
    e.setSoundFile(
        0, "barrel",
        out.write("barrel.wav", qor::testdata::pcm16Wave(22050, 1, qor::testdata::sine(440, 22050, 22050, 1))));
    for (auto _ : state)
        benchmark::DoNotOptimize(e.exportWholeFiles(out / "export"));
    state.counters["bagMB"] = static_cast<double>(fs::file_size(game / "Audio.bag")) / (1 << 20);
}
BENCHMARK(BM_PackExportOverALargeSoundBag)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
