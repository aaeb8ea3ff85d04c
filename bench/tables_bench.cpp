// Look-ups of the string table and the game-data table, both on hot paths:
// each hashes the name once and compares in place; a keyed game-data question
// reads a cached slot.
#include "qor/core/byte_writer.h"
#include "qor/strings/string_table.h"
#include "qor/tables/game_data.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kLabels = 5000;

std::string labelName(int i) {
    return "GUIMenu.wnd:Label" + std::to_string(i);
}

const qor::strings::StringTable& stringTable() {
    static const qor::strings::StringTable table = [] {
        qor::ByteWriter w;
        for (std::uint32_t v : {0x43534620u, 3u, std::uint32_t(kLabels), std::uint32_t(kLabels), 0u, 0u})
            w.putU32(v);
        for (int i = 0; i < kLabels; ++i) {
            const std::string name = labelName(i);
            w.putU32(0x4C424C20);
            w.putU32(1);
            w.putU32(static_cast<std::uint32_t>(name.size()));
            w.putBytes(name.data(), name.size());
            w.putU32(0x53545220);
            w.putU32(4);
            for (char16_t c : std::u16string(u"Text"))
                w.putU16(c);
        }
        return qor::strings::StringTable(w.bytes.data(), w.bytes.size());
    }();
    return table;
}

const qor::things::GameData& gameData() {
    static const qor::things::GameData table = [] {
        std::string text;
        for (int i = 0; i < 500; ++i) {
            text += "Rule" + std::to_string(i) + " = 1 2 3;\n";
            text += "SOLO Rule" + std::to_string(i) + " = 4;\n";
        }
        text += "ManaBombOutRadius = 150;\nSOLO ManaBombOutRadius = 100;\n";
        return qor::things::GameData(text);
    }();
    return table;
}

void BM_StringTableText(benchmark::State& state) {
    const auto& table = stringTable();
    const std::string wanted = "guimenu.wnd:LABEL2500"; // another letter case than stored
    for (auto _ : state)
        benchmark::DoNotOptimize(table.text(wanted));
}
BENCHMARK(BM_StringTableText);

void BM_StringTableMiss(benchmark::State& state) {
    const auto& table = stringTable();
    const std::string wanted = "GUIMenu.wnd:Missing";
    for (auto _ : state)
        benchmark::DoNotOptimize(table.find(wanted));
}
BENCHMARK(BM_StringTableMiss);

void BM_GameDataByName(benchmark::State& state) {
    const auto& table = gameData();
    for (auto _ : state)
        benchmark::DoNotOptimize(qor::things::gameNumber(&table, "ManaBombOutRadius", 0x800, 0));
}
BENCHMARK(BM_GameDataByName);

void BM_GameDataByKey(benchmark::State& state) {
    const auto& table = gameData();
    static qor::things::GameDataKey key("ManaBombOutRadius");
    for (auto _ : state)
        benchmark::DoNotOptimize(qor::things::gameNumberByKey(&table, key, 0x800, 0));
}
BENCHMARK(BM_GameDataByKey);

} // namespace
