// The movie player without audio, on SDL's offscreen driver with a software
// renderer: what plays, when a movie ends, what skips it, where it is drawn
// and how broken files end.
#include "qorsdl/src/movie/movie_player.h"

#include "testdata/temp_folder.h"
#include "testdata/vqa_movie_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qorsdl {
namespace {

using qor::testdata::TempFolder;

class MoviePlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    void SetUp() override {
        surface = SDL_CreateSurface(1280, 960, SDL_PIXELFORMAT_RGBA32);
        ASSERT_TRUE(surface);
        renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_TRUE(renderer);
        game.write("movies/Intro.vqa", qor::testdata::bandMovie(320, 200, 30, 22050, 0x2D7F));
        SDL_SetModState(SDL_KMOD_NONE);
    }
    void TearDown() override {
        player.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
        SDL_SetModState(SDL_KMOD_NONE);
    }

    MoviePlayer& make() {
        player = std::make_unique<MoviePlayer>(renderer, nullptr, game.path(), game / "HDVideo",
                                               [this](const std::string& line) { lines.push_back(line); });
        return *player;
    }
    // Plays and counts how often onDone runs.
    void play(const std::string& name, std::uint8_t rule = MoviePlayer::AnyKey) {
        player->play(name, rule, [this] { ++done; });
    }
    bool logged(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    TempFolder game;
    std::unique_ptr<MoviePlayer> player;
    std::vector<std::string> lines;
    int done = 0;
};

TEST_F(MoviePlayerTest, MoviesThatDoNotPlayEndAtOnceAndRunOnDoneOnce) {
    struct Case {
        const char* what;
        bool noMovies;
        SDL_Keymod mods;
        const char* name;
        const char* line; // "" when nothing is logged
    };
    const Case cases[] = {
        {"switched off", true, SDL_KMOD_NONE, "Intro.vqa", "movie Intro.vqa not played (--no-movies)"},
        {"left shift", false, SDL_KMOD_LSHIFT, "Intro.vqa", "movie Intro.vqa not played (Shift held)"},
        {"right shift", false, SDL_KMOD_RSHIFT, "Intro.vqa", "movie Intro.vqa not played (Shift held)"},
        {"no file", false, SDL_KMOD_NONE, "Nothing.vqa", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lines.clear();
        done = 0;
        make().noMovies = c.noMovies;
        SDL_SetModState(c.mods);
        play(c.name);
        SDL_SetModState(SDL_KMOD_NONE);
        EXPECT_EQ(player->state(), MoviePlayer::State::Finished);
        EXPECT_EQ(done, 0); // not from inside play
        player->update(0);
        player->update(1);
        EXPECT_EQ(done, 1);
        EXPECT_FALSE(player->active());
        if (*c.line)
            EXPECT_EQ(lines, std::vector<std::string>{c.line});
        else
            EXPECT_TRUE(lines.empty());
    }
}

// An HD copy of the movie beside it: this build has no HD video, so it is
// never opened and never logged; the stock movie plays.
TEST_F(MoviePlayerTest, AnHdCopyIsPassedOverAndTheStockMoviePlays) {
    game.write("HDVideo/Intro.mkv", std::vector<std::uint8_t>(64, 1));
    make();
    play("Intro.vqa");
    EXPECT_TRUE(logged("movie Intro.vqa: VQA, 320x200, 30 frames at 15 fps"));
    EXPECT_TRUE(
        std::none_of(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("HD video"); }));
    EXPECT_EQ(player->state(), MoviePlayer::State::Waiting);
}

TEST_F(MoviePlayerTest, ThirtyFramesAtFifteenEndTwoSecondsAfterTheyBegin) {
    make();
    EXPECT_TRUE(player->has("intro.VQA"));
    EXPECT_FALSE(player->has("Warrior.vqa"));
    play("Intro.vqa");
    EXPECT_TRUE(logged("movie Intro.vqa: VQA, 320x200, 30 frames at 15 fps"));
    EXPECT_EQ(player->state(), MoviePlayer::State::Waiting);
    const std::uint64_t t0 = 10000;
    player->update(t0); // no audio to wait for: it begins here
    EXPECT_EQ(player->state(), MoviePlayer::State::Playing);
    EXPECT_EQ(player->shownFrame(), 0);
    player->update(t0 + 1000);
    EXPECT_EQ(player->shownFrame(), 15);
    player->update(t0 + 1999);
    EXPECT_EQ(player->shownFrame(), 29);
    EXPECT_EQ(player->state(), MoviePlayer::State::Playing);
    player->update(t0 + 2000);
    EXPECT_EQ(player->state(), MoviePlayer::State::Finished);
    EXPECT_TRUE(logged("movie over at frame 29"));
    EXPECT_EQ(done, 0);
    player->update(t0 + 2001);
    player->update(t0 + 2002);
    EXPECT_EQ(done, 1);
}

SDL_Event keyDown(SDL_Keycode key, SDL_Keymod mods = SDL_KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.key = key;
    e.key.mod = mods;
    e.key.down = true;
    return e;
}

SDL_Event click(std::uint8_t button) {
    SDL_Event e{};
    e.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    e.button.button = button;
    e.button.down = true;
    return e;
}

TEST_F(MoviePlayerTest, WhatSkips) {
    struct Case {
        const char* what;
        SDL_Event event;
        bool skipsAnyKey;     // under rule 0
        bool skipsEscapeOnly; // under rule 1
    };
    const Case cases[] = {
        {"Escape", keyDown(SDLK_ESCAPE), true, true},
        {"Space", keyDown(SDLK_SPACE), true, false},
        {"left click", click(SDL_BUTTON_LEFT), true, false},
        {"right click", click(SDL_BUTTON_RIGHT), false, false},
        {"F10", keyDown(SDLK_F10), false, false},
        {"Alt+F10", keyDown(SDLK_F10, SDL_KMOD_LALT), false, false},
        {"left Alt", keyDown(SDLK_LALT, SDL_KMOD_LALT), false, false},
        {"right Alt", keyDown(SDLK_RALT, SDL_KMOD_RALT), false, false},
        {"Alt+Tab", keyDown(SDLK_TAB, SDL_KMOD_LALT), false, false},
        {"Alt+Escape", keyDown(SDLK_ESCAPE, SDL_KMOD_RALT), false, false},
        {"Ctrl+Alt+A", keyDown(SDLK_A, static_cast<SDL_Keymod>(SDL_KMOD_LCTRL | SDL_KMOD_LALT)), true, false},
        {"Ctrl+Alt+Escape", keyDown(SDLK_ESCAPE, static_cast<SDL_Keymod>(SDL_KMOD_LCTRL | SDL_KMOD_LALT)), true, true},
    };
    for (const Case& c : cases) {
        for (std::uint8_t rule : {MoviePlayer::AnyKey, MoviePlayer::EscapeOnly}) {
            SCOPED_TRACE(std::string(c.what) + " rule " + std::to_string(rule));
            lines.clear();
            make();
            play("Intro.vqa", rule);
            EXPECT_TRUE(player->handleEvent(c.event)); // waiting: consumed, no effect
            player->update(100);
            EXPECT_TRUE(player->handleEvent(c.event));
            player->update(200);
            const bool skips = rule == MoviePlayer::AnyKey ? c.skipsAnyKey : c.skipsEscapeOnly;
            EXPECT_EQ(player->state() == MoviePlayer::State::Finished, skips);
            EXPECT_EQ(logged("movie stopped at frame 0"), skips);
        }
    }
    make();
    EXPECT_FALSE(player->handleEvent(keyDown(SDLK_ESCAPE))); // idle: not consumed
}

TEST_F(MoviePlayerTest, LetterboxedInTheBoxAndDrawn) {
    make();
    play("Intro.vqa");
    player->update(0);
    const SDL_FRect r = player->pictureRect(1280, 960);
    EXPECT_EQ(r.x, 320);
    EXPECT_EQ(r.y, 280);
    EXPECT_EQ(r.w, 640);
    EXPECT_EQ(r.h, 400);
    const SDL_FRect wide = player->pictureRect(1600, 960); // the 640 x 480 box is centred
    EXPECT_EQ(wide.x, 160 + 320);
    EXPECT_EQ(wide.y, 280);

    player->draw(1280, 960);
    SDL_FlushRenderer(renderer);
    auto pixel = [&](int x, int y) {
        std::uint8_t rgba[4];
        SDL_ReadSurfacePixel(surface, x, y, &rgba[0], &rgba[1], &rgba[2], &rgba[3]);
        return std::array<std::uint8_t, 3>{rgba[0], rgba[1], rgba[2]};
    };
    EXPECT_EQ(pixel(10, 10), (std::array<std::uint8_t, 3>{0, 0, 0})); // black around it
    EXPECT_EQ(pixel(1270, 950), (std::array<std::uint8_t, 3>{0, 0, 0}));
    const auto inside = pixel(640, 480);
    EXPECT_GT(inside[0] + inside[1] + inside[2], 0); // the picture

    // Nothing is drawn once it is over.
    player->update(5000);
    EXPECT_EQ(player->pictureRect(1280, 960).w, 0);
}

TEST_F(MoviePlayerTest, BrokenMoviesEndWithTheirErrorAndRunOnDone) {
    const qor::testdata::Bytes good = qor::testdata::bandMovie(16, 4, 30, 0, 0x7FFF);
    qor::testdata::Bytes truncated(good.begin(), good.begin() + 40);
    qor::testdata::Bytes garbled = good;
    for (std::size_t i = good.size() / 2; i < good.size(); ++i)
        garbled[i] = static_cast<std::uint8_t>(i * 7);
    qor::testdata::Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    game.write("movies/Truncated.vqa", truncated);
    game.write("movies/Empty.vqa", qor::testdata::Bytes{});
    game.write("movies/Garbled.vqa", garbled);
    game.write("movies/Cut.vqa", cut);
    game.write("movies/Folder.vqa/x", "x");

    for (const char* name : {"Truncated.vqa", "Empty.vqa", "Folder.vqa"}) {
        SCOPED_TRACE(name);
        lines.clear();
        done = 0;
        make();
        play(name);
        ASSERT_EQ(lines.size(), 1U);
        EXPECT_EQ(lines[0].rfind("movie " + (game / "movies" / name).string() + ": ", 0), 0U) << lines[0];
        player->update(0);
        EXPECT_EQ(done, 1);
    }
    // A movie whose data goes bad part way plays what it can and ends.
    for (const char* name : {"Garbled.vqa", "Cut.vqa"}) {
        SCOPED_TRACE(name);
        done = 0;
        make();
        play(name);
        for (std::uint64_t t = 0; t <= 3000 && done == 0; t += 50)
            player->update(t);
        EXPECT_EQ(done, 1);
        EXPECT_LT(player->shownFrame(), 29);
    }
}

TEST(IntroFlag, TheLowByteCarriesTheSeenBit) {
    EXPECT_TRUE(introPending(5, false));
    EXPECT_FALSE(introPending(5, true));
    EXPECT_FALSE(introPending(0x85, false));
    EXPECT_EQ(withIntroSeen(5), 0x85U);
    EXPECT_EQ(trackDataByte(withIntroSeen(0x1205)), 0x85);
}

} // namespace
} // namespace qorsdl
