// The scripted mode screen: a frame of 8 windows of 2,000 draws at 1920 x
// 1080 on the software renderer; the label boxes of 128 labels (target:
// under 0.5 ms); and loading the fixture's mods folder as start-up does.
#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/mode_screens/mode_screen_link.h"
#include "qorsdl/src/mode_screens/mods_folder.h"
#include "qorsdl/src/mode_screens/script_mode_ui.h"

#include "modes/client/script_ui_client.h"
#include "testdata/mods/sample_mods.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

struct BenchLink : qorsdl::ModeScreenLink {
    std::int64_t frame = 0;
    qorsdl::Font* shownFont = nullptr;
    std::vector<qorsdl::LabelledThing> labelled;
    std::int64_t frameNumber() const override { return frame; }
    qorsdl::Font* font() override { return shownFont; }
    std::vector<qorsdl::LabelledThing> labelledThings() const override { return labelled; }
    qorsdl::ModeCamera camera() const override { return {1000, 1000, 1, 1920, 1080}; }
};

struct Target {
    SDL_Surface* surface = SDL_CreateSurface(1920, 1080, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    qor::testdata::TempFolder folder{"qor-mode-screens-bench"};
    std::unique_ptr<qorsdl::Font> font = qorsdl::Font::load(renderer, folder.path());
    ~Target() {
        font.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }
};

constexpr std::string_view kBusyUi = R"(
local ui = {}
function ui.start()
    for i = 1, 8 do
        qor.window("w" .. i, { title = "W" .. i, x = 10 + (i - 1) * 76, y = 30 + (i - 1) * 20, w = 300, h = 200 })
    end
end
function ui.draw(w)
    for i = 0, 499 do
        local x, y = i % 30 * 10, (i // 30) * 12
        qor.box(x, y, 8, 8, { 200, 40, 40, 200 })
        qor.outline(x, y, 9, 9, "gold")
        qor.line(x, y, x + 8, y + 8, "white", 2)
        qor.text("t" .. i, x, y)
    end
end
return ui
)";

void BM_ScriptScreenFrame(benchmark::State& state) {
    Target target;
    BenchLink link;
    link.shownFont = target.font.get();
    qor::modes::script::ScriptUiClient client{qor::modes::script::LuauVm::Limits{}};
    client.setUi("bench", "Bench", 5, kBusyUi);
    qorsdl::ScriptModeUi screen{link};
    screen.bind(&client);
    qorsdl::HudFrame frame;
    frame.width = 1920;
    frame.height = 1080;
    std::uint64_t now = 1000;
    for (auto _ : state) {
        ++link.frame;
        frame.ticks = now += 16;
        screen.update(link);
        screen.drawHud(link, target.renderer, frame);
        screen.drawScreen(link, target.renderer, frame);
        screen.drawTooltip(link, target.renderer, frame);
    }
    std::size_t draws = 0;
    for (const auto& w : client.windows())
        draws += w.draws.size();
    state.counters["draws"] = static_cast<double>(draws);
}
BENCHMARK(BM_ScriptScreenFrame)->Unit(benchmark::kMillisecond);

constexpr std::string_view kLabelUi = R"(
local ui = {}
function ui.start()
    for i = 1, 128 do qor.label(i, "label " .. i, "green") end
end
return ui
)";

void BM_ScriptScreenLabels(benchmark::State& state) {
    Target target;
    BenchLink link;
    link.shownFont = target.font.get();
    qor::modes::script::ScriptUiClient client{qor::modes::script::LuauVm::Limits{}};
    client.setUi("bench", "Bench", 5, kLabelUi);
    for (std::uint16_t i = 0; i < 128; ++i)
        link.labelled.push_back({i, 400.0f + static_cast<float>(i % 16) * 70, 500.0f + static_cast<float>(i / 16) * 14,
                                 490.0f + static_cast<float>(i / 16) * 14});
    qorsdl::ScriptModeUi screen{link};
    screen.bind(&client);
    for (auto _ : state) {
        ++link.frame;
        screen.drawOverlay(link, target.renderer);
        benchmark::DoNotOptimize(screen.labelBoxes().size());
    }
    state.counters["boxes"] = static_cast<double>(screen.labelBoxes().size());
}
BENCHMARK(BM_ScriptScreenLabels)->Unit(benchmark::kMicrosecond);

// The fixture's mods folder loaded as at start-up, then loaded again (the
// previous mods retired first) each iteration: the same walk and checks.
void BM_LoadModsAtStart(benchmark::State& state) {
    // Start-up's load happens once a process; the benchmark may run this
    // function more than once.
    static qor::testdata::TempFolder folder("qor-mods-bench");
    static const bool loaded = [] {
        qor::testdata::writeSampleMods(folder.path() / "mods");
        qorsdl::setModsDir(folder.path() / "mods");
        SDL_SetLogPriorities(SDL_LOG_PRIORITY_CRITICAL);
        qorsdl::loadModsAtStart();
        return true;
    }();
    (void)loaded;
    SDL_SetLogPriorities(SDL_LOG_PRIORITY_CRITICAL);
    for (auto _ : state)
        qorsdl::reloadMods();
    SDL_ResetLogPriorities();
    state.counters["loaded"] = static_cast<double>(qorsdl::lastModLoad().loaded.size());
}
BENCHMARK(BM_LoadModsAtStart)->Unit(benchmark::kMillisecond);

} // namespace
