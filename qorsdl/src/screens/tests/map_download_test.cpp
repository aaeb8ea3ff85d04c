// The map download window: Escape and its repeats cancel, the wheel passes
// through, other clicks only sound, and the bar shows the share.
#include "qorsdl/src/screens/map_download.h"

#include "testdata/gui/trade_windows.h"
#include "testdata/gui/window_file_writer.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <vector>

namespace qorsdl {
namespace {

struct Fixture {
    qor::testdata::TempFolder folder;
    int cancels = 0;
    std::vector<std::uint32_t> sounds;
    std::unique_ptr<MapDownload> window;
    Fixture() {
        qor::testdata::writeWindowFileTo(folder.path(), "mapdnld.wnd", qor::testdata::mapDownloadWindow());
        gui::Resources r;
        r.playSound = [this](std::uint32_t s) { sounds.push_back(s); };
        window = std::make_unique<MapDownload>(r, folder.path(), [this] { ++cancels; });
    }
};

SDL_Event event(SDL_EventType type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

TEST(MapDownload, WhatItTakesAndWhatCancels) {
    struct Case {
        const char* what;
        SDL_Event e;
        bool taken;
        int cancels;
    };
    SDL_Event escape = event(SDL_EVENT_KEY_DOWN);
    escape.key.key = SDLK_ESCAPE;
    escape.key.down = true;
    SDL_Event repeat = escape;
    repeat.key.repeat = true;
    SDL_Event space = event(SDL_EVENT_KEY_DOWN);
    space.key.key = SDLK_SPACE;
    const Case cases[] = {
        {"Escape", escape, true, 1},
        {"a repeat of Escape", repeat, true, 1},
        {"another key", space, true, 0},
        {"a key release", event(SDL_EVENT_KEY_UP), false, 0},
        {"the wheel", event(SDL_EVENT_MOUSE_WHEEL), false, 0},
        {"mouse motion", event(SDL_EVENT_MOUSE_MOTION), true, 0},
        {"text", event(SDL_EVENT_TEXT_INPUT), false, 0},
    };
    for (const Case& c : cases) {
        Fixture f;
        EXPECT_EQ(f.window->handleEvent(c.e, 640, 480), c.taken) << c.what;
        EXPECT_EQ(f.cancels, c.cancels) << c.what;
        if (c.cancels) {
            EXPECT_EQ(f.sounds, std::vector<std::uint32_t>{MapDownload::kSoundPermanentFizzle}) << c.what;
        }
    }
}

TEST(MapDownload, TheCancelButtonCancelsOtherClicksOnlySound) {
    Fixture f;
    ASSERT_TRUE(f.window->root());
    const gui::Window& root = *f.window->root();
    auto clickAt = [&](int x, int y) {
        SDL_Event down = event(SDL_EVENT_MOUSE_BUTTON_DOWN), up = event(SDL_EVENT_MOUSE_BUTTON_UP);
        down.button.button = up.button.button = SDL_BUTTON_LEFT;
        down.button.x = up.button.x = static_cast<float>(root.x + x);
        down.button.y = up.button.y = static_cast<float>(root.y + y);
        down.button.down = true;
        f.window->handleEvent(down, 640, 480);
        f.window->handleEvent(up, 640, 480);
    };
    clickAt(20 + 50, 60 + 12); // the other button
    EXPECT_EQ(f.cancels, 0);
    EXPECT_EQ(f.sounds, std::vector<std::uint32_t>{MapDownload::kSoundButtonPress});
    clickAt(140 + 50, 60 + 12); // cancel
    EXPECT_EQ(f.cancels, 1);
}

TEST(MapDownload, ThePercentOfTheDownload) {
    EXPECT_EQ(downloadPercent(0, 0), 0);
    EXPECT_EQ(downloadPercent(500, 0), 0); // size not known yet
    EXPECT_EQ(downloadPercent(1, 3), 33);
    EXPECT_EQ(downloadPercent(3, 3), 100);
    EXPECT_EQ(downloadPercent(0xFFFFFFFFull, 0xFFFFFFFFu), 100); // no overflow
    SDL_Surface* surface = SDL_CreateSurface(640, 480, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    Fixture f;
    f.window->draw(renderer, 640, 480, 40);
    ASSERT_TRUE(f.window->progress());
    EXPECT_EQ(f.window->progress()->progress, 40);
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(surface);
}

TEST(MapDownload, WithoutItsFileItThrows) {
    qor::testdata::TempFolder empty;
    EXPECT_THROW(MapDownload(gui::Resources{}, empty.path(), {}), std::exception);
}

} // namespace
} // namespace qorsdl
