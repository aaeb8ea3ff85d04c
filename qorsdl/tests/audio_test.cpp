// The front end's audio on SDL's dummy driver, over a synthetic game folder.
#include "qorsdl/src/audio.h"
#include "qor/audio/sound_names.h"
#include "qor/config/config.h"
#include "qor/core/files.h"
#include "qor/things/thing_db.h"
#include "testdata/sound_bag_writer.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>

namespace qorsdl {

struct AudioTestAccess {
    static std::size_t capturedSamples(Audio& audio) {
        std::lock_guard lock(audio.captureMutex_);
        return audio.captured_.size();
    }
    static qor::audio::SoundPlayer& soundPlayer(Audio& audio) { return audio.player_; }
};

namespace {

std::uint32_t get32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// A game folder whose bag holds "tone": one second of a loud 22050 Hz square.
void writeGameFolder(const qor::testdata::TempFolder& temp) {
    const auto files = qor::testdata::soundBagOf({{"tone", 22050, qor::testdata::squareWave(22050, 100, 12000)}});
    temp.write("Audio.bag", files.bag);
    temp.write("Audio.idx", files.index);
}

qor::things::ThingDb thingDb() {
    qor::things::ThingDb db;
    for (const char* sound : {"ChainPull", "LoopTorch", "LoopCampfire"}) {
        qor::things::SoundRecord r;
        r.name = sound;
        r.volume = 100;
        r.range = 40;
        r.priority = 1;
        r.samples = {"tone"};
        db.sounds.push_back(r);
    }
    return db;
}

std::vector<std::string>& logLines() {
    static std::vector<std::string> lines;
    return lines;
}

void SDLCALL keepLog(void*, int, SDL_LogPriority, const char* message) {
    logLines().emplace_back(message);
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
        SDL_SetLogOutputFunction(keepLog, nullptr);
        logLines().clear();
        writeGameFolder(temp);
    }
    void TearDown() override {
        SDL_SetLogOutputFunction(SDL_GetDefaultLogOutputFunction(), nullptr);
        SDL_Quit();
    }
    qor::testdata::TempFolder temp;
    qor::things::ThingDb db = thingDb();
};

TEST(AudioSettings, VolumeSettingsAndCaptureSamples) {
    qor::config::Config cfg;
    const std::vector<std::pair<const char*, std::int32_t>> cases = {
        {"12abc", 12}, {"-5", 0},    {"20000", 16384}, {"+5", 16384},  {"abc", 16384},
        {"", 16384},   {"-", 16384}, {"0", 0},         {"8192", 8192}, {"99999999999", 16384}};
    for (const auto& [text, expected] : cases) {
        cfg.set("FXVolume", text);
        EXPECT_EQ(readVolumeSetting(cfg, "FXVolume"), expected) << text;
    }
    EXPECT_EQ(readVolumeSetting(cfg, "MusicVolume"), 16384);
    EXPECT_EQ(captureSample(1.0F), 32767);
    EXPECT_EQ(captureSample(-1.0F), -32767);
    EXPECT_EQ(captureSample(0.5F), 16384);
    EXPECT_EQ(captureSample(-3.0F), -32767);
    const auto wave = captureWave({1, -1}, 48000);
    ASSERT_EQ(wave.size(), 48U);
    EXPECT_EQ(get32(wave, 4), 40U);
    EXPECT_EQ(get32(wave, 24), 48000U);
    EXPECT_EQ(get32(wave, 28), 192000U);
    EXPECT_EQ(get32(wave, 40), 4U);
}

TEST_F(AudioTest, WithoutABagThereIsNoAudio) {
    std::filesystem::remove(temp / "Audio.bag");
    EXPECT_EQ(Audio::start(temp.path(), db), nullptr);
    ASSERT_FALSE(logLines().empty());
    EXPECT_EQ(logLines().back().rfind("audio: no sound effects (cannot open ", 0), 0U) << logLines().back();
}

TEST_F(AudioTest, PlaysAndCapturesToAWaveFile) {
    auto audio = Audio::start(temp.path(), db);
    ASSERT_NE(audio, nullptr);
    EXPECT_GT(audio->rate(), 0U);
    EXPECT_NE(logLines().back().find("3 sound events, 1 samples"), std::string::npos) << logLines().back();
    const auto capture = temp / "capture.wav";
    audio->setCapture(capture);
    audio->playNamed("chainpull", 100);
    audio->update();
    for (int i = 0; i < 100 && AudioTestAccess::capturedSamples(*audio) < 4096; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        audio->update();
    }
    const std::uint32_t rate = audio->rate();
    audio.reset();
    const auto bytes = qor::readFile(capture);
    ASSERT_GT(bytes.size(), 44U);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(get32(bytes, 24), rate);
    EXPECT_EQ(get32(bytes, 40), bytes.size() - 44);
    int loud = 0;
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
        const auto s = static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8));
        loud += std::abs(s) > 1000 ? 1 : 0;
    }
    EXPECT_GT(loud, 100);
}

