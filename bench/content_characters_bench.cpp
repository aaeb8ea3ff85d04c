// The content tool's character form and font view: decoding a bitmap font of
// 4,096 ranges (the most the newer layout has), working out a character's
// doll and tinting its four 256 x 256 layers (each time the form's colours
// change), and loading a character file.
#include "qorcontent/gamefiles/bitmap_font.h"
#include "qorcontent/gamefiles/character_file.h"
#include "qorcontent/gamefiles/doll_layers.h"

#include "testdata/font_file_builder.h"
#include "testdata/player_file_builder.h"
#include "testdata/temp_folder.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace videotools::content;

// 4,096 ranges of 8 characters: 32,768 glyphs of 16 rows of 2 bytes.
std::vector<std::uint8_t> bigFont() {
    qor::testdata::FontSpec spec;
    spec.bytesPerRow = 2;
    spec.height = 16;
    for (std::uint32_t i = 0; i < 4096; ++i)
        spec.ranges.push_back({i * 8, static_cast<std::uint16_t>(i * 16), static_cast<std::uint16_t>(i * 16 + 7)});
    spec.glyphs.assign(4096 * 8, {9, {"#.#.#.#.#", ".#.#.#.#."}});
    return qor::testdata::bitmapFontBytes(spec);
}

void BM_ParseBitmapFont4096Ranges(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = bigFont();
    for (auto _ : state) {
        BitmapFont font = parseBitmapFont(bytes);
        benchmark::DoNotOptimize(font.glyphs.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseBitmapFont4096Ranges)->Unit(benchmark::kMicrosecond);

std::string modifierText() {
    std::string t = "ARMOR_DEFINITIONS\n";
    for (const char* piece : {"StreetSneakers", "StreetPants", "StreetShirt"})
        t += std::string(piece) +
             "\nCOLOR1 = 1 2 3;\nCOLOR2 = 4 5 6;\nMATERIAL = COLOR2;\n"
             "EFFECTIVENESS = COLOR3;\nPRIMARYENCHANTMENT = COLOR4;\nEND\n";
    t += "END\nENCHANTMENT\n";
    for (int n = 1; n <= 32; ++n)
        t += "UserColor" + std::to_string(n) + "\nCOLOR = " + std::to_string(n * 7) + " 100 200;\nEND\n";
    return t + "END\n";
}

// Four 256 x 256 layers: grey pixels, every material number from 0 to 9.
void BM_DollLayersTinted(benchmark::State& state) {
    const qor::things::ModifierDb table(modifierText());
    qor::player::PlayerFile file;
    file.sections.push_back({qor::player::fileInfoSection,
                             qor::player::writeFileInfoSection(qor::testdata::sampleFileInfo(u"Doll", 0, 1, {}))});
    const CharacterFile character = parseCharacterFile(file.encode());
    constexpr std::size_t kPixels = 256 * 256;
    std::vector<std::uint8_t> grey(kPixels * 4), materials(kPixels);
    for (std::size_t i = 0; i < kPixels; ++i) {
        grey[i * 4] = grey[i * 4 + 1] = grey[i * 4 + 2] = static_cast<std::uint8_t>(i);
        grey[i * 4 + 3] = 255;
        materials[i] = static_cast<std::uint8_t>(i % 10);
    }
    std::vector<std::vector<std::uint8_t>> layers(4, grey);
    for (auto _ : state) {
        const auto doll = characterLayers(character, &table);
        for (std::size_t l = 0; l < 4; ++l) {
            layers[l] = grey;
            tintByMaterial(layers[l], materials, doll[l].colours);
        }
        benchmark::DoNotOptimize(layers[3].data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 4 * kPixels));
}
BENCHMARK(BM_DollLayersTinted)->Unit(benchmark::kMicrosecond);

// A whole solo character (every section the game writes).
void BM_LoadCharacterFile(benchmark::State& state) {
    static const qor::testdata::TempFolder folder("qor-bench-characters");
    const auto info = qor::testdata::sampleFileInfo(u"Zorbatester", 1, 1, {});
    const auto path = qor::testdata::writeCharacter(folder / "Zorbatester.plr", qor::testdata::fullCharacterFile(info));
    const qor::StockKeys keys = qor::testdata::testPlayerKeys();
    for (auto _ : state) {
        CharacterFile c = loadCharacterFile(path, keys);
        benchmark::DoNotOptimize(c.fileInfo.name.data());
    }
}
BENCHMARK(BM_LoadCharacterFile)->Unit(benchmark::kMicrosecond);

} // namespace
