// The briefing screens at 1920 x 1080 on the software renderer, in the
// built-in font: the quest's statistics screen with six entries and a text
// briefing of a dozen lines; and filling the load and save menu over a save
// root of 100 save folders (the menu lists its 14 slots of them).
#include "qorsdl/src/cinematics/cinematics.h"

#include "qorsdl/src/draw/font.h"

#include "qor/player/working_save.h"
#include "qor/strings/string_table.h"
#include "qor/things/thing_db.h"
#include "testdata/gui/fixture_windows.h"
#include "testdata/player_file_builder.h"
#include "testdata/string_table_writer.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Screen {
    qor::testdata::TempFolder folder{"qor-briefing-bench"};
    qor::things::ThingDb things;
    SDL_Surface* surface = SDL_CreateSurface(1920, 1080, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    std::unique_ptr<qorsdl::Font> font = qorsdl::Font::load(renderer, folder.path());
    std::unique_ptr<qorsdl::Cinematics> c;
    std::uint64_t now = 1000;

    qorsdl::gui::Resources resources;

    explicit Screen(qorsdl::Cinematics::Callbacks cb = {}) {
        resources.things = &things;
        resources.font = font.get();
        remake(std::move(cb));
    }
    void remake(qorsdl::Cinematics::Callbacks cb) {
        c = std::make_unique<qorsdl::Cinematics>(resources, folder.path(), nullptr, std::move(cb));
        c->update(now, true, 1080, 0);
    }
    ~Screen() {
        c.reset();
        font.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    void drawFrames(benchmark::State& state) {
        for (auto _ : state) {
            c->draw(renderer, 1920, 1080);
            SDL_FlushRenderer(renderer);
        }
        state.SetItemsProcessed(state.iterations());
    }
};

void BM_BriefingStatisticsDraw1080p(benchmark::State& state) {
    qorsdl::Cinematics::Callbacks cb;
    cb.playerName = [](std::uint16_t id) -> std::optional<std::string> {
        return "Player number " + std::to_string(id);
    };
    Screen s(std::move(cb));
    std::vector<std::uint8_t> m(90, 0);
    m[0] = 0xF0;
    m[1] = 12;
    m[2] = 9;
    m[4] = 2;
    for (std::size_t i = 0; i < 6; ++i) {
        const std::size_t at = 6 + 14 * i;
        m[at] = static_cast<std::uint8_t>(i + 1);
        for (std::size_t k = 2; k < 14; ++k)
            m[at + k] = static_cast<std::uint8_t>(7 * i + k);
    }
    s.c->onMessage(m.data(), m.size());
    s.c->update(s.now += 100, true, 1080, 0);
    s.drawFrames(state);
}
BENCHMARK(BM_BriefingStatisticsDraw1080p)->Unit(benchmark::kMillisecond);

void BM_BriefingTextDraw1080p(benchmark::State& state) {
    std::u16string text;
    for (int i = 0; i < 12; ++i)
        text += u"The road north is closed; find the keeper of the old estate and learn what woke.\n";
    qor::testdata::CsfWriter csf(3, 1, 1);
    csf.label("Briefing:WarriorChapterBegin1", 1).text(text);
    const qor::strings::StringTable table(csf.out.b.data(), csf.out.b.size());
    Screen s;
    s.resources.strings = &table;
    s.remake({});
    s.c->showBriefing(0, 1, 0);
    s.c->update(s.now += 100, true, 1080, 0);
    s.drawFrames(state);
}
BENCHMARK(BM_BriefingTextDraw1080p)->Unit(benchmark::kMillisecond);

void BM_LoadMenuFill100SaveFolders(benchmark::State& state) {
    Screen s;
    qor::testdata::writeFixtureWindows(s.folder / "window");
    for (int i = 0; i < 100; ++i)
        qor::testdata::writeSaveFolder(
            s.folder.path(), qor::player::saveFolderName(i),
            qor::testdata::sampleFileInfo(u"Jack", static_cast<std::uint8_t>(i % 3), 1,
                                          {2024, 5, 1, static_cast<std::uint16_t>(i % 24), 10, 0, 0, 0}));
    s.c->setSaveFolder(s.folder.path());
    s.c->setSaveKeys(qor::testdata::testPlayerKeys());
    for (auto _ : state) {
        s.c->openLoadMenu(); // open: refreshes the list
        benchmark::DoNotOptimize(s.c->saves().size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoadMenuFill100SaveFolders)->Unit(benchmark::kMicrosecond);

} // namespace