// A content pack's "audio" folder handed to the start replaces the bag's
// sample: a silent "TONE.wav" there plays instead of the loud tone.
TEST_F(AudioTest, APacksAudioFolderReplacesTheBagsSample) {
    temp.write("pack/audio/TONE.wav", captureWave(std::vector<std::int16_t>(2 * 22050, 0), 22050));
    auto audio = Audio::start(temp.path(), db, {temp / "pack"}, {temp / "pack" / "audio"});
    ASSERT_NE(audio, nullptr);
    const auto capture = temp / "capture.wav";
    audio->setCapture(capture);
    audio->playNamed("chainpull", 100);
    audio->update();
    for (int i = 0; i < 100 && AudioTestAccess::capturedSamples(*audio) < 4096; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        audio->update();
    }
    audio.reset();
    const auto bytes = qor::readFile(capture);
    ASSERT_GT(bytes.size(), 44U + 4096U);
    int loud = 0;
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
        const auto s = static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8));
        loud += std::abs(s) > 1000 ? 1 : 0;
    }
    EXPECT_EQ(loud, 0);
}

TEST_F(AudioTest, CuesRunInOrderAndFarOrExcessCuesAreDropped) {
    auto audio = Audio::start(temp.path(), db);
    ASSERT_NE(audio, nullptr);
    std::vector<int> ran;
    audio->cueHandler = [&](std::uint8_t id, std::uint32_t) { ran.push_back(id); };
    for (const auto& [time, id] : std::vector<std::pair<std::uint32_t, std::uint16_t>>{{10, 1}, {12, 2}, {11, 3}}) {
        audio->queueCue({time, 6, 0, id, 0, 0, {0, 0}}, 10.0);
    }
    audio->cue(11.5);
    EXPECT_EQ(ran, (std::vector<int>{1}));
    audio->cue(12.0);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));

    // A cue dated far ahead is dropped, so it cannot hold up the ones behind it.
    audio->queueCue({100000, 6, 0, 7, 0, 0, {0, 0}}, 20.0);
    audio->queueCue({320, 6, 0, 8, 0, 0, {0, 0}}, 20.0);
    audio->queueCue({21, 6, 0, 9, 0, 0, {0, 0}}, 20.0);
    EXPECT_EQ(audio->queuedCues(), 2U);
    audio->cue(400.0);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 8, 9}));
    for (std::uint32_t i = 0; i < 5000; ++i) {
        audio->queueCue({500, 6, 0, 1, 0, 0, {0, 0}}, 400.0);
    }
    EXPECT_EQ(audio->queuedCues(), Audio::kMaxQueuedCues);
    audio->silence();
    EXPECT_EQ(audio->queuedCues(), 0U);

    // Music cues, unknown kinds and ids beyond the table.
    audio->queueCue({1, 3, 0, 25, 100, 0, {0, 0}}, 0);
    audio->queueCue({1, 4, 0, 0, 0, 0, {0, 0}}, 0);
    audio->queueCue({1, 9, 0, 5, 0, 0, {0, 0}}, 0);
    audio->queueCue({1, 0, 0, 60000, 100, 0, {0, 0}}, 0);
    audio->cue(1);
    EXPECT_EQ(audio->musicPlayer().request().track, 25);
    EXPECT_EQ(audio->musicPlayer().savedCount, 1);
    EXPECT_TRUE(AudioTestAccess::soundPlayer(*audio).instances().empty());
}

