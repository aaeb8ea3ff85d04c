// The front menus: one menu frame (update and draw) of the character screen
// listing 14 characters at 1920 x 1080 on the software renderer, and
// qorcore's start-up to the main menu on the fixture folder with the menus'
// window files (target: under 1 s), and the way back from a game: the
// game's end handed to the menus and their first frame on the game list.
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/callbacks.h"
#include "qorsdl/src/app/log_file.h"
#include "qorsdl/src/app/menus_setup.h"
#include "qorsdl/src/menus/menus.h"

#include "qor/tables/modifier_db.h"
#include "testdata/fixture_game.h"
#include "testdata/gui/menu_windows.h"
#include "testdata/player_file_builder.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>
#include "bench/quiet_app_environment.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

void BM_CharacterScreenFrame(benchmark::State& state) {
    qor::testdata::TempFolder game{"qor-menus-bench"};
    qor::testdata::writeMenuWindows(game / "window");
    for (int i = 0; i < 14; ++i)
        qor::testdata::writeCharacter(
            game / "Save" / ("C" + std::to_string(10 + i) + ".plr"),
            qor::testdata::fullCharacterFile(qor::testdata::sampleFileInfo(u"Player", 1, 2, {2020, 1, 1, 1})));
    qor::things::ModifierDb modifiers;
    qorsdl::Menus menus(qorsdl::gui::Resources{}, game.path(), nullptr, qorsdl::Menus::defaultProfile(), modifiers, {});
    menus.playerKeys = qor::testdata::testPlayerKeys();
    menus.stateStack = {qorsdl::Menus::State::MainMenu};
    menus.enter(qorsdl::Menus::State::SelectCharacter);
    SDL_Surface* surface = SDL_CreateSurface(1920, 1080, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    std::uint64_t now = 1000;
    for (int i = 0; i < 60; ++i)
        menus.update(now += 33); // the slide in done
    if (menus.screen->find(512)->rows.size() != 14)
        state.SkipWithError("the list is not 14 characters");
    for (auto _ : state) {
        menus.update(now += 16);
        menus.draw(renderer, 1920, 1080);
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(surface);
}
BENCHMARK(BM_CharacterScreenFrame)->Unit(benchmark::kMicrosecond);

void BM_StartUpToTheMainMenu(benchmark::State& state) {
    qor::testdata::TempFolder game{"qor-menus-bench-game"};
    qor::testdata::TempFolder user{"qor-menus-bench-user"};
    qor::testdata::writeFixtureGame(game.path());
    qor::testdata::writeMenuWindows(game / "window");
    setQuietAppEnvironment(user.path());
    for (auto _ : state) {
        // A screenshot asked for skips the start-up's movies: straight to the menu.
        std::vector<std::string> words = {
            "qorcore",    "--game-dir", game.path().string(), "--screenshot", (user / "s.png").string(),  "--no-gpu",
            "--no-audio", "--no-lan",   "--no-zirv",          "--log",        (user / "log.txt").string()};
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back(w.data());
        void* app = nullptr;
        const SDL_AppResult result = qorsdl::appInit(&app, static_cast<int>(argv.size()), argv.data());
        if (result == SDL_APP_CONTINUE)
            qorsdl::appIterate(app); // the first menu frame
        qorsdl::appQuit(app, result);
        qorsdl::closeLogFile();
        SDL_Quit();
    }
}
BENCHMARK(BM_StartUpToTheMainMenu)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BackToTheGameListAfterAGame(benchmark::State& state) {
    qor::testdata::TempFolder game{"qor-menus-bench-game"};
    qor::testdata::TempFolder user{"qor-menus-bench-user"};
    qor::testdata::writeFixtureGame(game.path());
    qor::testdata::writeMenuWindows(game / "window");
    setQuietAppEnvironment(user.path());
    std::vector<std::string> words = {"qorcore",   "--game-dir", game.path().string(),
                                      "--no-gpu",  "--no-audio", "--no-lan",
                                      "--no-zirv", "--log",      (user / "log.txt").string()};
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    void* app = nullptr;
    const SDL_AppResult result = qorsdl::appInit(&app, static_cast<int>(argv.size()), argv.data());
    if (result != SDL_APP_CONTINUE || !static_cast<qorsdl::App*>(app)->front.menus) {
        state.SkipWithError("no menus");
    } else {
        qorsdl::App& a = *static_cast<qorsdl::App*>(app);
        qorsdl::LeaveFacts facts;
        facts.game = "127.0.0.1:18590";
        facts.reason = qor::client::LeaveReason::Kicked;
        const qorsdl::LeaveTexts texts = qorsdl::leaveTexts(facts, "kicked", "timed out");
        for (auto _ : state) {
            qorsdl::returnToMenus(a, facts, texts);
            qorsdl::appIterate(app);
        }
    }
    qorsdl::appQuit(app, result);
    qorsdl::closeLogFile();
    SDL_Quit();
}
BENCHMARK(BM_BackToTheGameListAfterAGame)->Unit(benchmark::kMillisecond);

} // namespace
