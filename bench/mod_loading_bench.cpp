// Mods at start-up: the full load of a mod's assets (256 assets, 16 MiB of
// images decoded; under 200 ms), the quick check of the same folder, and the
// load of a mods folder of 64 mods into a registry.
#include "modes/loader/mode_loader.h"
#include "modes/mods/assets.h"

#include "qor/archive/png_writer.h"
#include "testdata/sound_files.h"
#include "testdata/temp_folder.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using qor::testdata::TempFolder;

// 256 assets: four 1024 x 1024 images (16 MiB decoded) and 252 short sounds.
const TempFolder& assetMod() {
    static TempFolder mod("qor-bench-assets");
    static bool written = false;
    if (!written) {
        written = true;
        std::vector<std::uint8_t> pixels(1024u * 1024u * 4u);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
        const std::vector<std::uint8_t> png = qor::encodePng(1024, 1024, pixels.data());
        for (int i = 0; i < 4; ++i)
            mod.write("assets/big" + std::to_string(i) + ".png", png);
        const std::vector<std::uint8_t> wav =
            qor::testdata::pcm16Wave(22050, 1, qor::testdata::sine(440, 22050, 2205, 1));
        for (int i = 0; i < 252; ++i)
            mod.write("assets/sounds/s" + std::to_string(i) + ".wav", wav);
    }
    return mod;
}

void BM_LoadModAssets(benchmark::State& state) {
    const TempFolder& mod = assetMod();
    for (auto _ : state) {
        const auto result = qor::modes::script::loadModAssets(mod / "assets");
        if (!result.error.empty())
            state.SkipWithError(result.error.c_str());
        benchmark::DoNotOptimize(result.assets);
    }
}
BENCHMARK(BM_LoadModAssets)->Unit(benchmark::kMillisecond);

void BM_CheckModAssets(benchmark::State& state) {
    const TempFolder& mod = assetMod();
    for (auto _ : state)
        benchmark::DoNotOptimize(qor::modes::script::checkModAssets(mod / "assets"));
}
BENCHMARK(BM_CheckModAssets)->Unit(benchmark::kMillisecond);

void BM_LoadSixtyFourMods(benchmark::State& state) {
    TempFolder mods("qor-bench-mods");
    for (int i = 0; i < 64; ++i) {
        const std::string id = "mod" + std::to_string(i);
        mods.write(id + "/mode.json", "{\"api\": 1, \"id\": \"" + id + "\", \"options\": [{\"key\": \"a\"}]}");
        mods.write(id + "/server/main.luau", std::string_view("return {}"));
    }
    for (auto _ : state) {
        qor::modes::Registry table;
        benchmark::DoNotOptimize(qor::modes::loadMods(mods.path(), table));
    }
}
BENCHMARK(BM_LoadSixtyFourMods)->Unit(benchmark::kMillisecond);

} // namespace
