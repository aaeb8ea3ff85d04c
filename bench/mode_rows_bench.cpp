// The mode list: buildRows over 64 mods of 16 options each, with the
// built-in rows and 8 broken mods; and a frame of the Game Modes dialog with
// 20 rows and five settings at 1920 x 1080 on the software renderer.
#include "qorsdl/src/menus/menus.h"
#include "qorsdl/src/menus/mode_rows.h"

#include "modes/registry/registry.h"
#include "modes/server/server_mode.h"
#include "qor/tables/modifier_db.h"
#include "testdata/gui/menu_windows.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

void BM_BuildModeRows(benchmark::State& state) {
    std::vector<std::unique_ptr<qor::modes::ModeEntry>> owned;
    std::vector<const qor::modes::ModeEntry*> entries;
    for (int m = 0; m < 64; ++m) {
        auto e = std::make_unique<qor::modes::ModeEntry>();
        e->id = "mod" + std::to_string(m);
        e->name = "A mod of the bench, number " + std::to_string(m);
        e->description = "What the mod is about, at some length, as mods describe themselves.";
        e->listFlag = true;
        e->makeServer = [](const qor::modes::ServerContext&) { return nullptr; };
        for (int o = 0; o < 16; ++o) {
            qor::modes::ModeOption option;
            option.key = "option" + std::to_string(o);
            option.label = "Option " + std::to_string(o);
            option.kind = static_cast<std::uint8_t>(o % 4);
            option.choices = {"one", "two", "three"};
            e->options.push_back(option);
        }
        entries.push_back(e.get());
        owned.push_back(std::move(e));
    }
    qor::modes::LoadReport load;
    for (int b = 0; b < 8; ++b)
        load.problems.push_back({"/mods/broken" + std::to_string(b), "mode.json: unexpected 'b' (line 3)"});
    for (auto _ : state) {
        auto rows = qorsdl::buildRows(qorsdl::ModeListFor::HostCustom, entries, load);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_BuildModeRows)->Unit(benchmark::kMicrosecond);

void BM_ModeListFrame(benchmark::State& state) {
    // 18 modes of five options in the process's registry, once: with the
    // quest and the editor, 20 rows.
    static const bool registered = [] {
        for (int m = 0; m < 18; ++m) {
            qor::modes::ModeEntry e;
            e.id = "benchlist" + std::to_string(m);
            e.name = "Listed mode " + std::to_string(m);
            e.description = "A mode of the list's benchmark with a longer description than fits.";
            e.order = m;
            e.makeServer = [](const qor::modes::ServerContext&) { return nullptr; };
            for (int o = 0; o < 5; ++o) {
                qor::modes::ModeOption option;
                option.key = "o" + std::to_string(o);
                option.label = "Setting " + std::to_string(o);
                option.kind = static_cast<std::uint8_t>(o % 3);
                option.choices = {"one", "two", "three"};
                option.max = 9;
                e.options.push_back(option);
            }
            qor::modes::registry().add(std::move(e));
        }
        return true;
    }();
    (void)registered;
    qor::testdata::TempFolder game{"qor-mode-list-bench"};
    qor::testdata::writeMenuWindows(game / "window");
    qor::things::ModifierDb modifiers;
    qorsdl::Menus menus(qorsdl::gui::Resources{}, game.path(), nullptr, qorsdl::Menus::defaultProfile(), modifiers, {});
    menus.openMainMenu(1000);
    std::uint64_t now = 1000;
    for (int i = 0; i < 60; ++i)
        menus.update(now += 33);
    menus.lastGameModesKey = "benchlist3";
    menus.modeList(qorsdl::ModeListFor::GameModes);
    if (!menus.dialogWindow)
        state.SkipWithError("no dialog");
    SDL_Surface* surface = SDL_CreateSurface(1920, 1080, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    for (auto _ : state) {
        menus.update(now += 16);
        menus.draw(renderer, 1920, 1080);
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(surface);
}
BENCHMARK(BM_ModeListFrame)->Unit(benchmark::kMicrosecond);

} // namespace
