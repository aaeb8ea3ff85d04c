// The lobby chat screen full: 500 lines and 1,000 users. One menu frame
// (update and draw) at 1920 x 1080 on the software renderer, and one more
// channel line added to the full list (the oldest goes, the list follows
// its end).
#include "qorsdl/src/menus/menus.h"

#include "qor/tables/modifier_db.h"
#include "testdata/gui/menu_windows.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <string>

namespace {

using State = qorsdl::Menus::State;

struct FullChat {
    FullChat() {
        menus.stateStack = {State::MainMenu, State::Multiplayer, State::Login};
        menus.enter(State::LobbyChat);
        menus.closeDialog();
        for (int i = 0; i < 60; ++i)
            menus.update(now += 33);
        for (int i = 0; i < 1000; ++i) {
            qor::lobby::LobbyEvent e;
            e.kind = qor::lobby::LobbyEvent::Kind::Joined;
            e.nick = "user" + std::to_string(i);
            menus.onLobbyEvent(e);
        }
        for (int i = 0; i < 500; ++i)
            menus.addChatLine("<user" + std::to_string(i) + "> a line of chat " + std::to_string(i), 6);
    }
    // The window files are written before the menus load them.
    struct Folder {
        Folder() { qor::testdata::writeMenuWindows(files / "window"); }
        qor::testdata::TempFolder files{"qor-chat-bench"};
    } game;
    qor::things::ModifierDb modifiers;
    qorsdl::Menus menus{qorsdl::gui::Resources{},        game.files.path(), nullptr,
                        qorsdl::Menus::defaultProfile(), modifiers,         {}};
    std::uint64_t now = 1000;
};

void BM_LobbyChatFrame(benchmark::State& state) {
    FullChat chat;
    if (chat.menus.roster.users().size() != 1000 || chat.menus.screen->find(1907)->rows.size() != 500)
        state.SkipWithError("the chat is not full");
    SDL_Surface* surface = SDL_CreateSurface(1920, 1080, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    for (auto _ : state) {
        chat.menus.update(chat.now += 16);
        chat.menus.draw(renderer, 1920, 1080);
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(surface);
}
BENCHMARK(BM_LobbyChatFrame)->Unit(benchmark::kMicrosecond);

void BM_LobbyChatLineIntoAFullList(benchmark::State& state) {
    FullChat chat;
    int i = 0;
    for (auto _ : state)
        chat.menus.addChatLine("<user> one more line " + std::to_string(++i), 6);
}
BENCHMARK(BM_LobbyChatLineIntoAFullList)->Unit(benchmark::kMicrosecond);

} // namespace