TEST_F(AudioTest, ObjectLoopsRankAndFade) {
    auto audio = Audio::start(temp.path(), db);
    ASSERT_NE(audio, nullptr);
    const auto torch = static_cast<std::int32_t>(*qor::audio::soundId("LoopTorch"));
    audio->setListener({0, 0, 0, 320});
    audio->objectSound(1, torch, true, 0, 0);
    EXPECT_EQ(audio->loops().at(1).volume, 99) << "d is 1 on the listener";
    audio->setListener({0, 0, 0, 320});
    audio->objectSound(2, torch, true, 700, 0);
    EXPECT_EQ(audio->loops().at(2).volume, 0) << "out of its range of 600";
    audio->objectSound(3, torch, false, 0, 0);
    EXPECT_EQ(audio->loops().at(3).volume, 0) << "not audible";
    audio->setListener({320, 0, 0, 320});
    audio->objectSound(2, torch, true, 320, 0);
    EXPECT_EQ(audio->loops().at(2).pan, 50);
    audio->setListener({320, 0, 0, 1});
    audio->objectSound(2, torch, true, 322, 0);
    EXPECT_EQ(audio->loops().at(2).pan, 322 * 50) << "a half-width of 1 leaves the pan undivided";
    audio->updateLoops();
    EXPECT_EQ(audio->loops().size(), 1U) << "loops 1 and 3 were not reported this frame";

    const auto frame = [&](const std::vector<int>& volumes) {
        audio->setListener({});
        for (std::size_t k = 0; k < volumes.size(); ++k) {
            audio->loopSound(10 + k, torch, volumes[k]);
        }
        audio->updateLoops();
        std::string playing;
        for (std::size_t k = 0; k < volumes.size(); ++k) {
            playing += audio->loops().at(10 + k).handle.handle != 0 ? static_cast<char>('A' + k) : '-';
        }
        return playing;
    };
    EXPECT_EQ(frame({90, 80, 70, 60, 50}), "ABC--");
    EXPECT_EQ(frame({70, 80, 90, 60, 85}), "ABC--");
    EXPECT_EQ(frame({10, 80, 90, 60, 85}), "-BC-E");
}

// Music playing is not speech: only a speech wanted or on its stream
// counts as speaking (the dialog's go-on button waits for that alone).
TEST_F(AudioTest, MusicIsNotSpeech) {
    temp.write("music/title.wav", captureWave(std::vector<std::int16_t>(4 * 22050, 0), 22050));
    temp.write("dialog/Hello.wav", captureWave(std::vector<std::int16_t>(4 * 22050, 0), 22050));
    auto audio = Audio::start(temp.path(), db);
    ASSERT_NE(audio, nullptr);
    audio->playMusic(14, 100);
    for (int i = 0; i < 50 && audio->musicPlayer().state() != qor::audio::MusicPlayer::State::playing; ++i) {
        audio->update();
        SDL_Delay(5);
    }
    ASSERT_EQ(audio->musicPlayer().state(), qor::audio::MusicPlayer::State::playing);
    EXPECT_FALSE(audio->quiet());
    EXPECT_FALSE(audio->speaking());
    audio->playDialog("Hello", 100);
    EXPECT_TRUE(audio->speaking());
    audio->update();
    EXPECT_TRUE(audio->speaking());
    // Stopped, it fades out and then falls silent.
    audio->stopDialog();
    for (int i = 0; i < 400 && audio->speaking(); ++i) {
        audio->update();
        SDL_Delay(5);
    }
    EXPECT_FALSE(audio->speaking());
}

TEST_F(AudioTest, PcmSoundsMoviesAndQuiet) {
    auto audio = Audio::start(temp.path(), db);
    ASSERT_NE(audio, nullptr);
    auto samples = std::make_shared<std::vector<std::int16_t>>(1000, 5000);
    const std::int16_t* data = samples->data();
    audio->playPcm(samples, data, 1000, 22050, 3, 100);
    audio->playPcm(samples, data, 1000, 0, 1, 100);
    audio->playPcm(samples, data, 0, 22050, 1, 100);
    audio->playPcm(samples, data, 1000, 4000000000U, 1, 100);
    EXPECT_FALSE(audio->mixer().streamStatus(3).active);
    audio->applyOptions({false, true, true});
    audio->playPcm(samples, data, 1000, 22050, 1, 100);
    EXPECT_FALSE(audio->mixer().streamStatus(3).active);
    audio->applyOptions({});
    audio->playPcm(samples, data, 1000, 22050, 1, 100);
    EXPECT_TRUE(audio->mixer().streamStatus(3).active);

    EXPECT_TRUE(audio->quiet());
    audio->endMovie();
    EXPECT_EQ(audio->musicPlayer().pauseCount(), 0U);
    audio->beginMovie();
    EXPECT_EQ(audio->musicPlayer().pauseCount(), 1U);
    audio->endMovie();
    EXPECT_EQ(audio->musicPlayer().pauseCount(), 0U);

    qor::config::Config cfg;
    cfg.set("FXVolume", "0");
    audio->setVolumes(cfg);
    EXPECT_EQ(AudioTestAccess::soundPlayer(*audio).stage(0).volume.value(), 0);
}

} // namespace
} // namespace qorsdl
