// The host's console, rules files and settings: one console line, a
// 1,000-line rules file read for one mode, the rules of the map in play
// applied, and the listing summary the lobby reads.

#include "server/host/game_host.h"
#include "server/host/rules_files.h"

#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/map_writer.h"
#include "qor/tables/game_data.h"
#include "qor/things/spells.h"
#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

using qor::server::GameHost;

struct ConsoleGame {
    qor::things::ThingDb things;
    qor::things::GameData gameData{"XPTable = 0 0 100 300 700\nBaseHealth = 50\n"};
    qor::testdata::TempFolder folder{"qor-host-console-bench"};
    std::unique_ptr<GameHost> host;

    ConsoleGame() {
        qor::testdata::ThingDbBuilder b;
        b.addTypeOfClass("NewPlayer", "PLAYER", {"EXTENT = CIRCLE 10"});
        b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
        b.addTypeOfClass("Sword", "WEAPON", {"EXTENT = CIRCLE 4"});
        b.addFloor("Plain");
        things = b.parsed();
        for (std::uint32_t id = 1; id < qor::things::spellCount; ++id) {
            qor::things::SpellRecord r;
            r.name = std::string(qor::things::spellName(id));
            r.flags = 0x1000000;
            things.spells.push_back(r);
        }
        things.buildIndex();
        qor::testdata::MapBuilder m;
        for (std::uint8_t x = 0; x < 16; ++x)
            for (std::uint8_t y = 0; y < 16; ++y)
                m.addFloor(x, y, 0);
        m.addObject("PlayerStart", 1, 100, 100).version = 60;
        std::filesystem::create_directories(folder / "arena");
        qor::map::writeMapFile(folder / "arena" / "arena.map", m.build(), things, qor::testdata::testKeyTable());
        std::ofstream(folder / "arena" / "arena.rul", std::ios::binary) << rulesText();
        GameHost::Options o;
        o.keys = qor::StockKeys(qor::testdata::testKeyTable());
        o.seed = 1;
        o.gameData = &gameData;
        host = std::make_unique<GameHost>(things, folder / "arena" / "arena.map", std::move(o));
    }
    static std::string rulesText() {
        std::string text;
        for (int i = 0; i < 1000; ++i) {
            if (i % 100 == 0)
                text += i % 200 == 0 ? "[DEATHMATCH]\n" : "[ELIMINATION]\n";
            else if (i % 3 == 0)
                text += "set spell \"" + std::string(qor::things::spellName(1 + i % 136)) + "\" off\n";
            else if (i % 3 == 1)
                text += "set weapon Bow off\n";
            else
                text += "; a comment that the reader keeps as it is\n";
        }
        return text;
    }
};

ConsoleGame& game() {
    static ConsoleGame g;
    return g;
}

void BM_RunConsoleCommand(benchmark::State& state) {
    GameHost& host = *game().host;
    for (auto _ : state) {
        host.runConsoleCommand("show game", 0);
        benchmark::DoNotOptimize(host.takePrintedLines());
    }
}
BENCHMARK(BM_RunConsoleCommand);

void BM_ReadRulesFile1000Lines(benchmark::State& state) {
    ConsoleGame& g = game();
    const std::filesystem::path path = g.folder / "arena" / "arena.rul";
    for (auto _ : state) {
        qor::server::RuleSet rules;
        benchmark::DoNotOptimize(qor::server::readRulesFile(path, rules, 0x100, g.things, true));
    }
}
BENCHMARK(BM_ReadRulesFile1000Lines);

void BM_ApplyActiveRules(benchmark::State& state) {
    GameHost& host = *game().host;
    for (auto _ : state)
        host.applyActiveRules();
}
BENCHMARK(BM_ApplyActiveRules);

void BM_ApplyAccessSettings(benchmark::State& state) {
    GameHost& host = *game().host;
    qor::server::AccessSettings a = host.accessSettings();
    for (int i = 0; i < 64; ++i) {
        a.allowList.push_back("Player " + std::to_string(i));
        host.addAccessEntry("Banned " + std::to_string(i), false);
    }
    for (auto _ : state)
        host.setAccessSettings(a);
}
BENCHMARK(BM_ApplyAccessSettings);

} // namespace
