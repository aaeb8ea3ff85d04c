// What a game's start and end change around it: the menus' music waits
// while the game plays and comes back after it; the game's sounds, queued
// cues and speech do not outlive it; the game's window files take the
// game's window style and the menus' come back after it.
#include "qorsdl/src/app/play_test.h"
#include "qorsdl/src/app/tests/live_app_rig.h"
#include "qorsdl/src/cinematics/cinematics.h"
#include "qorsdl/src/gui/window.h"
#include "qorsdl/src/gui/window_set.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

class GameStartAndEnd : public test::LiveAppRig {
public:
    GameStartAndEnd() {
        SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
        app.process.audio = Audio::start(game.path(), app.process.things);
    }
    ~GameStartAndEnd() override {
        app.game.session.reset();
        app.process.audio.reset();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    qor::audio::MusicPlayer& music() { return app.process.audio->musicPlayer(); }
};

constexpr std::int32_t kMenusTrack = 25, kLevelTrack = 3;

// A sound of the game due a little later than now.
Audio::Cue laterCue() {
    Audio::Cue cue;
    cue.time = 100;
    cue.kind = 1;
    cue.id = 1;
    cue.volume = 50;
    return cue;
}

TEST_F(GameStartAndEnd, TheMenusMusicStopsForTheGameAndComesBackAfterIt) {
    ASSERT_TRUE(app.process.audio);
    app.process.playMusic(kMenusTrack, 100);
    ASSERT_EQ(music().request().track, kMenusTrack);

    startLiveSession(app, "127.0.0.1:9");
    ASSERT_TRUE(app.game.session);
    EXPECT_EQ(music().request().track, 0) << "the menus' music goes on into the game";
    EXPECT_EQ(music().level(), 1);

    // What the game itself plays and queues.
    app.process.playMusic(kLevelTrack, 100);
    app.process.audio->queueCue(laterCue(), 0);
    app.process.audio->playDialog("Intro", 100);
    ASSERT_EQ(app.process.audio->queuedCues(), 1u);

    endLiveGame(app);
    EXPECT_EQ(music().request().track, kMenusTrack) << "the music before the game is back";
    EXPECT_EQ(music().level(), 0);
    EXPECT_EQ(app.process.audio->queuedCues(), 0u);
    EXPECT_TRUE(app.process.audio->dialogPlayer().wantedName().empty());
}

TEST_F(GameStartAndEnd, EachOfTwoGamesInARowStartsInSilenceAndTheFirstLeavesNothingOnTheStack) {
    ASSERT_TRUE(app.process.audio);
    app.process.playMusic(kMenusTrack, 100);
    for (int round = 0; round < 2; ++round) {
        startLiveSession(app, "127.0.0.1:9");
        EXPECT_EQ(music().request().track, 0) << round;
        app.process.audio->queueCue(laterCue(), 0);
        app.process.playMusic(kLevelTrack, 100);
        endLiveGame(app);
        EXPECT_EQ(music().request().track, kMenusTrack) << round;
        EXPECT_EQ(music().level(), 0) << round;
    }
}

// Whether a window built now that names no font takes the large one.
bool newWindowsLarge() {
    gui::WindowSet set{gui::Resources{}};
    const gui::Window window(gui::WindowDesc{}, nullptr, set);
    return window.largeFont;
}

TEST_F(GameStartAndEnd, AGameTakesTheGamesWindowStyleAndGivesTheMenusBackTheirs) {
    gui::setNewWindowStyle(0);
    const bool games = newWindowsLarge();
    gui::setNewWindowStyle(gui::kFrontEndWindowStyle); // as the menus set it
    const bool menus = newWindowsLarge();
    ASSERT_NE(games, menus);
    startLiveSession(app, "127.0.0.1:9");
    EXPECT_EQ(newWindowsLarge(), games) << "a game's window naming no font takes the game's font";
    endLiveGame(app);
    EXPECT_EQ(newWindowsLarge(), menus);
    gui::setNewWindowStyle(0);
}

// The menus show the credits with a cinematics object of their own; one
// destroyed while its credits run (the menus reset, the program ends) gives
// back the music the credits held.
TEST_F(GameStartAndEnd, CreditsCutShortGiveTheMusicBack) {
    ASSERT_TRUE(app.process.audio);
    app.process.playMusic(kMenusTrack, 100);
    auto credits = std::make_unique<Cinematics>(guiResources(app.process), app.process.gameDir, app.process.audio.get(),
                                                Cinematics::Callbacks{});
    credits->showBriefing(255, 1, 0);
    ASSERT_NE(music().request().track, kMenusTrack);
    credits.reset();
    EXPECT_EQ(music().request().track, kMenusTrack) << "the credits' music outlives them";
}

} // namespace
} // namespace qorsdl
