// The spell bars' screens: the glow overlay's draw of 2048 glows with
// trails and halos at 1920 x 1080 on the software renderer (target: under
// 1 ms), the bars' load from and save to a character file, and the spell
// book's draw of a full list page (both reported).
#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/fx/glow_overlay.h"
#include "qorsdl/src/spells/spell_bars.h"
#include "qorsdl/src/spells/spell_book.h"

#include "client/world.h"
#include "qor/things/thing_db.h"
#include "testdata/thing_db_builder.h"

#include "testdata/player_file_builder.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

namespace {

void BM_GlowOverlayDraw2048(benchmark::State& state) {
    SDL_Surface* surface = SDL_CreateSurface(1920, 1080, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    {
        qorsdl::GlowOverlay overlay;
        std::uint32_t frame = 1;
        for (auto _ : state) {
            state.PauseTiming();
            while (overlay.glows().size() < qorsdl::GlowOverlay::kMaxGlows)
                overlay.spawn(overlay.random(0, 4), overlay.random(100, 1800), overlay.random(100, 1000),
                              overlay.random(-3, 3), overlay.random(-3, 3), 0, 6, 0, 0, 1);
            state.ResumeTiming();
            overlay.draw(renderer, ++frame, true, 1, 0, 0, 1920, 1080);
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(surface);
}
BENCHMARK(BM_GlowOverlayDraw2048)->Unit(benchmark::kMicrosecond);

void BM_SpellBarsLoadSave(benchmark::State& state) {
    qor::testdata::TempFolder folder{"qor-spells-bench"};
    const auto info = qor::testdata::sampleFileInfo(u"Wiz", 1, 0, {});
    const auto path = qor::testdata::writeCharacter(folder / "Wiz.plr", qor::testdata::fullCharacterFile(info));
    const qor::StockKeys keys = qor::testdata::testPlayerKeys();
    qorsdl::SpellFacts facts;
    std::mt19937 rng{1};
    for (auto _ : state) {
        const auto bars = qorsdl::loadSpellBarsFrom(path, facts, rng, {}, keys);
        benchmark::DoNotOptimize(qorsdl::saveSpellBarsTo(path, bars, 1, {}, keys));
    }
}
BENCHMARK(BM_SpellBarsLoadSave)->Unit(benchmark::kMicrosecond);

// Twenty wizard spells on the first list page, drawn with the built-in font.
void BM_SpellBookListPage(benchmark::State& state) {
    SDL_Surface* surface = SDL_CreateSurface(1920, 1080, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    {
        qor::testdata::ThingDbBuilder b;
        for (std::uint32_t id = 1; id <= 21; ++id) {
            auto& spell = b.addSpell(id, 10);
            spell.flags = 0x2000000;
            spell.title = spell.name;
        }
        const qor::things::ThingDb things = b.parsed();
        auto font = qorsdl::Font::load(renderer, "/nonexistent");
        qorsdl::SpellBook book(things, nullptr, nullptr, font.get());
        qor::client::World world(&things);
        qorsdl::PlayerView view;
        view.world = &world;
        view.everythingKnown = true;
        book.open(view);
        for (auto _ : state)
            book.draw(renderer, view, 1920, 1080);
        state.counters["entries"] = static_cast<double>(book.entries.size());
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(surface);
}
BENCHMARK(BM_SpellBookListPage)->Unit(benchmark::kMicrosecond);

} // namespace
