// The record panel's file forms: the glyph sheet of a 4,096-glyph font, the
// doll's composition from four layers, and the text editor's check of a
// 1 MB rules file (report figures).
#include "qorcontent/checks/check_text.h"
#include "qorcontent/views/record_forms.h"

#include "testdata/fixture_game.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace videotools;

void BM_GlyphSheetOf4096Glyphs(benchmark::State& state) {
    content::BitmapFont font;
    font.height = 16;
    font.lineSpacing = 18;
    font.bytesPerRow = 2;
    font.glyphSize = 1 + 2 * 16;
    font.ranges.push_back({0, 0, 4095});
    font.glyphs.assign(std::size_t{4096} * font.glyphSize, 0x5a);
    for (std::size_t j = 0; j < 4096; ++j)
        font.glyphs[j * font.glyphSize] = static_cast<std::uint8_t>(4 + j % 12);
    for (auto _ : state)
        benchmark::DoNotOptimize(gui::glyphSheet(font));
}
BENCHMARK(BM_GlyphSheetOf4096Glyphs)->Unit(benchmark::kMillisecond);

void BM_DollComposition(benchmark::State& state) {
    std::vector<gui::DollPiece> pieces;
    for (int layer = 0; layer < 4; ++layer) {
        gui::DollPiece piece{-40 + layer, -90 + layer, 80, 100, {}};
        piece.rgba.assign(80 * 100 * 4, static_cast<std::uint8_t>(60 * layer + 30));
        pieces.push_back(std::move(piece));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(gui::composePieces(pieces));
}
BENCHMARK(BM_DollComposition)->Unit(benchmark::kMicrosecond);

void BM_RulesFileCheckOf1MB(benchmark::State& state) {
    std::string text;
    for (int i = 0; text.size() < (1u << 20); ++i)
        text += i % 2 ? "set weapon Bow off\r\n" : "set armor WizardRobe on\r\n";
    content::GameFiles files;
    files.things = qor::testdata::fixtureThingDb();
    for (auto _ : state)
        benchmark::DoNotOptimize(content::checkText(content::TextKind::ruleSet, text, files, "big.rul"));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_RulesFileCheckOf1MB)->Unit(benchmark::kMillisecond);

} // namespace
