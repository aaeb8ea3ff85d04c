#include "qor/audio/dialog_player.h"
#include "qor/audio/mixer.h"
#include "qor/audio/music_player.h"
#include "qor/audio/stream_files.h"
#include "testdata/sound_files.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

namespace qor::audio {
namespace {

using namespace qor::testdata;

// Constant mono PCM at 8000 Hz: `seconds` long, every sample `level`.
std::vector<std::uint8_t> tone(double seconds, std::int16_t level) {
    return pcm16Wave(8000, 1, std::vector<std::int16_t>(static_cast<std::size_t>(seconds * 8000), level));
}

struct Rig {
    testdata::TempFolder temp;
    Mixer mixer{8000};
    std::vector<float> out = std::vector<float>(2 * 800);

    // Mixes 100 ms and returns the last left sample.
    float mix() {
        mixer.mix(out.data(), 800);
        return out[2 * 799];
    }
};

TEST(MusicPlayer, StartsFadesInAndPacksWin) {
    Rig rig;
    rig.temp.write("game/music/shell.wav", tone(5, 16384));
    rig.temp.write("p1/MUSIC/Shell.wav", tone(5, 8192));
    rig.temp.write("p2/music/shell.wav", tone(5, 4096));
    for (const auto& [packs, level] : std::vector<std::pair<std::vector<std::filesystem::path>, float>>{
             {{}, 0.5F}, {{rig.temp / "p2", rig.temp / "p1"}, 0.25F}, {{rig.temp / "p1", rig.temp / "p2"}, 0.125F}}) {
        Mixer mixer(8000);
        MusicPlayer music(mixer, rig.temp / "game", 0, packs);
        music.play(25, 100);
        music.update(0);
        EXPECT_EQ(music.state(), MusicPlayer::State::playing);
        EXPECT_EQ(music.fade().value(), 0);
        music.update(500);
        EXPECT_NEAR(music.fade().value(), 8192, 2);
        music.update(1000);
        music.update(1016);
        EXPECT_EQ(music.fade().value(), 16384);
        std::vector<float> out(2 * 800);
        mixer.mix(out.data(), 800);
        EXPECT_FLOAT_EQ(out[2 * 400], level);
    }
}

TEST(MusicPlayer, StopsRestartsKeepsVolumeAndForgetsMissingTracks) {
    Rig rig;
    rig.temp.write("game/music/shell.wav", tone(0.25, 1000));
    MusicPlayer music(rig.mixer, rig.temp / "game", 0);
    music.play(25, 80);
    music.update(0);
    music.play(25, 20);
    music.update(10);
    EXPECT_EQ(music.loadedVolume(), 80) << "asking for the loaded track changes nothing";
    // The track ends: stopped, then started again from its beginning.
    for (int i = 0; i < 4; ++i) {
        rig.mix();
    }
    music.update(20);
    EXPECT_EQ(music.state(), MusicPlayer::State::stopping);
    music.update(30);
    EXPECT_EQ(music.state(), MusicPlayer::State::idle);
    music.update(40);
    EXPECT_EQ(music.state(), MusicPlayer::State::playing);
    EXPECT_EQ(music.loadedVolume(), 20);
    music.update(1040);
    music.update(1050);
    EXPECT_EQ(music.fade().value(), 16384);
    // Track 0 fades out over a second, then stops.
    music.play(0, 100);
    music.update(1100);
    EXPECT_EQ(music.state(), MusicPlayer::State::stopping);
    music.update(1600);
    EXPECT_EQ(music.state(), MusicPlayer::State::stopping);
    EXPECT_NEAR(music.fade().value(), 8192, 2);
    music.update(2100);
    music.update(2101);
    EXPECT_EQ(music.state(), MusicPlayer::State::idle);
    EXPECT_FALSE(rig.mixer.streamStatus(0).active);
    // A track without a file is forgotten, not retried.
    music.play(3, 100);
    music.update(2200);
    EXPECT_EQ(music.request().track, 0);
    EXPECT_EQ(music.state(), MusicPlayer::State::idle);
}

TEST(MusicPlayer, PauseByCount) {
    Rig rig;
    rig.temp.write("game/music/title.wav", tone(10, 1000));
    MusicPlayer music(rig.mixer, rig.temp / "game", 0);
    music.play(14, 100);
    music.update(0);
    music.update(1000);
    rig.mix();
    music.pause(true);
    music.pause(true);
    music.update(1100);
    EXPECT_EQ(music.state(), MusicPlayer::State::pausing);
    music.update(2100);
    music.update(2200);
    EXPECT_EQ(music.state(), MusicPlayer::State::paused);
    const auto frame = rig.mixer.streamStatus(0).frame;
    rig.mix();
    EXPECT_EQ(rig.mixer.streamStatus(0).frame, frame);
    music.pause(false);
    music.update(2300);
    EXPECT_EQ(music.state(), MusicPlayer::State::paused);
    music.pause(false);
    music.pause(false);
    EXPECT_EQ(music.pauseCount(), 0U);
    music.update(2400);
    EXPECT_EQ(music.state(), MusicPlayer::State::playing);
    music.update(2900);
    EXPECT_NEAR(music.fade().value(), 8192, 2);
    rig.mix();
    EXPECT_GT(rig.mixer.streamStatus(0).frame, frame) << "resumed where it stopped";
}

TEST(MusicPlayer, PushPopHoldReleaseAndLevels) {
    Rig rig;
    rig.temp.write("game/music/chap1.wav", tone(10, 1000));
    rig.temp.write("game/music/title.wav", tone(10, 1000));
    MusicPlayer music(rig.mixer, rig.temp / "game", 0);
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(music.push());
    }
    EXPECT_FALSE(music.push());
    EXPECT_EQ(music.savedCount, 6);
    for (int i = 0; i < 7; ++i) {
        music.pop();
    }
    EXPECT_EQ(music.savedCount, 0);

    music.play(1, 90);
    music.update(0);
    for (int i = 0; i < 10; ++i) {
        rig.mix();
    }
    const auto heard = music.nowPlaying();
    EXPECT_EQ(heard.first, 1U | (90ULL << 32));
    EXPECT_EQ(heard.second, rig.mixer.streamStatus(0).frame);
    EXPECT_GT(heard.second, 7000U);

    // A briefing holds its own track; a play during the hold waits for release.
    music.hold(14, 50);
    music.play(1, 90);
    EXPECT_EQ(music.request().track, 14);
    music.update(10);
    music.update(1100);
    music.update(1200);
    EXPECT_EQ(music.loadedTrack(), 14);
    music.release();
    EXPECT_EQ(music.request().track, 1);
    EXPECT_EQ(music.request().volume, 90);

    // Entering a level saves what plays; leaving it brings that back with its frame.
    MusicPlayer game(rig.mixer, rig.temp / "game", 0);
    game.play(1, 70);
    game.update(0);
    rig.mix();
    rig.mix();
    const auto before = game.nowPlaying();
    game.enterLevel();
    EXPECT_EQ(game.level(), 1);
    EXPECT_EQ(game.savedCount, 0);
    game.play(14, 100);
    game.leaveLevel();
    EXPECT_EQ(game.level(), 0);
    EXPECT_EQ(game.request().track, 1);
    EXPECT_EQ(game.request().volume, 70);
    EXPECT_EQ(game.request().position, before.second);
    game.leaveLevel();
    EXPECT_EQ(game.level(), 0);
}

TEST(DialogPlayer, ReplacesWithAFadeAndRefusesPathsInNames) {
    Rig rig;
    rig.temp.write("game/dialog/one.wav", tone(10, 1000));
    rig.temp.write("game/dialog/gmcap14e.wav", tone(10, 2000));
    rig.temp.write("outside.wav", tone(10, 3000));
    DialogPlayer dialog(rig.mixer, rig.temp / "game", 0);
    dialog.play("one", 100);
    dialog.update(0);
    EXPECT_EQ(dialog.state(), DialogPlayer::State::starting);
    dialog.update(16);
    EXPECT_EQ(dialog.state(), DialogPlayer::State::playing);
    EXPECT_EQ(dialog.fade().value(), 16384) << "full gain at once";
    dialog.play("gmcap14e.wav", 100);
    dialog.update(32);
    EXPECT_EQ(dialog.state(), DialogPlayer::State::fadingOut);
    dialog.update(282);
    EXPECT_NEAR(dialog.fade().value(), 8192, 2);
    dialog.update(532);
    dialog.update(548);
    EXPECT_EQ(dialog.state(), DialogPlayer::State::idle);
    dialog.update(564);
    dialog.update(580);
    EXPECT_EQ(dialog.state(), DialogPlayer::State::playing);
    EXPECT_EQ(dialog.currentName(), "gmcap14e.wav");
    dialog.play("", 100);
    EXPECT_EQ(dialog.wantedName(), "gmcap14e.wav");

    for (const char* name : {"../outside", "../outside.wav", "a/b", ".."}) {
        EXPECT_EQ(openStreamFile(rig.temp / "game", "dialog", name), nullptr) << name;
        DialogPlayer other(rig.mixer, rig.temp / "game", 0);
        other.play(name, 100);
        other.update(0);
        EXPECT_EQ(other.state(), DialogPlayer::State::idle) << name;
        EXPECT_TRUE(other.wantedName().empty()) << name;
    }
    EXPECT_NE(openStreamFile(rig.temp / "game", "dialog", "ONE"), nullptr);
}

} // namespace
} // namespace qor::audio

namespace qor::audio {
namespace {

TEST(StreamFiles, APacksFilesAreReadOnlyFromInsideThePack) {
    testdata::TempFolder temp;
    temp.write("game/dialog/line.wav", tone(1, 1000));
    temp.write("outside/line.wav", tone(1, 2000));
    temp.write("outside/music/theme.wav", tone(1, 2000));
    temp.write("pack/dialog/real.wav", tone(1, 3000));
    std::filesystem::create_directories(temp / "pack/dialog");
    std::filesystem::create_symlink(temp / "outside/line.wav", temp / "pack/dialog/line.wav");
    std::filesystem::create_symlink("real.wav", temp / "pack/dialog/inner.wav");
    std::filesystem::create_directory_symlink(temp / "outside/music", temp / "pack/music");
    const std::vector<std::filesystem::path> packs = {temp / "pack"};
    // A link out of the pack is passed over for the game's own file.
    auto firstSample = [&](std::string_view folder, std::string_view name) -> int {
        auto decoder = openStreamFile(temp / "game", folder, name, packs);
        std::int16_t sample = 0;
        return decoder && decoder->read(&sample, 1) == 1 ? sample : -1;
    };
    EXPECT_EQ(firstSample("dialog", "line"), 1000);
    EXPECT_EQ(firstSample("music", "theme"), -1);
    // A link that stays inside the pack is followed.
    EXPECT_EQ(firstSample("dialog", "inner"), 3000);
}

} // namespace
} // namespace qor::audio
